// The ABF 1, ABF 2 and ATF readers against the real recordings and their header dumps, and
// against damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "recording/command_waveform.h"
#include "recording/iv_curve.h"
#include "recording/recording_file.h"
#include "recording_paths.h"

namespace kv::testing {
namespace {

using rec::Recording;

const char* const kAbfFiles[] = {
    "14o16001_vc_pair_step.abf", "171116sh_0013.abf", "18425108.abf",
    "18425108_abf1.abf",         "model_vc_ramp.abf", "model_vc_step.abf"};

class EveryAbfFile : public ::testing::TestWithParam<const char*> {};

// Sizes, channels and command channels as the header dump of each file states them.
TEST_P(EveryAbfFile, HeaderMatchesItsDump) {
  const std::string name = GetParam();
  const Recording r = rec::read_recording(recording_path(name));
  const HeaderDump dump = read_header_dump(recording_path(name + "info"));

  const int channels = static_cast<int>(dump.values.at("nADCNumChannels"));
  ASSERT_EQ(r.channels.size(), static_cast<std::size_t>(channels));
  EXPECT_EQ(r.sweep_count, dump.values.at("lActualEpisodes"));
  EXPECT_EQ(r.samples_per_sweep, dump.values.at("lNumSamplesPerEpisode") / channels);
  EXPECT_DOUBLE_EQ(r.sample_interval_ms, dump.values.at("fADCSequenceInterval") / 1000.0);
  EXPECT_EQ(r.samples.size(), static_cast<std::size_t>(dump.values.at("lActualAcqLength")));
  for (std::size_t c = 0; c < r.channels.size(); ++c) {
    EXPECT_EQ(r.channels[c].name, dump.channels.at(c).name) << "channel " << c;
    EXPECT_EQ(r.channels[c].unit, dump.channels.at(c).unit) << "channel " << c;
  }
  int compared = 0;
  for (const rec::CommandWaveform& command : r.commands) {
    SCOPED_TRACE("command channel " + std::to_string(command.dac));
    const DumpedCommand& expected = dump.commands.at(command.dac);
    if (expected.name.empty()) continue;  // the dump lists the channels in use only
    ++compared;
    EXPECT_EQ(command.name, expected.name);
    EXPECT_EQ(command.unit, expected.unit);
    EXPECT_FLOAT_EQ(command.holding_level, expected.holding_level);
  }
  EXPECT_GT(compared, 0);
}

// Every epoch table of the dump, row by row, for every command channel with a waveform.
TEST_P(EveryAbfFile, EpochTablesMatchTheDump) {
  const std::string name = GetParam();
  const Recording r = rec::read_recording(recording_path(name));
  const HeaderDump dump = read_header_dump(recording_path(name + "info"));
  int tables = 0;
  for (const auto& [dac, expected] : dump.commands) {
    SCOPED_TRACE("command channel " + std::to_string(dac));
    const auto found = std::find_if(r.commands.begin(), r.commands.end(),
                                    [&](const rec::CommandWaveform& c) { return c.dac == dac; });
    if (found == r.commands.end()) {
      // ABF 1 describes four command channels and epochs for two; the dump lists eight.
      EXPECT_TRUE(expected.epochs.empty());
      continue;
    }
    if (expected.is_epoch_driven) {
      EXPECT_TRUE(found->is_epoch_driven);
      EXPECT_EQ(found->holds_last_level, expected.holds_last_level);
    }
    ASSERT_EQ(found->epochs.size(), expected.epochs.size());
    for (std::size_t k = 0; k < expected.epochs.size(); ++k) {
      const rec::Epoch& a = found->epochs[k];
      const rec::Epoch& e = expected.epochs[k];
      EXPECT_EQ(a.number, e.number);
      EXPECT_EQ(a.type, e.type) << "epoch " << e.number;
      EXPECT_NEAR(a.init_level, e.init_level, 5e-4) << "epoch " << e.number;
      EXPECT_NEAR(a.level_increment, e.level_increment, 5e-4) << "epoch " << e.number;
      EXPECT_EQ(a.init_duration, e.init_duration) << "epoch " << e.number;
      EXPECT_EQ(a.duration_increment, e.duration_increment) << "epoch " << e.number;
      EXPECT_EQ(a.pulse_period, e.pulse_period) << "epoch " << e.number;
      EXPECT_EQ(a.pulse_width, e.pulse_width) << "epoch " << e.number;
    }
    tables += expected.epochs.empty() ? 0 : 1;
  }
  EXPECT_GT(tables, 0) << "the dump shows no epoch table at all";
}

INSTANTIATE_TEST_SUITE_P(Recordings, EveryAbfFile, ::testing::ValuesIn(kAbfFiles));

TEST(AbfVersions, SameRecordingGivesTheSameSamplesFromAbf1AndAbf2) {
  const Recording v1 = rec::read_recording(recording_path("18425108_abf1.abf"));
  const Recording v2 = rec::read_recording(recording_path("18425108.abf"));
  EXPECT_EQ(v1.format, "ABF 1.84");
  EXPECT_EQ(v2.format, "ABF 2.9");
  ASSERT_EQ(v1.samples.size(), v2.samples.size());
  ASSERT_EQ(v1.channels.size(), 2u);
  // One step of the 16-bit converter: 10 V / 32768 / (0.1 V/nA) and / (0.01 V/mV), with the
  // gains stored in single precision.
  const double step[] = {10.0 / 32768 / 0.1, 10.0 / 32768 / 0.01};
  for (std::size_t c = 0; c < 2; ++c) {
    EXPECT_NEAR(v1.channels[c].unit_per_step, step[c], 1e-6 * step[c]);
    EXPECT_NEAR(v2.channels[c].unit_per_step, step[c], 1e-6 * step[c]);
  }
  double worst_in_lsb = 0.0;
  for (int c = 0; c < 2; ++c) {
    const auto a = v1.trace(0, c);
    const auto b = v2.trace(0, c);
    for (std::size_t i = 0; i < a.size(); ++i) {
      worst_in_lsb = std::max(worst_in_lsb, std::abs(a[i] - b[i]) / step[c]);
    }
  }
  EXPECT_LE(worst_in_lsb, 1.0);
}

struct AbfAtfPair {
  const char* abf;
  const char* atf;
};

class AbfAndAtf : public ::testing::TestWithParam<AbfAtfPair> {};

// The ATF prints at most six significant digits: half a unit of the sixth digit, and never
// less than half a unit of the third decimal.
TEST_P(AbfAndAtf, GiveTheSameSamplesWithinThePrintedPrecision) {
  const Recording abf = rec::read_recording(recording_path(GetParam().abf));
  const Recording atf = rec::read_recording(recording_path(GetParam().atf));
  EXPECT_EQ(atf.format, "ATF 1.0");
  ASSERT_EQ(atf.channels.size(), abf.channels.size());
  EXPECT_EQ(atf.channels[0].name, abf.channels[0].name);
  EXPECT_EQ(atf.channels[0].unit, abf.channels[0].unit);
  ASSERT_EQ(atf.sweep_count, abf.sweep_count);
  ASSERT_EQ(atf.samples_per_sweep, abf.samples_per_sweep);
  EXPECT_NEAR(atf.sample_interval_ms, abf.sample_interval_ms, 1e-9);
  for (std::size_t i = 0; i < abf.samples.size(); ++i) {
    const double a = abf.samples[i], t = atf.samples[i];
    const double printed = std::max(5e-4, 5e-6 * std::abs(a));
    ASSERT_NEAR(t, a, printed * 1.0001) << "sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Recordings, AbfAndAtf,
                         ::testing::Values(AbfAtfPair{"model_vc_step.abf", "model_vc_step.atf"},
                                           AbfAtfPair{"model_vc_ramp.abf", "model_vc_ramp.atf"}));

void put_u32(std::string& bytes, std::size_t at, std::uint32_t value);
void put_i16(std::string& bytes, std::size_t at, std::int16_t value);
std::string error_of(const std::string& bytes, const std::string& name = "bad.abf");

// ABF 2 layout of model_vc_step.abf: protocol section at block 1, data at block 13.
constexpr std::size_t kModeOffset = 512;
constexpr std::size_t kSamplesPerSweepOffset = 512 + 22;
constexpr std::size_t kDataFormatOffset = 30;
constexpr std::size_t kDataSectionEntry = 76 + 16 * 10;
constexpr std::size_t kDataStart = 13 * 512;

TEST(AbfLayouts, GapFreeRecordingIsOneSweepOfEverySample) {
  const std::string episodic = file_bytes(recording_path("model_vc_step.abf"));
  std::string gap_free = episodic;
  put_i16(gap_free, kModeOffset, 3);
  const Recording e = rec::read_recording_bytes(episodic, "episodic.abf");
  const Recording g = rec::read_recording_bytes(gap_free, "gap-free.abf");
  EXPECT_TRUE(g.is_gap_free);
  EXPECT_EQ(g.sweep_count, 1);
  EXPECT_EQ(g.samples_per_sweep, 200000u);
  EXPECT_EQ(g.pre_sweep_samples, 0u);
  EXPECT_EQ(g.samples, e.samples);  // the sweeps end to end
  // Neither a gap-free nor an event-driven recording is taken for current clamp or a file
  // without command: each is named for what it is.
  std::string events = episodic;
  put_i16(events, kModeOffset, 1);
  for (const auto& [bytes, kind] : {std::pair{gap_free, "a gap-free recording"},
                                    std::pair{events, "an event-driven recording"}}) {
    try {
      rec::make_iv_curve(rec::read_recording_bytes(bytes, "one-trace.abf"), {});
      FAIL() << kind << " was measured";
    } catch (const rec::RecordingError& error) {
      EXPECT_NE(std::string(error.what()).find(kind), std::string::npos) << error.what();
    }
  }
}

// A variable-length event-driven recording: its synch array gives each event's length, and
// each event is a sweep of its own length, laid end to end in the data section. The fixtures
// are episodic recordings whose data are cut into events of other lengths, so each event must
// be the stretch of the episodic samples it covers.
TEST(AbfLayouts, EventsAreSweepsOfTheirOwnLengths) {
  struct Case {
    const char* file;
    std::size_t mode_offset;
    bool is_abf1;
  };
  const Case cases[] = {{"model_vc_step.abf", kModeOffset, false}, {"18425108_abf1.abf", 8, true}};
  // Samples of one channel per event.
  const std::vector<std::uint32_t> lengths = {2500, 9000, 600, 40000};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string episodic = file_bytes(recording_path(c.file));
    const Recording whole = rec::read_recording_bytes(episodic, "episodic.abf");
    const std::size_t channels = whole.channels.size();
    std::string events = episodic;
    put_i16(events, c.mode_offset, 1);
    // A synch array of (start, length) entries in a block appended to the file.
    events.resize((events.size() + 511) / 512 * 512, '\0');
    const auto block = static_cast<std::uint32_t>(events.size() / 512);
    std::uint32_t start = 0;
    for (const std::uint32_t length : lengths) {
      std::string entry(8, '\0');
      put_u32(entry, 0, start);
      put_u32(entry, 4, length * static_cast<std::uint32_t>(channels));
      events += entry;
      start += 100000;
    }
    if (c.is_abf1) {
      put_u32(events, 92, block);
      put_u32(events, 96, static_cast<std::uint32_t>(lengths.size()));
    } else {
      const std::size_t entry = 76 + 16 * 15;  // the synch array in the section map
      put_u32(events, entry, block);
      put_u32(events, entry + 4, 8);
      put_u32(events, entry + 8, static_cast<std::uint32_t>(lengths.size()));
    }

    const Recording r = rec::read_recording_bytes(events, "events.abf");
    EXPECT_TRUE(r.is_event_driven);
    EXPECT_FALSE(r.is_gap_free);
    ASSERT_EQ(r.sweep_count, static_cast<int>(lengths.size()));
    EXPECT_EQ(r.samples_per_sweep, 40000u);  // the longest
    EXPECT_EQ(r.pre_sweep_samples, 0u);
    rec::ReadRequest one_channel;
    one_channel.only_channel = 1;
    const Recording one = rec::read_recording_bytes(events, "events.abf", one_channel);
    std::size_t at = 0;
    for (int k = 0; k < r.sweep_count; ++k) {
      const std::size_t length = lengths[static_cast<std::size_t>(k)];
      EXPECT_EQ(r.sweep_length(k), length);
      for (std::size_t ch = 0; ch < channels; ++ch) {
        const auto trace = r.trace(k, static_cast<int>(ch));
        const auto expected = whole.trace(0, static_cast<int>(ch)).subspan(at, length);
        ASSERT_TRUE(std::equal(trace.begin(), trace.end(), expected.begin(), expected.end()))
            << "event " << k + 1 << ", channel " << ch;
        if (ch == 1) {
          const auto alone = one.trace(k, 1);
          EXPECT_TRUE(std::equal(alone.begin(), alone.end(), trace.begin(), trace.end()));
        }
      }
      at += length;
      // A command trace is as long as its sweep.
      EXPECT_EQ(rec::command_trace(r, r.commands[0], k).size(), length);
    }
    // Damaged synch arrays are named, not read past the data.
    std::string too_long = events;
    put_u32(too_long, std::size_t{block} * 512 + 4, 0x7ffffff0u);
    EXPECT_NE(error_of(too_long).find("the synch array's events hold more samples"),
              std::string::npos);
    if (channels > 1) {
      std::string odd = events;
      put_u32(odd, std::size_t{block} * 512 + 4, 2501);
      EXPECT_NE(error_of(odd).find("do not fill 2 channels"), std::string::npos);
    }
  }
}

TEST(AbfLayouts, FloatSamplesAreReadAsTheyAreStored) {
  std::string bytes = file_bytes(recording_path("model_vc_step.abf"));
  put_i16(bytes, kDataFormatOffset, 1);
  put_u32(bytes, kDataSectionEntry + 4, 4);       // bytes per sample
  put_u32(bytes, kDataSectionEntry + 8, 100000);  // samples (low word of the 64-bit count)
  put_u32(bytes, kSamplesPerSweepOffset, 5000);
  const float first = -123.25f, second = 4.5e3f;
  std::memcpy(bytes.data() + kDataStart, &first, 4);
  std::memcpy(bytes.data() + kDataStart + 4, &second, 4);
  const Recording r = rec::read_recording_bytes(bytes, "float.abf");
  EXPECT_EQ(r.sweep_count, 20);
  EXPECT_EQ(r.samples_per_sweep, 5000u);
  EXPECT_EQ(r.trace(0, 0)[0], first);
  EXPECT_EQ(r.trace(0, 0)[1], second);
  EXPECT_EQ(r.channels[0].unit_per_step, 0.0);
}

std::string error_of(const std::string& bytes, const std::string& name) {
  try {
    rec::read_recording_bytes(bytes, name);
  } catch (const rec::RecordingError& e) {
    return e.what();
  }
  return "no error";
}

void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int k = 0; k < 4; ++k)
    bytes[at + static_cast<unsigned>(k)] = static_cast<char>(value >> (8 * k));
}

