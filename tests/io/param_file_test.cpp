/*
 * Drives the parameter file's writer and reader through round trips, edited texts and damaged
 * input, checking both the resulting state and the messages. A typical test saves a state of
 * distinct values, edits lines of the text and loads it into another state; the filling is
 * repeatable, so a second filled state supplies the expected values. The edits rest on a fixed
 * layout of 88 common lines followed by nine list blocks of 22 lines. Depending on the fault, a
 * field keeps its value in an accepted file, a default is filled in, or the whole file is refused.
 */
#include "io/param_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <sstream>
#include <variant>
#include <vector>

#include "io/param_fields.h"
#include "io/value_rules.h"
#include "test_support.h"

namespace kv {
namespace {

using testing::fresh_state;
using testing::near_rel;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// Every value the parameter file stores, in file order, found by walking its field table.
struct StoredField {
  // field is the table entry; value holds a pointer to the number or name itself, so writing
  // through it changes the ParamFileValues it was taken from.
  const ParamField* field;
  FieldValue value;
};

// The result points into v, so v must outlive it. Two calls on different values give the same
// fields at the same positions, which lets the round trip compare them index by index.
std::vector<StoredField> stored_fields(ParamFileValues& v) {
  std::vector<StoredField> fields;
  const auto add = [&fields, &v](std::span<const ParamField> table, int list) {
    for (const ParamField& f : table) {
      if (!f.value) continue;  // tag and headers
      // An entry with a count above 1 stands for several values in a row, each with its own index.
      for (int i = 0; i < f.count; ++i) fields.push_back({&f, f.value(v, list + i)});
    }
  };
  // The index starts at 0 for the common part and at the list number, 1 to 9, for the blocks.
  add(param_fixed_part(), 0);
  for (int n = 1; n <= 9; ++n) add(param_list_block(), n);
  return fields;
}

// Gives every stored field its own value: numbers of both signs over many decades with more
// digits than the file keeps, names that tell where they belong. A value with a file range is
// brought within it (and within 10, so that a line shifted into a neighbouring field still
// fits) by whole decades: still distinct.
void fill_distinct(ModelState& s) {
  // The values are changed in this copy and reach s only through apply_param_file_values at the
  // end.
  ParamFileValues v = param_file_values(s);
  // The fixed seed makes each call produce the same values, so tests can fill a fresh state again
  // to learn what a saved file should contain.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> mantissa(-9.99, 9.99);
  std::uniform_int_distribution<int> decade(-12, 4);
  int count = 0;
  for (const StoredField& f : stored_fields(v)) {
    // Whole numbers are built from count so that they cannot collide: an even count gives an odd
    // number (4 gives 7), an odd count a multiple of ten (5 gives 50). The block side is the
    // exception, since it takes only a few values.
    ++count;
    if (double* const* number = std::get_if<double*>(&f.value)) {
      double& x = **number;
      x = mantissa(random) * std::pow(10.0, decade(random));
      // The range is looked up by the field's key. With an upper limit of 10000 the bound is still
      // 10, so 99900 goes to 99.9 and then to 0.0999.
      if (const ValueRule* rule = value_rule(f.field->key); rule && rule->file_range) {
        if (rule->file_range->low >= 0.0) x = std::abs(x);
        while (std::abs(x) > std::min(rule->file_range->high, 10.0)) x /= 1000.0;
      }
    } else if (std::int32_t* const* whole = std::get_if<std::int32_t*>(&f.value)) {
      **whole = f.field->kind == FieldKind::BlockSide ? PERMEANT_BLOCK
                : count % 2 == 0                      ? count + 3
                                                      : count * 10;
    } else {
      *std::get<NameText*>(f.value) = "name" + std::to_string(count);
    }
  }
  apply_param_file_values(v, s);
}

// A newline at the very end gives no extra empty line, so 286 terminated lines count as 286. A
// carriage return stays part of its line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Collects the messages of all loads and saves of one test in console. A test that loops over
// cases has to clear it to judge one case alone.
class ParamFileTest : public ::testing::Test {
 protected:
  ParamFileRead load(const std::string& path) { return load_into(*state, path); }
  // Returns the outcome as well as recording its messages, so a test can check is_read and reason
  // next to the console text.
  ParamFileRead load_into(ModelState& s, const std::string& path) {
    ParamFileRead read = load_param_file(s, path);
    record(read.messages);
    return read;
  }
  void save(const ModelState& s, const std::string& path) {
    record(save_param_file(s, path).messages);
  }
  void record(const Messages& messages) {
    for (const Message& m : messages.items()) console += m.text;
  }
  // A saved file of the distinct-value state, as text.
  std::string saved_text() {
    auto source = fresh_state();
    fill_distinct(*source);
    // Replaces the random steps by 0.01 V times the list number, so list 2 holds 0.02. None of
    // them is 0, a step the reader would turn into 1 V.
    for (int n = 1; n <= 9; ++n) source->list(n).voltage_step = 0.01 * n;
    save(*source, "source.def");
    return read_file("source.def");
  }

