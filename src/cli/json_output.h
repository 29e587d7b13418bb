// Printing a JSON report, every text in it made UTF-8 first (formats/utf8_json.h).
#pragma once

#include <iostream>
#include <nlohmann/json.hpp>

#include "formats/utf8_json.h"

namespace kv::cli {

using kv::utf8_json;

// Prints the report, indented by two, and a newline on standard output.
template <typename Json>
void print_json(const Json& report) {
  std::cout << utf8_json(report).dump(2) << '\n';
}

}  // namespace kv::cli
