// The least-squares core on the NIST StRD nonlinear regression problems (Misra1a, Thurber, MGH09,
// BoxBOD), from both certified starts: the certified values and standard errors to 6
// significant digits. The profile intervals of the two-parameter problems against an independent
// computation: the conditional optimum of the other parameter found in closed form (b1) or by a
// golden-section search (b2), and the threshold crossings by bisection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fit/fit_statistics.h"
#include "fit/least_squares.h"
#include "fit/profile_intervals.h"
#include "test_support.h"

namespace kv {
namespace {

using testing::near_rel;
using CertifiedModel = std::function<double(const std::vector<double>& b, double x)>;

// Carries one regression problem through the tests: the curve, its observations, the box the fit
// may search, the starts and the certified results to compare with. x and y must have equal
// length, and the limits, each start, certified and certified_se all follow the index order of b
// in the model. The rows are filled by position, so a new field belongs at the end with a default,
// as difference_step has, or the rows must change with it.
struct NistProblem {
  std::string name;
  CertifiedModel model;
  std::vector<double> x, y;
  std::vector<double> lower, upper;  // wide limits around the certified values
  std::vector<std::vector<double>> starts;
  std::vector<double> certified, certified_se;
  double certified_ss;
  double difference_step = 0.0;  // 0: the core's choice from the value and the limits
};

double exponential_rise(const std::vector<double>& b, double x) {
  // The curve is 0 at x = 0 and tends to b[0] for b[1] > 0. With BoxBOD's certified values, x = 1
  // gives 213.81 * (1 - exp(-0.5472)) = 90.1.
  return b[0] * (1.0 - std::exp(-b[1] * x));
}

const std::vector<NistProblem>& problems() {
  // Built once and kept for the whole run, because residual objects and fit problems hold
  // references to its rows. The search by name also takes begin() and end() from two separate
  // calls, which must refer to the same vector.
  static const std::vector<NistProblem> table = {
      {"Misra1a",
       exponential_rise,
       {77.6, 114.9, 141.1, 190.8, 239.9, 289.0, 332.8, 378.4, 434.8, 477.3, 536.8, 593.1, 689.1,
        760.0},
       {10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02, 44.82, 50.76, 55.05, 61.01, 66.40, 75.47,
        81.78},
       {0.0, 0.0},
       {2000.0, 0.01},
       {{500.0, 1e-4}, {250.0, 5e-4}},
       {2.3894212918E+02, 5.5015643181E-04},
       {2.7070075241E+00, 7.2668688436E-06},
       1.2455138894E-01},
      {"Thurber",
       [](const std::vector<double>& b, double x) {
         const double x2 = x * x, x3 = x2 * x;
         // The constant term of the denominator is fixed at 1. With a free one, scaling numerator
         // and denominator together would leave the curve unchanged and the parameters
         // undetermined.
         return (b[0] + b[1] * x + b[2] * x2 + b[3] * x3) /
                (1.0 + b[4] * x + b[5] * x2 + b[6] * x3);
       },
       {-3.067, -2.981, -2.921, -2.912, -2.840, -2.797, -2.702, -2.699, -2.633, -2.481,
        -2.363, -2.322, -1.501, -1.460, -1.274, -1.212, -1.100, -1.046, -0.915, -0.714,
        -0.566, -0.545, -0.400, -0.309, -0.109, -0.103, 0.010,  0.119,  0.377,  0.790,
        0.963,  1.006,  1.115,  1.572,  1.841,  2.047,  2.200},
       {80.574,   84.248,   87.264,   87.195,   89.076,   89.608,   89.868,   90.101,
        92.405,   95.854,   100.696,  101.060,  401.672,  390.724,  567.534,  635.316,
        733.054,  759.087,  894.206,  990.785,  1090.109, 1080.914, 1122.643, 1178.351,
        1260.531, 1273.514, 1288.339, 1327.543, 1353.863, 1414.509, 1425.208, 1421.384,
        1442.962, 1464.350, 1468.705, 1447.894, 1457.628},
       {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
       {5000.0, 5000.0, 2000.0, 500.0, 5.0, 2.0, 0.5},
       {{1000, 1000, 400, 40, 0.7, 0.3, 0.03}, {1300, 1500, 500, 75, 1, 0.4, 0.05}},
       {1.2881396800E+03, 1.4910792535E+03, 5.8323836877E+02, 7.5416644291E+01, 9.6629502864E-01,
        3.9797285797E-01, 4.9727297349E-02},
       {4.6647963344E+00, 3.9571156086E+01, 2.8698696102E+01, 5.5675370270E+00, 3.1333340687E-02,
        1.4984928198E-02, 6.5842344623E-03},
       5.6427082397E+03},
      {"MGH09",
       [](const std::vector<double>& b, double x) {
         return b[0] * (x * x + x * b[1]) / (x * x + x * b[2] + b[3]);
       },
       {4.0, 2.0, 1.0, 0.5, 0.25, 0.167, 0.125, 0.1, 0.0833, 0.0714, 0.0625},
       {0.1957, 0.1947, 0.1735, 0.16, 0.0844, 0.0627, 0.0456, 0.0342, 0.0323, 0.0235, 0.0246},
       {-1000.0, -1000.0, -1000.0, -1000.0},
       {1000.0, 1000.0, 1000.0, 1000.0},
       {{25, 39, 41.5, 39}, {0.25, 0.39, 0.415, 0.39}},
       {1.9280693458E-01, 1.9128232873E-01, 1.2305650693E-01, 1.3606233068E-01},
       {1.1435312227E-02, 1.9633220911E-01, 8.0842031232E-02, 9.0025542308E-02},
       3.0750560385E-04,
       1e-6},
      {"BoxBOD",
       exponential_rise,
       {1, 2, 3, 5, 7, 10},
       {109, 149, 149, 191, 213, 224},
       {0.0, 0.0},
       {1000.0, 10.0},
       {{1.0, 1.0}, {100.0, 0.75}},
       {2.1380940889E+02, 5.4723748542E-01},
       {1.2354515176E+01, 1.0455993237E-01},
       1.1680088766E+03},
  };
  return table;
}

class CurveResiduals final : public ResidualFunction {
 public:
  explicit CurveResiduals(const NistProblem& p) : p_(p) {}
  bool residuals(const std::vector<double>& b, std::vector<double>& out) override {
    // Model minus observation, the same sign as in the check functions below. BoxBOD at its
    // certified values gives 90.1 - 109 = -18.9 for the first point. out is written by index and
    // must already hold one element per observation.
    for (std::size_t i = 0; i < p_.x.size(); ++i) out[i] = p_.model(b, p_.x[i]) - p_.y[i];
    return true;
  }

 private:
  // A reference, not a copy: the row must outlive this object.
  const NistProblem& p_;
};

LeastSquaresProblem least_squares_of(const NistProblem& p, const std::vector<double>& start) {
  LeastSquaresProblem problem;
  problem.residual_count = static_cast<int>(p.x.size());
  problem.lower = p.lower;
  problem.upper = p.upper;
  problem.initial = start;
  // Left empty when the row gives no step. MGH09 gets 1e-6 for each of its four parameters.
  if (p.difference_step > 0.0) problem.difference_step.assign(p.lower.size(), p.difference_step);
  // Each call makes a new residual object on the same row. The row is captured by reference, so p
  // must not be a temporary.
  problem.make_residuals = [&p] { return std::make_unique<CurveResiduals>(p); };
  return problem;
}

TEST(NistStrd, CertifiedValuesAndStandardErrorsFromBothStarts) {
  for (const NistProblem& p : problems()) {
    for (std::size_t s = 0; s < p.starts.size(); ++s) {
      SCOPED_TRACE(p.name + " start " + std::to_string(s + 1));
      const auto problem = least_squares_of(p, p.starts[s]);
      const auto result = solve_least_squares(
          problem, {.starts = 1, .threads = 1, .max_iterations = 1000, .tolerance = 1e-15});
      // Stops here on a wrong size, since the loop below indexes best by the certified count.
      ASSERT_EQ(result.best.size(), p.certified.size());
      EXPECT_TRUE(near_rel(result.sum_of_squares, p.certified_ss, 1e-6));
      // The standard errors come from the Jacobian returned with the fit, so comparing them also
      // tests the derivatives, which the parameter values alone would not.
      const auto statistics =
          compute_fit_statistics(result.residuals, result.jacobian, result.best);
      for (std::size_t j = 0; j < p.certified.size(); ++j) {
        EXPECT_TRUE(near_rel(result.best[j], p.certified[j], 1e-6)) << "b" << j + 1;
        // Must be an ASSERT: the next check dereferences the optional.
        ASSERT_TRUE(statistics.parameters[j].standard_error.has_value());
        EXPECT_TRUE(near_rel(*statistics.parameters[j].standard_error, p.certified_se[j], 1e-6))
            << "SE of b" << j + 1;
      }
    }
  }
}

// SS of the exponential rise at b2 with b1 at its conditional optimum, which is linear:
// b1 = sum(y g) / sum(g^2) with g = 1 - exp(-b2 x).
double ss_at_b2(const NistProblem& p, double b2) {
  double yg = 0.0, gg = 0.0;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    const double g = 1.0 - std::exp(-b2 * p.x[i]);
    yg += p.y[i] * g;
    gg += g * g;
  }
  // Follows from setting the derivative of sum((b1 g - y)^2) in b1 to zero. At b2 = 0 every g is 0
  // and the quotient is not a number; it then fails any "<= threshold" test and counts as outside.
  const double b1 = yg / gg;
  double ss = 0.0;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    const double r = b1 * (1.0 - std::exp(-b2 * p.x[i])) - p.y[i];
    ss += r * r;
  }
  return ss;
}

// SS at b1 with b2 at its conditional optimum, by golden-section search over b2's limits
// (the conditional SS is unimodal in b2 for these data).
double ss_at_b1(const NistProblem& p, double b1) {
  const auto ss = [&](double b2) {
    double sum = 0.0;
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      const double r = b1 * (1.0 - std::exp(-b2 * p.x[i])) - p.y[i];
      sum += r * r;
    }
    return sum;
  };
  double a = p.lower[1], b = p.upper[1];
  // About 0.618, the share of the bracket kept by each pass. 200 passes shrink it by a factor near
  // 1e-42, far beyond the resolution of a double.
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  for (int i = 0; i < 200; ++i) {
    // Both inner points are recomputed on each pass instead of reusing one. For BoxBOD the first
    // pass has a = 0, b = 10 and tries c = 3.82 and d = 6.18.
    const double c = b - ratio * (b - a), d = a + ratio * (b - a);
    // With a single minimum, a lower value at c rules out everything above d; otherwise everything
    // below c can go.
    if (ss(c) < ss(d))
      b = d;
    else
      a = c;
  }
  return ss(0.5 * (a + b));
}