  // A member, so that it lasts for the whole test; the files are named by relative paths.
  ScratchDir dir;
  std::unique_ptr<ModelState> state = fresh_state();
  std::string console;  // console lines of the readings and writings, in order
};

// The count is 88 common lines plus 9 blocks of 22 lines. Header positions follow from it: block 9
// starts at index 88 + 8 * 22 = 264.
TEST_F(ParamFileTest, WritesTheFixedLayoutOf286Lines) {
  state->kdzero = 1e-4;
  state->kdzero2 = 2.5e-3;
  state->woodhull_internal_external = EXTERNAL_BLOCK;
  state->list(1).max_newton_iterations = 200;
  state->list(1).charge_file = "wall.prf";
  state->list(1).fit_iv_file = "kcl.iv";
  state->use_paramlist[1] = 1;
  // Only the part before the line break may be written. A second line here would push all later
  // fields down by one and break the count.
  state->GHK_ion3_name = "Cl-\nsecond line";
  save(*state, "p.def");
  const std::vector<std::string> lines = lines_of(read_file("p.def"));
  ASSERT_EQ(lines.size(), 286u);
  EXPECT_EQ(lines[0], "KESTREVANE");
  EXPECT_EQ(lines[1], "[ PNP Fit limits ]");
  EXPECT_EQ(lines[2], "0.000000e+00");
  EXPECT_EQ(lines[18], "[ Barrier Fit limits ]");
  EXPECT_EQ(lines[37], "[ Woodhull Fit limits ]");
  EXPECT_EQ(lines[38], "0.000000e+00 0.000000e+00");
  EXPECT_EQ(lines[44], "[ PNP Step Values ]");
  EXPECT_EQ(lines[49], "[ GHK Model Parameters ]");
  EXPECT_EQ(lines[60], "Cl-");
  EXPECT_EQ(lines[66], "[ Woodhull Model Parameters ]");
  EXPECT_EQ(lines[67], "Na+");
  EXPECT_EQ(lines[68], "spermine4+");
  // kdzero and kdzero2 share one line; a line of the file can hold up to three numbers.
  EXPECT_EQ(lines[71], "1.000000e-04 2.500000e-03");
  EXPECT_EQ(lines[75], "1");
  EXPECT_EQ(lines[80], "[ Barrier Model Parameters ]");
  EXPECT_EQ(lines[87], "1.000000e+00 2.000000e+00 -1.000000e+00");
  EXPECT_EQ(lines[88], "[ Parameters(1) ]");
  EXPECT_EQ(lines[89], "1");
  EXPECT_EQ(lines[103], "200");
  EXPECT_EQ(lines[105], "wall.prf");  // charge file before the fit file
  EXPECT_EQ(lines[106], "kcl.iv");
  EXPECT_EQ(lines[264], "[ Parameters(9) ]");
  EXPECT_TRUE(console.empty());
}

// Numbers are written with seven significant digits, so a value may come back off by half a unit
// of the last digit. That is at most 5e-7 of the value, reached near a leading 1.0, hence the
// tolerance.
TEST_F(ParamFileTest, WritingAndReadingRestoresEveryStoredValue) {
  auto source = fresh_state();
  fill_distinct(*source);
  save(*source, "round.def");
  load("round.def");

  // Both sets are named variables because the field lists below point into them.
  ParamFileValues expected_values = param_file_values(*source);
  ParamFileValues actual_values = param_file_values(*state);
  const std::vector<StoredField> expected = stored_fields(expected_values);
  const std::vector<StoredField> actual = stored_fields(actual_values);
  // Has to stop the test on a mismatch, because the loop indexes actual by the size of expected.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string_view key = expected[i].field->key;
    // Both lists come from the same table, so the type found in expected is also the type that
    // std::get takes from actual.
    if (const auto* number = std::get_if<double*>(&expected[i].value)) {
      EXPECT_TRUE(near_rel(*std::get<double*>(actual[i].value), **number, 5e-7)) << key << " " << i;
    } else if (const auto* whole = std::get_if<std::int32_t*>(&expected[i].value)) {
      EXPECT_EQ(*std::get<std::int32_t*>(actual[i].value), **whole) << key << " " << i;
    } else {
      EXPECT_EQ(*std::get<NameText*>(actual[i].value), *std::get<NameText*>(expected[i].value))
          << key << " " << i;
    }
  }
  // A second save of what was read is byte for byte the first file.
  save(*state, "again.def");
  // Rounding happens in the first save only; the rounded numbers print as the same text again.
  EXPECT_EQ(read_file("again.def"), read_file("round.def"));
  // Loading sets the name and the later save to again.def leaves it, as saving takes the state as
  // const.
  EXPECT_EQ(state->paramfilename, "round.def");
}

std::string with_blocks(const std::string& text, int blocks);

// Lists 4 and 7 are flagged and 4 must be selected. The values set lie at the ends of their
// sections, such as the last barrier limit and a concentration of list 9, where a miscounted line
// would show.
TEST_F(ParamFileTest, ReadingCountsTheListsReadAndSelectsTheFirstListInUse) {
  auto source = fresh_state();
  source->list(9).ion1_internal_conc = 0.123;
  source->list(2).ion1_internal_conc = 0.5;
  source->woodhull_kdzero_max = 0.1;
  source->fitlimits_barrier[9][1] = 12.0;
  source->use_paramlist[4] = 1;
  source->use_paramlist[7] = 1;
  save(*source, "p.def");
  const ParamFileRead read = load("p.def");
  EXPECT_TRUE(read.is_read);
  EXPECT_EQ(read.lists_read, 9);
  EXPECT_DOUBLE_EQ(state->list(9).ion1_internal_conc, 0.123);
  EXPECT_DOUBLE_EQ(state->woodhull_kdzero_max, 0.1);
  EXPECT_DOUBLE_EQ(state->fitlimits_barrier[9][1], 12.0);
  EXPECT_EQ(state->current_parameter, 4);
  // The same text cut after its second block is still a valid file, and only the two blocks
  // present are counted.
  EXPECT_EQ(load_param_text(*state, with_blocks(read_file("p.def"), 2), "two.def").lists_read, 2);
}

TEST_F(ParamFileTest, NoListInUseSelectsListOne) {
  auto source = fresh_state();
  save(*source, "p.def");
  // Flags and selection start at values the file does not hold, so the checks prove that loading
  // resets them.
  state->use_paramlist.fill(1);
  state->current_parameter = 5;
  load("p.def");
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(state->use_paramlist[static_cast<std::size_t>(k)], 0);
  EXPECT_EQ(state->current_parameter, 1);
}

// The first `blocks` list blocks of a saved file.
std::string with_blocks(const std::string& text, int blocks) {
  const std::vector<std::string> lines = lines_of(text);
  std::string out;
  for (std::size_t i = 0; i < 88u + 22u * static_cast<std::size_t>(blocks); ++i) {
    out += lines[i] + "\n";
  }
  return out;
}

TEST_F(ParamFileTest, ThreeBlocksFillListsOneToThreeAndReleaseTheOthers) {
  const std::string text = saved_text();
  write_file("three.def", with_blocks(text, 3));
  // All nine flags start set. The reader must take flags 1 to 3 from the file and clear 4 to 9,
  // yet leave the other values of those lists alone, which list 5 stands for.
  state->use_paramlist.fill(1);
  state->list(5).pore_radius = 4.0;
  state->list(5).charge_file = "kept";
  load("three.def");
  auto source = fresh_state();
  fill_distinct(*source);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(state->list(k).grid_intervals, source->list(k).grid_intervals) << k;
    EXPECT_EQ(state->use_paramlist[static_cast<std::size_t>(k)],
              source->use_paramlist[static_cast<std::size_t>(k)]);
  }
  for (int k = 4; k <= 9; ++k) EXPECT_EQ(state->use_paramlist[static_cast<std::size_t>(k)], 0);
  EXPECT_DOUBLE_EQ(state->list(5).pore_radius, 4.0);
  EXPECT_EQ(state->list(5).charge_file, "kept");
}

