/*
 * Turns the result of a finished barrier or PNP fit into a lower and an upper current at each
 * measured voltage. The free variables are first collected with their standard errors, then the
 * model is evaluated at the fitted values and slightly to both sides of them to get derivatives.
 * These are combined with the correlations into a variance per voltage, whose root, scaled by
 * Student's t, is the half width. All of this runs on copies of the state, and one failed step
 * leaves the whole result empty.
 */
#include "commands/confidence_band.h"

#include <cmath>
#include <memory>

#include "fit/fit_statistics.h"
#include "model_fit/barrier_fit.h"
#include "model_fit/pnp_fit.h"

namespace kv {
namespace {

// Any model other than Pnp is computed as a barrier model. An empty result is passed through for
// the callers to check.
std::optional<std::vector<double>> model_current(const ModelState& s, FitModel model, int list,
                                                 const std::vector<double>& voltage_mV) {
  return model == FitModel::Pnp ? pnp_model_current(s, list, voltage_mV)
                                : barrier_model_current(s, list, voltage_mV);
}

// A free variable with its standard error, and its place among the correlations.
struct FreeVariable {
  int index = 0;       // in table order
  // Differs from index as soon as a held variable comes earlier in the table, since the matrix has
  // rows for free variables only.
  int correlated = 0;  // row of the correlation matrix
  double se = 0.0;
};

// Gives each free variable both of its positions. With parameters free, held, free, the result has
// index 0 with row 0 and index 2 with row 1.
std::optional<std::vector<FreeVariable>> free_variables(const FitReport& report) {
  std::vector<FreeVariable> free;
  int row = 0;
  for (std::size_t i = 0; i < report.parameters.size(); ++i) {
    const FitParameterReport& p = report.parameters[i];
    if (!p.is_free) continue;
    if (p.is_determined && p.standard_error && std::isfinite(*p.standard_error)) {
      free.push_back({static_cast<int>(i), row, *p.standard_error});
    } else {
      return std::nullopt;  // an undetermined variable leaves the band unbounded
    }
    ++row;
  }
  if (free.empty()) return std::nullopt;
  return free;
}

// Derivatives of the pair's current by central differences, one row per free variable.
std::optional<std::vector<std::vector<double>>> derivatives(
    const ModelState& fitted, FitModel model, const FitPair& pair, const std::vector<int>& lists,
    const std::vector<double>& values, const std::vector<FreeVariable>& free) {
  std::vector<std::vector<double>> rows;
  auto probe = std::make_unique<ModelState>(fitted);
  for (const FreeVariable& v : free) {
    const double x = values[static_cast<std::size_t>(v.index)];
    // A step well inside the standard error, and not below the scale of the value.
    const double h = std::max(1e-3 * v.se, 1e-7 * std::max(1.0, std::abs(x)));
    // Only this variable moves; probe holds all others at their fitted values.
    set_fit_variable(*probe, model, v.index, x + h, lists);
    const auto up = model_current(*probe, model, pair.list, pair.curve.voltage_mV);
    set_fit_variable(*probe, model, v.index, x - h, lists);
    const auto down = model_current(*probe, model, pair.list, pair.curve.voltage_mV);
    // Put back before the next variable, whose derivative would otherwise be taken at a shifted
    // point.
    set_fit_variable(*probe, model, v.index, x, lists);
    if (!up || !down) return std::nullopt;
    std::vector<double> row(up->size());
    // Currents of 10.004 and 9.996 pA with h = 0.002 give 0.008 / 0.004 = 2. The lower limit on h
    // keeps the divisor above zero even for a standard error of 0.
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = ((*up)[j] - (*down)[j]) / (2.0 * h);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

std::optional<std::vector<ConfidenceBand>> confidence_bands(const ModelState& state,
                                                            FitModel model,
                                                            const std::vector<FitPair>& pairs,
                                                            const std::vector<double>& values,
                                                            const FitReport& report) {
  const int dof = report.statistics.degrees_of_freedom;
  if (report.end == FitEnd::Failed || dof < 1) return std::nullopt;
  const auto free = free_variables(report);
  const auto& correlation = report.statistics.correlation;
  if (!free || correlation.size() < free->size()) return std::nullopt;
  std::vector<int> lists;
  for (const FitPair& pair : pairs) lists.push_back(pair.list);
  auto fitted = std::make_unique<ModelState>(state);
  // Must be complete before the loop over the pairs, as both the centre curve and the derivatives
  // start from this copy.
  for (std::size_t i = 0; i < values.size(); ++i) {
    set_fit_variable(*fitted, model, static_cast<int>(i), values[i], lists);
  }
  const double t = student_t_975(dof);
  std::vector<ConfidenceBand> bands;
  for (const FitPair& pair : pairs) {
    const auto center = model_current(*fitted, model, pair.list, pair.curve.voltage_mV);
    const auto rows = derivatives(*fitted, model, pair, lists, values, *free);
    if (!center || !rows) return std::nullopt;
    ConfidenceBand band;
    band.voltage_mV = pair.curve.voltage_mV;
    for (std::size_t j = 0; j < center->size(); ++j) {
      double variance = 0.0;
      for (std::size_t a = 0; a < free->size(); ++a) {
        for (std::size_t b = 0; b < free->size(); ++b) {
          const double r = correlation[static_cast<std::size_t>((*free)[a].correlated)]
                                      [static_cast<std::size_t>((*free)[b].correlated)];
          // The double sum counts each pair of different variables twice, as the covariance
          // formula requires. One variable with derivative 2, standard error 0.5 and r = 1 gives 2
          // * 2 * 1 * 0.5 * 0.5 = 1.
          variance += (*rows)[a][j] * (*rows)[b][j] * r * (*free)[a].se * (*free)[b].se;
        }
      }
      // Rounding can push a variance near zero below it, and the root would then be NaN.
      const double half = t * std::sqrt(std::max(0.0, variance));
      band.low_pA.push_back((*center)[j] - half);
      band.high_pA.push_back((*center)[j] + half);
    }
    bands.push_back(std::move(band));
  }
  return bands;
}

}  // namespace kv
