// Printing a JSON report: every text in it, whatever the files and the command line gave
// (names in an 8-bit code page, file names in Latin-1), is made UTF-8 first, as JSON requires.
#pragma once

#include <nlohmann/json.hpp>

namespace kv::cli {

// The report with every string and key made UTF-8 (bytes that are not UTF-8 taken as Latin-1).
nlohmann::json utf8_json(const nlohmann::json& report);

// Prints the report, indented by two, and a newline on standard output.
void print_json(const nlohmann::json& report);

}  // namespace kv::cli