// Replaces line `number` (1-based) of a text.
std::string replace_line(const std::string& text, std::size_t number, const std::string& line) {
  std::vector<std::string> lines = lines_of(text);
  lines.at(number - 1) = line;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST_F(ParamFileTest, BlocksFillListsInFileOrderWhateverTheirHeaderSays) {
  write_file("p.def", replace_line(saved_text(), 89, "[ Parameters(7) ]"));
  load("p.def");
  auto source = fresh_state();
  fill_distinct(*source);
  EXPECT_EQ(state->list(1).grid_intervals, source->list(1).grid_intervals);
  EXPECT_EQ(state->list(7).grid_intervals, source->list(7).grid_intervals);
}

TEST_F(ParamFileTest, ZeroVoltageStepIsReadAsOneVolt) {
  std::string text = replace_line(saved_text(), 88 + 14, "-1.0e-01 1.0e-01 0.000000e+00");
  write_file("p.def", text);
  load("p.def");
  EXPECT_DOUBLE_EQ(state->list(1).initial_voltage, -0.1);
  EXPECT_DOUBLE_EQ(state->list(1).final_voltage, 0.1);
  EXPECT_DOUBLE_EQ(state->list(1).voltage_step, 1.0);
  EXPECT_DOUBLE_EQ(state->list(2).voltage_step, 0.02);
}

TEST_F(ParamFileTest, EmptyFileNameLinesTakeTheDefaults) {
  std::string text = saved_text();
  for (std::size_t line = 88 + 18; line <= 88 + 22; ++line) text = replace_line(text, line, "");
  write_file("p.def", text);
  load("p.def");
  const ParamList& l = state->list(1);
  EXPECT_EQ(l.charge_file, "charge");
  EXPECT_EQ(l.fit_iv_file, "1c.iv");
  EXPECT_EQ(l.iv_result_name, "ivfile");
  EXPECT_EQ(l.px_result_name, "pxfile");
  EXPECT_EQ(l.cx_result_name, "cxfile");
}

TEST_F(ParamFileTest, LongNamesKeepTheirBeginningAndTheValuesAfterThem) {
  std::string text = saved_text();
  const std::string long_name(200, 'x');
  text = replace_line(text, 51, "Sodium ion with a name far longer than any field");  // GHK ion 1
  text = replace_line(text, 82, long_name);  // barrier ion 1
  text = replace_line(text, 88 + 18, "a_charge_file_name_of_many_many_characters.prf extra");
  write_file("p.def", text);
  load("p.def");
  auto source = fresh_state();
  fill_distinct(*source);
  // Ion names are cut to 28 characters, while the charge file name below keeps 29.
  EXPECT_EQ(state->GHK_ion1_name, "Sodium ion with a name far l");
  EXPECT_EQ(state->ion1_name, std::string(28, 'x'));
  EXPECT_EQ(state->list(1).charge_file, "a_charge_file_name_of_many_ma");
  // The values after each long name show that the rest of its line was dropped and not read as the
  // next field.
  EXPECT_TRUE(near_rel(state->GHK_ion1_valence, source->GHK_ion1_valence, 5e-7));
  EXPECT_TRUE(near_rel(state->barrier_ga1, source->barrier_ga1, 5e-7));
  EXPECT_EQ(state->list(1).fit_iv_file, source->list(1).fit_iv_file);
}

TEST_F(ParamFileTest, TheTagDecidesWhetherTheFileIsRead) {
  struct Case {
    const char* first_line;
    bool accepted;
  };
  // The tag is compared by case after leading blanks, and text following it is accepted. KESTREVAN
  // lacks the last letter and is refused.
  const Case cases[] = {{"KESTREVANE", true},  {"KESTREVANE2", true}, {"KESTREVANE2x", true},
                        {"kestrevane", false}, {"KESTREVAN", false},  {"", false},
                        {"  KESTREVANE", true}};
  const std::string text = saved_text();
  auto source = fresh_state();
  fill_distinct(*source);
  for (const Case& c : cases) {
    auto s = fresh_state();
    console.clear();
    write_file("tag.def", replace_line(text, 1, c.first_line));
    load_into(*s, "tag.def");
    // The file name is stored even when the tag is wrong; the other values checked for a refused
    // file stay those of a fresh state.
    EXPECT_EQ(s->paramfilename, "tag.def");
    if (c.accepted) {
      EXPECT_TRUE(console.empty()) << c.first_line;
      EXPECT_EQ(s->list(1).charge_file, source->list(1).charge_file) << c.first_line;
    } else {
      EXPECT_EQ(console, "Error in read_parameters: Wrong filetype\n\r") << c.first_line;
      EXPECT_EQ(s->woodhull_block_ion_name, "spermine4+");
      EXPECT_TRUE(s->list(1).charge_file.empty());
    }
  }
}

TEST_F(ParamFileTest, BlankLinesBetweenBlocksAreAllowedAndInsideABlockShiftIt) {
  std::string text = saved_text();
  std::vector<std::string> lines = lines_of(text);
  std::string spaced;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // True for the header line of each block, at index 88, 110, 132 and so on. One empty line and
    // one holding only blanks go before it.
    if (i >= 88 && (i - 88) % 22 == 0) spaced += "\n  \n";
    spaced += lines[i] + "\r\n";  // and CR LF line ends
  }
  write_file("spaced.def", spaced);
  load("spaced.def");
  auto source = fresh_state();
  fill_distinct(*source);
  for (int k = 1; k <= 9; ++k) {
    EXPECT_EQ(state->list(k).num_charge_points, source->list(k).num_charge_points) << k;
    EXPECT_EQ(state->list(k).cx_result_name, source->list(k).cx_result_name) << k;
  }
  EXPECT_EQ(state->GHK_ion2_name, source->GHK_ion2_name);

  // A blank line after the use flag of list 1 moves every later line one field down, in this
  // block and the next (temperature_K becomes a concentration: it is given one, so that the file
  // holds no value beyond physical sense).
  for (std::size_t k = 0; k < 9; ++k) lines[88 + 22 * k + 8] = "1.000000e-01";
  // Index 90 held grid_intervals, right after the header and the use flag. The blank line takes
  // its place, and pore_radius moves to where pore_length is read.
  lines.insert(lines.begin() + 90, "");
  std::string shifted;
  for (const auto& l : lines) shifted += l + "\n";
  write_file("shifted.def", shifted);
  auto s = fresh_state();
  load_into(*s, "shifted.def");
  EXPECT_EQ(s->list(1).grid_intervals, 0);  // the blank line does not parse: unchanged
  EXPECT_TRUE(near_rel(s->list(1).pore_length, source->list(1).pore_radius, 5e-7)) << console;
}

