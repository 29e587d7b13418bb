// Undo and Redo from the keyboard as in other programs: while a field has the focus its own
// typing is undone first, and once its value is committed Ctrl+Z and Ctrl+Shift+Z go to the
// program's history; Copy to model is one step of it; an undo that changes another model's
// values says where.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QStatusBar>

#include "window_fixture.h"

namespace kv::qt {
namespace {

class HistoryKeys : public StartedWindow {
 protected:
  QLineEdit* field(Ctl control) const { return qobject_cast<QLineEdit*>(widget(control)); }
  void keys(QWidget* target, Qt::KeyboardModifiers modifiers) {
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(target, Qt::Key_Z, modifiers);
  }
  double number(Ctl control) const { return window->panels().get_number(control); }
};

TEST_F(HistoryKeys, UndoAndRedoReachTheHistoryFromACommittedField) {
  start({"param.def"});
  const double channels = number(Ctl::GhkNumChannels);
  enter(Ctl::GhkNumChannels, "5");
  QLineEdit* edit = field(Ctl::GhkNumChannels);
  ASSERT_TRUE(edit->hasFocus());

  keys(edit, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(number(Ctl::GhkNumChannels), channels) << "the committed edit is undone";
  keys(edit, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(number(Ctl::GhkNumChannels), 5.0) << "and redone";
  EXPECT_TRUE(window->undo_action()->isEnabled());
  EXPECT_FALSE(window->redo_action()->isEnabled());

  // Typing not yet committed: the field's own undo takes the typing back, nothing else.
  edit->setFocus();
  QTest::keyClicks(edit, "7");
  ASSERT_TRUE(edit->isModified());
  keys(edit, Qt::ControlModifier);
  EXPECT_EQ(edit->text().toDouble(), 5.0);
  EXPECT_DOUBLE_EQ(state->GHK_num_channels, 5.0);
}

TEST_F(HistoryKeys, AnUndoOfAnotherModelsValueSaysWhere) {
  start({"param.def"});
  choose_model(ModelKind::Pnp);
  const double radius = number(Ctl::PnpRadius);
  enter(Ctl::PnpRadius, "6.5");
  choose_model(ModelKind::Barrier);
  keys(window.get(), Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(state->list(1).pore_radius, radius);
  EXPECT_TRUE(window->statusBar()->currentMessage().contains("in the PNP model"))
      << window->statusBar()->currentMessage().toStdString();
}

TEST_F(HistoryKeys, CopyToModelIsOneStep) {
  start({"param.def", "na_mvpa.iv"});
  choose_model(ModelKind::Barrier);
  menu_with_file(MenuItem::ImportIv, in_dir("na_mvpa.iv"));
  window->panels().menu_item(MenuItem::BarrierFit)->trigger();
  press(Ctl::ModelFitRun);
  const double ga2 = state->barrier_ga2;
  press(Ctl::ModelFitCopy);
  ASSERT_NE(state->barrier_ga2, ga2);
  const double fitted = state->barrier_ga2;
  EXPECT_EQ(window->undo_action()->text(), QStringLiteral("&Undo Copy to model"));
  keys(window.get(), Qt::ControlModifier);
  EXPECT_EQ(state->barrier_ga2, ga2);
  keys(window.get(), Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(state->barrier_ga2, fitted);
}

}  // namespace
}  // namespace kv::qt
