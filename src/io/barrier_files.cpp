// Writing the barrier solver's input files and reading its result file.
#include "io/barrier_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "io/number_text.h"
#include "state/curve_rules.h"

namespace kv {

namespace {

// Most voltage lines thedat.dat holds; icons.dat announces one fewer at most.
constexpr int kMaxRampLines = 500;
constexpr int kMaxAnnouncedLines = 499;

// A valence written with "%d": truncated toward zero, kept within the range of an int.
int truncated_valence(double valence) {
  // A NaN has to be caught first: fmax and fmin drop a NaN operand, so it would otherwise come out
  // as the lowest int instead of 0.
  if (std::isnan(valence)) return 0;
  const double lo = std::numeric_limits<int>::min();
  const double hi = std::numeric_limits<int>::max();
  // The clamp comes before the cast because converting a double outside the range of int is
  // undefined. Both limits are exact as doubles. For example 2.9 gives 2 and -1.7 gives -1.
  return static_cast<int>(std::trunc(std::fmin(std::fmax(valence, lo), hi)));
}

void append_comma_separated(std::string& out, double a, double b, double c) {
  out += numtext::lf(a);
  out += ", ";
  out += numtext::lf(b);
  out += ", ";
  out += numtext::lf(c);
  out += '\n';
}

// One line of the concentration file: "%d   <side>    0.00   %lf    %lf     1.0".
void append_concentration_pair_line(std::string& out, int i, int side, double ion1_mM,
                                    double ion2_mM) {
  out += std::to_string(i);
  out += "   ";
  out += std::to_string(side);
  out += "    0.00   ";
  out += numtext::lf(ion1_mM);
  out += "    ";
  out += numtext::lf(ion2_mM);
  out += "     1.0\n";
}

}  // namespace

std::optional<FileError> save_barrier_param(const ModelState& s, int k) {
  const ParamList& list = s.list(k);
  const double ion1_out_mM = list.ion1_external_conc * 1000;  // M to mM
  const double ion2_out_mM = list.ion2_external_conc * 1000;
  const double ion1_in_mM = list.ion1_internal_conc * 1000;
  const double ion2_in_mM = list.ion2_internal_conc * 1000;

  // The ramp from the lower to the higher voltage; the voltage that reaches or passes the top
  // is the last one written.
  std::string ramp;
  // Ordering the ends and taking the step's size makes the ramp rise, whichever end was given as
  // the initial voltage and whatever the sign of the step.
  const double v_low = std::fmin(list.initial_voltage, list.final_voltage);   // V
  const double v_high = std::fmax(list.initial_voltage, list.final_voltage);  // V
  const double step = std::fabs(list.voltage_step);                           // V
  double v = v_low;
  int lines = 0;
  // The end test follows the write, so equal ends still give one line. From 0 to 0.1 V in steps of
  // 0.04 V the lines are 0, 40, 80 and 120 mV, the last one past the top.
  for (;;) {
    ramp += numtext::lf(v * 1000);  // mV
    ramp += ", 0.0, ";
    ramp += numtext::lf(ion1_out_mM);
    ramp += ", ";
    ramp += numtext::lf(ion2_out_mM);
    ramp += ", ";
    ramp += numtext::lf(ion1_in_mM);
    ramp += ", ";
    ramp += numtext::lf(ion2_in_mM);
    ramp += '\n';
    ++lines;
    // The line limit also ends a ramp whose step is 0, which would never reach v_high.
    if (v >= v_high || lines == kMaxRampLines) break;
    v += step;
  }
  if (auto error = write_text_file(kBarrierRampFile, ramp)) return error;

  // The profile is built after the ramp because its last line states how many voltages the ramp
  // holds.
  std::string profile;
  append_comma_separated(profile, s.barrier_ga1, s.barrier_ga2, s.barrier_ga3);
  append_comma_separated(profile, s.barrier_gb1, s.barrier_gb2, s.barrier_gb3);
  append_comma_separated(profile, s.barrier_dd2, s.barrier_dd3, s.barrier_dd4);
  profile += std::to_string(truncated_valence(s.barrier_valence1)) + ", " +
             std::to_string(truncated_valence(s.barrier_valence2)) + ", " +
             std::to_string(truncated_valence(s.barrier_valence3)) + "\n";
  profile += "0.0, 0.0\n";
  profile += "0.10000D+26, 0.10000D+26, 0.10000D+26, 0.10000D+26\n";
  // The announced count differs from the lines written only at the limit: 120 lines are announced
  // as 120, but 500 as 499.
  profile += std::to_string(std::min(lines, kMaxAnnouncedLines)) + "\n";
  if (auto error = write_text_file(kBarrierProfileFile, profile)) return error;

  std::string pairs;
  // Each ramp line gets two lines here under the same 1-based number, side 1 with the external and
  // side 2 with the internal concentrations, so 12 voltages make 24 lines.
  for (int i = 1; i <= lines; ++i) {
    append_concentration_pair_line(pairs, i, 1, ion1_out_mM, ion2_out_mM);
    append_concentration_pair_line(pairs, i, 2, ion1_in_mM, ion2_in_mM);
  }
  if (auto error = write_text_file(kBarrierConcentrationFile, pairs)) return error;

  std::remove(kBarrierResultFile);  // a missing result file is no error
  return std::nullopt;
}

std::optional<ResultPoints> read_barrier_iv_results() {
  ResultPoints points;
  // The reader fills the arrays of `points` in place and returns how many points it read. An empty
  // result is passed on as nothing, while a count of 0 still returns a ResultPoints.
  const auto n = read_result_columns(
      kBarrierResultFile,
      {.header_lines = 2, .stop_at_text_line = true, .capacity = kMaxSimulatedPoints},
      {{1, points.x}, {3, points.value1}});
  if (!n) return std::nullopt;
  points.n = *n;
  return points;
}

std::optional<ResultPoints> read_barrier_ion_currents() {
  ResultPoints points;
  // Same file and same reading rules as read_barrier_iv_results, but columns 4 and 5 are taken in
  // place of column 3.
  const auto n = read_result_columns(
      kBarrierResultFile,
      {.header_lines = 2, .stop_at_text_line = true, .capacity = kMaxSimulatedPoints},
      {{1, points.x}, {4, points.value1}, {5, points.value2}});
  if (!n) return std::nullopt;
  points.n = *n;
  return points;
}

ResultPoints result_points(const std::vector<double>& x, const std::vector<double>& value1,
                           const std::vector<double>* value2) {
  ResultPoints points;
  // The shortest of x, value1 and the fixed array size sets the count, so neither the vectors nor
  // the arrays are indexed past their end.
  const std::size_t n = std::min({x.size(), value1.size(), points.x.size()});
  for (std::size_t i = 0; i < n; ++i) {
    points.x[i] = x[i];
    points.value1[i] = value1[i];
    // value2 does not limit the count. With 10 points and a value2 of 6 entries, the last four
    // keep the 0 they were initialized with.
    if (value2 != nullptr && i < value2->size()) points.value2[i] = (*value2)[i];
  }
  points.n = static_cast<int>(n);
  return points;
}

int store_current_results(ModelState& s, const ResultPoints& results, double scale,
                          std::uint8_t type) {
  // The previous curve must be kept before the loop, which overwrites s.x and s.current in place.
  keep_previous_curve(s, KeepForm::Current);
  // results.n must lie between 0 and the array size: the cast below would turn a negative count
  // into a huge one.
  const int n = results.n;
  for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
    s.x[j] = results.x[j];                     // mV
    s.current[j] = scale * results.value1[j];  // pA
  }
  // Entries past n still hold values of an earlier, longer curve; this count marks where the new
  // one ends.
  s.num_simulated_pts = n;
  s.DATATYPE = type;
  return n;
}

int store_flux_results(ModelState& s, const ResultPoints& results) {
  // Works like store_current_results, but in flux form, without a scale and with a fixed curve
  // type. flux3 is not written, as the type covers two ions.
  keep_previous_curve(s, KeepForm::Flux);
  const int n = results.n;
  for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
    s.x[j] = results.x[j];           // mV
    s.flux1[j] = results.value1[j];  // million ions/s
    s.flux2[j] = results.value2[j];
  }
  s.num_simulated_pts = n;
  s.DATATYPE = CURVE_FLUX2;
  return n;
}

}  // namespace kv
