// The console window: diagnostic lines in a text box of their own window, owned by the main
// window and opened beside it, echoed to standard output.
#pragma once

#include "ui_port/ui_port.h"

class QPlainTextEdit;
class QWidget;

namespace kv::qt {

class QtConsole final : public Console {
 public:
  // parent: the main window, which the console window stays above.
  explicit QtConsole(QWidget* parent, bool echo_to_stdout = true);

  // Appends the text as written; the window shows itself when text arrives while it is hidden.
  void print(std::string_view text) override;

  QWidget* window() const { return window_; }
  QPlainTextEdit* text_box() const { return text_; }

 private:
  QWidget* window_;
  QPlainTextEdit* text_;
  bool echo_;
  bool placed_ = false;
};

class QtEventPump final : public EventPump {
 public:
  void process_pending() override;
};

}  // namespace kv::qt
