// The Woodhull block fit: the model function on the measured unblocked current, the objective,
// the seeding from the fit seed and result panel, and the display of the fitted curve.
#pragma once

#include <array>

#include "fit/simplex.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Colours of the fitted points, indexed by parameter-list number (entry 0 is not drawn).
inline constexpr std::array<Rgb, 10> graph_colors = {{
    {0, 0, 0},
    {255, 0, 0},
    {0, 0, 255},
    {255, 255, 0},
    {0, 255, 0},
    {0, 0, 0},
    {192, 192, 192},
    {255, 255, 255},
    {255, 0, 255},
    {0, 0, 0},
}};

// Model blocked current of every fit point for the parameters of column k (internal and
// external block: Kd, z*delta, scale; permeant block: K1, K2, z, delta, scale), from the
// measured unblocked current, into fitarray[2]. Kd (row 1) is made non-negative in place. A
// point at exactly fit_vrev_mV, the reversal potential of the measured unblocked current, gets
// 0; a simulated Woodhull curve plays no part, so the fit does not depend on an earlier run. With
// "MULTWOOD" data the blocker concentrations come from each point; in permeant mode they are
// written into the model state point by point.
void woodhull_func(ModelState& state, int k);

// The minimiser's view of the Woodhull fit.
class WoodhullFitProblem final : public FitProblem {
 public:
  WoodhullFitProblem(ModelState& state, Ui& ui) : state_(state), ui_(ui) {}
  // Reads the Woodhull panel and limits and the seed fields; sets the free parameters of the
  // block mode with their seeds, limits and steps.
  void exp_seeds() override;
  // Sum of squared differences between model and measured blocked current, limit penalty
  // included; pending events are processed once for each list marked for fitting.
  void sumofsquares(int k) override;
  // Writes column k into the seed fields and draws the fitted points and the measured curve.
  void update_screen(int k) override;

 private:
  ModelState& state_;
  Ui& ui_;
};

}  // namespace kv
