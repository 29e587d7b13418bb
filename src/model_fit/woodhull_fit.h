// The Woodhull block fit: the model function on the measured unblocked current, the objective,
// the fit points taken from the measured curve, and one complete fit from given seeds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fit/fit_report.h"
#include "fit/simplex.h"
#include "state/messages.h"
#include "state/model_state.h"
#include "state/run_control.h"

namespace kv {

// Model blocked current of every fit point for the parameters of column k (internal and
// external block: Kd, z*delta, scale; permeant block: K1, K2, z, delta, scale), from the
// measured unblocked current, into fitarray[2]. Kd (row 1) is made non-negative in place. A
// point at exactly fit_vrev_mV, the reversal potential of the measured unblocked current, gets
// 0; a simulated Woodhull curve plays no part, so the fit does not depend on an earlier run. With
// "MULTWOOD" data the blocker concentrations come from each point; in permeant mode they are
// written into the model state point by point.
void woodhull_func(ModelState& state, int k);

// The parameters of the fit seed and result panel. The z*delta of internal block stands for
// z(1 - delta), the blocker's electrical distance from the inside.
struct WoodhullFitValues {
  double kd_M = 0.0;   // Kd at 0 mV (permeant block: K1)
  double kd2_M = 0.0;  // permeant block only
  double zdelta = 0.0;
  double z = 0.0;      // permeant block only
  double delta = 0.0;  // permeant block only
  double scale = 1.0;
};

// One free parameter of the block mode: its name (the command line's --limit name), unit, label
// on the fit panel, seed, limits and the minimiser's step, and the field of WoodhullFitValues it
// is read from and written to.
struct WoodhullFreeParameter {
  const char* name;
  const char* unit;  // "M", "fraction" (the site's electrical distance) or "" for a pure number
  const char* label;
  double WoodhullFitValues::*field;
  double seed;
  double low, high;
  float step;
};

// The free parameters of the block mode in force, in the minimiser's row order (internal and
// external block: kd, zdelta, scale; permeant block: kd, kd2, z, delta, scale), seeded from
// `seeds`, limited by the Woodhull fit limits of the state.
std::vector<WoodhullFreeParameter> woodhull_free_parameters(const ModelState& state,
                                                            const WoodhullFitValues& seeds);

// Seeds of a further start: each free parameter drawn with the fit's generator (strandom)
// inside its limits, a dissociation constant evenly on a logarithmic scale (over at most six
// decades below its upper limit), the others evenly between their limits. The parameters the
// block mode does not fit, and those named in `held`, keep their values in `seeds`.
WoodhullFitValues scattered_woodhull_seeds(ModelState& state, const WoodhullFitValues& seeds,
                                           const std::vector<std::string>& held = {});

// Whether the parameter named `name` is among `held`.
bool is_held(const std::vector<std::string>& held, const char* name);

// Whether the measured curve can be fitted: it must carry blocked currents ("WOOD" or
// "MULTWOOD"); a curve of more than kMaxFitPoints points is refused with an "! Error" popup.
struct FitDataCheck {
  bool can_fit = false;
  Messages messages;
};
FitDataCheck check_woodhull_fit_data(const ModelState& state);

// Copies the measured points into the fit arrays (voltage, blocked current) and finds
// fit_vrev_mV, the reversal potential of the measured unblocked current: the model scales that
// current, so it holds 0 there whatever a Woodhull run simulated before.
void load_woodhull_fit_points(ModelState& state);

// The seeds a prepared fit starts from: Kd, Kd2, z and delta of the Woodhull parameters, the
// z*delta of the block side, scale 1.
WoodhullFitValues woodhull_seeds(const ModelState& state);

// The minimiser's view of the Woodhull fit with the given seeds, the limits and the block side
// of the model state. Each evaluation reports progress through `control` (may be null) once for
// each list marked for fitting.
class WoodhullFitProblem final : public FitProblem {
 public:
  // `weights`: 1/sigma of each fit point (null: equal errors), applied to the residuals.
  // `held`: names of the block mode's parameters kept at their seeds (the minimiser sees them
  // between limits of no width).
  WoodhullFitProblem(ModelState& state, const WoodhullFitValues& seeds, const RunControl* control,
                     const std::vector<double>* weights = nullptr,
                     std::vector<std::string> held = {})
      : state_(state),
        seeds_(seeds),
        control_(control),
        weights_(weights),
        held_(std::move(held)) {}
  // Sets the parameters of the block mode with their seeds, limits and steps.
  void exp_seeds() override;
  // Sum of squared differences between model and measured blocked current, limit penalty
  // included.
  void sumofsquares(int k) override;
  // Model curves computed by sumofsquares so far.
  int curves_computed() const { return curves_computed_; }

 private:
  ModelState& state_;
  WoodhullFitValues seeds_;
  const RunControl* control_;
  const std::vector<double>* weights_;
  std::vector<std::string> held_;
  int curves_computed_ = 0;
};

struct WoodhullFitSettings {
  WoodhullFitValues seeds;
  // The same seed gives the same fit; nothing: the generator starts from the clock.
  std::optional<std::uint32_t> rng_seed = 1u;
  SimplexOptions simplex;
  // The fit runs this many times, the first from the seeds and the others from seeds scattered
  // inside the limits, and keeps the lowest sum of squares.
  int starts = 8;
  // Parameters of the block mode (by their --limit names) held at their seeds; the others free.
  std::vector<std::string> held;
  // Relative: each blocked current weighted by 1/max(|I|, floor)^2; sd: by 1/SD^2 of the
  // measured store's data_blocked_current_sd.
  FitWeighting weighting = FitWeighting::None;
  // Linear intervals from the Jacobian at the best vertex, or profile intervals (each free
  // parameter stepped, the others refitted) within profile_cost_factor times the fit's model
  // curves; a parameter whose profile does not end within them keeps its linear interval.
  IntervalMethod intervals = IntervalMethod::Linear;
  int profile_cost_factor = 20;
};

// One complete fit, from one start or several. `values` holds the best vertex of all starts:
// the fitted parameters of the block mode, the others as seeded (permeant block: zdelta is
// z*delta). The minimiser's tables are those of the best start, and the model blocked current
// of the best vertex is left in fitarray[2]. `result` is the best start's; a stop ends the fit
// with Interrupt and keeps the best vertex reached so far, and `evaluations` adds up the
// minimiser's evaluation counts of every start.
struct WoodhullFitRun {
  FitEnd result = FitEnd::IterationCap;
  WoodhullFitValues values;
  double sum_of_squares = 0.0;
  int evaluations = 0;
  Messages messages;
  // Why the fit was not run (a curve that cannot be weighted as asked); nothing when it ran.
  std::optional<std::string> refusal;
  // The outcome in full: the free parameters of the block mode with their standard errors and
  // intervals, the statistics, the starts, and the residuals of the fit points. Its evaluation
  // count is that of the model curves computed, every probe of the minimiser included.
  FitReport report;
};
WoodhullFitRun fit_woodhull(ModelState& state, const WoodhullFitSettings& settings,
                            const RunControl* control);

}  // namespace kv
