// Newton solver of the discretised multi-species PNP equations.
//
// Finite volumes on the uniform grid, as for two ions: with u = e·phi/(k_B·T), d = u[k+1] - u[k]
// on face k and x = |z|·d for a species of valence z, the Scharfetter-Gummel flux is
//   j = (D/h)·(B(z·d)·c[k] - B(-z·d)·c[k+1]),  B(x) = x/(e^x - 1),  B(-x) = B(x) + x,
// and Poisson, divided by F·lambda with lambda = eps0·eps_r·(k_B·T/e)/(F·h²), reads
//   u[i-1] - 2·u[i] + u[i+1] + (sum of z·c[i] + rho[i]/F)/lambda = 0.
// The unknowns of node i are u and ln c of every species; each species' balance is divided by
// its concentration at the node. The blocks coupling neighbouring nodes are zero but for their
// first column and their diagonal, which the elimination uses.
#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>

#include "pnp_model/mixture_solver.h"

namespace kv::pnp {
namespace species_detail {

// The damping, log limits, stall count and tiny-step threshold of the two-ion solver, so that
// both iterate alike.
constexpr double kLargestStep = 2.0;
constexpr double kLowestLog = -600.0;
constexpr double kHighestLog = 50.0;
constexpr int kStallIterations = 30;
constexpr double kTinyStep = 1e-4;
constexpr int kLargestValence = 3;

// B(x) and B'(x) without overflow or cancellation (see the two-ion solver).
inline void bernoulli_terms(double x, double& b, double& db) {
  if (std::abs(x) < 1e-3) {
    const double x2 = x * x;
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

inline double exp_of_tiny(double d) { return 1.0 + d * (1.0 + d * (0.5 + d / 6.0)); }

void set_boundaries(const SpeciesPoreModel& m, SpeciesState& s, double voltage_V) {
  const int n = m.pore.intervals;
  const int count = m.count();
  s.voltage_V = voltage_V;
  s.potential[0] = 0.0;
  s.potential[n] = voltage_V / m.pore.thermal_voltage_V();
  for (int k = 0; k < count; ++k) {
    s.log_conc[k] = std::log(m.species[k].outside);
    s.log_conc[n * count + k] = std::log(m.species[k].inside);
  }
}

// The currents from node concentrations and the Bernoulli terms B(|z|·d) of each face
// (face-major, one per valence magnitude 1..3).
void currents_from_terms(const SpeciesPoreModel& m, const std::vector<double>& potential,
                         const double* conc, const double* bernoulli, SpeciesCurrents& out) {
  const int count = m.count();
  const std::size_t faces = potential.size() - 1;
  const auto g = [&](std::size_t k, int s) {
    const int z = m.species[s].valence;
    const double b = bernoulli[k * kLargestValence + (std::abs(z) - 1)];
    const double bn = b + std::abs(z) * (potential[k + 1] - potential[k]);
    const double left = conc[k * count + s], right = conc[(k + 1) * count + s];
    return z > 0 ? b * left - bn * right : bn * left - b * right;
  };
  const double face_count = static_cast<double>(faces);
  std::array<double, kMaxPoreSpecies> mean{}, largest{};
  for (std::size_t k = 0; k < faces; ++k)
    for (int s = 0; s < count; ++s) mean[s] += g(k, s) / face_count;
  for (std::size_t i = 0; i <= faces; ++i)
    for (int s = 0; s < count; ++s) largest[s] = std::max(largest[s], conc[i * count + s]);
  const double h = m.pore.spacing_m();
  const double to_ions = -m.pore.area_m2 * kAvogadro / h;  // n = -j·A·N_A, j = D·g/h
  out.flux.resize(count);
  double charge_flux = 0.0, mean_current = 0.0, diffusive = 0.0;
  for (int s = 0; s < count; ++s) {
    const SpeciesModel& sp = m.species[s];
    out.flux[s] = to_ions * sp.D_m2_s * mean[s];
    charge_flux += sp.valence * out.flux[s];
    mean_current += sp.valence * sp.D_m2_s * mean[s];
    diffusive += std::abs(sp.valence) * sp.D_m2_s * largest[s];
  }
  out.current_pA = kElementaryCharge * charge_flux * 1e12;
  const double scale = std::abs(mean_current) + diffusive / face_count;
  out.face_spread = 0.0;
  for (std::size_t k = 0; k < faces; ++k) {
    double face = 0.0;
    for (int s = 0; s < count; ++s) face += m.species[s].valence * m.species[s].D_m2_s * g(k, s);
    const double spread = std::abs(face - mean_current) / scale;
    out.face_spread = std::isnan(spread) ? HUGE_VAL : std::max(out.face_spread, spread);
  }
}

// The inverse of a node's reduced diagonal block: up to 4x4 by Eigen's closed forms; larger
// blocks through the Schur complement of their leading 4x4 block, whose inverse and that of the
// complement (at most 3x3) are closed forms too. Every block is dominated by its diagonal (-2
// in the Poisson row, the sum of the outgoing Bernoulli weights in a balance), so the leading
// block is never singular where the whole block is not, as the two-ion solver also assumes.
template <int M>
Eigen::Matrix<double, M, M> inverse_of(const Eigen::Matrix<double, M, M>& a) {
  if constexpr (M <= 4) {
    return a.inverse();
  } else {
    constexpr int K = M - 4;
    const Eigen::Matrix<double, 4, 4> lead = a.template topLeftCorner<4, 4>().inverse();
    const Eigen::Matrix<double, 4, K> lead_b = lead * a.template topRightCorner<4, K>();
    const Eigen::Matrix<double, K, 4> c_lead = a.template bottomLeftCorner<K, 4>() * lead;
    const Eigen::Matrix<double, K, K> schur =
        (a.template bottomRightCorner<K, K>() - a.template bottomLeftCorner<K, 4>() * lead_b)
            .inverse();
    Eigen::Matrix<double, M, M> inverse;
    inverse.template topRightCorner<4, K>() = -lead_b * schur;
    inverse.template bottomRightCorner<K, K>() = schur;
    inverse.template bottomLeftCorner<K, 4>() = -schur * c_lead;
    inverse.template topLeftCorner<4, 4>() = lead - inverse.template topRightCorner<4, K>() * c_lead;
    return inverse;
  }
}

// Newton's method for S species; every array is sized once, so that the iterations allocate
// nothing.
template <int S>
class FixedNewton final : public SpeciesNewton {
  static constexpr int M = S + 1;  // unknowns per node
  using Block = Eigen::Matrix<double, M, M>;
  using Vector = Eigen::Matrix<double, M, 1>;
  // A block coupling a node to its neighbour: its first column (1 in the Poisson row) and its
  // diagonal below the Poisson row.
  struct Coupling {
    Vector column;
    Eigen::Matrix<double, S, 1> diagonal;
  };

 public:
  explicit FixedNewton(const SpeciesPoreModel& m)
      : m_(m),
        n_(m.pore.intervals),
        conc_(static_cast<std::size_t>(n_ + 1) * S),
        b_(static_cast<std::size_t>(n_) * kLargestValence),
        db_(b_.size()),
        inverse_(n_),
        upper_(n_),
        rhs_(n_) {
    for (int s = 0; s < S; ++s) {
      valence_[s] = m.species[s].valence;
      has_magnitude_[std::abs(valence_[s]) - 1] = true;
    }
    currents_.flux.resize(S);
  }

  SolveOutcome solve(SpeciesState& s, double voltage_V, double charge_fraction) override;
  const SpeciesCurrents& converged_currents() const override { return currents_; }

 private:
  void update_concentrations(const SpeciesState& s) {
    for (std::size_t j = 0; j < conc_.size(); ++j) conc_[j] = std::exp(s.log_conc[j]);
  }
  void update_bernoulli(const SpeciesState& s) {
    for (int k = 0; k < n_; ++k) {
      const double d = s.potential[k + 1] - s.potential[k];
      for (int a = 1; a <= kLargestValence; ++a) {
        if (!has_magnitude_[a - 1]) continue;
        const std::size_t j = static_cast<std::size_t>(k) * kLargestValence + (a - 1);
        bernoulli_terms(a * d, b_[j], db_[j]);
      }
    }
  }
  double newton_step(const SpeciesState& s, double lambda, double charge_fraction);

  const SpeciesPoreModel& m_;
  const int n_;
  std::array<int, S> valence_{};
  std::array<bool, kLargestValence> has_magnitude_{};
  std::vector<double> conc_, b_, db_;
  std::vector<Block> inverse_;
  std::vector<Coupling> upper_;
  std::vector<Vector> rhs_;
  SpeciesCurrents currents_;
};

// Builds the Newton system node by node, eliminates it on the way (block Thomas), and leaves
// the Newton step in rhs_. Returns the largest change of any unknown, not finite when the step
// is not.
template <int S>
double FixedNewton<S>::newton_step(const SpeciesState& st, double lambda,
                                   double charge_fraction) {
  const std::vector<double>& u = st.potential;
  const std::vector<double>& fixed = m_.pore.fixed_charge;
  for (int i = 1; i < n_; ++i) {
    const double* c = &conc_[static_cast<std::size_t>(i) * S];
    const double* cl = c - S;
    const double* cr = c + S;
    const double dl = u[i] - u[i - 1];
    const double dr = u[i + 1] - u[i];
    Block diagonal = Block::Zero();
    Coupling lower, upper;
    Vector right;
    lower.column(0) = 1.0;
    upper.column(0) = 1.0;

    double charge = 0.0;
    for (int s = 0; s < S; ++s) charge += valence_[s] * c[s];
    right(0) = -(u[i - 1] - 2.0 * u[i] + u[i + 1] + (charge + charge_fraction * fixed[i]) / lambda);
    diagonal(0, 0) = -2.0;
    for (int s = 0; s < S; ++s) diagonal(0, s + 1) = valence_[s] * c[s] / lambda;

    for (int s = 0; s < S; ++s) {
      const int z = valence_[s];
      const int a = std::abs(z);
      const std::size_t jl = static_cast<std::size_t>(i - 1) * kLargestValence + (a - 1);
      const std::size_t jr = jl + kLargestValence;
      const double bl = b_[jl], bnl = b_[jl] + a * dl, dbl = db_[jl], dbnl = -1.0 - db_[jl];
      const double br = b_[jr], bnr = b_[jr] + a * dr, dbr = db_[jr], dbnr = -1.0 - db_[jr];
      // g = forward·c[k] - backward·c[k+1] on each face; p = dg/dd.
      double fl, gl_back, fr, gr_back, pl, pr;
      if (z > 0) {
        fl = bl, gl_back = bnl, fr = br, gr_back = bnr;
        pl = a * (dbl * cl[s] + dbnl * c[s]);
        pr = a * (dbr * c[s] + dbnr * cr[s]);
      } else {
        fl = bnl, gl_back = bl, fr = bnr, gr_back = br;
        pl = a * -(dbnl * cl[s] + dbl * c[s]);
        pr = a * -(dbnr * c[s] + dbr * cr[s]);
      }
      const double gl = fl * cl[s] - gl_back * c[s];
      const double gr = fr * c[s] - gr_back * cr[s];
      const double scale = 1.0 / c[s];
      right(s + 1) = -((gl - gr) * scale);
      lower.column(s + 1) = -pl * scale;
      lower.diagonal(s) = fl * cl[s] * scale;
      diagonal(s + 1, 0) = (pl + pr) * scale;
      diagonal(s + 1, s + 1) = -(gl_back + fr);
      upper.column(s + 1) = -pr * scale;
      upper.diagonal(s) = gr_back * cr[s] * scale;
    }

    if (i > 1) {
      // F = lower · previous inverse; diagonal -= F · previous upper; right -= F · previous rhs.
      const Block& p = inverse_[i - 1];
      const Coupling& previous_upper = upper_[i - 1];
      Block f;
      f.row(0) = p.row(0);
      for (int s = 1; s <= S; ++s)
        f.row(s) = lower.column(s) * p.row(0) + lower.diagonal(s - 1) * p.row(s);
      diagonal.col(0) -= f * previous_upper.column;
      for (int s = 1; s <= S; ++s) diagonal.col(s) -= f.col(s) * previous_upper.diagonal(s - 1);
      right -= f * rhs_[i - 1];
    }
    inverse_[i] = inverse_of<M>(diagonal);
    upper_[i] = upper;
    rhs_[i] = right;
  }

  double largest = 0.0;
  bool is_finite_step = true;
  for (int i = n_ - 1; i >= 1; --i) {
    Vector x = rhs_[i];
    if (i < n_ - 1) {
      const Vector& next = rhs_[i + 1];
      const Coupling& up = upper_[i];
      x(0) -= next(0);
      for (int s = 1; s <= S; ++s) x(s) -= up.column(s) * next(0) + up.diagonal(s - 1) * next(s);
    }
    rhs_[i] = inverse_[i] * x;
    for (int r = 0; r < M; ++r) {
      is_finite_step = is_finite_step && std::isfinite(rhs_[i](r));
      largest = std::max(largest, std::abs(rhs_[i](r)));
    }
  }
  return is_finite_step ? largest : HUGE_VAL;
}

template <int S>
SolveOutcome FixedNewton<S>::solve(SpeciesState& s, double voltage_V, double charge_fraction) {
  const PoreModel& pore = m_.pore;
  const double h = pore.spacing_m();
  const double lambda = kVacuumPermittivity * pore.relative_permittivity *
                        pore.thermal_voltage_V() / (kFaraday * h * h);  // mol/m³
  set_boundaries(m_, s, voltage_V);
  double smallest_step = HUGE_VAL;
  int smallest_step_iteration = 0;
  bool has_terms = false;
  for (int iteration = 1; iteration <= pore.max_iterations; ++iteration) {
    if (!has_terms) {
      update_concentrations(s);
      update_bernoulli(s);
    }
    has_terms = false;
    const double largest = newton_step(s, lambda, charge_fraction);
    if (!std::isfinite(largest)) return SolveOutcome::Diverged;
    if (largest < smallest_step) {
      smallest_step = largest;
      smallest_step_iteration = iteration;
    } else if (iteration - smallest_step_iteration > kStallIterations) {
      return SolveOutcome::Stalled;
    }
    const double damping = largest > kLargestStep ? kLargestStep / largest : 1.0;
    // Newton's error after a full step is of the order of the step squared.
    const bool may_accept = damping == 1.0 && largest * largest <= pore.tolerance;
    const bool is_tiny = may_accept && largest <= kTinyStep;
    for (int i = 1; i < n_; ++i) {
      s.potential[i] += damping * rhs_[i](0);
      for (int k = 0; k < S; ++k) {
        const std::size_t j = static_cast<std::size_t>(i) * S + k;
        const double updated =
            std::clamp(s.log_conc[j] + damping * rhs_[i](k + 1), kLowestLog, kHighestLog);
        if (is_tiny) conc_[j] *= exp_of_tiny(updated - s.log_conc[j]);
        s.log_conc[j] = updated;
      }
    }
    if (!may_accept) continue;
    if (!is_tiny) update_concentrations(s);
    update_bernoulli(s);
    has_terms = true;
    currents_from_terms(m_, s.potential, conc_.data(), b_.data(), currents_);
    if (!is_finite(s) || !std::isfinite(currents_.current_pA)) return SolveOutcome::Diverged;
    if (currents_.face_spread <= std::max(1e-6, 100.0 * pore.tolerance)) {
      return SolveOutcome::Converged;
    }
  }
  return SolveOutcome::MaxIterations;
}

std::unique_ptr<SpeciesNewton> newton_for(const SpeciesPoreModel& m) {
  switch (m.count()) {
    case 2:
      return std::make_unique<FixedNewton<2>>(m);
    case 3:
      return std::make_unique<FixedNewton<3>>(m);
    case 4:
      return std::make_unique<FixedNewton<4>>(m);
    case 5:
      return std::make_unique<FixedNewton<5>>(m);
    case 6:
      return std::make_unique<FixedNewton<6>>(m);
    default:
      return nullptr;
  }
}

}  // namespace species_detail

SpeciesCurrents species_currents(const SpeciesPoreModel& m, const SpeciesState& s) {
  using namespace species_detail;
  const int n = m.pore.intervals;
  std::vector<double> conc(s.log_conc.size()), b(static_cast<std::size_t>(n) * kLargestValence);
  for (std::size_t j = 0; j < conc.size(); ++j) conc[j] = std::exp(s.log_conc[j]);
  for (int k = 0; k < n; ++k) {
    for (int a = 1; a <= kLargestValence; ++a) {
      double db = 0.0;
      bernoulli_terms(a * (s.potential[k + 1] - s.potential[k]),
                      b[static_cast<std::size_t>(k) * kLargestValence + (a - 1)], db);
    }
  }
  SpeciesCurrents out;
  currents_from_terms(m, s.potential, conc.data(), b.data(), out);
  return out;
}

SpeciesState linear_species_state(const SpeciesPoreModel& m, double voltage_V) {
  const int n = m.pore.intervals;
  const int count = m.count();
  SpeciesState s;
  s.potential.resize(n + 1);
  s.log_conc.resize(static_cast<std::size_t>(n + 1) * count);
  species_detail::set_boundaries(m, s, voltage_V);
  for (int i = 1; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    s.potential[i] = t * s.potential[n];
    for (int k = 0; k < count; ++k) {
      s.log_conc[i * count + k] = (1.0 - t) * s.log_conc[k] + t * s.log_conc[n * count + k];
    }
  }
  return s;
}

}  // namespace kv::pnp