TEST_F(ParamFileTest, AnythingAfterTheNinthBlockIsIgnored) {
  std::string text = saved_text();
  // Two blocks minus the text of one leave the 22 lines of block 2. Had the reader wrapped around
  // to list 1, list 1 would now hold the grid_intervals of list 2.
  text += with_blocks(text, 2).substr(with_blocks(text, 1).size());  // a tenth block
  text += "garbage \x01\x02\n";
  write_file("p.def", text);
  load("p.def");
  auto source = fresh_state();
  fill_distinct(*source);
  EXPECT_EQ(state->list(9).grid_intervals, source->list(9).grid_intervals);
  EXPECT_EQ(state->list(1).grid_intervals, source->list(1).grid_intervals);
}

TEST_F(ParamFileTest, NumbersThatDoNotParseKeepTheirValues) {
  std::string text = saved_text();
  // The four lines fail in different ways: no number, a number that is not a block side, no number
  // within a list, and a whole number beyond 2147483647.
  text = replace_line(text, 52, "two");               // GHK ion 1 valence
  text = replace_line(text, 76, "7");                 // no such block side
  text = replace_line(text, 88 + 4, "radius");        // list 1 pore radius
  text = replace_line(text, 88 + 17, "99999999999");  // list 1 charge points, out of range
  write_file("p.def", text);
  // Set before loading to values that differ from the saved ones, so a kept value can be told from
  // one that was read. The neighbouring fields must still be read from their own lines.
  state->GHK_ion1_valence = 2.0;
  state->woodhull_internal_external = INTERNAL_BLOCK;
  state->list(1).pore_radius = 4.0;
  state->list(1).num_charge_points = 101;
  load("p.def");
  auto source = fresh_state();
  fill_distinct(*source);
  EXPECT_DOUBLE_EQ(state->GHK_ion1_valence, 2.0);
  EXPECT_TRUE(near_rel(state->GHK_ion1_permeability, source->GHK_ion1_permeability, 5e-7));
  EXPECT_EQ(state->woodhull_internal_external, INTERNAL_BLOCK);
  EXPECT_TRUE(near_rel(state->woodhull_internal_permeant_conc,
                       source->woodhull_internal_permeant_conc, 5e-7));
  EXPECT_DOUBLE_EQ(state->list(1).pore_radius, 4.0);
  EXPECT_EQ(state->list(1).num_charge_points, 101);
  EXPECT_TRUE(near_rel(state->list(1).pore_length, source->list(1).pore_length, 5e-7));
}

