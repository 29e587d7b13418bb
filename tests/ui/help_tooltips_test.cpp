// Help where people look for it: every control's help text is its tooltip, the PNP solver
// settings say what they mean, the Help menu opens the user guide and names the version, and
// dimmed texts stay readable.
#include <gtest/gtest.h>

#include <QTextBrowser>

#include "commands/dispatch.h"
#include "commands/menu_commands.h"
#include "ui/legible_palette.h"
#include "window_fixture.h"

namespace kv::qt {
namespace {

// Compares the help texts with what the window shows, and checks the user guide, the About message
// and the contrast of dimmed texts. help_text() is the one source: the tooltip test holds the
// widgets to it, and the settings test reads it directly, without a window. Together they make
// sure that the words asked for there also reach the user.
class HelpWindow : public StartedWindow {};

TEST_F(HelpWindow, EveryControlWithAHelpTextShowsItAsItsTooltip) {
  start();
  int checked = 0;
  // Walks the enum by number up to Ctl::Count, so a control added before Count is covered without
  // a change here.
  for (int i = 0; i < static_cast<int>(Ctl::Count); ++i) {
    const auto control = static_cast<Ctl>(i);
    const std::string_view help = help_text(control);
    QWidget* w = widget(control);
    // A control may have no help text or no widget; neither is an error, so it is passed over and
    // not counted.
    if (help.empty() || w == nullptr) continue;
    EXPECT_EQ(w->toolTip().toStdString(), help) << "control " << i;
    ++checked;
  }
  // Without this floor the test would pass even if every control were skipped.
  EXPECT_GT(checked, 100);
  // A file name written into its field does not replace the field's help.
  menu_with_file(MenuItem::WriteParameters, in_dir("saved.def"));
  // Writing the parameters puts a file name in this field, so the tooltip is compared a second
  // time.
  EXPECT_EQ(widget(Ctl::MainParamFileName)->toolTip().toStdString(),
            help_text(Ctl::MainParamFileName));
}

TEST(PnpSolverSettings, EachSettingNamesItsMeaningUnitAndDefault) {
  struct Case {
    Ctl control;
    const char* words[2];
  };
  const Case cases[] = {
      {Ctl::ParamPnpInt1, {"grid intervals", "0 (or fewer than 10) uses 400"}},
      {Ctl::ParamPnpReal1, {"cation", "cm\u00b2/s"}},
      {Ctl::ParamPnpReal2, {"anion", "2.032e-5"}},
      {Ctl::ParamPnpReal3, {"permittivity", "0 uses 80"}},
      {Ctl::ParamPnpReal4, {"Temperature", "(K)"}},
      {Ctl::ParamPnpReal5, {"tolerance", "0 uses 1e-10"}},
      {Ctl::ParamPnpInt2, {"Newton iterations", "0 uses 200"}},
  };
  // Looks for key words only, so the rest of a help text can be reworded freely; the match is
  // exact in case.
  for (const Case& c : cases) {
    for (const char* word : c.words) {
      EXPECT_NE(help_text(c.control).find(word), std::string_view::npos) << word;
    }
  }
}

TEST_F(HelpWindow, UserGuideOpensWithItsPicturesAndAboutNamesTheVersion) {
  start();
  window->user_guide_action()->trigger();
  QWidget* guide = window->user_guide_window();
  ASSERT_NE(guide, nullptr);
  EXPECT_TRUE(guide->isVisible());
  // As a child of the main window, the guide is deleted together with it.
  EXPECT_EQ(guide->parentWidget(), window.get());
  auto* browser = guide->findChild<QTextBrowser*>();
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->toPlainText().contains("Fit Woodhull block"));
  // Asks the document for the picture itself, because a missing image would leave the plain text
  // unchanged. An invalid QVariant means it was not found.
  const QVariant picture = browser->document()->resource(
      QTextDocument::ImageResource, QUrl(QStringLiteral("qrc:/guide/03-woodhull-run.png")));
  EXPECT_TRUE(picture.isValid());

  window->panels().menu_item(MenuItem::About)->trigger();
  // back() on an empty list is undefined, so the test has to stop here if no message came.
  ASSERT_FALSE(popups.messages().empty());
  EXPECT_EQ(popups.messages().back().title, kAboutTitle);
  EXPECT_NE(popups.messages().back().text.find("Version "), std::string::npos);
}

TEST_F(HelpWindow, DimmedTextsReadAtFourAndAHalfToOneOrMore) {
  start({"param.def"});
  const QPalette p = QApplication::palette();
  for (const QPalette::ColorRole text :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    for (const QPalette::ColorRole background :
         {QPalette::Window, QPalette::Base, QPalette::Button}) {
      // Checks nine pairs, three text roles on three backgrounds, all from the palette's Disabled
      // group.
      EXPECT_GE(contrast_ratio(p.color(QPalette::Disabled, text),
                               p.color(QPalette::Disabled, background)),
                4.5)
          << text << " on " << background;
    }
  }
  // Pins the formula itself: black on white gives (1 + 0.05) / (0 + 0.05) = 21, the largest ratio
  // there is.
  EXPECT_NEAR(contrast_ratio(Qt::black, Qt::white), 21.0, 1e-9);
  // The colours of the curves are untouched.
  press(Ctl::MainRunGhk);
  const std::vector<DrawnPlot> plots = window->main_graph().drawn_plots();
  ASSERT_FALSE(plots.empty());
  EXPECT_EQ(plots.front().line_color, QColor(0, 0, 0));
}

}  // namespace
}  // namespace kv::qt