void put_i16(std::string& bytes, std::size_t at, std::int16_t value) {
  const auto v = static_cast<std::uint16_t>(value);
  bytes[at] = static_cast<char>(v & 0xff);
  bytes[at + 1] = static_cast<char>(v >> 8);
}

// Each damage names the file and what is wrong; none crashes the reader.
TEST(DamagedFiles, AreRefusedWithAMessageNamingFileAndFault) {
  const std::string abf2 = file_bytes(recording_path("model_vc_step.abf"));
  const std::string abf1 = file_bytes(recording_path("18425108_abf1.abf"));
  const std::string atf = file_bytes(recording_path("model_vc_step.atf"));
  ASSERT_FALSE(abf2.empty());

  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  std::vector<Case> cases;
  cases.push_back({"ABF 2 cut inside its data", abf2.substr(0, abf2.size() / 2),
                   "the data section promises 200000 samples"});
  cases.push_back({"ABF 2 cut inside its header", abf2.substr(0, 100), "past its end"});
  cases.push_back({"ABF 1 cut inside its header", abf1.substr(0, 3000), "past its end"});
  cases.push_back({"ABF 1 cut inside its data", abf1.substr(0, 200000),
                   "the data section promises 500000 samples"});
  std::string magic = abf2;
  std::memcpy(magic.data(), "XBF2", 4);
  cases.push_back({"wrong magic number", magic, "not an ABF or ATF recording"});
  cases.push_back({"empty file", std::string(), "too short"});
  std::string data_far = abf2;
  put_u32(data_far, 76 + 16 * 10, 0x7fffffff);  // data section block index
  cases.push_back({"data section past the end", data_far, "past its end"});
  std::string adc_far = abf2;
  put_u32(adc_far, 76 + 16 * 1, 0x00ffffff);  // input channel section block index
  cases.push_back({"channel section past the end", adc_far, "input channel section"});
  std::string many_channels = abf2;
  put_u32(many_channels, 76 + 16 * 1 + 8, 1000000);
  cases.push_back({"absurd channel count", many_channels, "absurd number of entries"});
  std::string many_sweeps = abf2;
  put_u32(many_sweeps, 12, 4000000000u);
  cases.push_back({"more sweeps than data", many_sweeps, "sweeps"});
  std::string abf1_channels = abf1;
  put_i16(abf1_channels, 120, 400);
  cases.push_back({"ABF 1 absurd channel count", abf1_channels, "input channels"});
  std::string abf1_sweeps = abf1;
  put_u32(abf1_sweeps, 16, 1000);
  cases.push_back({"ABF 1 more sweeps than data", abf1_sweeps, "sweeps"});
  cases.push_back({"ATF cut in its header", atf.substr(0, 60), "header records"});
  std::string atf_row = atf.substr(0, 3000);
  cases.push_back({"ATF cut inside a row", atf_row, "not a number"});
  std::string atf_counts = atf;
  atf_counts.replace(atf_counts.find("8\t21"), 4, "8\t99");
  cases.push_back({"ATF column count unlike its titles", atf_counts, "column titles"});
  std::size_t one_row_end = 0;
  for (int line = 0; line < 12; ++line) one_row_end = atf.find('\n', one_row_end) + 1;
  cases.push_back({"ATF with one data row (no sample interval)", atf.substr(0, one_row_end),
                   "at least two samples"});

  for (const Case& c : cases) {
    const std::string message = error_of(c.bytes);
    EXPECT_TRUE(message.starts_with("bad.abf: ")) << c.what << ": " << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
  }
}

