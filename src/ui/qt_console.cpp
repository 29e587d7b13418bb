/*
 * Collects diagnostic text in a read-only box whose window is made on first use: each method that
 * needs the window calls build() first, which returns at once when it exists. print() echoes to
 * standard output, appends to the box and then hands the last line to on_line; it makes the window
 * but does not show it.
 */
#include "ui/qt_console.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextCursor>
#include <QVBoxLayout>
#include <cstdio>

#include "ui/window_placement.h"

namespace kv::qt {

namespace {
constexpr int kMaxLines = 20000;  // older lines are dropped beyond this
}

QtConsole::QtConsole(QWidget* parent, bool echo_to_stdout)
    : parent_(parent), echo_(echo_to_stdout) {}

void QtConsole::build() const {
  if (window_ != nullptr) return;
  window_ = new QWidget(parent_, Qt::Dialog);
  text_ = new QPlainTextEdit(window_);
  window_->setWindowTitle(QStringLiteral("Kestrevane console"));
  text_->setReadOnly(true);
  text_->setMaximumBlockCount(kMaxLines);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Long lines (a solver's messages, a file's path) wrap at the window's edge.
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);
  window_->resize(560, 260);
}

QWidget* QtConsole::window() const {
  build();
  return window_;
}

QPlainTextEdit* QtConsole::text_box() const {
  build();
  return text_;
}

void QtConsole::print(std::string_view text) {
  if (echo_) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  build();
  // A cursor of its own puts the text at the end even when the reader has clicked into earlier
  // lines.
  QTextCursor cursor(text_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  text_->moveCursor(QTextCursor::End);
  text_->ensureCursorVisible();
  if (on_line) {
    const QStringList lines = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // "a\nb\n" reports "b"; a last line of blanks alone is not skipped and reports an empty
    // string.
    if (!lines.isEmpty()) on_line(lines.last().trimmed());
  }
}

void QtConsole::show_window() {
  build();
  if (!placed_) {
    // Placed once, so a window the user has moved reopens where it was left.
    placed_ = true;
    place_beside_owner(window_);
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void QtEventPump::process_pending() { QCoreApplication::processEvents(); }

}  // namespace kv::qt
