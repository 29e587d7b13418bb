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

std::string model_temperature_note(int model) {
  switch (model) {
    case WOODHULL_MODEL:
      return "Temperature: the main panel's, for the unblocked current and for the block.";
    case BARRIER_MODEL:
      return "Temperature: the main panel's (the solver program run on its own files keeps " +
             kelvin(kBarrierSolverTemperature_K) + ").";
    case PNP_MODEL:
      return "Temperature: each list's own PNP setting (real 4, K; 0 gives " +
             kelvin(kPnpDefaultTemperature_K) + "), not the main panel's.";
    default:
      return "Temperature: the main panel's.";
  }
}

}  // namespace kv
