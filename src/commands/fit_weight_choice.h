// The error-model selector of the fit panels (none, relative, sd): what it offers for the
// measured curve shown, and the weighting the fit is asked for.
#pragma once

#include "fit/fit_report.h"
#include "ui_port/ui_port.h"

namespace kv {

// The selector's item values: 0 none, 1 relative, 2 sd.
int weight_choice_value(FitWeighting weighting);

// Offers sd only when the measured curve carries standard deviations (`has_sd`); a selector
// left on sd without them goes back to none.
void offer_weight_choices(Panels& panels, Ctl control, bool has_sd);

// The weighting chosen; none for a value the selector does not offer.
FitWeighting chosen_weighting(const Panels& panels, Ctl control);

}  // namespace kv
