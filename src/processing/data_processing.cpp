#include "processing/data_processing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kv {
namespace {

// Shell's method with halving gaps on rows made of K float columns; column 0 is the key.
template <std::size_t K>
void shell_sort_rows(const std::array<float*, K>& columns, int n) {
  for (int gap = n / 2; gap >= 1; gap /= 2) {
    for (int j = gap; j < n; ++j) {
      std::array<float, K> taken;
      for (std::size_t c = 0; c < K; ++c) taken[c] = columns[c][j];
      int i = j;
      while (i >= gap && columns[0][i - gap] > taken[0]) {
        for (std::size_t c = 0; c < K; ++c) columns[c][i] = columns[c][i - gap];
        i -= gap;
      }
      for (std::size_t c = 0; c < K; ++c) columns[c][i] = taken[c];
    }
  }
}

std::array<float*, 11> measured_columns(ModelState& s) {
  return {s.data_voltage.data(),         s.data_current.data(),
          s.data_blocked_current.data(), s.data_flux1.data(),
          s.data_flux2.data(),           s.data_flux3.data(),
          s.data_conc_internal.data(),   s.data_conc_external.data(),
          s.data_current_sd.data(),      s.data_blocked_current_sd.data(),
          s.data_replicates.data()};
}

int measured_count(const ModelState& s) { return std::clamp(s.num_data_points, 0, kMaxDataPoints); }

// Window of centre k: k-h .. k+h'-1 with h = floor(w/2), h' = ceil(w/2). Only centres whose
// window lies inside 0..n-1 are computed; the ends take the nearest computed value. With no
// complete window the values stay as they are.
template <typename T, typename Average>
void smooth_in_windows(T* values, int n, int width, Average average) {
  if (width < 1 || n < width) return;
  const int h = width / 2;
  const int h_up = (width + 1) / 2;
  const int first = h;
  const int last = n - 1 - h;
  if (last < first) return;
  std::array<double, kMaxDataPoints> smoothed{};
  for (int k = first; k <= last; ++k) smoothed[k] = average(values, k, k - h, k + h_up - 1);
  for (int k = 0; k < n; ++k) {
    values[k] = static_cast<T>(smoothed[std::clamp(k, first, last)]);
  }
}

template <typename T>
double weighted_average(const T* y, int k, int from, int to) {
  double sum = 0.0, weights = 0.0;
  for (int j = from; j <= to; ++j) {
    const double weight = std::ldexp(1.0, -std::abs(k - j));  // 2^-|k-j|
    sum += static_cast<double>(y[j]) * weight;
    weights += weight;
  }
  return sum / weights;
}

template <typename T>
double running_mean(const T* y, int, int from, int to) {
  double sum = 0.0;
  for (int j = from; j <= to; ++j) sum += static_cast<double>(y[j]);
  return sum / (to - from + 1);
}

// The charges of the profile as a plain array, smoothed, and put back.
void smooth_charges(ModelState& s, int width, int n, bool is_weighted) {
  n = std::clamp(n, 0, kMaxChargePoints);
  std::array<double, kMaxChargePoints> charges{};
  for (int i = 0; i < n; ++i) charges[i] = s.chargepoints[i].charge;
  smooth_charge_values(std::span(charges).first(static_cast<std::size_t>(n)), width, is_weighted);
  for (int i = 0; i < n; ++i) s.chargepoints[i].charge = charges[i];
}

}  // namespace

void shellsort3(float* voltage, float* column2, float* column3, int n) {
  shell_sort_rows(std::array<float*, 3>{voltage, column2, column3}, n);
}

void sort_measured_points(ModelState& s) {
  shell_sort_rows(measured_columns(s), measured_count(s));
}

void gaussian_smooth_data(ModelState& s, int width) {
  const int n = measured_count(s);
  smooth_in_windows(s.data_current.data(), n, width, weighted_average<float>);
  smooth_in_windows(s.data_blocked_current.data(), n, width, weighted_average<float>);
}

