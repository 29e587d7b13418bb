// The check every fuzz target makes on what a reader left behind: a broken promise stops the
// run with a crash that libFuzzer records as a finding.
#pragma once

namespace kv::fuzz {

inline void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace kv::fuzz