// Text in a number field that old files may hold is passed over as before, and each passing
// is said: a warning (standard error on the command line) naming the file, the line and the
// field. A sound file gives none.
TEST_F(ParamFileTest, TextPassedOverInANumberFieldIsWarnedOfWithLineAndField) {
  struct Case {
    std::size_t line;
    const char* text;
    const char* warning;
  };
  const std::string text = saved_text();
  // A number followed by text is still used, text in place of a number leaves the field as it was,
  // and both give a warning. On a line of three numbers the warning names the one concerned: x in
  // second place is final_voltage.
  for (const Case& c : {
           Case{52, "two", "line 52: GHK_ion1_valence: \"two\" is not a number; the field keeps"},
           Case{53, "2.5e-3cm/s", "line 53: GHK_ion1_permeability: the text \"cm/s\" after"},
           Case{76, "7", "line 76: woodhull_internal_external: 7 is not a block side"},
           Case{88 + 4, "4.0 A", "line 92: pore_radius: the text \"A\" after the number"},
           Case{88 + 14, "-0.1 0.1 0.01 V", "line 102: voltage_step: the text \"V\" after"},
           Case{88 + 14, "-0.1 x 0.01", "line 102: final_voltage: \"x\" is not a number"},
           Case{88 + 17, "99999999999",
                "line 105: num_charge_points: \"99999999999\" does not fit"},
       }) {
    write_file("p.def", replace_line(text, c.line, c.text));
    auto s = fresh_state();
    const ParamFileRead read = load_param_file(*s, "p.def");
    EXPECT_TRUE(read.is_read) << c.warning;
    // One damaged line must give one warning, so a fault may not spread to the fields after it.
    ASSERT_EQ(read.messages.items().size(), 1u) << c.warning;
    const Message& m = read.messages.items().front();
    EXPECT_EQ(m.kind, Message::Kind::Warning);
    // rfind with position 0 matches only at the start, so the message must begin with this text.
    EXPECT_EQ(m.text.rfind("warning: p.def " + std::string(c.warning), 0), 0u) << m.text;
  }
  // The loop loaded into states of its own, so this one still holds 0 and the 4.0 below can only
  // come from the file.
  EXPECT_DOUBLE_EQ(state->list(1).pore_radius, 0.0);
  write_file("p.def", replace_line(text, 88 + 4, "4.0 A"));
  load("p.def");
  EXPECT_DOUBLE_EQ(state->list(1).pore_radius, 4.0);  // the number before the text is read
  write_file("p.def", text);
  EXPECT_TRUE(load_param_file(*state, "p.def").messages.empty());
}

