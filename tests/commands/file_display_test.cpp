// What the file commands show of a reading: the shared list fields and limits of a parameter
// file, and the name of a measured curve in the data-file field.
#include <gtest/gtest.h>

#include "commands/menu_commands.h"
#include "panels/fit_limits.h"
#include "test_support.h"
#include "ui_port/memory_ui.h"

namespace kv {
namespace {

class FileDisplay : public ::testing::Test {
 protected:
  testing::ScratchDir dir;
  std::unique_ptr<ModelState> state = testing::fresh_state();
  MemoryUi mui;
  Ui ui = mui.ui();
};

TEST_F(FileDisplay, AParameterFileShowsTheSharedFieldsOfItsLastListAndTheLimits) {
  auto source = testing::fresh_state();
  source->list(9).ion1_internal_conc = 0.123;
  source->list(2).ion1_internal_conc = 0.5;
  source->woodhull_kdzero_max = 0.1;
  source->fitlimits_barrier[9][1] = 12.0;
  source->use_paramlist[4] = 1;
  ASSERT_TRUE(save_param_file(*source, "p.def").is_written);

  const ParamFileRead read = load_and_show_param_file(*state, ui, "p.def");
  EXPECT_TRUE(read.is_read);
  EXPECT_DOUBLE_EQ(mui.panels.get_number(Ctl::BarIon1InternalConc), 0.123);
  EXPECT_DOUBLE_EQ(mui.panels.get_number(Ctl::PnpCationInternalConc), 0.123);
  EXPECT_DOUBLE_EQ(mui.panels.get_number(Ctl::LimKdZeroMax), 0.1);
  EXPECT_DOUBLE_EQ(mui.panels.get_number(barrier_limit_control(9, true)), 12.0);
  EXPECT_EQ(state->current_parameter, 4);
  EXPECT_TRUE(mui.console.text().empty());

  // A refused file shows its console line and leaves the panels as they were.
  testing::write_file("bad.def", "not a parameter file\n");
  mui.panels.set_number(Ctl::LimKdZeroMax, 7.0);
  EXPECT_FALSE(load_and_show_param_file(*state, ui, "bad.def").is_read);
  EXPECT_EQ(mui.console.text(), "Error in read_parameters: Wrong filetype\n\r");
  EXPECT_EQ(mui.panels.get_number(Ctl::LimKdZeroMax), 7.0);
}

TEST_F(FileDisplay, TheDataFileFieldShowsACurveReadOrRefusedForTooFewPoints) {
  struct Case {
    const char* file;
    const char* content;  // nullptr: no such file
    const char* field;    // what the data-file field shows afterwards
    const char* console;
  };
  const Case cases[] = {
      {"good.iv", "MVPA\n-0.1, 1\n-0.05, 2\n0, 3\n0.05, 4\n0.1, 5\n", "good.iv", ""},
      {"lower.iv", "mvpa\n-0.1, 1\n", "good.iv", "Error in read_parameters: Wrong filetype\n\r"},
      {"missing.iv", nullptr, "good.iv", "Error Reading Raw Data IV curve [missing.iv]. \n"},
      {"four.iv", "MVPA\n-0.1, 1\n-0.05, 2\n0, 3\n0.05, 4\n", "\n", "Read Failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.content) testing::write_file(c.file, c.content);
    mui.console.clear();
    import_and_show_iv_curve(*state, ui, c.file);
    EXPECT_EQ(mui.panels.get_text(Ctl::MainDataFileName), c.field);
    EXPECT_EQ(mui.console.text(), c.console);
  }
}

}  // namespace
}  // namespace kv