void put_f32(std::string& bytes, std::size_t at, float value) {
  std::memcpy(bytes.data() + at, &value, 4);
}

// Scales, levels, increments, gains and rates a damaged header gives are refused with the
// field and its value, never turned into absurd samples or curves.
TEST(DamagedFiles, HeaderScalesAndLevelsMustBeSensible) {
  // model_vc_step.abf: protocol section at 512, input channel 0 at 1024, command 0 at 1536,
  // the epoch of command 0 at 3584.
  const std::string abf2 = file_bytes(recording_path("model_vc_step.abf"));
  const std::string abf1 = file_bytes(recording_path("18425108_abf1.abf"));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    const std::string* file;
    std::size_t offset;
    float value;
    const char* message;
  };
  const Case cases[] = {
      {"holding level not a number", &abf2, 1536 + 12, nan,
       "the holding level of command Cmd 0 (nan mV)"},
      {"digitiser range at the float limit", &abf2, 512 + 110, 3.4e38f,
       "the digitiser range (3.4e+38 V)"},
      {"epoch level increment", &abf2, 3584 + 10, 1e30f,
       "the level increment of epoch A of command Cmd 0 (1e+30 mV)"},
      {"level increment beyond 10 V by the last sweep", &abf2, 3584 + 10, 600.0f,
       "takes its level to 11320 mV in sweep 20"},
      {"epoch level beyond 10 V", &abf2, 3584 + 6, -2e4f,
       "the level of epoch A of command Cmd 0 (-20000 mV)"},
      {"telegraph gain near zero", &abf2, 1024 + 6, 1e-30f,
       "the telegraph gain of input channel 0 (1e-30)"},
      {"instrument scale factor infinite", &abf2, 1024 + 40, std::numeric_limits<float>::infinity(),
       "the instrument scale factor of input channel 0"},
      {"sample interval zero", &abf2, 512 + 2, 0.0f, "the sample interval (0 us)"},
      {"sample interval negative", &abf2, 512 + 2, -50.0f, "is not positive"},
      {"sample interval beyond any digitiser", &abf2, 512 + 2, 1e30f, "the sample interval"},
      {"ABF 1 digitiser range", &abf1, 244, 1e30f, "the digitiser range (1e+30 V)"},
      {"ABF 1 signal gain", &abf1, 1050, 0.0f, "the signal gain of input channel 0 (0)"},
  };
  for (const Case& c : cases) {
    std::string bytes = *c.file;
    put_f32(bytes, c.offset, c.value);
    const std::string message = error_of(bytes);
    EXPECT_TRUE(message.starts_with("bad.abf: ")) << c.what << ": " << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
  }
}

