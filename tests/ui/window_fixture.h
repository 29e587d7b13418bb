// A main window started in a scratch working directory, with scripted popups, and the
// user's actions on it: pressing buttons, typing into fields, choosing menu commands.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "test_support.h"
#include "ui/main_window.h"
#include "ui_port/memory_ui.h"

namespace kv::qt {

class StartedWindow : public ::testing::Test {
 protected:
  // Copies the named example files into the working directory, then starts the window as the
  // program does.
  void start(std::initializer_list<const char*> examples = {}) {
    for (const char* name : examples) {
      std::filesystem::copy_file(std::filesystem::path(KV_EXAMPLES_DIR) / name, dir.path() / name);
    }
    window = std::make_unique<MainWindow>(*state, &popups, false);
    window->start_up();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  QWidget* widget(Ctl control) const { return window->panels().widget(control); }

  void press(Ctl control) {
    auto* button = qobject_cast<QPushButton*>(widget(control));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << static_cast<int>(control);
    QTest::mouseClick(button, Qt::LeftButton);
    wait_until_idle();
  }

  // Lets a solver run started in the background come to its end (or gives up after 60 s).
  void wait_until_idle() {
    for (int waited_ms = 0; window->background_tasks().is_busy() && waited_ms < 60000;
         waited_ms += 5) {
      QTest::qWait(5);
    }
  }

  // Replaces the text of a field and presses Enter, as a user enters a value.
  void enter(Ctl control, const QString& text) {
    auto* field = qobject_cast<QLineEdit*>(widget(control));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }

  void choose_model(ModelKind model) {
    window->panels().set_int(Ctl::MainModel, model_code(model));
    window->panels().on_event(Ctl::MainModel, EVENT_COMMIT);
  }

  // Chooses a menu command with a file popup answered by `path` (nothing: cancelled).
  void menu_with_file(QAction* action, std::optional<std::string> path) {
    popups.file_answers = {std::move(path)};
    action->trigger();
  }
  void menu_with_file(MenuItem item, std::optional<std::string> path) {
    menu_with_file(window->panels().menu_item(item), std::move(path));
  }

  std::string in_dir(const char* name) const { return (dir.path() / name).string(); }

  kv::testing::ScratchDir dir;  // the working directory, and the project directory
  std::unique_ptr<ModelState> state = kv::testing::fresh_state();
  ScriptedPopups popups;
  std::unique_ptr<MainWindow> window;
};

}  // namespace kv::qt
