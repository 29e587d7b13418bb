// Returned messages as the lines the command line prints: popups as "TITLE: TEXT", console lines
// without their line break.
#pragma once

#include <string>

#include "state/messages.h"

namespace kv::py {

inline std::string messages_text(const Messages& messages) {
  std::string text;
  for (const Message& m : messages.items()) {
    std::string line = m.kind == Message::Kind::Popup ? m.title + ": " + m.text : m.text;
    line.erase(line.find_last_not_of("\r\n") + 1);
    if (line.empty()) continue;
    text += (text.empty() ? "" : "\n") + line;
  }
  return text;
}

}  // namespace kv::py
