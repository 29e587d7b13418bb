// Stands in for the PNP fit until it joins the model-fit library: the fit reports that it is
// not available and changes nothing, and the model gives no current.
#include "model_fit/fit_variables.h"
#include "model_fit/pnp_fit.h"

namespace kv {

ModelFitRun fit_pnp(const ModelState& state, const std::vector<FitPair>& /*pairs*/,
                    const ModelFitSettings& /*settings*/, const RunControl* /*control*/) {
  ModelFitRun run;
  run.report.model = "pnp";
  run.report.end = FitEnd::Failed;
  run.values = fit_variable_values(state, FitModel::Pnp, state.current_parameter);
  run.report.messages.popup("! Error", "The PNP fit is not available in this build.");
  return run;
}

std::optional<std::vector<double>> pnp_model_current(const ModelState& /*state*/, int /*list*/,
                                                     const std::vector<double>& /*voltage_mV*/) {
  return std::nullopt;
}

}  // namespace kv
