/*
 * Builds the temperature line shown for a model and sets the main panel's temperature field to
 * what the active model computes at. The state is only read here, so after a change of model or
 * current list the field follows once show_model_temperature is called again.
 */
#include "commands/model_temperatures.h"

#include <cstdio>

#include "state/codes.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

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
      return "Temperature: the main panel's. Change it there.";
    case ModelKind::Pnp:
      return "Temperature: each parameter list has its own; change it with the PNP params\u2026 "
             "button (Temperature, K; 0 there means " +
             kelvin(kPnpDefaultTemperature_K) + ").";
    default:
      return "Temperature: the main panel's.";
  }
}

// The setting counts only when above 0: 0 and negative values both give 296.15 K, while 310 stays
// 310.
double pnp_list_temperature_K(const ParamList& list) {
  return list.temperature_K > 0.0 ? list.temperature_K : kPnpDefaultTemperature_K;
}

void show_model_temperature(const ModelState& state, Panels& panels) {
  const bool own = state.active_model == ModelKind::Pnp;
  if (own) {
    const int list = state.current_parameter;
    panels.set_number(Ctl::MainTemperature, pnp_list_temperature_K(state.list(list)));
    panels.set_text(Ctl::MainTemperatureNote,
                    "List " + std::to_string(list) +
                        "'s own temperature: change it with PNP params\u2026. The other models "
                        "use " + kelvin(state.temperature) + ".");
  } else {
    panels.set_number(Ctl::MainTemperature, state.temperature);
  }
  // Set on both paths, so that leaving the PNP model makes the field editable again and hides the
  // list's note.
  panels.set_dimmed(Ctl::MainTemperature, own);
  panels.set_visible(Ctl::MainTemperatureNote, own);
}

}  // namespace kv
