// Curves made from recordings, in the columns of the measured store: a current-voltage curve
// ("MVPA"), a control and a blocked curve matched by voltage ("WOOD"), or several blocked
// curves with their blocker concentrations ("MULTWOOD").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/iv_curve.h"
#include "state/curve_stores.h"

namespace kv::rec {

struct MeasuredColumns {
  std::uint8_t type = 0;  // RAW_MVPA, RAW_WOOD or RAW_MULTWOOD
  std::vector<double> voltage_mV, current_pA, blocked_current_pA;
  std::vector<double> conc_internal_M, conc_external_M;
  // Where the curve was averaged over sweeps: each point's standard deviation from sweep to
  // sweep and the number of sweeps averaged (1 and SD 0 where a point is one sweep). Empty
  // when no point is an average.
  std::vector<double> current_sd_pA, blocked_current_sd_pA;
  std::vector<int> sweeps_averaged, blocked_sweeps_averaged;
  std::size_t size() const { return voltage_mV.size(); }
  bool has_sd() const { return !current_sd_pA.empty(); }
};

struct BlockedRecording {
  IvCurve curve;
  double conc_M = 0.0;
};

enum class BlockerSide { Internal, External };

MeasuredColumns current_voltage_columns(const IvCurve& curve);

// Control and blocked currents at the same command voltage. Step curves pair the points of
// equal voltage; ramp curves take the blocked current interpolated at each control voltage
// inside the blocked curve's voltage range. `is_ramp` chooses the pairing.
MeasuredColumns blocked_columns(const IvCurve& control, const IvCurve& blocked, bool is_ramp);

// One "MULTWOOD" curve: the pairs of every blocked recording, each with its concentration on
// the blocker's side (0 on the other side).
MeasuredColumns multiple_blocked_columns(const IvCurve& control,
                                         const std::vector<BlockedRecording>& blocked,
                                         BlockerSide side, bool is_ramp);

// A curve needs at least this many points to be held as a measured curve.
inline constexpr std::size_t kMinimumMeasuredPoints = 5;

// Replaces the measured store with the columns (at most its capacity) and names the curve;
// false, with the store untouched, when there are too few points. The standard deviations go
// with them when every stored point has one above 0.
bool store_measured_columns(MeasuredStore& store, const MeasuredColumns& columns,
                            const std::string& name);

}  // namespace kv::rec
