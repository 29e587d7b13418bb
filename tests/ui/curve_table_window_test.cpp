// Edit > Data table shows the measured and simulated curves held, follows a new run while it
// is open, and copies the whole table to the clipboard as tab-separated text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTableView>

#include "panels/curve_table.h"
#include "window_fixture.h"

namespace kv::qt {
namespace {

using CurveTableWindowTest = StartedWindow;

TEST_F(CurveTableWindowTest, ShowsTheCurvesFollowsARunAndCopiesAsTabSeparatedText) {
  start({"param.def", "spermine_block.iv"});
  menu_with_file(MenuItem::ImportIv, in_dir("spermine_block.iv"));
  press(Ctl::MainRunGhk);
  window->curve_table_action()->trigger();
  CurveTableWindow* table = window->curve_table();
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(table->is_open());
  QAbstractItemModel* model = table->view()->model();
  EXPECT_EQ(model->rowCount(), std::max(state->num_data_points, state->num_simulated_pts));
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Measured V (mV)");
  const int simulated_current = model->columnCount() - 1;
  EXPECT_EQ(model->headerData(simulated_current, Qt::Horizontal).toString(), "Simulated I (pA)");
  const double first_current = model->index(0, simulated_current).data().toDouble();
  EXPECT_NEAR(first_current, state->current[0], 1e-11 * std::abs(first_current));  // 12 digits

  // Ten times the channel density: a tenth of the current through each channel, shown by the
  // open table as soon as the run ends.
  enter(Ctl::GhkNumChannels,
        QString::number(window->panels().get_number(Ctl::GhkNumChannels) * 10));
  press(Ctl::MainRunGhk);
  QTest::qWait(20);
  const int columns = model->columnCount();

  EXPECT_EQ(model->headerData(columns - 1, Qt::Horizontal).toString(), "Previous I (pA)");
  EXPECT_NEAR(model->index(0, simulated_current).data().toDouble(), first_current / 10,
              1e-11 * std::abs(first_current));

  const QString copied = table->copy_to_clipboard();
  EXPECT_EQ(QApplication::clipboard()->text(), copied);
  EXPECT_EQ(copied.toStdString(), tab_separated(curve_table(*state)));
  EXPECT_TRUE(copied.startsWith("Measured V (mV)\tMeasured I (pA)\t"));
  EXPECT_EQ(copied.count('\n'), model->rowCount() + 1);
}

}  // namespace
}  // namespace kv::qt