// Float samples that are not numbers never become a point of a curve.
TEST(DamagedFiles, SamplesThatAreNotNumbersGiveNoCurve) {
  std::string bytes = file_bytes(recording_path("model_vc_step.abf"));
  put_i16(bytes, kDataFormatOffset, 1);
  put_u32(bytes, kDataSectionEntry + 4, 4);
  put_u32(bytes, kDataSectionEntry + 8, 100000);
  put_u32(bytes, kSamplesPerSweepOffset, 5000);
  std::fill(bytes.begin() + kDataStart, bytes.begin() + kDataStart + 400000, '\xff');
  const Recording r = rec::read_recording_bytes(bytes, "nan.abf");
  try {
    rec::make_iv_curve(r, {});
    FAIL() << "a curve of samples that are not numbers was made";
  } catch (const rec::RecordingError& e) {
    EXPECT_NE(std::string(e.what()).find("not a finite number"), std::string::npos) << e.what();
  }
}

// A user list that sets a value of each sweep for the measured command refuses the curve and
// names the list; a list of another command changes nothing.
TEST(AbfUserLists, AListOnTheMeasuredCommandIsNamedAndRefused) {
  const std::string original = file_bytes(recording_path("model_vc_step.abf"));
  ASSERT_EQ(original.size() % 512, 0u);
  const auto with_list = [&](std::int16_t command) {
    std::string bytes = original;
    std::string block(512, '\0');
    put_i16(block, 0, command);  // command channel
    put_i16(block, 2, 1);        // enabled
    put_i16(block, 4, 35);       // the parameter it varies
    bytes += block;
    const std::size_t entry = 76 + 16 * 6;  // user list section in the section map
    put_u32(bytes, entry, static_cast<std::uint32_t>(original.size() / 512));
    put_u32(bytes, entry + 4, 64);
    put_u32(bytes, entry + 8, 1);
    return rec::read_recording_bytes(bytes, "list.abf");
  };
  try {
    rec::make_iv_curve(with_list(0), {});
    FAIL() << "a curve was measured in sweeps whose values come from a user list";
  } catch (const rec::RecordingError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("the user list of command Cmd 0 (epoch E's duration) may have set"),
              std::string::npos)
        << message;
  }
  EXPECT_EQ(rec::make_iv_curve(with_list(1), {}).points.size(), 20u);
}

