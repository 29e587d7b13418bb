// The views of a barrier or PNP fit: the fitted model curves over the measured curve on the main
// graph, and the residuals (measured minus model) of every fitted curve on a fit panel's plot.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "graph/view_helpers.h"
#include "graph_port/graph.h"
#include "state/model_state.h"

namespace kv {

inline constexpr MainViewTexts kBarrierFitTexts{ViewKind::Current,
                                                "Barrier Fit of the Measured Current",
                                                "Macroscopic Current (pA)", "Voltage (mV)"};
inline constexpr MainViewTexts kPnpFitTexts{ViewKind::Current, "PNP Fit of the Measured Current",
                                            "Current (pA)", "Voltage (mV)"};

// Colour of fitted curve `index` (0-based), the same on the main graph and the residual plot.
Rgb fitted_curve_color(int index);
// Colour of parameter list k (1..9): its measured curve, model curve, fit and residuals.
inline Rgb list_color(int k) { return fitted_curve_color(k - 1); }

// A model curve at the measured voltages of one fitted curve.
struct FittedCurve {
  int list = 1;  // the parameter list paired with the measured curve
  std::vector<double> voltage_mV;
  std::vector<double> current_pA;
};

// Empties the main graph for the fit view and draws each fitted curve as a line through its
// points in order of voltage, named `fit_name` in the legend (with its list when there are
// several); the measured curve is drawn over it by the caller.
void draw_fitted_curves(ModelState& state, Graph& main_graph, std::span<const FittedCurve> curves,
                        std::string_view fit_name = "Fit");

struct ResidualPoint {
  int curve = 0;  // 0-based colour index of the fitted curve (its list less one)
  double voltage_mV = 0.0;
  double residual_pA = 0.0;  // measured - model
};

// Redraws the residual plot: a zero line across the voltages and each curve's residuals as
// points in its colour. With no points the plot is left empty under its axis names.
void draw_residuals(Graph& graph, std::span<const ResidualPoint> points);

}  // namespace kv
