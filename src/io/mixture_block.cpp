// Writing and reading the species block of the parameter file.
#include "io/mixture_block.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "io/number_text.h"
#include "io/mixture_rules.h"
#include "io/text_file.h"

namespace kv {
namespace {

// The words are views into `line`, so they are valid only as long as the file content is. An empty
// word marks the end of the line.
std::vector<std::string_view> block_words(std::string_view line) {
  std::vector<std::string_view> words;
  textio::Cursor c(line);
  for (std::string_view w = c.word(); !w.empty(); w = c.word()) words.push_back(w);
  return words;
}

std::string block_line_prefix(std::string_view content, std::size_t offset) {
  const auto line = 1 + std::count(content.begin(), content.begin() + offset, '\n');
  return "line " + std::to_string(line) + ": ";
}

std::optional<double> block_number(std::string_view word) { return numtext::read_number(word); }

// A species line's words after the list number, or nothing when they do not spell one.
std::optional<PoreSpecies> block_species(const std::vector<std::string_view>& w) {
  // The caller must have checked that there are six words, since w[2] to w[5] are read without a
  // test. w[0] is the list number and w[1] the name.
  const auto valence = block_number(w[2]);
  const auto diffusion = block_number(w[3]);
  const auto internal = block_number(w[4]);
  const auto external = block_number(w[5]);
  if (!valence || !diffusion || !internal || !external) return std::nullopt;
  // Checked before the cast to an integer. 2.5 fails the first test, and so does a NaN, which is
  // unequal to itself; an infinity fails the second. A valence of 0 passes.
  if (*valence != std::trunc(*valence) || std::abs(*valence) > 3.0) return std::nullopt;
  return PoreSpecies{NameText(w[1]), static_cast<std::int32_t>(*valence), *diffusion, *internal,
                     *external};
}

}  // namespace

void append_species_block(std::string& out,
                          const std::array<ParamList, kNumParamLists + 1>& lists) {
  // The lines are collected apart from `out` so that the header is added only if at least one list
  // differs from the default.
  std::string block;
  for (int k = 1; k <= kNumParamLists; ++k) {
    const PoreSpeciesExtension& e = lists[static_cast<std::size_t>(k)].pnp_species;
    if (e.is_default()) continue;
    const std::string list = std::to_string(k);
    // The names line comes before the list's further species because read_species_block refuses a
    // species whose list has not been named. Names must not hold white space, as the reader tells
    // the two kinds of line apart by their word count.
    block += list + ' ' + e.cation_name.str() + ' ' + e.anion_name.str() + '\n';
    for (const PoreSpecies& s : e.further) {
      block += list + ' ' + s.name.str() + ' ' + std::to_string(s.valence) + ' ' +
               numtext::le(s.diffusion_cm2_s) + ' ' + numtext::le(s.internal_M) + ' ' +
               numtext::le(s.external_M) + '\n';
    }
  }
  if (!block.empty()) out += std::string(kSpeciesBlockHeader) + '\n' + block;
}

std::optional<std::string> read_species_block(std::string_view content, std::size_t from,
                                              std::array<ParamList, kNumParamLists + 1>& lists) {
  textio::Cursor c(content);
  c.set_position(from);
  c.skip_space();
  // Content that ends after the lists has no species block, which is no error and leaves the lists
  // as they are.
  if (c.at_end()) return std::nullopt;
  const std::size_t header_at = c.position();
  // Only the beginning of the line is compared, so a carriage return or other text after the
  // header does no harm.
  if (c.line().value_or("").substr(0, kSpeciesBlockHeader.size()) != kSpeciesBlockHeader) {
    c.set_position(header_at);  // other text after the last list is not read
    return std::nullopt;
  }
  // Remembers which lists had their names line in this block, whatever species they held before
  // the call.
  std::array<bool, kNumParamLists + 1> is_named{};
  while (!c.at_end()) {
    const std::size_t at = c.position();
    const std::vector<std::string_view> w = block_words(c.line().value_or(""));
    if (w.empty()) continue;
    const auto list = block_number(w[0]);
    // The list number must be whole and in range before it is used as an index: "2.5" and "0" are
    // both refused.
    const bool is_list = list && *list >= 1 && *list <= kNumParamLists && *list == std::trunc(*list);
    if (!is_list || (w.size() != 3 && w.size() != 6)) {
      return block_line_prefix(content, at) +
             "a species line holds a list number from 1 to 9 and either the names of the "
             "list's cation and anion or a species' name, valence, diffusion coefficient and "
             "internal and external concentrations";
    }
    const auto k = static_cast<std::size_t>(*list);
    PoreSpeciesExtension& e = lists[k].pnp_species;
    if (w.size() == 3) {
      // A names line replaces the list's whole entry, further species included, so a second names
      // line for the same list drops the species read before it.
      e = PoreSpeciesExtension{NameText(w[1]), NameText(w[2]), {}};
      is_named[k] = true;
      if (const auto refusal = species_refusal(e)) return block_line_prefix(content, at) + *refusal;
      continue;
    }
    const auto species = block_species(w);
    // block_species can be called here because the word count is known to be 6. When both
    // conditions fail, the message is the one about the missing names line.
    if (!is_named[k] || !species) {
      return block_line_prefix(content, at) +
             (is_named[k] ? std::string("the valence must be a whole number from -3 to 3 and "
                                        "the other values numbers")
                          : "the species of list " + std::to_string(k) +
                                " come after the line naming its cation and anion");
    }
    // The species is added first and the list then checked as a whole. A refusal does not undo
    // this or the changes from earlier lines, so the caller gets partly changed lists along with
    // the message.
    e.further.push_back(*species);
    if (const auto refusal = species_refusal(e)) return block_line_prefix(content, at) + *refusal;
  }
  return std::nullopt;
}

}  // namespace kv
