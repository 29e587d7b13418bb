// Views of the profile graph: the tilted energy profile of the barrier models, the GHK
// concentration gradients and the surface charge of the PNP pore wall.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>

#include "graph/view_helpers.h"
#include "graph/views.h"
#include "physics/constants.h"
#include "state/curve_rules.h"

namespace kv {

namespace {

constexpr double kFaraday = physics::kEnergyViewFaraday_C_per_mol;
constexpr double kKcalPerJoule = physics::kEnergyViewKcalPerJoule;
constexpr double kKcalPerMolKelvin = physics::kEnergyViewGasConstant_kcal_per_mol_K;

// Energy of the voltage drop across the pore, kcal/mol: the electrical work z F V.
double electrical_energy(double pore_voltage_V, double valence) {
  return pore_voltage_V * kFaraday * valence * kKcalPerJoule;
}

// The voltage-dependent part of each ion's energy at the pore ends and barriers, kcal/mol.
struct VoltageEnergies {
  double v_energy_inside_ion1 = 0.0, v_energy_outside_ion1 = 0.0;
  double v_energy_barrier_ga1_ion1 = 0.0, v_energy_barrier_ga2_ion1 = 0.0,
         v_energy_barrier_ga3_ion1 = 0.0;
  double v_energy_inside_ion2 = 0.0, v_energy_outside_ion2 = 0.0;
  double v_energy_barrier_gb1_ion2 = 0.0, v_energy_barrier_gb2_ion2 = 0.0,
         v_energy_barrier_gb3_ion2 = 0.0;
};

bool is_finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

void point_if_finite(Graph& graph, double x, double y, Rgb color) {
  if (is_finite(x, y)) graph.plot_point(x, y, PlotStyle::FilledCircle, color);
}

void line_if_finite(Graph& graph, double x1, double y1, double x2, double y2, Rgb color) {
  if (is_finite(x1, y1) && is_finite(x2, y2)) graph.plot_line(x1, y1, x2, y2, color);
}

// One ion's profile: four segments from the extracellular end (0.0) over the outer barrier,
// the well and the inner barrier to the intracellular end (1.0).
void draw_profile(Graph& graph, double outside, const std::array<double, 3>& x,
                  const std::array<double, 3>& energy, double inside, Rgb color) {
  line_if_finite(graph, 0.0, outside, x[0], energy[0], color);
  line_if_finite(graph, x[0], energy[0], x[1], energy[1], color);
  line_if_finite(graph, x[1], energy[1], x[2], energy[2], color);
  line_if_finite(graph, x[2], energy[2], 1.0, inside, color);
}

}  // namespace

void draw_barrier_profile(const ModelState& s, Graph& graph) {
  const bool is_barrier_model = s.active_model == ModelKind::Barrier;
  graph.delete_plots(true);

  const std::array<double, 3> p =
      is_barrier_model
          ? std::array{s.barrier_dd2, s.barrier_dd3, s.barrier_dd4}
          : std::array{s.woodhull_barrier_dd2, s.woodhull_barrier_dd3, s.woodhull_barrier_dd4};
  const std::array<double, 3> g1 =
      is_barrier_model
          ? std::array{s.barrier_ga1, s.barrier_ga2, s.barrier_ga3}
          : std::array{s.woodhull_barrier_ga1, s.woodhull_barrier_ga2, s.woodhull_barrier_ga3};
  const std::array<double, 3> g2{s.barrier_gb1, s.barrier_gb2, s.barrier_gb3};
  const double kT = s.temperature * kKcalPerMolKelvin;  // kcal/mol

  // Free energy plus the tilt by the membrane field at each electrical distance:
  // E = G kT + delta z F V.
  VoltageEnergies v;
  v.v_energy_inside_ion1 = electrical_energy(s.barrier_pore_voltage, s.barrier_valence1);
  v.v_energy_outside_ion1 = 0.0;
  v.v_energy_barrier_ga1_ion1 = p[0] * v.v_energy_inside_ion1;
  v.v_energy_barrier_ga2_ion1 = p[1] * v.v_energy_inside_ion1;
  v.v_energy_barrier_ga3_ion1 = p[2] * v.v_energy_inside_ion1;
  v.v_energy_inside_ion2 = electrical_energy(s.barrier_pore_voltage, s.barrier_valence2);
  v.v_energy_outside_ion2 = 0.0;
  v.v_energy_barrier_gb1_ion2 = s.barrier_dd2 * v.v_energy_inside_ion2;
  v.v_energy_barrier_gb2_ion2 = s.barrier_dd3 * v.v_energy_inside_ion2;
  v.v_energy_barrier_gb3_ion2 = s.barrier_dd4 * v.v_energy_inside_ion2;

  const std::array<double, 3> e1{v.v_energy_barrier_ga1_ion1 + kT * g1[0],
                                 v.v_energy_barrier_ga2_ion1 + kT * g1[1],
                                 v.v_energy_barrier_ga3_ion1 + kT * g1[2]};
  const std::array<double, 3> e2{v.v_energy_barrier_gb1_ion2 + kT * g2[0],
                                 v.v_energy_barrier_gb2_ion2 + kT * g2[1],
                                 v.v_energy_barrier_gb3_ion2 + kT * g2[2]};
  // Barriers, well and block site are drawn at their electrical distances.
  draw_profile(graph, v.v_energy_outside_ion1, p, e1, v.v_energy_inside_ion1, colors::red);
  if (is_barrier_model) {
    draw_profile(graph, v.v_energy_outside_ion2, p, e2, v.v_energy_inside_ion2, colors::blue);
  }
  for (std::size_t k = 0; k < 3; ++k) {
    if (is_barrier_model) point_if_finite(graph, p[k], e2[k], colors::blue);
    point_if_finite(graph, p[k], e1[k], colors::red);
  }
  if (!is_barrier_model) {
    // The block site as a bar spanning the permeant ion's free energies, in kcal/mol like the
    // axis.
    const auto [g_min, g_max] = std::minmax({g1[0], g1[1], g1[2]});  // kT
    const double e_min = kT * g_min, e_max = kT * g_max;             // kcal/mol
    const double b = s.woodhull_delta;
    line_if_finite(graph, b, e_min, b, e_max, colors::dark_blue);
    point_if_finite(graph, b, e_min, colors::blue);
    point_if_finite(graph, b, e_max, colors::blue);
    point_if_finite(graph, b, 0.0, colors::blue);
  }
}

void draw_ghk_pore(const ModelState& s, Graph& graph) {
  graph.delete_plots(true);
  const std::array<double, 3> external{s.GHK_ion1_external_conc, s.GHK_ion2_external_conc,
                                       s.GHK_ion3_external_conc};  // M
  const std::array<double, 3> internal{s.GHK_ion1_internal_conc, s.GHK_ion2_internal_conc,
                                       s.GHK_ion3_internal_conc};  // M
  const std::array<Rgb, 3> color{colors::red, colors::blue, colors::green};
  for (std::size_t k = 0; k < 3; ++k) {
    line_if_finite(graph, 0.0, external[k], 1.0, internal[k], color[k]);
  }
  for (std::size_t k = 0; k < 3; ++k) point_if_finite(graph, 0.0, external[k], color[k]);
  for (std::size_t k = 0; k < 3; ++k) point_if_finite(graph, 1.0, internal[k], color[k]);
}

void draw_charge_profile(const ModelState& s, Graph& graph) {
  graph.lock_axis(Axis::X);
  graph.set_title("Intra-Pore Surface Charge vs Distance ");
  graph.set_y_name("Charge (e-)");
  graph.delete_plots(true);
  const int n = charge_point_count(s);
  std::array<double, kMaxChargePoints> position{}, charge{};  // fraction, e-
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    position[i] = s.chargepoints[i].position;
    charge[i] = s.chargepoints[i].charge;
  }
  const auto count = static_cast<std::size_t>(n);
  plot_finite(graph, std::span(position).first(count), std::span(charge).first(count),
              PlotStyle::FilledCircle, colors::dark_grey);
}

}  // namespace kv