// A four-channel ABF 1 file with two driven commands: channels 2 and 3 have commands 2 and 3,
// whose waveforms ABF 1 does not keep; they are refused, not measured against command 0.
TEST(AbfVersions, Abf1CommandsWithoutAStoredWaveformAreRefused) {
  std::string bytes = file_bytes(recording_path("18425108_abf1.abf"));
  put_i16(bytes, 120, 4);      // four input channels
  put_i16(bytes, 410 + 4, 2);  // sampled third: input 2 (in pA)
  put_i16(bytes, 410 + 6, 3);  // and input 3
  put_i16(bytes, 2296, 1);     // command 0's waveform enabled, as command 1's is
  const Recording r = rec::read_recording_bytes(bytes, "four.abf");
  ASSERT_EQ(r.channels.size(), 4u);
  for (int channel : {2, 3}) {
    rec::IvOptions o;
    o.channel = channel;
    try {
      rec::make_iv_curve(r, o);
      FAIL() << "channel " << channel << " was measured against another command";
    } catch (const rec::RecordingError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("driven by command " + std::to_string(channel)), std::string::npos)
          << message;
      EXPECT_NE(message.find("ABF 1.84 does not store"), std::string::npos) << message;
    }
  }
}

TEST(DamagedFiles, AMissingFileIsNamed) {
  try {
    rec::read_recording("/nonexistent/cell.abf");
    FAIL() << "a missing file was read";
  } catch (const rec::RecordingError& e) {
    EXPECT_STREQ(e.what(), "/nonexistent/cell.abf: cannot open the file for reading");
  }
}

}  // namespace
}  // namespace kv::testing

