// The commands of the Woodhull fit.
#include "fit/fit_commands.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "fit/woodhull_fit.h"
#include "models/reversal.h"
#include "panels/bindings.h"

namespace kv {
namespace {

std::string format_mV(double value_mV) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value_mV);
  return text;
}

bool has_blocked_currents(const ModelState& s) {
  return s.RAWDATATYPE == RAW_WOOD || s.RAWDATATYPE == RAW_MULTWOOD;
}

// Enabled seed fields for the block mode; with per-point concentrations ("MULTWOOD") neither
// concentration field is used.
void enable_seed_fields(const ModelState& s, Panels& p) {
  const int side = s.woodhull_internal_external;
  const bool is_permeant = side == PERMEANT_BLOCK;
  const bool is_multwood = s.RAWDATATYPE == RAW_MULTWOOD;
  // Internal block dims the external field and external block the internal one; permeant block
  // leaves both open unless the data are MULTWOOD.
  p.set_dimmed(Ctl::FitInternalConc, is_multwood || side == EXTERNAL_BLOCK);
  p.set_dimmed(Ctl::FitExternalConc, is_multwood || side == INTERNAL_BLOCK);
  p.set_dimmed(Ctl::FitKd2, !is_permeant);
  p.set_dimmed(Ctl::FitZ, !is_permeant);
  p.set_dimmed(Ctl::FitDelta, !is_permeant);
  p.set_dimmed(Ctl::FitZDelta, false);
}

}  // namespace

bool main_woodhull_simplex(ModelState& s, Ui& ui, const BuildMainPanelFn& build_main_panel) {
  // Tested first, because the code below overwrites the fit arrays that a running fit may be
  // using.
  if (s.is_fit_running) return false;
  s.FITLIMITS = 1;
  if (!has_blocked_currents(s)) return false;
  // The size is tested before MODEL changes or a panel is shown, so a refused curve leaves the
  // active model in place.
  if (s.num_data_points > kMaxFitPoints) {
    ui.popups.message("! Error", "The measured curve has " + std::to_string(s.num_data_points) +
                                     " points; a fit takes at most " +
                                     std::to_string(kMaxFitPoints) +
                                     ".\nThin the curve first, then choose the fit again.");
    return false;
  }
  Panels& p = ui.panels;
  s.MODEL = WOODHULL_MODEL;
  GetWoodhullValues(s, p);
  p.show_panel(PanelId::Woodhull);
  // MODEL must already be set here, so that the rebuild sees the Woodhull model. Calling an empty
  // std::function would throw, hence the test.
  if (build_main_panel) build_main_panel(s, ui);
  p.show_panel(PanelId::FitResult);

  // A negative count becomes 0; cast to std::size_t below it would ask for an enormous vector.
  s.numfitpts = std::max(s.num_data_points, 0);
  // Row 0 of fitarray takes the voltage and row 1 the blocked current; the unblocked current is
  // needed just for the zero crossing, so it stays local.
  std::vector<double> unblocked_pA(static_cast<std::size_t>(s.numfitpts));
  for (int i = 0; i < s.numfitpts; ++i) {
    const auto at = static_cast<std::size_t>(i);
    s.fitarray[0][at] = s.data_voltage[at];
    s.fitarray[1][at] = s.data_blocked_current[at];
    unblocked_pA[at] = s.data_current[at];
  }
  // The model scales the measured unblocked current, so the reversal potential it holds at 0 is
  // that of the measured curve, whatever a Woodhull run simulated before.
  s.fit_vrev_mV = zero_crossing(s.fitarray[0].data(), unblocked_pA.data(), s.numfitpts);
  p.set_text(Ctl::FitDataVrev, s.fit_vrev_mV ? format_mV(*s.fit_vrev_mV) : "none");
  s.numiterations = p.get_int(Ctl::FitIterations);
  s.fractolerance = p.get_number(Ctl::FitTolerance);
  s.current_parameter = first_used_fitlist(s);

  p.set_number(Ctl::FitKd, s.kdzero);
  p.set_number(Ctl::FitKd2, s.kdzero2);
  p.set_number(Ctl::FitExternalConc, s.woodhull_external_conc);
  p.set_number(Ctl::FitInternalConc, s.woodhull_internal_conc);
  enable_seed_fields(s, p);
  // The z*delta field of internal block holds z(1 - delta): the blocker's distance from inside.
  const double zd = s.woodhull_internal_external == INTERNAL_BLOCK
                        ? s.woodhull_z * (1.0 - s.woodhull_delta)
                        : s.woodhull_z * s.woodhull_delta;
  // With z = 2 and delta = 0.25 the field shows 2 * 0.75 = 1.5 for internal block and 0.5
  // otherwise.
  p.set_number(Ctl::FitZDelta, zd);
  // Filled in the one mode for which enable_seed_fields leaves these two fields undimmed.
  if (s.woodhull_internal_external == PERMEANT_BLOCK) {
    p.set_number(Ctl::FitZ, s.woodhull_z);
    p.set_number(Ctl::FitDelta, s.woodhull_delta);
  }
  p.set_number(Ctl::FitScale, 1.0);
  return true;
}

std::optional<FitResult> run_woodhull_fit(ModelState& s, Ui& ui,
                                          std::optional<std::uint32_t> rng_seed) {
  if (s.is_fit_running) return std::nullopt;
  // While this is set, a second run and main_woodhull_simplex both return early, so neither can
  // disturb the fit.
  s.is_fit_running = true;
  // Cleared before the run, or a Stop pressed after the last fit would still stand and end this
  // one.
  s.STOPFIT = 0;
  if (rng_seed) {
    init_seeds(s, *rng_seed);
  } else {
    init_seeds(s);
  }
  WoodhullFitProblem problem(s, ui);
  firstvertex(s, problem);
  const FitResult result = simplex(s, ui, problem);
  s.is_fit_running = false;
  return result;
}

void FxnRunSimplex(ModelState& s, Ui& ui) { run_woodhull_fit(s, ui, std::nullopt); }

// Raises a flag and returns without waiting; run_woodhull_fit lowers it again at its next start.
void FxnStopSimplex(ModelState& s, Ui& /*ui*/) { s.STOPFIT = 1; }

void FxnCloseSimplexResults(ModelState& /*s*/, Ui& ui) { ui.panels.hide_panel(PanelId::FitResult); }

}  // namespace kv
