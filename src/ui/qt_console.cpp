#include "ui/qt_console.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>
#include <cstdio>

#include "ui/window_placement.h"

namespace kv::qt {

namespace {
constexpr int kMaxLines = 20000;  // older lines are dropped beyond this
}

QtConsole::QtConsole(QWidget* parent, bool echo_to_stdout)
    : window_(new QWidget(parent, Qt::Window)),
      text_(new QPlainTextEdit(window_)),
      echo_(echo_to_stdout) {
  window_->setWindowTitle(QStringLiteral("Kestrevane console"));
  text_->setReadOnly(true);
  text_->setMaximumBlockCount(kMaxLines);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);
  window_->resize(560, 260);
}

void QtConsole::print(std::string_view text) {
  if (echo_) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  QTextCursor cursor(text_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  text_->moveCursor(QTextCursor::End);
  text_->ensureCursorVisible();
  if (!window_->isVisible()) {
    if (!placed_) {
      placed_ = true;
      place_beside_owner(window_);
    }
    window_->show();
  }
}

void QtEventPump::process_pending() { QCoreApplication::processEvents(); }

}  // namespace kv::qt
