/*
 * Pairs control and blocked currents by voltage, lays them out as columns, and copies finished
 * columns into the measured store. The two blocked builders go through append_pairs, which sorts
 * the blocked points and asks blocked_at for a partner for each control point. Rows line up by
 * index across the filled columns, so a column in use must gain one value per pair. Columns a
 * curve type lacks stay empty, and store_measured_columns writes zeros for them.
 */
#include "recording/measured_curve.h"

#include <algorithm>
#include <cmath>

#include "state/codes.h"

namespace kv::rec {
namespace {

// Step levels are typed to a few decimals; closer voltages are the same command.
constexpr double kSameVoltage_mV = 1e-3;

// Works on its own copy, so the caller's curve keeps its recorded order. The ramp search needs
// ascending voltages, and the stable sort leaves points of equal voltage in recorded order, so
// that search lands on the earliest of them.
std::vector<IvPoint> sorted_by_voltage(std::vector<IvPoint> points) {
  std::stable_sort(points.begin(), points.end(),
                   [](const IvPoint& a, const IvPoint& b) { return a.voltage_mV < b.voltage_mV; });
  return points;
}

// The blocked current at voltage v, or nothing when the blocked curve does not reach it;
// its standard deviation and sweep count come along (pooled or interpolated likewise).
std::optional<IvPoint> blocked_at(const std::vector<IvPoint>& sorted, double v, bool is_ramp) {
  if (sorted.empty()) return std::nullopt;
  if (!is_ramp) {
    // Equal voltages of several sweeps are averaged.
    double sum = 0.0, variance = 0.0;
    int n = 0, sweeps = 0;
    for (const IvPoint& p : sorted) {
      if (std::abs(p.voltage_mV - v) <= kSameVoltage_mV) {
        sum += p.current_pA;
        // Variances are averaged, not deviations: SDs of 3 and 4 pA pool to sqrt((9 + 16) / 2),
        // about 3.5 pA.
        variance += p.current_sd_pA * p.current_sd_pA;
        // The smallest count among the matches is kept. The first match has to set it, because a
        // minimum against the initial 0 would stay 0.
        sweeps = n == 0 ? p.sweeps_averaged : std::min(sweeps, p.sweeps_averaged);
        ++n;
      }
    }
    if (n == 0) return std::nullopt;
    return IvPoint{v, sum / n, std::sqrt(variance / n), sweeps};
  }
  // A ramp is not extrapolated: a control voltage outside the blocked range gets no partner. This
  // check also guarantees that the search below finds a point.
  if (v < sorted.front().voltage_mV || v > sorted.back().voltage_mV) return std::nullopt;
  const auto upper =
      std::lower_bound(sorted.begin(), sorted.end(), v,
                       [](const IvPoint& p, double value) { return p.voltage_mV < value; });
  // Only v equal to the lowest voltage gets here, and there is no point below it to interpolate
  // from.
  if (upper == sorted.begin()) return *upper;
  const auto lower = upper - 1;
  const double span = upper->voltage_mV - lower->voltage_mV;
  if (span <= 0.0) return *upper;
  // For v = -45 between -50 mV (10 pA) and -40 mV (20 pA), t is 0.5 and the current 15 pA.
  const double t = (v - lower->voltage_mV) / span;
  const auto between = [t](double a, double b) { return a + t * (b - a); };
  return IvPoint{v, between(lower->current_pA, upper->current_pA),
                 between(lower->current_sd_pA, upper->current_sd_pA),
                 std::min(lower->sweeps_averaged, upper->sweeps_averaged)};
}

bool is_averaged(const IvCurve& curve) {
  return std::any_of(curve.points.begin(), curve.points.end(),
                     [](const IvPoint& p) { return p.sweeps_averaged > 1; });
}

void append_pairs(MeasuredColumns& out, const IvCurve& control, const IvCurve& blocked,
                  bool is_ramp) {
  const std::vector<IvPoint> sorted = sorted_by_voltage(blocked.points);
  // Once an earlier curve has brought spreads, later curves must add theirs even if unaveraged, or
  // the columns would fall out of step.
  const bool with_sd = is_averaged(control) || is_averaged(blocked) || out.has_sd();
  for (const IvPoint& p : control.points) {
    const std::optional<IvPoint> b = blocked_at(sorted, p.voltage_mV, is_ramp);
    // A control point without a partner adds no row to any column.
    if (!b) continue;
    out.voltage_mV.push_back(p.voltage_mV);
    out.current_pA.push_back(p.current_pA);
    out.blocked_current_pA.push_back(b->current_pA);
    if (!with_sd) continue;
    // The voltage is already pushed, so size() - 1 counts the earlier rows. If an unaveraged curve
    // gave 8 rows before this one, they are filled here with SD 0 and one sweep before row 8 is
    // pushed; otherwise the resizes change nothing.
    out.current_sd_pA.resize(out.size() - 1, 0.0);
    out.blocked_current_sd_pA.resize(out.size() - 1, 0.0);
    out.sweeps_averaged.resize(out.size() - 1, 1);
    out.blocked_sweeps_averaged.resize(out.size() - 1, 1);
    out.current_sd_pA.push_back(p.current_sd_pA);
    out.blocked_current_sd_pA.push_back(b->current_sd_pA);
    out.sweeps_averaged.push_back(p.sweeps_averaged);
    out.blocked_sweeps_averaged.push_back(b->sweeps_averaged);
  }
}

}  // namespace

MeasuredColumns current_voltage_columns(const IvCurve& curve) {
  MeasuredColumns out;
  out.type = RAW_MVPA;
  const bool with_sd = is_averaged(curve);
  for (const IvPoint& p : curve.points) {
    out.voltage_mV.push_back(p.voltage_mV);
    out.current_pA.push_back(p.current_pA);
    if (!with_sd) continue;
    out.current_sd_pA.push_back(p.current_sd_pA);
    out.sweeps_averaged.push_back(p.sweeps_averaged);
  }
  return out;
}

MeasuredColumns blocked_columns(const IvCurve& control, const IvCurve& blocked, bool is_ramp) {
  MeasuredColumns out;
  out.type = RAW_WOOD;
  append_pairs(out, control, blocked, is_ramp);
  return out;
}

MeasuredColumns multiple_blocked_columns(const IvCurve& control,
                                         const std::vector<BlockedRecording>& blocked,
                                         BlockerSide side, bool is_ramp) {
  MeasuredColumns out;
  out.type = RAW_MULTWOOD;
  for (const BlockedRecording& b : blocked) {
    append_pairs(out, control, b.curve, is_ramp);
    const double inside = side == BlockerSide::Internal ? b.conc_M : 0.0;
    const double outside = side == BlockerSide::External ? b.conc_M : 0.0;
    // resize only fills rows that are new, so earlier recordings keep their concentrations. After
    // 8 pairs at 0.001 M, 6 more at 0.01 M fill rows 8 to 13.
    out.conc_internal_M.resize(out.size(), inside);
    out.conc_external_M.resize(out.size(), outside);
  }
  return out;
}

bool store_measured_columns(MeasuredStore& s, const MeasuredColumns& c, const std::string& name) {
  const std::size_t n = std::min(c.size(), static_cast<std::size_t>(kMaxDataPoints));
  // Must stay ahead of the first write, so that a refusal leaves the store as it was.
  if (n < kMinimumMeasuredPoints) return false;
  const auto column = [](const std::vector<double>& v, std::size_t i) {
    return i < v.size() ? static_cast<float>(v[i]) : 0.0f;
  };
  for (std::size_t i = 0; i < n; ++i) {
    s.data_voltage[i] = column(c.voltage_mV, i);
    s.data_current[i] = column(c.current_pA, i);
    s.data_blocked_current[i] = column(c.blocked_current_pA, i);
    s.data_conc_internal[i] = column(c.conc_internal_M, i);
    s.data_conc_external[i] = column(c.conc_external_M, i);
    s.data_flux1[i] = s.data_flux2[i] = s.data_flux3[i] = 0.0f;
    s.data_current_sd[i] = column(c.current_sd_pA, i);
    s.data_blocked_current_sd[i] = column(c.blocked_current_sd_pA, i);
  }
  // A weight needs a spread above 0 at every point of every current column the curve has.
  const auto positive = [&](const DataArray& sd) {
    // Tests the stored floats, so a spread too small for a float, which became 0, fails as well. A
    // single point with SD 0 clears the flag for the whole curve.
    return std::all_of(sd.begin(), sd.begin() + static_cast<std::ptrdiff_t>(n),
                       [](float v) { return std::isfinite(v) && v > 0.0f; });
  };
  // An MVPA curve has no blocked column; its blocked spreads are filler zeros and must not be
  // tested.
  s.RAWDATASD = c.has_sd() && positive(s.data_current_sd) &&
                        (c.type == RAW_MVPA || positive(s.data_blocked_current_sd))
                    ? 1
                    : 0;
  s.num_data_points = static_cast<std::int32_t>(n);
  s.RAWDATATYPE = c.type;
  s.RAWDATAIV = 1;
  s.data_filename = name;
  return true;
}

}  // namespace kv::rec
