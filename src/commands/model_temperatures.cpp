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
      return "Temperature: unblocked current at " + kelvin(kBarrierSolverTemperature_K) +
             " (barrier solver); block at the main panel's temperature.";
    case BARRIER_MODEL:
      return "Temperature: " + kelvin(kBarrierSolverTemperature_K) +
             ", fixed in the barrier solver; the main panel's temperature sets only the kT axis.";
    case PNP_MODEL:
      return "Temperature: each list's own PNP setting (real 4, K; 0 gives " +
             kelvin(kPnpDefaultTemperature_K) + "), not the main panel's.";
    default:
      return "Temperature: the main panel's.";
  }
}

}  // namespace kv
