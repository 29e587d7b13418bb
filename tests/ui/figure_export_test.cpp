// Saving the graphs as pictures: the file type chosen decides the format, and a file that
// cannot be written is reported.
#include "ui/figure_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "window_fixture.h"

namespace kv::qt {
namespace {

using kv::testing::read_file;

class FigureExport : public StartedWindow {};

TEST_F(FigureExport, EachFileTypeGivesAFileOfItsKind) {
  start({"param.def"});
  press(Ctl::MainRunGhk);
  // The PNG and PDF signatures must be the very first bytes, while an SVG file may have an XML
  // prologue before its root element. The capitals in iv.PDF check that the case of the suffix
  // does not matter.
  const struct {
    const char* name;
    std::string signature;
    std::size_t at_most;  // where the signature must start, in bytes
  } cases[] = {
      {"iv.png", "\x89PNG\r\n\x1a\n", 0},
      {"iv.svg", "<svg", 400},
      {"iv.PDF", "%PDF", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    menu_with_file(window->save_main_graph_action(), in_dir(c.name));
    const std::string bytes = read_file(dir.path() / c.name);
    // The size is checked first so that a file with little more than a header does not pass.
    ASSERT_GT(bytes.size(), 1000u);
    const std::size_t at = bytes.find(c.signature);
    ASSERT_NE(at, std::string::npos);
    EXPECT_LE(at, c.at_most);
  }
  EXPECT_TRUE(popups.messages().empty())
      << popups.messages().front().title << ": " << popups.messages().front().text;
  // The popup starts in the project directory and offers the three types, PNG first.
  const FileDialogRequest& request = popups.file_requests().back();
  EXPECT_EQ(request.start_directory, dir.path().string());
  EXPECT_EQ(request.patterns, "*.png;*.svg;*.pdf");
  EXPECT_EQ(request.default_pattern, "*.png");
  EXPECT_TRUE(request.is_save);

  // The SVG picture holds the graph's texts.
  const std::string svg = read_file(dir.path() / "iv.svg");
  // This finds the label only if it is stored as text; letters drawn as outlines would not match.
  EXPECT_NE(svg.find("Voltage (mV)"), std::string::npos);
}

TEST_F(FigureExport, ProfileGraphWithoutSuffixIsSavedAsPng) {
  start();
  // The name has no suffix: .png is added to it, and nothing may be left under the bare name.
  menu_with_file(window->save_profile_graph_action(), in_dir("gradients"));
  EXPECT_TRUE(read_file(dir.path() / "gradients.png").starts_with("\x89PNG"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "gradients"));
}

TEST_F(FigureExport, UnwritableFileIsNamedInAnErrorPopupAndCancelDoesNothing) {
  start();
  for (const char* name :
       {"missing-folder/iv.png", "missing-folder/iv.svg", "missing-folder/iv.pdf"}) {
    SCOPED_TRACE(name);
    menu_with_file(window->save_main_graph_action(), in_dir(name));
    ASSERT_FALSE(popups.messages().empty());
    EXPECT_EQ(popups.messages().back().title, "! Error");
    // Messages pile up over the rounds, so the last one must name this round's path; an older
    // popup would name another file.
    EXPECT_NE(popups.messages().back().text.find(in_dir(name)), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing-folder"));

  // Counts the entries of the project directory; the empty braces stand for the end iterator.
  const auto files = [this] {
    return std::distance(std::filesystem::directory_iterator(dir.path()), {});
  };
  const auto files_before = files();
  const std::size_t messages = popups.messages().size();
  // No file name stands for a cancelled dialog. The counts are compared with those taken just
  // before, because the three earlier errors are still in the list.
  menu_with_file(window->save_main_graph_action(), std::nullopt);
  EXPECT_EQ(popups.messages().size(), messages);
  EXPECT_EQ(files(), files_before);
}

TEST_F(FigureExport, AFigureThatCannotBeWrittenKeepsTheOldFileAndSaysWhy) {
  start({"param.def"});
  press(Ctl::MainRunGhk);
  // The folder itself stays writable, so a save that swapped in a new file could get past the 0444
  // mode. Reading the old text back at the end rules that out.
  kv::testing::write_file(dir.path() / "kept.png", "the old figure");
  ::chmod((dir.path() / "kept.png").c_str(), 0444);
  struct Case {
    std::string path;
    const char* reason;
  };
  // A folder with a picture's name passes the suffix rule and fails only when the file is to be
  // written.
  std::filesystem::create_directory(dir.path() / "folder.svg");
  for (const Case& c :
       {Case{in_dir("folder.svg"), "Is a directory"}, Case{in_dir("kept.png"), "read-only"}}) {
    SCOPED_TRACE(c.path);
    menu_with_file(window->save_main_graph_action(), c.path);
    ASSERT_FALSE(popups.messages().empty());
    EXPECT_EQ(popups.messages().back().title, "! Error");
    EXPECT_NE(popups.messages().back().text.find(c.reason), std::string::npos)
        << popups.messages().back().text;
  }
  EXPECT_EQ(read_file(dir.path() / "kept.png"), "the old figure");
  // A failed save must not leave a partial or temporary file inside the folder either.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "folder.svg"));
}

TEST(FigureFormat, FollowsTheSuffixInAnyCase) {
  EXPECT_EQ(figure_format_of("a/b.PNG"), FigureFormat::Png);
  EXPECT_EQ(figure_format_of("b.svg"), FigureFormat::Svg);
  EXPECT_EQ(figure_format_of("b.Pdf"), FigureFormat::Pdf);
  // An unknown suffix gives no format instead of a default. The same goes for "svg" below, which
  // has no dot and so is a bare name, not a suffix.
  EXPECT_EQ(figure_format_of("b.eps"), std::nullopt);
  EXPECT_EQ(figure_format_of("svg"), std::nullopt);
}

}  // namespace
}  // namespace kv::qt
