// The barrier model's run.
#include "runs/barrier_run.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "models/reversal.h"

namespace kv {

namespace {

// pA / (z * 0.1602) = million ions/s: the charge of one ion of valence 1 in pC, times 1e6.
constexpr double kElementaryChargeMillionIonsPerPa = 0.1602;

// 1.602 pA carried by ions of valence 1 is 10 million ions/s, and 5 million at valence 2. A
// negative valence turns the sign, as the ions then move against the current. The zero case avoids
// a division by zero.
double flux_1e6_per_s(double current_pA, double valence) {
  return valence == 0.0 ? 0.0 : current_pA / (valence * kElementaryChargeMillionIonsPerPa);
}

// %g drops trailing zeros, so -12.5 reads "-12.5" and 100 reads "100".
std::string mV_text(double voltage_mV) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", voltage_mV);
  return text;
}

}  // namespace

BarrierRunResult run_barrier(const BarrierRequest& request, const RunControl& control) {
  BarrierRunResult run;
  const int lists = static_cast<int>(request.lists.size());
  int index = 0;
  for (const ListInUse& list : request.lists) {
    ++index;
    const barrier::BarrierInput input = barrier_input(request.model, list.values);
    const int total = static_cast<int>(input.points.size());
    ListRunCurves curves;
    curves.list = list.number;
    for (int i = 0; i < total; ++i) {
      if (control.stop_requested()) {
        run.is_stopped = true;
        // Lists already finished are dropped too, so a stopped run never hands over part of its
        // curves.
        run.lists.clear();
        return run;
      }
      const barrier::VoltagePoint& at = input.points[static_cast<std::size_t>(i)];
      const barrier::SteadyState state =
          barrier::solve_steady_state(input.model, at.voltage_mV, at.solutions);
      // One value that is NaN or infinite ends the whole run, before it can enter a curve.
      if (!std::isfinite(state.net_current_pA) || !std::isfinite(state.ion1_current_pA) ||
          !std::isfinite(state.ion2_current_pA)) {
        run.messages.popup("! Error", "The barrier model has no finite current at " +
                                          mV_text(at.voltage_mV) + " mV of list " +
                                          std::to_string(list.number) +
                                          ": check the energies, valences and concentrations.\n"
                                          "The barrier model was not run.");
        // The empty vector is how run_barrier_model recognises the failure.
        run.lists.clear();
        return run;
      }
      curves.voltage_mV.push_back(at.voltage_mV);
      curves.current_pA.push_back(state.net_current_pA);
      curves.flux1_1e6_per_s.push_back(
          flux_1e6_per_s(state.ion1_current_pA, input.model.ion1.valence));
      curves.flux2_1e6_per_s.push_back(
          flux_1e6_per_s(state.ion2_current_pA, input.model.ion2.valence));
      // Both counts start at 1, so a list's last report has its voltages done equal to the total.
      control.report({index, lists, i + 1, total});
    }
    // Each early exit leaves the function, so the curves hold exactly `total` points here.
    curves.vrev_mV = zero_crossing(curves.voltage_mV.data(), curves.current_pA.data(), total);
    run.lists.push_back(std::move(curves));
  }
  return run;
}

}  // namespace kv
