/*
 * Checks the table that ties panel controls and menu items to their handlers: its control list
 * holds no duplicates, and sample lookups return a handler or null as expected.
 */
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kv {
namespace {

TEST(CommandTable, NamesEachControlOnce) {
  std::vector<Ctl> controls = commanded_controls();
  // adjacent_find compares neighbours only, so equal controls must first be sorted together.
  std::ranges::sort(controls);
  EXPECT_EQ(std::ranges::adjacent_find(controls), controls.end());
}

TEST(CommandTable, DisplayFieldsHaveNoActionAndEveryFitHasACommand) {
  EXPECT_NE(commit_handler(Ctl::MainRunPnp), nullptr);
  EXPECT_EQ(commit_handler(Ctl::MainVrev), nullptr);
  EXPECT_EQ(commit_handler(Ctl::ModelFitStatistics), nullptr);
  EXPECT_NE(menu_handler(MenuItem::BarrierFit), nullptr);
  EXPECT_NE(menu_handler(MenuItem::PnpFit), nullptr);
  EXPECT_NE(menu_handler(MenuItem::Quit), nullptr);
}

}  // namespace
}  // namespace kv
