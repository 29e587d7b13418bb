// Views of the solver results on the main graph: the barrier current and flux curves and the
// PNP current, flux, conductance, potential and concentration views.
#include <array>
#include <charconv>
#include <cstddef>
#include <span>
#include <string>

#include "graph/view_helpers.h"
#include "graph/fit_views.h"
#include "graph/views.h"

namespace kv {

namespace {

// The PNP solver puts the extracellular bath at 0 A, the intracellular one at the pore length.
constexpr const char* kPorePositionAxis = "Distance from the extracellular end (\u00c5)";

std::span<const double> first(const SimArray& values, int n) {
  // n must lie between 0 and the length of the array; a negative n would become a huge count in
  // the cast.
  return std::span(values).first(static_cast<std::size_t>(n));
}

// The initial voltage in mV with one decimal, as the profile titles show it.
std::string initial_voltage_text(double initial_voltage_V) {
  const double voltage_mV = initial_voltage_V * 1000.0;
  // The largest double has 309 digits before the point; with sign, point and one decimal that
  // makes 312 characters.
  std::array<char, 400> text{};  // room for any double in fixed notation
  const auto end = std::to_chars(text.data(), text.data() + text.size(), voltage_mV,
                                 std::chars_format::fixed, 1);
  // to_chars writes no terminating null, so the string is built from the start and end pointers.
  // An input of -0.06 V gives "-60.0".
  return {text.data(), end.ptr};
}

void draw_open_circles(Graph& graph, const ResultPoints& p, const SimArray& y, Rgb color,
                       const std::string& name) {
  // x and y are both cut to p.n, which keeps the pairs aligned and leaves out array entries beyond
  // the results.
  plot_finite_series(
      graph, Series{name, first(p.x, p.n), first(y, p.n), {}, PlotStyle::OpenCircle, color});
}

}  // namespace

void draw_barrier_iv(ModelState& s, Graph& graph) {
  // The view has to be begun before the curve is plotted, since beginning it resets the graph.
  begin_main_view(s, graph, MainView::Current);
  plot_simulated_curve(graph, s.x, s.current, s.barrier_num_iv_pts, colors::black,
                       sparse_markers(s, colors::black), "Barrier model");
}

void draw_barrier_flux(ModelState& s, Graph& graph) {
  begin_main_view(s, graph, MainView::Flux);
  const int n = s.barrier_num_iv_pts;
  plot_simulated_curve(graph, s.x, s.flux1, n, colors::red, sparse_markers(s, colors::red),
                       s.ion1_name.view());
  plot_simulated_curve(graph, s.x, s.flux2, n, colors::dark_blue, sparse_markers(s, colors::blue),
                       s.ion2_name.view());
}

// Adds one list's curve without beginning a view, so calls for several lists accumulate on the
// graph. The caller begins the view once, and s must hold the results of list k at the time of the
// call. Colours repeat after six lists: list 7 gives index 6, which wraps to the colour of list 1.
void draw_barrier_iv_list(const ModelState& s, Graph& graph, int k, bool is_one_of_several) {
  const Rgb color = is_one_of_several ? list_color(k) : colors::black;
  plot_simulated_curve(graph, s.x, s.current, s.barrier_num_iv_pts, color,
                       sparse_markers(s, color),
                       is_one_of_several ? "List " + std::to_string(k) : "Barrier model");
}

// The colours stand for the two ions here, not for the list, so curves of several lists differ
// only by the suffix in their names.
void draw_barrier_flux_list(const ModelState& s, Graph& graph, int k, bool is_one_of_several) {
  const int n = s.barrier_num_iv_pts;
  const std::string list = is_one_of_several ? ", list " + std::to_string(k) : "";
  plot_simulated_curve(graph, s.x, s.flux1, n, colors::red, sparse_markers(s, colors::red),
                       std::string(s.ion1_name.view()) + list);
  plot_simulated_curve(graph, s.x, s.flux2, n, colors::dark_blue, sparse_markers(s, colors::blue),
                       std::string(s.ion2_name.view()) + list);
}

// The name carries the list number even for a single list; is_one_of_several changes only the
// colour.
void draw_pnp_iv_list(const ModelState& s, Graph& graph, int k, bool is_one_of_several) {
  const Rgb color = is_one_of_several ? list_color(k) : colors::black;
  plot_simulated_curve(graph, s.x, s.current, s.pnp_num_iv_pts, color, sparse_markers(s, color),
                       "List " + std::to_string(k));
}

void draw_pnp_flux_list(const ModelState& s, Graph& graph, int k) {
  const int n = s.pnp_num_iv_pts;
  plot_simulated_curve(graph, s.x, s.flux1, n, colors::red, sparse_markers(s, colors::red),
                       "Cation, list " + std::to_string(k));
  plot_simulated_curve(graph, s.x, s.flux2, n, colors::blue, sparse_markers(s, colors::blue),
                       "Anion, list " + std::to_string(k));
}

// Call once before the first draw_pnp_cond_list, which only adds points and would otherwise draw
// over the previous view. The state is updated here as well, so that main_view agrees with the
// titles on the graph.
void begin_pnp_cond_view(ModelState& s, Graph& graph) {
  graph.delete_plots(true);
  graph.set_title("Chord Conductances from PNP");
  graph.set_x_name("Voltage (mV)");
  graph.set_y_name("Conductance (pS)");
  s.main_view = MainView::Conductance;
}

void draw_pnp_cond_list(Graph& graph, const ResultPoints& p, int k) {
  // value1 is the conductance here, but the potential or the cation concentration in the profile
  // views, so p must have been filled for the view being drawn.
  draw_open_circles(graph, p, p.value1, colors::black, "List " + std::to_string(k));
}

void begin_pnp_px_view(ModelState& s, Graph& graph, double initial_voltage_V) {
  graph.delete_plots(true);
  // The voltage is given in volts and converted for the title; the external side is the fixed zero
  // of the potential.
  graph.set_title("PNP Electric Field within the Pore V(internal)=" +
                  initial_voltage_text(initial_voltage_V) + " V(external)=0.0 mV");
  graph.set_x_name(kPorePositionAxis);
  graph.set_y_name("Potential (mV)");
  s.main_view = MainView::PotentialProfile;
}

void draw_pnp_px_list(Graph& graph, const ResultPoints& p, int k) {
  draw_open_circles(graph, p, p.value1, colors::black, "List " + std::to_string(k));
}

void begin_pnp_cx_view(ModelState& s, Graph& graph, double initial_voltage_V) {
  graph.delete_plots(true);
  graph.set_title("PNP Ion Concentration in the Pore at " +
                  initial_voltage_text(initial_voltage_V) + " mV");
  graph.set_x_name(kPorePositionAxis);
  graph.set_y_name("Concentration (M)");
  s.main_view = MainView::ConcentrationProfile;
}

// Both ions share the positions in p.x, with value1 for the cation and value2 for the anion, so
// one ResultPoints yields two series of equal length.
void draw_pnp_cx_list(Graph& graph, const ResultPoints& p, int k) {
  const std::string list = ", list " + std::to_string(k);
  draw_open_circles(graph, p, p.value1, colors::red, "Cation" + list);
  draw_open_circles(graph, p, p.value2, colors::blue, "Anion" + list);
}

}  // namespace kv
