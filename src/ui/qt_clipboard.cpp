/*
 * Hands the core's UTF-8 text to the application's clipboard, converted to a QString.
 */
#include "ui/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kv::qt {

void QtClipboard::set_text(std::string_view text) {
  QGuiApplication::clipboard()->setText(
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace kv::qt
