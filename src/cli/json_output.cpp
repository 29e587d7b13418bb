/*
 * Rebuilds a JSON value with its strings and object keys passed through utf8_text, because
 * nlohmann's dump throws on invalid UTF-8, then prints it.
 */
#include "cli/json_output.h"

#include <iostream>

#include "formats/utf8_text.h"

namespace kv::cli {

nlohmann::json utf8_json(const nlohmann::json& value) {
  if (value.is_string()) return utf8_text(value.get_ref<const std::string&>());
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& item : value) out.push_back(utf8_json(item));
    return out;
  }
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, item] : value.items()) out[utf8_text(key)] = utf8_json(item);
    return out;
  }
  // Numbers, booleans and null hold no text and are copied as they are.
  return value;
}

void print_json(const nlohmann::json& report) { std::cout << utf8_json(report).dump(2) << '\n'; }

}  // namespace kv::cli