void smooth_charge_values(std::span<double> charges, int width, bool is_weighted) {
  const int n = static_cast<int>(std::min<std::size_t>(charges.size(), kMaxChargePoints));
  if (is_weighted) {
    smooth_in_windows(charges.data(), n, width, weighted_average<double>);
  } else {
    smooth_in_windows(charges.data(), n, width, running_mean<double>);
  }
}

void smooth_curve(ModelState& s, int width, int n) { smooth_charges(s, width, n, false); }

void gaussian_smooth_curve(ModelState& s, int width, int n) { smooth_charges(s, width, n, true); }

void thin_measured_points(ModelState& s, int interval) {
  if (interval < 1) return;
  const int n = measured_count(s);
  int kept = 0;
  for (int i = 0; i < n; i += interval, ++kept) {
    for (float* column : measured_columns(s)) column[kept] = column[i];
  }
  s.num_data_points = kept;
}

ReplicateAverage average_replicates(ModelState& s) {
  ReplicateAverage result;
  sort_measured_points(s);
  const int n = measured_count(s);
  result.points_before = n;
  const bool by_concentration = s.RAWDATATYPE == RAW_MULTWOOD;
  const auto columns = measured_columns(s);
  // Columns 0..7 are averaged; 8 and 9 receive the SDs of the means of columns 1 and 2, 10 the
  // count of replicates.
  constexpr std::size_t kAveraged = 8;
  // The groups in order of their first point; a group's points need not be next to each other
  // once sorted (concentrations alternate at one voltage), so each takes its members from the
  // points within the voltage window.
  std::vector<std::array<double, kAveraged + 3>> averaged;
  std::vector<bool> taken(static_cast<std::size_t>(n), false);
  std::vector<int> members;
  bool has_replicates = false;
  for (int first = 0; first < n; ++first) {
    if (taken[static_cast<std::size_t>(first)]) continue;
    members.clear();
    for (int i = first; i < n && columns[0][i] - columns[0][first] <= kSameVoltage_mV; ++i) {
      if (taken[static_cast<std::size_t>(i)]) continue;
      if (by_concentration && (s.data_conc_internal[i] != s.data_conc_internal[first] ||
                               s.data_conc_external[i] != s.data_conc_external[first]))
        continue;
      taken[static_cast<std::size_t>(i)] = true;
      members.push_back(i);
    }
    const double count = static_cast<double>(members.size());
    std::array<double, kAveraged + 3> point{};
    for (std::size_t c = 0; c < kAveraged; ++c) {
      for (int i : members) point[c] += columns[c][i];
      point[c] /= count;
    }
    for (std::size_t c = 1; c <= 2 && members.size() > 1; ++c) {
      double sum = 0.0;
      for (int i : members) sum += (columns[c][i] - point[c]) * (columns[c][i] - point[c]);
      // The standard error of the mean: the sample SD over the square root of the count.
      point[kAveraged + c - 1] = std::sqrt(sum / (count - 1.0)) / std::sqrt(count);
    }
    point[kAveraged + 2] = count;
    if (members.size() == 1) ++result.single_points;
    has_replicates = has_replicates || members.size() > 1;
    averaged.push_back(point);
  }
  const int kept = static_cast<int>(averaged.size());
  for (int k = 0; k < kept; ++k)
    for (std::size_t c = 0; c < kAveraged + 3; ++c)
      columns[c][k] = static_cast<float>(averaged[static_cast<std::size_t>(k)][c]);
  s.num_data_points = kept;
  result.points_after = kept;
  s.RAWDATASD = has_replicates ? 1 : 0;
  s.RAWDATACOUNT = s.RAWDATASD;
  return result;
}

int odd_smoothing_width(int width) { return width % 2 == 0 ? width + 1 : width; }

}  // namespace kv
