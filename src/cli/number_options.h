// Checks of numeric command-line options that the option parser applies as it reads them.
#pragma once

#include <CLI/CLI.hpp>

namespace kv::cli {

// A number that is finite ("nan", "inf" and overflowing values are refused), and one that is
// also above 0.
extern const CLI::Validator FiniteNumber;
extern const CLI::Validator FinitePositiveNumber;

}  // namespace kv::cli
