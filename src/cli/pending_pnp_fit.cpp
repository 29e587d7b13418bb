// Stands in for the PNP fit while the model-fit library has none: the command line builds and
// reports a failed fit. Built only when src/model_fit/pnp_fit.cpp is absent.
#include "model_fit/pnp_fit.h"

namespace kv {

ModelFitRun fit_pnp(const ModelState&, const std::vector<FitPair>&, const ModelFitSettings&,
                    const RunControl*) {
  ModelFitRun run;
  run.report.model = "pnp";
  run.report.end = FitEnd::Failed;
  run.report.messages.popup("! Error", "this build has no PNP fit");
  return run;
}

}  // namespace kv
