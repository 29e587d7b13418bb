// What a model run of the command line shows: its main graph drawn in the order the window's
// model selector and run buttons draw it (the model switch, each stored curve, the
// reversal-potential marks and the measured curve over the simulated one), and its messages
// printed.
#pragma once

#include <cstddef>
#include <string>

#include "cli/figure_option.h"
#include "requests/run_request.h"
#include "state/model_state.h"

namespace kv::cli {

class FigureRunDisplay final : public RunDisplay {
 public:
  // console_to_stderr: console lines go to standard error (with --json).
  FigureRunDisplay(MainFigure& figure, bool console_to_stderr)
      : figure_(figure), console_to_stderr_(console_to_stderr) {}

  void messages(const Messages& messages) override;
  void warning(const std::string& line) override;
  void model_selected(ModelState& state, bool iv_mode) override;
  void view_begun(ModelState& state, RunView view) override;
  void curve_stored(ModelState& state, RunView view, const ListRunCurves* list,
                    std::size_t count) override;

 private:
  MainFigure& figure_;
  bool console_to_stderr_;
  // The ramp start of the list shown when the model was selected, in the potential view's title.
  double initial_voltage_V_ = 0.0;
};

// The measured curve over the view the graph holds.
void draw_measured(ModelState& state, MainFigure& figure, bool console_to_stderr);

}  // namespace kv::cli
