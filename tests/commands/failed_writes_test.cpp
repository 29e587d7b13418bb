// The desktop's commands tell the user when a file cannot be written or a run gives no finite
// curve: an "! Error" popup naming the file and the reason, and nothing stored or lost.
#include <filesystem>
#include <string>

#include "shell_fixture.h"

namespace kv {
namespace {

class FailedWrites : public testing::ShellTest {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(std::filesystem::path(KV_EXAMPLES_DIR) / "param.def", "param.def");
    state().proj_dir = dir.path().string();
    start();
  }
  const PopupMessage& last_message() const { return mui.popups.messages().back(); }
};

TEST_F(FailedWrites, ASaveThatFailsIsReportedAndKeepsTheOldFile) {
  std::filesystem::create_directory("folder");
  struct Case {
    MenuItem item;
    const char* path;
    const char* reason;
  };
  for (const Case& c : {Case{MenuItem::WriteParameters, "/dev/full", "No space left on device"},
                        Case{MenuItem::WriteParameters, "folder", "Is a directory"},
                        Case{MenuItem::ExportIvCurve, "/dev/full", "No space left on device"}}) {
    commit(Ctl::MainRunGhk);  // a curve to export
    const std::size_t before = mui.popups.messages().size();
    popups().file_answers = {std::string(c.path)};
    menu(c.item);
    ASSERT_EQ(mui.popups.messages().size(), before + 1) << c.path;
    EXPECT_EQ(last_message().title, "! Error");
    EXPECT_NE(last_message().text.find(std::string(c.path) + ": " + c.reason), std::string::npos)
        << last_message().text;
  }
  EXPECT_TRUE(std::filesystem::is_empty("folder"));
}

TEST_F(FailedWrites, AGhkCurveThatIsNotFiniteIsNeitherStoredNorDrawn) {
  commit(Ctl::MainRunGhk);
  const int points = state().num_simulated_pts;
  const double first_current = state().current[0];
  panels().set_number(Ctl::GhkValence1, 1e308);
  commit(Ctl::MainRunGhk);
  ASSERT_FALSE(mui.popups.messages().empty());
  EXPECT_EQ(last_message().title, "! Error");
  EXPECT_NE(last_message().text.find("no finite current"), std::string::npos);
  EXPECT_EQ(state().num_simulated_pts, points);
  EXPECT_EQ(state().current[0], first_current);
}

}  // namespace
}  // namespace kv
