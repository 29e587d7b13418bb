/*
 * Converts between typed sweep lists and sorted sweep numbers. parse_sweep_list splits the text at
 * commas, expands each range, then sorts, so typing order does not matter and duplicates end up
 * side by side. Lookup and text output both rely on that ascending order.
 */
#include "recording/sweep_list.h"

#include <algorithm>
#include <charconv>

namespace kv::rec {
namespace {

// Far beyond any recording's sweeps; keeps a typed list from growing without bound.
constexpr int kMaxSweepNumber = 1'000'000;

// from_chars takes a minus sign and stops quietly at the first other character, so both are
// checked here: "-3", "3a" and "3 " are refused, as is a number too large for int.
bool whole(std::string_view text, int& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && text.front() != '-' && error == std::errc() &&
         end == text.data() + text.size();
}

}  // namespace

SweepList::SweepList(SweepRange range) {
  for (int k = range.first; k <= range.last; ++k) numbers.push_back(k);
  // The loop adds nothing for a reversed range, so 7 to 3 is kept as {7, 3}, not as an empty list.
  if (range.first > range.last) numbers = {range.first, range.last};  // refused when measured
}

SweepList SweepList::all_but(int sweep_count, const std::vector<int>& left_out) {
  SweepList list;
  for (int k = 1; k <= sweep_count; ++k) {
    if (std::find(left_out.begin(), left_out.end(), k) == left_out.end()) {
      list.numbers.push_back(k);
    }
  }
  return list;
}

bool SweepList::contains(int sweep) const {
  // The binary search is valid only while numbers is ascending.
  return std::binary_search(numbers.begin(), numbers.end(), sweep);
}

std::string SweepList::text() const {
  std::string out;
  for (std::size_t i = 0; i < numbers.size();) {
    // j runs to the end of the consecutive run that starts at i: 1,2,3,7 gives "1-3", then "7".
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!out.empty()) out += ',';
    out += std::to_string(numbers[i]);
    if (j > i) out += '-' + std::to_string(numbers[j]);
    i = j + 1;
  }
  return out;
}

std::optional<SweepList> parse_sweep_list(std::string_view text, std::string& problem) {
  const std::string typed(text);
  const auto refuse = [&](const std::string& why) -> std::optional<SweepList> {
    problem = "--sweeps takes sweeps and ranges numbered from 1, as 1-5,7,9-12 (got \"" + typed +
              "\"): " + why;
    return std::nullopt;
  };
  SweepList list;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // The search starts at the second character, so a leading minus is left for whole() to refuse
    // and is not taken as a range dash.
    const std::size_t dash = item.find('-', 1);
    int first = 0, last = 0;
    const bool is_range = dash != std::string_view::npos;
    if (!whole(item.substr(0, is_range ? dash : item.size()), first) ||
        (is_range && !whole(item.substr(dash + 1), last))) {
      return refuse("\"" + std::string(item) + "\" is not a sweep or a range of sweeps");
    }
    if (!is_range) last = first;
    // Checked before the range is expanded, so a huge upper end never reaches the loop.
    if (first < 1 || last > kMaxSweepNumber) {
      return refuse("sweeps are numbered from 1 to at most " + std::to_string(kMaxSweepNumber));
    }
    if (last < first) return refuse("the range " + std::string(item) + " runs backwards");
    for (int k = first; k <= last; ++k) list.numbers.push_back(k);
    if (comma == std::string_view::npos) break;
    // After a trailing comma the remaining text is empty, and the next pass refuses it as an item.
    text.remove_prefix(comma + 1);
  }
  std::sort(list.numbers.begin(), list.numbers.end());
  // "1-5,3" sorts to 1,2,3,3,4,5, where the repeated 3 is found.
  const auto twice = std::adjacent_find(list.numbers.begin(), list.numbers.end());
  if (twice != list.numbers.end()) {
    return refuse("sweep " + std::to_string(*twice) + " is named twice");
  }
  return list;
}

}  // namespace kv::rec
