// Statistics of a least-squares fit from the residuals and the Jacobian at the optimum: residual
// standard deviation, standard errors, 95 % intervals (Student's t), correlations, and the
// parameters that the data cannot determine (directions where the Jacobian loses rank).
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "fit/fit_report.h"

namespace kv {

struct ParameterStatistics {
  bool is_determined = true;
  std::optional<double> standard_error;
  std::optional<std::array<double, 2>> ci95;
  bool is_poorly_determined = false;  // relative standard error above 50 %
};

struct StatisticsResult {
  FitStatistics statistics;
  std::vector<ParameterStatistics> parameters;  // one per free parameter, in order
};

// residuals: model - measured at the n points (pA). jacobian: n x p, row-major, d residual_i /
// d parameter_j at `values`, the p free parameters at the optimum. Covariance s^2 (J^T J)^-1 on
// the determined subspace, s^2 = SS / (n - p).
StatisticsResult compute_fit_statistics(const std::vector<double>& residuals,
                                        const std::vector<double>& jacobian,
                                        const std::vector<double>& values);

// The 97.5 % quantile of Student's t distribution with `dof` degrees of freedom (dof >= 1).
double student_t_975(int dof);

// P(X >= chi2) for X chi-square distributed with `dof` degrees of freedom (dof >= 1): the
// regularised upper incomplete gamma function Q(dof/2, chi2/2).
double chi_square_upper_tail(double chi2, int dof);

// The sum of squares below which a value of one parameter is inside its 95 % likelihood
// region: SS_min (1 + F(0.95; 1, dof) / dof) with F(0.95; 1, dof) = t(0.975, dof)^2.
double profile_threshold(double best_sum_of_squares, int dof);

}  // namespace kv
