/*
 * Maps the selector's integer values to weightings and back, and keeps its choice valid when the
 * measured curve changes.
 */
#include "commands/fit_weight_choice.h"

namespace kv {

int weight_choice_value(FitWeighting weighting) {
  switch (weighting) {
    case FitWeighting::Relative:
      return 1;
    case FitWeighting::Sd:
      return 2;
    case FitWeighting::None:
      break;
  }
  return 0;
}

void offer_weight_choices(Panels& panels, Ctl control, bool has_sd) {
  const int sd = weight_choice_value(FitWeighting::Sd);
  panels.set_choice_dimmed(control, sd, !has_sd);
  const int chosen = panels.get_int(control);
  // Resets everything but relative and an available sd: 2 without SDs or a stray 7 becomes 0,
  // while 2 with SDs stays.
  if (chosen != weight_choice_value(FitWeighting::Relative) && (chosen != sd || !has_sd)) {
    panels.set_int(control, weight_choice_value(FitWeighting::None));
  }
}

FitWeighting chosen_weighting(const Panels& panels, Ctl control) {
  switch (panels.get_int(control)) {
    case 1:
      return FitWeighting::Relative;
    case 2:
      return FitWeighting::Sd;
    default:
      return FitWeighting::None;
  }
}

}  // namespace kv
