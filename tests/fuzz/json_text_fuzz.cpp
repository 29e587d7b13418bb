// Fuzz target of the JSON reports: any bytes, as file names, units or names that other
// programs wrote, made UTF-8 are well-formed UTF-8 that the JSON writer takes as keys and
// values without throwing, and text that already was UTF-8 is kept as it was.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "formats/utf8_text.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = kv::utf8_text(bytes);
  kv::fuzz::require(kv::is_utf8(text));
  kv::fuzz::require(!kv::is_utf8(bytes) || text == bytes);
  nlohmann::json report;
  report[text] = {{"file", text}, {"unit", kv::utf8_text(bytes.substr(0, size / 2))}};
  try {
    const std::string dumped = report.dump(2);
    kv::fuzz::require(nlohmann::json::parse(dumped) == report);
  } catch (const nlohmann::json::exception&) {
    kv::fuzz::require(false);
  }
  return 0;
}