// The reader holds each number to its value rule's file range by the field's key: every rule
// names a field of the file (or a setting of the session), and a run refuses any value that a
// saved file could not hold again.
TEST(ValueRules, NameFieldsOfTheFileAndRunsRefuseWhatAFileCannotHold) {
  std::vector<std::string_view> keys;
  for (auto table : {param_fixed_part(), param_list_block()}) {
    for (const ParamField& f : table) keys.push_back(f.key);
  }
  for (const ValueRule& rule : value_rules()) {
    // Settings of the session, not stored in the file.
    if (rule.field == "barrier_num_channels" || rule.field == "temperature") continue;
    if (rule.field.starts_with("species_")) continue;     // in the species block
    EXPECT_NE(std::find(keys.begin(), keys.end(), rule.field), keys.end()) << rule.field;
  }
  struct Case {
    const char* field;
    double value;
    std::optional<std::string> refusal;
  };
  // An empty refusal means the value may be used. The cases cover both sides of a limit, a NaN,
  // and a field without a rule, which accepts even 1e300.
  for (const Case& c : {
           Case{"ion1_internal_conc", 0.0, std::nullopt},
           Case{"ion1_internal_conc", -1e-9, "0 or more"},
           Case{"ion1_internal_conc", 150.0, "at most 100"},
           Case{"pore_radius", 0.0, "greater than 0"}, Case{"pore_radius", 2e4, "at most 10000"},
           Case{"initial_voltage", 1.0, std::nullopt},
           Case{"initial_voltage", -80.0,
                "from -1 to 1 V (volts, not millivolts: -80 mV is -0.08)"},
           Case{"barrier_dd3", std::nan(""), "from 0 (extracellular) to 1 (intracellular)"},
           Case{"step_height1", -1e5, "at least -10000"},
           Case{"pnp_real1", 1e300, "0 (the default) or greater than 0 and at most 0.001"},
           Case{"woodhull_ion_name", 1e300, std::nullopt},  // no rule
       }) {
    EXPECT_EQ(run_refusal(c.field, c.value), c.refusal) << c.field << " " << c.value;
  }
}

