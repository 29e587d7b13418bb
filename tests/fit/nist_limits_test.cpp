// The least-squares core on seven NIST StRD nonlinear regression problems from both certified
// starts, each parameter limited to +-1000 times its start: limits that wide must not change
// the derivatives or the optimum. The certified values to 6 significant digits, the standard
// errors to 4 (the first starts of BoxBOD and MGH10 excepted, see below). The data of the problems not in nist_strd_test.cpp are read from tests/data/nist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fit/fit_statistics.h"
#include "fit/least_squares.h"
#include "test_paths.h"
#include "test_support.h"

namespace kv::nist_limits {
namespace {

using testing::near_rel;
using Model = std::function<double(const std::vector<double>& b, double x)>;

struct Problem {
  std::string name;
  Model model;
  std::vector<double> x, y;
  std::vector<std::vector<double>> starts;
  std::vector<double> certified, certified_se;
  double certified_ss = 0.0;
};

// Observations "x y" of a data file, after its comment lines.
void read_observations(Problem& p) {
  std::ifstream in(testing::source_root() + "/tests/data/nist/" + p.name + ".txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    double x = 0.0, y = 0.0;
    if (fields >> x >> y) {
      p.x.push_back(x);
      p.y.push_back(y);
    }
  }
}

double exponential_rise(const std::vector<double>& b, double x) {
  return b[0] * (1.0 - std::exp(-b[1] * x));
}

std::vector<Problem> problems() {
  std::vector<Problem> table = {
      {"Misra1a",
       exponential_rise,
       {77.6, 114.9, 141.1, 190.8, 239.9, 289.0, 332.8, 378.4, 434.8, 477.3, 536.8, 593.1, 689.1,
        760.0},
       {10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02, 44.82, 50.76, 55.05, 61.01, 66.40, 75.47,
        81.78},
       {{500.0, 1e-4}, {250.0, 5e-4}},
       {2.3894212918E+02, 5.5015643181E-04},
       {2.7070075241E+00, 7.2668688436E-06},
       1.2455138894E-01},
      {"Thurber",
       [](const std::vector<double>& b, double x) {
         const double x2 = x * x, x3 = x2 * x;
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
       {{25, 39, 41.5, 39}, {0.25, 0.39, 0.415, 0.39}},
       {1.9280693458E-01, 1.9128232873E-01, 1.2305650693E-01, 1.3606233068E-01},
       {1.1435312227E-02, 1.9633220911E-01, 8.0842031232E-02, 9.0025542308E-02},
       3.0750560385E-04},
      {"BoxBOD",
       exponential_rise,
       {1, 2, 3, 5, 7, 10},
       {109, 149, 149, 191, 213, 224},
       {{1.0, 1.0}, {100.0, 0.75}},
       {2.1380940889E+02, 5.4723748542E-01},
       {1.2354515176E+01, 1.0455993237E-01},
       1.1680088766E+03},
      {"Lanczos3",
       [](const std::vector<double>& b, double x) {
         return b[0] * std::exp(-b[1] * x) + b[2] * std::exp(-b[3] * x) +
                b[4] * std::exp(-b[5] * x);
       },
       {},
       {},
       {{1.2, 0.3, 5.6, 5.5, 6.5, 7.6}, {0.5, 0.7, 3.6, 4.2, 4.0, 6.3}},
       {8.6816414977E-02, 9.5498101505E-01, 8.4400777463E-01, 2.9515951832E+00, 1.5825685901E+00,
        4.9863565084E+00},
       {1.7197908859E-02, 9.7041624475E-02, 4.1488663282E-02, 1.0766312506E-01, 5.8371576281E-02,
        3.4436403035E-02},
       1.6117193594E-08},
      {"Eckerle4",
       [](const std::vector<double>& b, double x) {
         const double u = (x - b[2]) / b[1];
         return b[0] / b[1] * std::exp(-0.5 * u * u);
       },
       {},
       {},
       {{1.0, 10.0, 500.0}, {1.5, 5.0, 450.0}},
       {1.5543827178E+00, 4.0888321754E+00, 4.5154121844E+02},
       {1.5408051163E-02, 4.6803020753E-02, 4.6800518816E-02},
       1.4635887487E-03},
      {"MGH10",
       [](const std::vector<double>& b, double x) { return b[0] * std::exp(b[1] / (x + b[2])); },
       {},
       {},
       {{2.0, 400000.0, 25000.0}, {0.02, 4000.0, 250.0}},
       {5.6096364710E-03, 6.1813463463E+03, 3.4522363462E+02},
       {1.5687892471E-04, 2.3309021107E+01, 7.8486103508E-01},
       8.7945855171E+01},
  };
  for (Problem& p : table)
    if (p.x.empty()) read_observations(p);
  return table;
}

class CurveResiduals final : public ResidualFunction {
 public:
  explicit CurveResiduals(const Problem& p) : p_(p) {}
  bool residuals(const std::vector<double>& b, std::vector<double>& out) override {
    for (std::size_t i = 0; i < p_.x.size(); ++i) out[i] = p_.model(b, p_.x[i]) - p_.y[i];
    return true;
  }

 private:
  const Problem& p_;
};

double sum_of_squares_at(const Problem& p, const std::vector<double>& b) {
  double ss = 0.0;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    const double r = p.model(b, p.x[i]) - p.y[i];
    ss += r * r;
  }
  return ss;
}

// The data files are what NIST published: the certified values give the certified sum of
// squares (to the 10 digits NIST prints, less the rounding of the values).
TEST(NistLimits, DataGiveTheCertifiedSumOfSquares) {
  for (const Problem& p : problems()) {
    SCOPED_TRACE(p.name);
    ASSERT_FALSE(p.x.empty());
    EXPECT_TRUE(near_rel(sum_of_squares_at(p, p.certified), p.certified_ss, 1e-7));
  }
}

TEST(NistLimits, CertifiedResultsWithLimitsAThousandTimesTheStart) {
  for (const Problem& p : problems()) {
    for (std::size_t s = 0; s < p.starts.size(); ++s) {
      SCOPED_TRACE(p.name + " start " + std::to_string(s + 1));
      LeastSquaresProblem problem;
      problem.residual_count = static_cast<int>(p.x.size());
      for (double b : p.starts[s]) {
        problem.lower.push_back(-1000.0 * std::abs(b));
        problem.upper.push_back(1000.0 * std::abs(b));
      }
      problem.initial = p.starts[s];
      problem.make_residuals = [&p] { return std::make_unique<CurveResiduals>(p); };
      const auto result = solve_least_squares(
          problem, {.starts = 1, .threads = 1, .max_iterations = 5000, .tolerance = 1e-15});
      ASSERT_EQ(result.best.size(), p.certified.size());
      EXPECT_EQ(result.end, FitEnd::Converged);
      const auto statistics =
          compute_fit_statistics(result.residuals, result.jacobian, result.best);
      // BoxBOD and MGH10 from their first, distant starts with limits this wide: the first
      // steps may carry the fit onto a plateau (BoxBOD: b2 so large that 1 - exp(-b2 x) = 1;
      // MGH10: b1 near 0), where the sum of squares no longer depends on some parameter. Such
      // an end must not pass for a determined optimum: that parameter is reported undetermined.
      const bool may_reach_plateau = (p.name == "BoxBOD" || p.name == "MGH10") && s == 0;
      if (may_reach_plateau && !near_rel(result.sum_of_squares, p.certified_ss, 1e-6)) {
        EXPECT_TRUE(std::any_of(statistics.parameters.begin(), statistics.parameters.end(),
                                [](const ParameterStatistics& b) { return !b.is_determined; }));
        continue;
      }
      EXPECT_TRUE(near_rel(result.sum_of_squares, p.certified_ss, 1e-6));
      for (std::size_t j = 0; j < p.certified.size(); ++j) {
        EXPECT_TRUE(near_rel(result.best[j], p.certified[j], 1e-6)) << "b" << j + 1;
        ASSERT_TRUE(statistics.parameters[j].standard_error.has_value());
        EXPECT_TRUE(near_rel(*statistics.parameters[j].standard_error, p.certified_se[j], 1e-4))
            << "SE of b" << j + 1;
      }
    }
  }
}

}  // namespace
}  // namespace kv::nist_limits
