// Message, confirmation, file-selection and prompt popups as Qt dialogs.
#pragma once

#include <QStringList>

#include "ui_port/ui_port.h"

class QWidget;

namespace kv::qt {

class QtPopups final : public Popups {
 public:
  // parent: the window the dialogs are centred on and modal to.
  explicit QtPopups(QWidget* parent) : parent_(parent) {}

  void message(std::string_view title, std::string_view text) override;
  bool confirm(std::string_view title, std::string_view text) override;
  std::optional<std::string> select_file(const FileDialogRequest& request) override;
  std::optional<std::string> prompt(std::string_view title, std::string_view message,
                                    int max_length) override;
  std::optional<int> choose(std::string_view title, std::string_view text,
                            const std::vector<std::string>& answers) override;

 private:
  QWidget* owner() const;
  QWidget* parent_;
};

// The window title of a popup and its icon: the core marks errors "! Error" and help "? Help";
// the window says "Error" with a warning icon and "Help" with an information icon.
struct PopupTitle {
  QString title;
  int icon;  // a QMessageBox::Icon
};
PopupTitle popup_title(std::string_view title);

// The name filters of a file dialog for a pattern list such as "*.def;*.par;param*.*": one
// filter per pattern, then one for every file.
QStringList name_filters(std::string_view patterns);

}  // namespace kv::qt