TEST_F(ParamFileTest, MissingHeaderNumbersLeaveTheSectionAndTheNextOneIntact) {
  // The barrier limits lose their last two numbers: the header stops the section.
  std::vector<std::string> lines = lines_of(saved_text());
  // Indices 35 and 36 are the last two barrier limits, directly before the Woodhull header at 37.
  // Without them the reader meets the header where it expects a number.
  lines.erase(lines.begin() + 35, lines.begin() + 37);
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  write_file("p.def", text);
  // Values the file cannot supply, so the checks show that the missing limits keep what the state
  // held.
  state->fitlimits_barrier[9] = {1.5, 2.5};
  load("p.def");
  auto source = fresh_state();
  fill_distinct(*source);
  EXPECT_EQ(state->fitlimits_barrier[9][0], 1.5);
  EXPECT_EQ(state->fitlimits_barrier[9][1], 2.5);
  // Shows that the header was not used up as a number: the Woodhull limits start at their own
  // line, and the last name of list 9 is still in place.
  EXPECT_TRUE(near_rel(state->woodhull_zdelta_min, source->woodhull_zdelta_min, 5e-7));
  EXPECT_EQ(state->list(9).cx_result_name, source->list(9).cx_result_name);
}

TEST_F(ParamFileTest, AValueBeyondPhysicalSenseRefusesTheWholeFile) {
  struct Case {
    int line;
    const char* text;
    const char* fault;
  };
  // Finite values are refused by the range of their field, the others for not being finite. 1e999
  // belongs to the second group and is quoted as it stands in the file.
  for (const Case& c : {
           Case{52, "1.000000e+308", "line 52: GHK_ion1_valence 1.000000e+308"},
           Case{55, "-1.000000e-03", "line 55: GHK_ion1_external_conc -1.000000e-03"},
           Case{88 + 4, "1.000000e+308", "line 92: pore_radius 1.000000e+308"},
           Case{88 + 22 + 12, "1.000000e+306", "line 122: ion1_external_conc 1.000000e+306"},
           Case{88 + 14, "-1.000000e+308 1.000000e+308 1.000000e-02",
                "line 102: initial_voltage -1.000000e+308"},
           // Numbers that are not finite are refused wherever they stand.
           Case{88 + 4, "nan", "line 92: pore_radius nan is not a finite number"},
           Case{55, "inf", "line 55: GHK_ion1_external_conc inf is not a finite number"},
           Case{88 + 14, "-0.1 1e999 0.01", "line 102: final_voltage 1e999 is not a finite number"},
           Case{88 + 15, "-nan", "line 103: pnp_real5 -nan is not a finite number"},
           // A file cut short or with garbage after its tag.
           Case{98, "", "line 98: the file ends before the end of the block of list 1"},
       }) {
    std::string text = replace_line(saved_text(), c.line, c.text);
    // An empty replacement cuts the file there.
    if (std::string(c.text).empty()) text = text.substr(0, text.find("\n\n") + 1);
    write_file("p.def", text);
    state->GHK_ion2_valence = 3.0;
    console.clear();
    const ParamFileRead read = load("p.def");
    EXPECT_FALSE(read.is_read) << c.fault;
    EXPECT_EQ(read.reason.rfind(c.fault, 0), 0u) << read.reason;
    EXPECT_NE(console.find("p.def " + std::string(c.fault)), std::string::npos) << console;
    EXPECT_EQ(state->GHK_ion2_valence, 3.0) << "the working state changed: " << c.fault;
  }
}

