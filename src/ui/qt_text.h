// Text from the core (UTF-8) as Qt text.
#pragma once

#include <QString>
#include <string_view>

namespace kv::qt {

inline QString to_qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace kv::qt