// The crossing of `profile` with the threshold between an inside point and an outside one.
double bisect(const std::function<double(double)>& profile, double inside, double outside,
              double threshold) {
  for (int i = 0; i < 200; ++i) {
    // Only midpoints are evaluated, never the two ends given. inside may be the larger number, so
    // one loop serves both the lower and the upper crossing. If no midpoint exceeds the threshold,
    // the result closes in on outside, that is, on the limit passed in.
    const double middle = 0.5 * (inside + outside);
    (profile(middle) <= threshold ? inside : outside) = middle;
  }
  return 0.5 * (inside + outside);
}

TEST(NistStrd, ProfileIntervalsMatchAnIndependentComputation) {
  // Only these two rows use the exponential rise that ss_at_b1 and ss_at_b2 have written in. The
  // names must match the table, because the search result is dereferenced unchecked.
  for (const char* name : {"Misra1a", "BoxBOD"}) {
    SCOPED_TRACE(name);
    const NistProblem& p = *std::find_if(problems().begin(), problems().end(),
                                         [&](const NistProblem& q) { return q.name == name; });
    const auto problem = least_squares_of(p, p.starts[1]);
    const auto fit =
        solve_least_squares(problem, {.starts = 1, .max_iterations = 1000, .tolerance = 1e-15});
    const auto statistics = compute_fit_statistics(fit.residuals, fit.jacobian, fit.best);
    // Observations less the two parameters: 14 - 2 = 12 for Misra1a, 6 - 2 = 4 for BoxBOD.
    const int dof = static_cast<int>(p.x.size()) - 2;
    ProfileRequest request;
    // Stored as a pointer, so problem has to stay alive until profile_intervals returns.
    request.problem = &problem;
    request.best = fit.best;
    request.best_sum_of_squares = fit.sum_of_squares;
    request.degrees_of_freedom = dof;
    for (const auto& s : statistics.parameters) request.standard_errors.push_back(s.standard_error);
    request.evaluation_budget = 1000000;
    request.max_iterations = 200;
    const ProfileResult profiles = profile_intervals(request);

    // Taken from the core, so what is checked independently is where the profile crosses this
    // level, not the level itself.
    const double threshold = profile_threshold(fit.sum_of_squares, dof);
    // Entry j holds parameter j fixed and optimises the other, matching the order of
    // profiles.intervals.
    const std::function<double(double)> by_parameter[2] = {
        [&](double b1) { return ss_at_b1(p, b1); }, [&](double b2) { return ss_at_b2(p, b2); }};
    for (std::size_t j = 0; j < 2; ++j) {
      ASSERT_TRUE(profiles.intervals[j].is_complete);
      // Guards front() below, and demands one unbroken interval, the only shape two bisections can
      // describe.
      ASSERT_EQ(profiles.intervals[j].pieces.size(), 1u) << "b" << j + 1;
      const auto [low, high] = profiles.intervals[j].pieces.front();
      const double se = *statistics.parameters[j].standard_error;
      // Outside points for the bisection: far enough out that the profile is above threshold.
      double far_low = fit.best[j], far_high = fit.best[j];
      while (by_parameter[j](far_low) <= threshold && far_low > p.lower[j]) far_low -= se;
      while (by_parameter[j](far_high) <= threshold && far_high < p.upper[j]) far_high += se;
      // The walk outwards goes in whole standard errors and may step past the limit; max brings it
      // back. For BoxBOD's b2, six steps down from 0.547 would reach -0.08, which becomes 0.
      const double expected_low =
          bisect(by_parameter[j], fit.best[j], std::max(far_low, p.lower[j]), threshold);
      const double expected_high =
          bisect(by_parameter[j], fit.best[j], std::min(far_high, p.upper[j]), threshold);
      // The tolerance scales with the standard error, since the parameters differ widely in size:
      // about 1.2e-3 for BoxBOD's b1 but 7.3e-10 for Misra1a's b2.
      EXPECT_NEAR(low, expected_low, 1e-4 * se) << "b" << j + 1;
      EXPECT_NEAR(high, expected_high, 1e-4 * se) << "b" << j + 1;
      // A profile interval of a curved problem is not symmetric about the value.
      EXPECT_GT(std::abs((high - fit.best[j]) - (fit.best[j] - low)), 1e-3 * se);
    }
  }
}

}  // namespace
}  // namespace kv
