// What the Woodhull fit reports about its best vertex: each free parameter with its limits and
// whether it ended on one, standard errors and 95 % intervals from the Jacobian of the residuals,
// the statistics of the residuals, and the residual of every fit point.
#pragma once

#include <string>
#include <vector>

#include "fit/fit_report.h"
#include "model_fit/woodhull_fit.h"
#include "state/model_state.h"

namespace kv {

// The report of the vertex in column k of the minimiser's table, the fit points loaded and the
// free parameters of the block mode in nvar rows. Fills model, parameters, statistics and
// residuals; the outcome and the starts are the caller's. The Jacobian is taken by central
// differences through woodhull_func (one-sided where a step would cross a limit that is
// enforced), in the trial column, which it leaves as it found it; fitarray[2] is left holding
// the model curve of column k. A parameter is on a limit within 1e-6 of its range of it, or
// within 1e-3 when the residuals would still push it beyond (the simplex stops short of a limit
// by its tolerance).
// `weights` (1/sigma of each fit point, or null for equal errors) scale the residuals and the
// Jacobian's rows for the statistics.
// The parameters named in `held` are reported held at their values, with the limits the fit
// would have had; the statistics (standard errors, degrees of freedom, intervals) are those of
// the free ones alone. A dissociation constant is judged on its limit on the logarithmic scale it
// is searched on.
FitReport woodhull_vertex_report(ModelState& state, int k, const WoodhullFitValues& seeds,
                                 const std::vector<double>* weights = nullptr,
                                 const std::vector<std::string>& held = {});

}  // namespace kv
