// Views of the solver results on the main graph: the barrier current and flux curves read from
// othe1.dat, and the PNP current, flux, conductance, potential and concentration views read
// from each used list's result files. Each reading of a current or flux curve keeps the
// previous curve first.
#include <array>
#include <charconv>
#include <cstddef>
#include <span>
#include <string>

#include "graph/view_helpers.h"
#include "graph/views.h"
#include "io/barrier_files.h"
#include "io/pnp_files.h"
#include "panels/result_display.h"
#include "state/curve_rules.h"

namespace kv {

namespace {

// The PNP solver puts the extracellular bath at 0 A, the intracellular one at the pore length.
constexpr const char* kPorePositionAxis = "Angstroms from the extracellular end";

// Charge of one ion of valence 1 in pC, times 1e6: pA / (z * 0.1602) = million ions/s.
constexpr double kElementaryChargeMillionIonsPerPa = 0.1602;

std::span<const double> first(const SimArray& values, int n) {
  return std::span(values).first(static_cast<std::size_t>(n));
}

bool is_used(const ModelState& s, int k) {
  return s.use_paramlist[static_cast<std::size_t>(k)] != 0;
}

// Ion current (pA) of one channel to its flux (million ions/s). An ion without charge carries
// no current, so its flux cannot be derived from one: it is drawn as 0 and the console says so.
void ion_current_to_flux(SimArray& values, int n, double valence, int ion, Console& console) {
  for (int i = 0; i < n; ++i) {
    auto& v = values[static_cast<std::size_t>(i)];
    v = valence == 0.0 ? 0.0 : v / (valence * kElementaryChargeMillionIonsPerPa);
  }
  if (valence == 0.0 && n > 0) {
    console.print(
        "Ion " + std::to_string(ion) +
        " has valence 0: its flux cannot be derived from its current and is shown as 0.\n");
  }
}

// The file name of list k's result with this base name; nothing (and a console line) when the
// base name is not a plain file name of the working directory.
std::optional<std::string> result_file(Ui& ui, const NameText& base, std::string_view field, int k,
                                       bool is_reported) {
  if (is_plain_file_name(base.view())) return pnp_result_file_name(base.view(), k);
  if (is_reported) {
    ui.console.print("List " + std::to_string(k) + ": " + std::string(field) +
                     " is not a plain file name of the working directory; not read.\n");
  }
  return std::nullopt;
}

// The PNP panel's initial voltage in mV with one decimal, as the profile titles show it.
std::string initial_voltage_text(Ui& ui) {
  const double voltage_mV = ui.panels.get_number(Ctl::PnpInitialVoltage) * 1000.0;
  std::array<char, 400> text{};  // room for any double in fixed notation
  const auto end = std::to_chars(text.data(), text.data() + text.size(), voltage_mV,
                                 std::chars_format::fixed, 1);
  return {text.data(), end.ptr};
}

// One PNP pore view: for each used list in turn, read its points and plot them as open
// circles (`plot` receives the points and the list number); a list whose file is missing ends
// the view without a message.
template <typename Read, typename Plot>
void draw_pnp_pore_view(ModelState& s, Ui& ui, const NameText ParamList::*base,
                        std::string_view field, Read read, Plot plot) {
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (!is_used(s, k)) continue;
    const auto file = result_file(ui, s.list(k).*base, field, k, false);
    if (!file) return;
    const auto points = read(*file);
    if (!points) return;
    plot(*points, k);
  }
}

}  // namespace

void update_barrier_iv_graph(ModelState& s, Ui& ui) {
  set_main_view_texts(ui, ViewKind::Current,
                      "Barrier Current-Voltage Graph (Black=Net Current Gray=Raw or Previous Data)",
                      "Macroscopic Current (pA)");
  const auto results = read_barrier_iv_results();
  if (!results) {
    ui.popups.message("! Error",
                      "Error opening barrier results file; barrier model may not have been run.");
    return;
  }
  // Macroscopic current: one channel's current times the number of channels.
  s.barrier_num_iv_pts = store_current_results(s, *results, s.barrier_num_channels, CURVE_CURRENT);

  ui.main_graph.delete_plots(true);
  s.main_view = MainView::Current;
  plot_simulated_curve(ui.main_graph, s.x, s.current, s.barrier_num_iv_pts, colors::black,
                       sparse_markers(s, colors::black), "net current");
  update_rawdata_graph(s, ui);
  show_reversal_potentials(s, ui, s.barrier_num_iv_pts);
}

void update_barrier_flux_graph(ModelState& s, Ui& ui) {
  set_main_view_texts(ui, ViewKind::Flux,
                      "               Barrier Flux-Voltage Graph (Red=Ion-1 Blue=Ion-2)",
                      "Pore Flux (million ions/s)");
  auto results = read_barrier_ion_currents();
  if (!results) {
    ui.popups.message("! Error",
                      "Error opening barrier results file; barrier model may not have been run.");
    return;
  }
  const int n = results->n;
  // Fluxes of one channel: the number of channels is not applied.
  ion_current_to_flux(results->value1, n, s.barrier_valence1, 1, ui.console);
  ion_current_to_flux(results->value2, n, s.barrier_valence2, 2, ui.console);
  s.barrier_num_iv_pts = store_flux_results(s, *results);

  ui.main_graph.delete_plots(true);
  s.main_view = MainView::Flux;
  plot_simulated_curve(ui.main_graph, s.x, s.flux1, n, colors::red, sparse_markers(s, colors::red),
                       s.ion1_name.view());
  plot_simulated_curve(ui.main_graph, s.x, s.flux2, n, colors::dark_blue,
                       sparse_markers(s, colors::blue), s.ion2_name.view());
}

