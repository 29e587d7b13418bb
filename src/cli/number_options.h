// Checks of numeric command-line options that the option parser applies as it reads them.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace kv::cli {

// A number that is finite ("nan", "inf" and overflowing values are refused), and one that is
// also above 0.
extern const CLI::Validator FiniteNumber;
extern const CLI::Validator FinitePositiveNumber;

// A finite number that the value rule of `field` accepts (io/value_rules.h), e.g. a
// temperature from 1 to 1000 K.
CLI::Validator RuledNumber(std::string field);

}  // namespace kv::cli
