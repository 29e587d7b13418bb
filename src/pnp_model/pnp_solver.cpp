// Newton solver of the discretised PNP equations and its continuation strategies.
//
// Finite volumes on the uniform grid: node i (interior 1..n-1) balances the fluxes through faces
// i-1/2 and i+1/2. With u = e·phi/(k_B·T) and d = u[k+1] - u[k] on face k, the exact flux of
// the constant-field Nernst-Planck equation across one cell (Scharfetter-Gummel) is
//   j+ = (D+/h)·(B(d)·c+[k] - B(-d)·c+[k+1]),  j- = (D-/h)·(B(-d)·c-[k] - B(d)·c-[k+1]),
// B(x) = x/(e^x - 1). Poisson, divided by F·lambda with lambda = eps0·eps_r·(k_B·T/e)/(F·h²):
//   u[i-1] - 2·u[i] + u[i+1] + (c+[i] - c-[i] + rho[i]/F)/lambda = 0.
#include "pnp_model/pnp_solver.h"

#include <algorithm>
#include <cmath>

#include "pnp_model/exp_arrays.h"

namespace kv::pnp {
namespace {

// Largest change of any unknown in one Newton step (thermal voltages or ln units): damping
// that keeps the exponentials of the log-concentrations from overshooting.
constexpr double kLargestStep = 2.0;
// Log-concentrations are kept within e^-600 .. e^50 mol/m³ while iterating, so that the
// exponentials and their ratios stay finite.
constexpr double kLowestLog = -600.0;
constexpr double kHighestLog = 50.0;
// A solve that has not taken a smaller Newton step for this many iterations is given up.
constexpr int kStallIterations = 30;
// Largest Newton step after which the concentrations are updated by a cubic, not by exp.
constexpr double kTinyStep = 1e-4;
// Continuation gives up after halving a step this many times.
constexpr int kLargestHalvings = 10;

// The Bernoulli function B(x) = x/(e^x - 1) and its derivative, without overflow or
// cancellation for any x, from one expm1 of |x|: with e = e^|x| - 1, B(|x|) = |x|/e and
// B(-|x|) = B(|x|) + |x|, so B'(x) = (1 - x)/e - x/e² for x > 0 and -B'(-x) - 1 for x < 0.
// Past |x| of about 709 e is infinite and the terms take their limits 0 (and |x|).
inline void bernoulli(double x, double& b, double& db) {
  if (std::abs(x) < 1e-3) {
    const double x2 = x * x;  // Taylor series of B about 0
    b = 1.0 - 0.5 * x + x2 / 12.0 - x2 * x2 / 720.0;
    db = -0.5 + x / 6.0 - x2 * x / 180.0;
    return;
  }
  const double y = std::abs(x);
  const double inverse_e = 1.0 / std::expm1(y);
  const double b_positive = y * inverse_e;
  const double db_positive = (1.0 - y) * inverse_e - b_positive * inverse_e;
  if (x > 0.0) {
    b = b_positive;
    db = db_positive;
  } else {
    b = b_positive + y;
    db = -db_positive - 1.0;
  }
}

// e^d for |d| <= kTinyStep, to rounding.
inline double exp_of_tiny(double d) { return 1.0 + d * (1.0 + d * (0.5 + d / 6.0)); }
// e^d - 1 for |d| <= 2·kTinyStep (the change of a potential drop after a tiny step), to
// rounding: the next term is below 1e-16 of the value.
inline double expm1_of_tiny(double d) {
  return d * (1.0 + d * (0.5 + d * (1.0 / 6.0 + d / 24.0)));
}

void set_boundaries(const PoreModel& pore, PoreState& s, double voltage_V) {
  const int n = pore.intervals;
  s.voltage_V = voltage_V;
  s.potential[0] = 0.0;
  s.potential[n] = voltage_V / pore.thermal_voltage_V();
  s.log_cation[0] = std::log(pore.cation_out);
  s.log_cation[n] = std::log(pore.cation_in);
  s.log_anion[0] = std::log(pore.anion_out);
  s.log_anion[n] = std::log(pore.anion_in);
}

// The inverse of a 3x3 block by its cofactors, the determinant expanded along the first column
// (not finite when the block is singular).
// The small helpers of the hot loop are inlined into each processor-specific copy of the solve.
#define KV_HOT [[gnu::always_inline]] inline

// B and B' on every face from the potential drops, with the exponentials taken for all faces in
// one vector pass (`work` holds one value per face). The same formulas as bernoulli(), chosen
// without branches so that the loop vectorises.
KV_HOT void bernoulli_pass(const double* potential, int faces, double* b, double* db,
                           double* work) {
  for (int k = 0; k < faces; ++k) work[k] = std::abs(potential[k + 1] - potential[k]);
  expm1_array(work, work, static_cast<std::size_t>(faces));
  for (int k = 0; k < faces; ++k) {
    const double x = potential[k + 1] - potential[k];
    const double y = std::abs(x);
    const double inverse_e = 1.0 / work[k];
    const double b_positive = y * inverse_e;
    const double db_positive = (1.0 - y) * inverse_e - b_positive * inverse_e;
    const double x2 = x * x;
    const double b_near = 1.0 - 0.5 * x + x2 / 12.0 - x2 * x2 / 720.0;
    const double db_near = -0.5 + x / 6.0 - x2 * x / 180.0;
    const double b_far = x > 0.0 ? b_positive : b_positive + y;
    const double db_far = x > 0.0 ? db_positive : -db_positive - 1.0;
    const bool is_near = y < 1e-3;
    b[k] = is_near ? b_near : b_far;
    db[k] = is_near ? db_near : db_far;
  }
}

// B and B' after a step that moved each potential drop by at most 2·kTinyStep, from the old
// drops and B, without exponentials: with e = e^x - 1 = x/B(x),
//   e^(x+d) - 1 = e + (e + 1)·(e^d - 1),  B(x+d) = (x+d)/(e^(x+d) - 1),
// and B'(x) = B·(1 - B)/x - B. Near x = 0 the Taylor series of B is used, as in bernoulli().
KV_HOT void bernoulli_after_tiny_step(const double* potential, const double* old_drop, int faces,
                                      double* b, double* db) {
  for (int k = 0; k < faces; ++k) {
    const double x = potential[k + 1] - potential[k];
    const double e_old = old_drop[k] / b[k];
    const double e = e_old + (e_old + 1.0) * expm1_of_tiny(x - old_drop[k]);
    const double b_far = x / e;
    const double db_far = b_far * (1.0 - b_far) / x - b_far;
    const double x2 = x * x;
    const double b_near = 1.0 - 0.5 * x + x2 / 12.0 - x2 * x2 / 720.0;
    const double db_near = -0.5 + x / 6.0 - x2 * x / 180.0;
    const bool is_near = std::abs(x) < 1e-3;
    b[k] = is_near ? b_near : b_far;
    db[k] = is_near ? db_near : db_far;
  }
}

KV_HOT PnpSolver::Block inverted(const PnpSolver::Block& m) {
  const double c00 = m[4] * m[8] - m[5] * m[7];
  const double c10 = m[7] * m[2] - m[8] * m[1];
  const double c20 = m[1] * m[5] - m[2] * m[4];
  const double inverse_det = 1.0 / (c00 * m[0] + c10 * m[3] + c20 * m[6]);
  return {c00 * inverse_det,
          c10 * inverse_det,
          c20 * inverse_det,
          (m[5] * m[6] - m[3] * m[8]) * inverse_det,
          (m[8] * m[0] - m[6] * m[2]) * inverse_det,
          (m[2] * m[3] - m[0] * m[5]) * inverse_det,
          (m[3] * m[7] - m[4] * m[6]) * inverse_det,
          (m[6] * m[1] - m[7] * m[0]) * inverse_det,
          (m[0] * m[4] - m[1] * m[3]) * inverse_det};
}

// The sums of three products below add the last two first in row 2: the order of the fixed-size
// matrix products this solver was first written with, kept so that its results stay the same to
// the last bit.
KV_HOT PnpSolver::Vector times(const PnpSolver::Block& m, const PnpSolver::Vector& x) {
  return {m[0] * x[0] + m[1] * x[1] + m[2] * x[2], m[3] * x[0] + m[4] * x[1] + m[5] * x[2],
          m[6] * x[0] + (m[7] * x[1] + m[8] * x[2])};
}

// One step of the block Thomas elimination: with F = lower · previous_inverse,
// diagonal -= F · previous_upper and right -= F · previous_rhs.
KV_HOT void eliminate(const PnpSolver::Coupling& lower, const PnpSolver::Block& previous_inverse,
                      const PnpSolver::Coupling& previous_upper,
                      const PnpSolver::Vector& previous_rhs, PnpSolver::Block& diagonal,
                      PnpSolver::Vector& right) {
  const PnpSolver::Block& p = previous_inverse;
  const PnpSolver::Block f = {p[0],
                              p[1],
                              p[2],
                              lower.a10 * p[0] + lower.a11 * p[3],
                              lower.a10 * p[1] + lower.a11 * p[4],
                              lower.a10 * p[2] + lower.a11 * p[5],
                              lower.a20 * p[0] + lower.a22 * p[6],
                              lower.a20 * p[1] + lower.a22 * p[7],
                              lower.a20 * p[2] + lower.a22 * p[8]};
  const PnpSolver::Coupling& u = previous_upper;
  const PnpSolver::Vector& x = previous_rhs;
  for (int r = 0; r < 2; ++r) {
    const double* row = &f[3 * r];
    diagonal[3 * r] -= row[0] + row[1] * u.a10 + row[2] * u.a20;
    right[r] -= row[0] * x[0] + row[1] * x[1] + row[2] * x[2];
  }
  diagonal[6] -= f[6] + (f[7] * u.a10 + f[8] * u.a20);
  right[2] -= f[6] * x[0] + (f[7] * x[1] + f[8] * x[2]);
  for (int r = 0; r < 3; ++r) {
    diagonal[3 * r + 1] -= f[3 * r + 1] * u.a11;
    diagonal[3 * r + 2] -= f[3 * r + 2] * u.a22;
  }
}

// The predicted start at a new voltage: the old solution with the potential difference added as a
// linear ramp.
PoreState shifted(const PoreModel& pore, const PoreState& from, double voltage_V) {
  PoreState s = from;
  const int n = pore.intervals;
  const double du = (voltage_V - from.voltage_V) / pore.thermal_voltage_V();
  for (int i = 0; i <= n; ++i) s.potential[i] += du * i / n;
  s.voltage_V = voltage_V;
  return s;
}

PoreCurrents currents_from_terms(const PoreModel& pore, const std::vector<double>& potential,
                                 const double* cation_conc, const double* anion_conc,
                                 const double* bernoulli_terms);

}  // namespace

// Solves from a converged state at charge fraction `from_fraction` to `to_fraction`, halving
// the charge step where a solve fails.
bool PnpSolver::ramp_charge(PoreState& s, double from_fraction, double to_fraction, int depth) {
  PoreState trial = s;
  if (newton_solve(trial, s.voltage_V, to_fraction) == SolveOutcome::Converged) {
    s = std::move(trial);
    return true;
  }
  if (depth >= kLargestHalvings) return false;
  const double middle = 0.5 * (from_fraction + to_fraction);
  return ramp_charge(s, from_fraction, middle, depth + 1) &&
         ramp_charge(s, middle, to_fraction, depth + 1);
}

// At the state's voltage: the uncharged pore first, then the wall charge in stages.
bool PnpSolver::charge_continuation(PoreState& s) {
  if (newton_solve(s, s.voltage_V, 0.0) != SolveOutcome::Converged) return false;
  double fraction = 0.0;
  for (double next : {0.1, 0.2, 0.4, 0.7, 1.0}) {
    if (!ramp_charge(s, fraction, next, 0)) return false;
    fraction = next;
  }
  return true;
}

bool PnpSolver::ramp_voltage(PoreState& s, double voltage_V, int depth) {
  PoreState trial = shifted(pore_, s, voltage_V);
  if (newton_solve(trial, voltage_V) == SolveOutcome::Converged) {
    s = std::move(trial);
    return true;
  }
  if (depth >= kLargestHalvings) return false;
  const double middle = 0.5 * (s.voltage_V + voltage_V);
  return ramp_voltage(s, middle, depth + 1) && ramp_voltage(s, voltage_V, depth + 1);
}

PoreState linear_state(const PoreModel& pore, double voltage_V) {
  const int n = pore.intervals;
  PoreState s;
  s.potential.resize(n + 1);
  s.log_cation.resize(n + 1);
  s.log_anion.resize(n + 1);
  set_boundaries(pore, s, voltage_V);
  for (int i = 1; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    s.potential[i] = t * s.potential[n];
    s.log_cation[i] = (1.0 - t) * s.log_cation[0] + t * s.log_cation[n];
    s.log_anion[i] = (1.0 - t) * s.log_anion[0] + t * s.log_anion[n];
  }
  return s;
}

PnpSolver::PnpSolver(const PoreModel& pore)
    : pore_(pore),
      cation_(pore.intervals + 1),
      anion_(pore.intervals + 1),
      bernoulli_(pore.intervals),
      bernoulli_slope_(pore.intervals),
      face_work_(pore.intervals),
      inverse_(pore.intervals),
      lower_(pore.intervals),
      upper_(pore.intervals),
      rhs_(pore.intervals),
      sensitivity_(pore.intervals) {}

// Node concentrations and the Bernoulli terms of every face at the state's unknowns.
KV_HOT void PnpSolver::update_terms(const PoreState& s) {
  const int n = pore_.intervals;
  const auto nodes = static_cast<std::size_t>(n) + 1;
  exp_array(s.log_cation.data(), cation_.data(), nodes);
  exp_array(s.log_anion.data(), anion_.data(), nodes);
  bernoulli_pass(s.potential.data(), n, bernoulli_.data(), bernoulli_slope_.data(),
                 face_work_.data());
}

#ifdef KV_PNP_TARGET_CLONES
__attribute__((target_clones("avx2", "default")))
#endif
SolveOutcome
PnpSolver::newton_solve(PoreState& s, double voltage_V, double charge_fraction, int* iterations) {
  const PoreModel& pore = pore_;
  const int n = pore.intervals;
  const double h = pore.spacing_m();
  const double lambda = kVacuumPermittivity * pore.relative_permittivity *
                        pore.thermal_voltage_V() / (kFaraday * h * h);  // mol/m³
  set_boundaries(pore, s, voltage_V);

  std::vector<double>& cp = cation_;
  std::vector<double>& cm = anion_;
  std::vector<double>& b = bernoulli_;
  std::vector<double>& db = bernoulli_slope_;
  // Block-tridiagonal elimination (block Thomas).
  std::vector<Block>& inverse = inverse_;
  std::vector<Vector>& rhs = rhs_;
  const double tolerance = pore.tolerance;
  double smallest_step = HUGE_VAL;
  int smallest_step_iteration = 0;
  // Whether cp, cm, b and db hold the terms of the current unknowns (a failed convergence
  // check leaves them so).
  bool has_terms = false;

  for (int iteration = 1; iteration <= pore.max_iterations; ++iteration) {
    if (iterations) *iterations = iteration;
    if (!has_terms) update_terms(s);
    has_terms = false;
    for (int i = 1; i < n; ++i) {
      const int l = i - 1, r = i;  // faces left and right of node i
      const double dl = s.potential[i] - s.potential[i - 1];
      const double dr = s.potential[i + 1] - s.potential[i];
      const double bl = b[l], bml = b[l] + dl, dbl = db[l], dbml = -1.0 - db[l];
      const double br = b[r], bmr = b[r] + dr, dbr = db[r], dbmr = -1.0 - db[r];
      // Row 0 is Poisson, rows 1 and 2 the cation and anion balances, each divided by its
      // concentration at node i; columns are u, ln c+ and ln c- at nodes i-1, i and i+1.
      // The blocks to the left and right are zero but for entries 00, 10, 11, 20 and 22.
      Coupling lower, upper;
      Block diagonal{};
      double residual[3];

      // Poisson
      residual[0] = s.potential[i - 1] - 2.0 * s.potential[i] + s.potential[i + 1] +
                    (cp[i] - cm[i] + charge_fraction * pore.fixed_charge[i]) / lambda;
      diagonal[0] = -2.0;
      diagonal[1] = cp[i] / lambda;
      diagonal[2] = -cm[i] / lambda;

      // Cation balance: flux in through the left face minus flux out.
      {
        const double gl = bl * cp[i - 1] - bml * cp[i];
        const double gr = br * cp[i] - bmr * cp[i + 1];
        const double pl = dbl * cp[i - 1] + dbml * cp[i];  // d g_left / d u[i]
        const double pr = dbr * cp[i] + dbmr * cp[i + 1];  // d g_right / d u[i+1]
        const double scale = 1.0 / cp[i];
        residual[1] = (gl - gr) * scale;
        lower.a10 = -pl * scale;
        lower.a11 = bl * cp[i - 1] * scale;
        diagonal[3] = (pl + pr) * scale;
        diagonal[4] = -(bml + br);
        upper.a10 = -pr * scale;
        upper.a11 = bmr * cp[i + 1] * scale;
      }
      // Anion balance.
      {
        const double gl = bml * cm[i - 1] - bl * cm[i];
        const double gr = bmr * cm[i] - br * cm[i + 1];
        const double ql = -(dbml * cm[i - 1] + dbl * cm[i]);
        const double qr = -(dbmr * cm[i] + dbr * cm[i + 1]);
        const double scale = 1.0 / cm[i];
        residual[2] = (gl - gr) * scale;
        lower.a20 = -ql * scale;
        lower.a22 = bml * cm[i - 1] * scale;
        diagonal[6] = (ql + qr) * scale;
        diagonal[8] = -(bl + bmr);
        upper.a20 = -qr * scale;
        upper.a22 = br * cm[i + 1] * scale;
      }

      // Forward elimination of the block below the diagonal.
      Vector right{-residual[0], -residual[1], -residual[2]};
      if (i > 1) eliminate(lower, inverse[i - 1], upper_[i - 1], rhs[i - 1], diagonal, right);
      inverse[i] = inverted(diagonal);
      lower_[i] = lower;
      upper_[i] = upper;
      rhs[i] = right;
    }

    // Back substitution, in place in rhs.
    // std::max passes over a NaN, so finiteness is followed on its own: v·0 is 0 for a finite
    // v and NaN otherwise. A finite step leaves the state finite, for any unknown that is not
    // makes its node's residual, and so the step, not finite.
    double largest = 0.0;
    double not_finite = 0.0;
    for (int i = n - 1; i >= 1; --i) {
      Vector& x = rhs[i];
      if (i < n - 1) {
        const Vector& next = rhs[i + 1];
        const Coupling& u = upper_[i];
        x[0] -= next[0];
        x[1] -= u.a10 * next[0] + u.a11 * next[1];
        x[2] -= u.a20 * next[0] + u.a22 * next[2];
      }
      x = times(inverse[i], x);
      for (const double v : x) {
        not_finite += v * 0.0;
        largest = std::max(largest, std::abs(v));
      }
    }
    if (not_finite != 0.0 || !std::isfinite(largest)) return SolveOutcome::Diverged;
    if (largest < smallest_step) {
      smallest_step = largest;
      smallest_step_iteration = iteration;
    } else if (iteration - smallest_step_iteration > kStallIterations) {
      return SolveOutcome::Stalled;
    }

    const double damping = largest > kLargestStep ? kLargestStep / largest : 1.0;
    // Newton's error after a full step is of the order of the step squared: a step whose largest
    // change, squared, is below the tolerance leaves every unknown within it. Accepted only when
    // every face then carries the same current.
    const bool may_accept = damping == 1.0 && largest * largest <= tolerance;
    // After a step this small the concentrations follow from the old ones by the cubic of
    // e^d, exact to rounding (the next term is below 1e-17 of the value).
    const bool is_tiny = may_accept && largest <= kTinyStep;
    double* old_drop = face_work_.data();
    double old_left = s.potential[0];
    for (int i = 1; i < n; ++i) {
      old_drop[i - 1] = s.potential[i] - old_left;
      old_left = s.potential[i];
      s.potential[i] += damping * rhs[i][0];
      const double lc = std::clamp(s.log_cation[i] + damping * rhs[i][1], kLowestLog, kHighestLog);
      const double la = std::clamp(s.log_anion[i] + damping * rhs[i][2], kLowestLog, kHighestLog);
      if (is_tiny) {
        cp[i] *= exp_of_tiny(lc - s.log_cation[i]);
        cm[i] *= exp_of_tiny(la - s.log_anion[i]);
      }
      s.log_cation[i] = lc;
      s.log_anion[i] = la;
    }
    old_drop[n - 1] = s.potential[n] - old_left;
    if (may_accept) {
      if (is_tiny) {
        bernoulli_after_tiny_step(s.potential.data(), old_drop, n, b.data(), db.data());
      } else {
        update_terms(s);
      }
      has_terms = true;
      const PoreCurrents check =
          currents_from_terms(pore, s.potential, cp.data(), cm.data(), b.data());
      if (!std::isfinite(check.current_pA)) return SolveOutcome::Diverged;
      if (check.face_spread <= std::max(1e-6, 100.0 * tolerance)) {
        converged_currents_ = check;
        return SolveOutcome::Converged;
      }
    }
  }
  return SolveOutcome::MaxIterations;
}

double PnpSolver::current_sensitivity(const PoreState& state,
                                      const std::vector<double>& d_fixed_charge) {
  double d_current_pA = 0.0;
  current_sensitivities(state, &d_fixed_charge, 1, &d_current_pA);
  return d_current_pA;
}

void PnpSolver::current_sensitivities(const PoreState& s,
                                      const std::vector<double>* d_fixed_charges,
                                      std::size_t count, double* d_current_pA) {
  const PoreModel& pore = pore_;
  const int n = pore.intervals;
  const std::size_t m = count;
  if (m == 0) return;
  const double h = pore.spacing_m();
  const double lambda = kVacuumPermittivity * pore.relative_permittivity *
                        pore.thermal_voltage_V() / (kFaraday * h * h);  // mol/m³
  // The fixed charge enters the Poisson rows only: J·du = -dF/dtheta, one right side per
  // parameter, all carried through the same sweep of the factors (node i, parameter j at
  // i·m + j).
  sensitivity_.resize(static_cast<std::size_t>(n) * m);
  Vector* x = sensitivity_.data();
  for (int i = 1; i < n; ++i) {
    const Coupling& l = lower_[i];
    const Block& previous_inverse = inverse_[i - 1];
    for (std::size_t j = 0; j < m; ++j) {
      Vector y{-d_fixed_charges[j][i] / lambda, 0.0, 0.0};
      if (i > 1) {
        const Vector t = times(previous_inverse, x[(i - 1) * m + j]);
        y[0] -= t[0];
        y[1] -= l.a10 * t[0] + l.a11 * t[1];
        y[2] -= l.a20 * t[0] + l.a22 * t[2];
      }
      x[i * m + j] = y;
    }
  }
  for (int i = n - 1; i >= 1; --i) {
    const Coupling& u = upper_[i];
    const Block& inverse = inverse_[i];
    for (std::size_t j = 0; j < m; ++j) {
      Vector y = x[i * m + j];
      if (i < n - 1) {
        const Vector& next = x[(i + 1) * m + j];
        y[0] -= next[0];
        y[1] -= u.a10 * next[0] + u.a11 * next[1];
        y[2] -= u.a20 * next[0] + u.a22 * next[2];
      }
      x[i * m + j] = times(inverse, y);
    }
  }
  // Change of the mean scaled face fluxes; the boundary nodes do not move.
  const Vector still{0.0, 0.0, 0.0};
  const auto at = [&](int i, std::size_t j) -> const Vector& {
    return i == 0 || i == n ? still : x[static_cast<std::size_t>(i) * m + j];
  };
  const std::vector<double>& cp = cation_;
  const std::vector<double>& cm = anion_;
  sensitivity_sums_.assign(2 * m, 0.0);
  double* d_cation = sensitivity_sums_.data();
  double* d_anion = d_cation + m;
  for (int k = 0; k < n; ++k) {
    const double b = bernoulli_[k], db = bernoulli_slope_[k];
    const double bm = b + (s.potential[k + 1] - s.potential[k]);
    const double cation_drop = db * cp[k] - (db + 1.0) * cp[k + 1];
    const double anion_drop = (db + 1.0) * cm[k] - db * cm[k + 1];
    for (std::size_t j = 0; j < m; ++j) {
      const Vector& left = at(k, j);
      const Vector& right = at(k + 1, j);
      const double d_drop = right[0] - left[0];
      d_cation[j] += cation_drop * d_drop + b * cp[k] * left[1] - bm * cp[k + 1] * right[1];
      d_anion[j] += anion_drop * d_drop + bm * cm[k] * left[2] - b * cm[k + 1] * right[2];
    }
  }
  const double to_ions = -pore.area_m2 * kAvogadro / h;
  for (std::size_t j = 0; j < m; ++j) {
    d_current_pA[j] = kElementaryCharge * 1e12 * to_ions *
                      (pore.cation_D_m2_s * d_cation[j] - pore.anion_D_m2_s * d_anion[j]) / n;
  }
}

std::optional<PoreState> PnpSolver::solve_cold(double voltage_V) {
  const PoreModel& pore = pore_;
  PoreState direct = linear_state(pore, voltage_V);
  if (newton_solve(direct, voltage_V) == SolveOutcome::Converged) return direct;

  PoreState staged = linear_state(pore, voltage_V);
  if (charge_continuation(staged)) return staged;

  if (voltage_V != 0.0) {
    PoreState from_rest = linear_state(pore, 0.0);
    if (charge_continuation(from_rest) && ramp_voltage(from_rest, voltage_V, 0)) {
      return from_rest;
    }
  }
  return std::nullopt;
}

std::optional<PoreState> PnpSolver::solve_from(const PoreState& from, double voltage_V) {
  PoreState s = from;
  if (ramp_voltage(s, voltage_V, 0)) return s;
  return std::nullopt;
}

PoreState extrapolated(const PoreState& a, const PoreState& b, const PoreState& c,
                       double voltage_V) {
  // Lagrange weights of the three voltages at voltage_V.
  const double va = a.voltage_V, vb = b.voltage_V, vc = c.voltage_V, v = voltage_V;
  const double wa = (v - vb) * (v - vc) / ((va - vb) * (va - vc));
  const double wb = (v - va) * (v - vc) / ((vb - va) * (vb - vc));
  const double wc = (v - va) * (v - vb) / ((vc - va) * (vc - vb));
  PoreState s = c;
  s.voltage_V = voltage_V;
  const auto mix = [&](const std::vector<double>& x, const std::vector<double>& y,
                       const std::vector<double>& z, std::vector<double>& out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = wa * x[i] + wb * y[i] + wc * z[i];
  };
  mix(a.potential, b.potential, c.potential, s.potential);
  mix(a.log_cation, b.log_cation, c.log_cation, s.log_cation);
  mix(a.log_anion, b.log_anion, c.log_anion, s.log_anion);
  return s;
}

bool is_finite(const PoreState& s) {
  const auto finite = [](const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
  };
  return std::isfinite(s.voltage_V) && finite(s.potential) && finite(s.log_cation) &&
         finite(s.log_anion);
}

namespace {

// The currents of a state from its node concentrations (mol/m³) and the Bernoulli terms of its
// faces, in one pass over the faces: scaled face fluxes g = j·h/D (mol/m³) of both ions, their
// means, and the spread of the total current over the faces (the largest distance of a face's
// current from the mean is that of the highest or the lowest one).
PoreCurrents currents_from_terms(const PoreModel& pore, const std::vector<double>& potential,
                                 const double* cation_conc, const double* anion_conc,
                                 const double* bernoulli_terms) {
  const std::size_t faces = potential.size() - 1;
  const double cation_D = pore.cation_D_m2_s, anion_D = pore.anion_D_m2_s;
  double cation_sum = 0.0, anion_sum = 0.0;
  double cation_max = cation_conc[faces], anion_max = anion_conc[faces];
  double lowest_face = HUGE_VAL, highest_face = -HUGE_VAL;
  for (std::size_t k = 0; k < faces; ++k) {
    const double b = bernoulli_terms[k];
    const double b_minus = b + (potential[k + 1] - potential[k]);
    const double cation_g = b * cation_conc[k] - b_minus * cation_conc[k + 1];
    const double anion_g = b_minus * anion_conc[k] - b * anion_conc[k + 1];
    cation_sum += cation_g;
    anion_sum += anion_g;
    const double face = cation_D * cation_g - anion_D * anion_g;
    lowest_face = std::min(lowest_face, face);
    highest_face = std::max(highest_face, face);
    cation_max = std::max(cation_max, cation_conc[k]);
    anion_max = std::max(anion_max, anion_conc[k]);
  }
  const double face_count = static_cast<double>(faces);
  const double cation_mean = cation_sum / face_count, anion_mean = anion_sum / face_count;
  const double h = pore.spacing_m();
  // Outward flux n = -j·A·N_A with j = D·g/h along x (towards the inside).
  const double to_ions = -pore.area_m2 * kAvogadro / h;
  PoreCurrents result;
  result.cation_flux = to_ions * cation_D * cation_mean;
  result.anion_flux = to_ions * anion_D * anion_mean;
  result.current_pA = kElementaryCharge * (result.cation_flux - result.anion_flux) * 1e12;

  // Current per face in units of D·g; scale: |mean| plus the diffusive current c_max·D/n.
  const double mean = cation_D * cation_mean - anion_D * anion_mean;
  const double scale = std::abs(mean) + (cation_D * cation_max + anion_D * anion_max) / face_count;
  const double spread = std::max(highest_face - mean, mean - lowest_face) / scale;
  // A face without a finite current makes the mean, and so the spread, not a number: infinite.
  result.face_spread = std::isnan(spread) ? HUGE_VAL : spread;
  return result;
}

}  // namespace

PoreCurrents currents(const PoreModel& pore, const PoreState& s) {
  const std::size_t nodes = s.log_cation.size();
  std::vector<double> cation_conc(nodes), anion_conc(nodes), b(nodes - 1);
  for (std::size_t i = 0; i < nodes; ++i) {
    cation_conc[i] = std::exp(s.log_cation[i]);
    anion_conc[i] = std::exp(s.log_anion[i]);
  }
  for (std::size_t k = 0; k + 1 < nodes; ++k) {
    double db = 0.0;
    bernoulli(s.potential[k + 1] - s.potential[k], b[k], db);
  }
  return currents_from_terms(pore, s.potential, cation_conc.data(), anion_conc.data(), b.data());
}

}  // namespace kv::pnp