void update_pnp_iv_graph(ModelState& s, Ui& ui) {
  set_main_view_texts(ui, ViewKind::Current,
                      "      PNP Current-Voltage Graph (Black=Net Current Gray=Raw Data)",
                      "Single Channel Current, pA", "Voltage, mV");
  ui.main_graph.delete_plots(true);
  s.main_view = MainView::Current;
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (!is_used(s, k)) continue;
    const auto file = result_file(ui, s.list(k).iv_result_name, "iv_result_name", k, true);
    if (!file) return;
    const auto results = read_pnp_iv_results(*file);
    if (!results) {
      ui.console.print("Error opening " + *file + " for read.\n");
      return;
    }
    // Single-channel current: the PNP pore is one channel.
    const int n = s.pnp_num_iv_pts = store_current_results(s, *results, 1.0, CURVE_CURRENT);
    plot_simulated_curve(ui.main_graph, s.x, s.current, n, colors::black,
                         sparse_markers(s, colors::black), "list " + std::to_string(k));
    update_rawdata_graph(s, ui);
    show_reversal_potentials(s, ui, s.pnp_num_iv_pts);
  }
}

void update_pnp_flux_graph(ModelState& s, Ui& ui) {
  set_main_view_texts(ui, ViewKind::Flux,
                      "                  PNP Flux-Voltage Graph (Red=Cation Blue=Anion)",
                      "Pore Flux (million ions/s)", "Voltage, mV");
  ui.main_graph.delete_plots(true);
  s.main_view = MainView::Flux;
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (!is_used(s, k)) continue;
    const auto file = result_file(ui, s.list(k).iv_result_name, "iv_result_name", k, true);
    if (!file) return;
    const auto results = read_pnp_flux_results(*file);
    if (!results) {
      ui.console.print("Error opening " + *file + " for read.\n");
      return;
    }
    const int n = s.pnp_num_iv_pts = store_flux_results(s, *results);
    plot_simulated_curve(ui.main_graph, s.x, s.flux1, n, colors::red,
                         sparse_markers(s, colors::red), "cation, list " + std::to_string(k));
    plot_simulated_curve(ui.main_graph, s.x, s.flux2, n, colors::blue,
                         sparse_markers(s, colors::blue), "anion, list " + std::to_string(k));
  }
}

void update_pnp_cond_graph(ModelState& s, Ui& ui) {
  ui.main_graph.delete_plots(true);
  ui.main_graph.set_title("Chord Conductances from PNP");
  ui.main_graph.set_x_name("Voltage, mV");
  ui.main_graph.set_y_name("Conductance (pS)");
  s.main_view = MainView::Conductance;
  draw_pnp_pore_view(s, ui, &ParamList::iv_result_name, "iv_result_name", read_pnp_conductances,
                     [&](const ResultPoints& p, int k) {
                       plot_finite(ui.main_graph, first(p.x, p.n), first(p.value1, p.n),
                                   PlotStyle::OpenCircle, colors::black);
                       if (p.n > 0) ui.main_graph.name_last_plot("list " + std::to_string(k));
                     });
}

void update_pnp_px_graph(ModelState& s, Ui& ui) {
  ui.main_graph.delete_plots(true);
  ui.main_graph.set_title("PNP Electric Field within the Pore V(internal)=" +
                          initial_voltage_text(ui) + " V(external)=0.0 mV");
  ui.main_graph.set_x_name(kPorePositionAxis);
  ui.main_graph.set_y_name("Potential, mV");
  s.main_view = MainView::PotentialProfile;
  draw_pnp_pore_view(s, ui, &ParamList::px_result_name, "px_result_name",
                     read_pnp_potential_profile, [&](const ResultPoints& p, int k) {
                       plot_finite(ui.main_graph, first(p.x, p.n), first(p.value1, p.n),
                                   PlotStyle::OpenCircle, colors::black);
                       if (p.n > 0) ui.main_graph.name_last_plot("list " + std::to_string(k));
                     });
}

void update_pnp_cx_graph(ModelState& s, Ui& ui) {
  ui.main_graph.delete_plots(true);
  ui.main_graph.set_title("PNP Ion Concentration in the Pore at " + initial_voltage_text(ui) +
                          " mV (Red=Cation Blue=Anion)");
  ui.main_graph.set_x_name(kPorePositionAxis);
  ui.main_graph.set_y_name("Concentration (M)");
  s.main_view = MainView::ConcentrationProfile;
  draw_pnp_pore_view(s, ui, &ParamList::cx_result_name, "cx_result_name",
                     read_pnp_concentration_profile, [&](const ResultPoints& p, int k) {
                       const std::string list = ", list " + std::to_string(k);
                       plot_finite(ui.main_graph, first(p.x, p.n), first(p.value1, p.n),
                                   PlotStyle::OpenCircle, colors::red);
                       if (p.n > 0) ui.main_graph.name_last_plot("cation" + list);
                       plot_finite(ui.main_graph, first(p.x, p.n), first(p.value2, p.n),
                                   PlotStyle::OpenCircle, colors::blue);
                       if (p.n > 0) ui.main_graph.name_last_plot("anion" + list);
                     });
}

}  // namespace kv
