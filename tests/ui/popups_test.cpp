// The Qt popups show what the core asks for and hand back the user's answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <utility>

#include "test_support.h"
#include "ui/qt_popups.h"

namespace kv::qt {
namespace {

// Runs `answer` on the modal dialog once it is open.
void when_dialog_opens(std::function<void(QWidget*)> answer) {
  // A modal dialog holds its caller in an event loop of its own, so the answer must be arranged
  // before the dialog is opened. This timer keeps ticking inside that loop. It has no parent and
  // frees itself after the first dialog it finds.
  auto* timer = new QTimer;
  timer->setInterval(10);
  // `answer` is captured by value, because this function has long returned when the timer fires.
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    // Null until a dialog is up; such a tick does nothing and the next one looks again.
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      // Stopped before answering, so that a tick during the answer cannot answer twice.
      // deleteLater is needed because this code runs inside the timer's own signal, where deleting
      // it at once would destroy the running lambda.
      timer->stop();
      timer->deleteLater();
      answer(dialog);
    }
  });
  timer->start();
}

TEST(QtPopups, MessageAndConfirmShowTitleAndTextAndReturnTheAnswer) {
  QtPopups popups(nullptr);
  QString title, text;
  when_dialog_opens([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    // The texts are copied out while the box is open, for checking after confirm() has returned.
    title = box->windowTitle();
    text = box->text();
    box->button(QMessageBox::Yes)->click();
  });
  EXPECT_TRUE(popups.confirm("", "Quit Kestrevane Program ?"));
  EXPECT_EQ(text, "Quit Kestrevane Program ?");

  when_dialog_opens(
      [](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::No)->click(); });
  EXPECT_FALSE(popups.confirm("", "Quit Kestrevane Program ?"));

  when_dialog_opens([&](QWidget* w) {
    title = w->windowTitle();
    text = qobject_cast<QMessageBox*>(w)->text();
    qobject_cast<QMessageBox*>(w)->accept();
  });
  popups.message("!", " No Data Loaded");
  // A mark with no words after it still gets a title, here Error, while the message text keeps its
  // leading space.
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(text, " No Data Loaded");
}

// The marks the core puts before a title become the dialog's icon, not part of its title.
TEST(QtPopups, TitlesLoseTheirMarks) {
  // A mark is dropped together with the space after it. A mark alone or an empty title falls back
  // to a default, and a title without a mark passes unchanged.
  const std::pair<const char*, const char*> cases[] = {{"! Error", "Error"},
                                                       {"? Help", "Help"},
                                                       {"! Graph Error", "Graph Error"},
                                                       {"?", "Help"},
                                                       {"Unsaved parameters", "Unsaved parameters"},
                                                       {"", "Kestrevane"}};
  for (const auto& [core, shown] : cases) EXPECT_EQ(popup_title(core).title, shown) << core;
  EXPECT_EQ(popup_title("! Error").icon, QMessageBox::Warning);
  EXPECT_EQ(popup_title("? Help").icon, QMessageBox::Information);
}

TEST(QtPopups, FileDialogStartsWhereAskedWithTheDefaultPatternChosen) {
  kv::testing::ScratchDir dir;
  kv::testing::write_file(dir.path() / "run.def", "KESTREVANE\n");
  QtPopups popups(nullptr);
  FileDialogRequest request{dir.path().string(), "*.def", "*.def;*.par;param*.*",
                            "Name of parameter file", false};
  QStringList filters;
  QString title, selected_filter, directory;
  when_dialog_opens([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    selected_filter = dialog->selectedNameFilter();
    directory = dialog->directory().absolutePath();
    dialog->selectFile(QString::fromStdString((dir.path() / "run.def").string()));
    // QFileDialog makes accept() protected, while it is public in QDialog. The call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
  });
  const auto chosen = popups.select_file(request);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, (dir.path() / "run.def").string());
  EXPECT_EQ(title, "Name of parameter file");
  EXPECT_EQ(directory.toStdString(), dir.path().string());
  // Each pattern in the semicolon-separated request becomes a Qt filter with the pattern as its
  // name and again in brackets.
  EXPECT_EQ(selected_filter, "*.def (*.def)");
  EXPECT_TRUE(filters.contains("param*.* (param*.*)"));

  // Cancelling gives an empty optional, not an empty path.
  when_dialog_opens([](QWidget* w) { qobject_cast<QFileDialog*>(w)->reject(); });
  EXPECT_FALSE(popups.select_file(request).has_value());
}

// A name typed without a suffix in a save dialog takes the suffix of the file type chosen.
TEST(QtPopups, SaveDialogAddsTheSuffixOfTheChosenFileType) {
  kv::testing::ScratchDir dir;
  QtPopups popups(nullptr);
  const FileDialogRequest request{dir.path().string(), "*.png", "*.png;*.svg;*.pdf",
                                  "Name of profile graph picture (PNG, SVG or PDF)", true};
  // A suffix is added only when the name has none and the filter supplies one: fig.pdf stays as
  // typed under the PNG filter, and All files leaves fig bare.
  const struct {
    const char* filter;
    const char* typed;
    const char* expected;
  } cases[] = {{"*.svg (*.svg)", "fig", "fig.svg"},
               {"*.png (*.png)", "fig", "fig.png"},
               {"*.png (*.png)", "fig.pdf", "fig.pdf"},
               {"All files (*)", "fig", "fig"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    when_dialog_opens([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(dialog, nullptr);
      dialog->selectNameFilter(c.filter);
      // fileNameEdit is the object name of the name field in Qt's own file dialog; a native dialog
      // has no such child, and the check below would then fail.
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(c.typed);
      static_cast<QDialog*>(dialog)->accept();
    });
    // An empty optional never equals a string, so a dialog that was not accepted fails here too.
    EXPECT_EQ(popups.select_file(request), (dir.path() / c.expected).string());
  }
}

TEST(QtPopups, PromptLimitsTheAnswerToItsLength) {
  QtPopups popups(nullptr);
  int max_length = 0;
  when_dialog_opens([&](QWidget* w) {
    auto* dialog = qobject_cast<QInputDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    auto* edit = dialog->findChild<QLineEdit*>();
    max_length = edit->maxLength();
    // The limit sits on the line edit, which cuts longer text even when it is set by code: 12345
    // with a limit of 3 becomes 123.
    dialog->setTextValue("12345");
    dialog->accept();
  });
  EXPECT_EQ(popups.prompt("Parse", "Skip interval", 3), "123");
  EXPECT_EQ(max_length, 3);

  // A cancelled prompt must be distinguishable from an empty answer, hence the check for no value.
  when_dialog_opens([](QWidget* w) { qobject_cast<QInputDialog*>(w)->reject(); });
  EXPECT_FALSE(popups.prompt("Parse", "Skip interval", 3).has_value());
}

}  // namespace
}  // namespace kv::qt
