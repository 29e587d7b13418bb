// The sweeps a curve is measured in, numbered from 1 as acquisition programs show them: a
// range, or a list of sweeps and ranges ("1-5,7,9-12") that leaves some sweeps out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::rec {

struct SweepRange {
  int first = 1;
  int last = 1;
};

struct SweepList {
  std::vector<int> numbers;  // ascending, each once

  SweepList() = default;
  SweepList(SweepRange range);  // NOLINT: a range is a list of its sweeps
  // Every sweep of the recording but the ones left out.
  static SweepList all_but(int sweep_count, const std::vector<int>& left_out);

  bool empty() const { return numbers.empty(); }
  int first() const { return numbers.front(); }
  int last() const { return numbers.back(); }
  bool contains(int sweep) const;
  // "1-5,7,9-12": runs of consecutive sweeps as ranges.
  std::string text() const;
};

// "1-5,7,9-12" or "3" read as a list; nothing, with the reason in `problem`, when an item is
// not a whole number from 1, a range runs backwards or a sweep is named twice.
std::optional<SweepList> parse_sweep_list(std::string_view text, std::string& problem);

}  // namespace kv::rec
