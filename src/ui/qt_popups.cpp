/*
 * Runs the program's popups as Qt dialogs and hands the answers back as plain C++ values. Each
 * popup is a local object whose exec() blocks until the user is done, and it hangs on the window
 * that owner() picks. Titles from the core pass through popup_title, except in select_file, which
 * shows the requested title unchanged. Where an answer can be missing, a cancelled dialog comes
 * back as an empty optional.
 */
#include "ui/qt_popups.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "ui/qt_text.h"

namespace kv::qt {
namespace {

bool is_pattern(const QString& text) { return text.contains('*') || text.contains('?'); }

// The suffix a filter of a single "*.ext" pattern stands for ("ext"); empty for any other.
QString suffix_of_filter(const QString& filter) {
  // Cuts the pattern out of the last pair of brackets: "*.iv (*.iv)" gives "iv". "All files (*)"
  // and "param*.*" give an empty suffix, as neither pattern is "*." followed by a plain extension.
  const qsizetype open = filter.lastIndexOf('(');
  const qsizetype close = filter.lastIndexOf(')');
  const QString pattern =
      open >= 0 && close > open ? filter.mid(open + 1, close - open - 1).trimmed() : filter;
  if (!pattern.startsWith(QStringLiteral("*."))) return {};
  const QString suffix = pattern.mid(2);
  return suffix.isEmpty() || is_pattern(suffix) || suffix.contains(' ') ? QString() : suffix;
}

// A file dialog whose save mode gives a name typed without a suffix the suffix of the file
// type shown when the user accepts.
class FileDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  void accept() override {
    // The user can change the file type until the moment of accepting, so the suffix is worked out
    // here. It must be set before the base class completes the typed name. An empty suffix also
    // clears one set by an earlier attempt.
    if (acceptMode() == AcceptSave) setDefaultSuffix(suffix_of_filter(selectedNameFilter()));
    QFileDialog::accept();
  }
};

}  // namespace

QStringList name_filters(std::string_view patterns) {
  QStringList filters;
  // Blank parts are dropped, so "*.iv; ;*.dat" gives two filters and then the one for all files.
  for (const QString& pattern : to_qstring(patterns).split(';', Qt::SkipEmptyParts)) {
    const QString trimmed = pattern.trimmed();
    if (!trimmed.isEmpty()) filters << QStringLiteral("%1 (%1)").arg(trimmed);
  }
  filters << QStringLiteral("All files (*)");
  return filters;
}

// The window a popup belongs to: the program's window the user is working in (a panel window
// asking for help stays in front, under its popup), or the main window.
QWidget* QtPopups::owner() const {
  // Climbs from the active window through its parents, and returns the active window itself once
  // parent_ is met. No active window, or one outside that chain, gives parent_.
  QWidget* active = QApplication::activeWindow();
  for (QWidget* w = active; w != nullptr; w = w->parentWidget()) {
    if (w == parent_) return active;
  }
  return parent_;
}

PopupTitle popup_title(std::string_view title) {
  QString text = to_qstring(title).trimmed();
  // Only a first character of "!" or "?" selects an icon, and it is then cut off: "! Bad file"
  // becomes "Bad file" with a warning, and "!" alone becomes "Error".
  int icon = QMessageBox::NoIcon;
  if (text.startsWith('!')) {
    icon = QMessageBox::Warning;
  } else if (text.startsWith('?')) {
    icon = QMessageBox::Information;
  }
  if (icon != QMessageBox::NoIcon) {
    const bool is_error = icon == QMessageBox::Warning;
    text = text.mid(1).trimmed();
    if (text.isEmpty()) text = is_error ? QStringLiteral("Error") : QStringLiteral("Help");
  }
  if (text.isEmpty()) text = QStringLiteral("Kestrevane");
  return {text, icon};
}

void QtPopups::message(std::string_view title, std::string_view text) {
  const PopupTitle shown = popup_title(title);
  QMessageBox box(static_cast<QMessageBox::Icon>(shown.icon), shown.title, to_qstring(text),
                  QMessageBox::Ok, owner());
  box.exec();
}

std::optional<int> QtPopups::choose(std::string_view title, std::string_view text,
                                    const std::vector<std::string>& answers) {
  const PopupTitle shown = popup_title(title);
  QMessageBox box(QMessageBox::Question, shown.title, to_qstring(text), QMessageBox::NoButton,
                  owner());
  // All answers share one role, so the clicked button is recognised by its pointer. Its position
  // here is the index returned; Cancel is not in the list and so yields nullopt.
  std::vector<QAbstractButton*> buttons;
  for (const std::string& answer : answers) {
    buttons.push_back(box.addButton(to_qstring(answer), QMessageBox::AcceptRole));
  }
  box.addButton(QMessageBox::Cancel);
  if (!buttons.empty()) box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
  box.exec();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
  }
  return std::nullopt;
}

bool QtPopups::confirm(std::string_view title, std::string_view text) {
  QMessageBox box(QMessageBox::Question, popup_title(title).title, to_qstring(text),
                  QMessageBox::Yes | QMessageBox::No, owner());
  // Pressing Enter straight away must not confirm, hence No as the default.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

// The default pattern picks the filter shown first; a default without wildcards is a file
// name offered in the name box.
std::optional<std::string> QtPopups::select_file(const FileDialogRequest& request) {
  FileDialog dialog(owner(), to_qstring(request.title), to_qstring(request.start_directory));
  dialog.setAcceptMode(request.is_save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.is_save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  QStringList filters = name_filters(request.patterns);
  const QString preferred = to_qstring(request.default_pattern).trimmed();
  if (is_pattern(preferred)) {
    const QString filter = QStringLiteral("%1 (%1)").arg(preferred);
    // A filter already in the list is only selected, not added twice.
    if (!filters.contains(filter)) filters.prepend(filter);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filter);
  } else {
    dialog.setNameFilters(filters);
    if (!preferred.isEmpty()) dialog.selectFile(preferred);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().constFirst().toStdString();
}

std::optional<std::string> QtPopups::prompt(std::string_view title, std::string_view message,
                                            int max_length) {
  QInputDialog dialog(owner());
  dialog.setWindowTitle(popup_title(title).title);
  dialog.setLabelText(to_qstring(message));
  dialog.setInputMode(QInputDialog::TextInput);
  if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMaxLength(std::max(0, max_length));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The limit counts QString units, not bytes: three "é" fit a limit of 3 but return 6 bytes of
  // UTF-8. A negative limit acts as 0.
  return dialog.textValue().left(std::max(0, max_length)).toStdString();
}

}  // namespace kv::qt
