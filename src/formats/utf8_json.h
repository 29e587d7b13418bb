// A JSON report made fit for writing: every text in it, whatever the files and the user gave
// (names in an 8-bit code page, file names in Latin-1), made UTF-8 first, as JSON requires.
// A template, so that a report built in insertion order (ordered_json) keeps its order.
#pragma once

#include "formats/utf8_text.h"

namespace kv {

// The report with every string and key made UTF-8 (bytes that are not UTF-8 taken as Latin-1).
template <typename Json>
Json utf8_json(const Json& value) {
  if (value.is_string()) return utf8_text(value.template get_ref<const std::string&>());
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& item : value) out.push_back(utf8_json(item));
    return out;
  }
  if (value.is_object()) {
    Json out = Json::object();
    for (const auto& [key, item] : value.items()) out[utf8_text(key)] = utf8_json(item);
    return out;
  }
  return value;
}

}  // namespace kv
