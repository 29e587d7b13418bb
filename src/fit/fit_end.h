// How a minimisation ended, for every fit (the simplex of the Woodhull fit and the
// least-squares fits of the barrier and PNP models alike).
#pragma once

namespace kv {

// A fit that hit its iteration cap or was stopped still reports the best point it had reached.
enum class FitEnd { Converged, IterationCap, StoppedByUser, Failed };

}  // namespace kv
