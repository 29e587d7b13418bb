#include "commands/model_temperatures.h"

#include <cstdio>

#include "state/codes.h"

namespace kv {
namespace {

std::string kelvin(double value_K) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f K", value_K);
  return text;
}

}  // namespace

std::string model_temperature_note(ModelKind model) {
  switch (model) {
    case ModelKind::Woodhull:
      return "Temperature: the main panel's, for the unblocked current and for the block.";
    case ModelKind::Barrier:
      return "Temperature: the main panel's (the solver program run on its own files keeps " +
             kelvin(kBarrierSolverTemperature_K) + ").";
    case ModelKind::Pnp:
      return "Temperature: each list's own PNP setting (real 4, K; 0 gives " +
             kelvin(kPnpDefaultTemperature_K) + "), not the main panel's.";
    default:
      return "Temperature: the main panel's.";
  }
}

}  // namespace kv
