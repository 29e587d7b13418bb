// The console window: diagnostic lines in a text box of their own window, owned by the main
// window and opened beside it when asked for, echoed to standard output. Lines arriving do not
// open the window over the graph: each is handed to on_line (the status bar shows it). The
// window and its fixed-width font are made when the first line arrives.
#pragma once

#include <QString>
#include <functional>

#include "ui_port/ui_port.h"

class QPlainTextEdit;
class QWidget;

namespace kv::qt {

class QtConsole final : public Console {
 public:
  // parent: the main window, which the console window stays above.
  explicit QtConsole(QWidget* parent, bool echo_to_stdout = true);

  // Appends the text as written and reports its last non-empty line.
  void print(std::string_view text) override;
  std::function<void(const QString& line)> on_line;

  // Shows the window beside the main window and brings it to the front.
  void show_window();

  // The window and its text box (made on first use).
  QWidget* window() const;
  QPlainTextEdit* text_box() const;
  bool is_built() const { return window_ != nullptr; }

 private:
  void build() const;

  QWidget* parent_;
  mutable QWidget* window_ = nullptr;
  mutable QPlainTextEdit* text_ = nullptr;
  bool echo_;
  bool placed_ = false;
};

class QtEventPump final : public EventPump {
 public:
  void process_pending() override;
};

}  // namespace kv::qt