namespace kv::testing {
namespace {

// A sample beyond what an amplifier gives (1 mA in a pA column) is a damaged line, named, not
// an infinity or a current that swamps every mean.
TEST(AtfSamples, BeyondWhatARecordingHoldsAreRefusedWithTheLine) {
  const std::string text = file_bytes(recording_path("model_vc_step.atf"));
  // The first data row is line 12: the time, then the first trace's sample.
  std::size_t row = 0;
  for (int line = 1; line < 12; ++line) row = text.find('\n', row) + 1;
  const std::size_t cell = text.find('\t', row) + 1;
  const std::size_t cell_end = text.find_first_of("\t\r\n", cell);
  for (const char* value : {"-1e300", "1e30", "2e9"}) {
    std::string damaged = text;
    damaged.replace(cell, cell_end - cell, value);
    try {
      rec::read_recording_bytes(damaged, "damaged.atf");
      ADD_FAILURE() << value << " was read";
    } catch (const rec::RecordingError& e) {
      EXPECT_NE(std::string(e.what()).find("line 12, column 2: the sample"), std::string::npos)
          << e.what();
    }
  }
  std::string large = text;
  large.replace(cell, cell_end - cell, "-9.9e8");  // within 1 mA: a reading, however odd
  EXPECT_NO_THROW(rec::read_recording_bytes(large, "large.atf"));
}

}  // namespace
}  // namespace kv::testing