TEST_F(ParamFileTest, AFileThatCannotBeOpenedChangesNothing) {
  // Unlike a wrong tag, a failed opening leaves paramfilename empty and adds no message.
  load("does-not-exist.def");
  load(".");  // a directory
  EXPECT_TRUE(state->paramfilename.empty());
  EXPECT_TRUE(console.empty());
}

TEST_F(ParamFileTest, AFileThatCannotBeCreatedIsReported) {
  // The directory does not exist, so the file cannot be created. The long name checks that the
  // message gives the path in full.
  const std::string path = "no-such-dir/" + std::string(200, 'p') + ".def";
  save(*state, path);
  EXPECT_EQ(console,
            "Error opening file " + path + " for parameters writing. Press enter to continue.\n");
}

// Checks what every reading must leave, whatever the input.
void expect_sound_state(const ModelState& s) {
  ASSERT_GE(s.current_parameter, 1);
  ASSERT_LE(s.current_parameter, 9);
  ASSERT_GE(s.woodhull_internal_external, 0);
  ASSERT_LE(s.woodhull_internal_external, 2);
  for (int k = 1; k <= 9; ++k) {
    const ParamList& l = s.list(k);
    for (const NameText* n : {&l.fit_iv_file, &l.charge_file, &l.iv_result_name, &l.px_result_name,
                              &l.cx_result_name}) {
      // 29 characters is the most a file name may keep, and a zero byte from damaged input must
      // not end up inside one.
      ASSERT_LE(n->size(), 29u);
      ASSERT_EQ(n->view().find('\0'), std::string_view::npos);
    }
  }
}

TEST_F(ParamFileTest, TruncatedAndDamagedFilesNeverCrashOrOverrun) {
  const std::string text = saved_text();
  auto s = fresh_state();
  // The same state takes one cut after another in steps of 13 characters, so the cuts fall at
  // varying places within lines and numbers.
  for (std::size_t length = 0; length <= text.size(); length += 13) {
    load_param_text(*s, std::string_view(text).substr(0, length), "cut.def");
    expect_sound_state(*s);
  }
  // A file cut inside a block, or with garbage after its tag, is refused and changes nothing.
  for (const std::string& cut : {with_blocks(text, 2).substr(0, with_blocks(text, 1).size() + 40),
                                 std::string("KESTREVANE\ngarbage \x01 more garbage\n")}) {
    s = fresh_state();
    s->use_paramlist.fill(1);
    const ParamFileRead read = load_param_text(*s, cut, "cut.def");
    EXPECT_FALSE(read.is_read);
    EXPECT_NE(read.reason.find("(a truncated file)"), std::string::npos) << read.reason;
    // Accepting one block would have cleared the flag of list 3, so a 1 here shows that nothing
    // was applied.
    EXPECT_EQ(s->use_paramlist[3], 1);
  }

  // A fixed seed, so a failing trial can be repeated.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int trial = 0; trial < 200; ++trial) {
    std::string damaged = text;
    for (int i = 0; i < 20; ++i) {
      damaged[static_cast<std::size_t>(random() % damaged.size())] =
          static_cast<char>(byte(random));
    }
    // Even trials get an intact tag, so the damage reaches the code behind the tag check, and lose
    // up to 2999 further characters, which shifts the lines. The saved text must have at least
    // 3010 characters, because substr throws when its start lies past the end.
    if (trial % 2 == 0) damaged = "KESTREVANE\n" + damaged.substr(11 + random() % 3000);
    load_param_text(*s, damaged, "damaged.def");
    expect_sound_state(*s);
  }
}

}  // namespace
}  // namespace kv
