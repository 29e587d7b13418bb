// Views of the main graph built from the stores held in memory: the measured curve, the GHK
// current and flux curves, the Woodhull curves with and without block, the previous curve and
// the Woodhull free energy of block.
#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "graph/fit_views.h"
#include "graph/view_helpers.h"
#include "graph/views.h"
#include "models/reversal.h"
#include "state/curve_rules.h"
#include "state/list_curves.h"

namespace kv {

namespace {

// A measured curve of this many points or more is drawn as small dots.
constexpr int kFewMeasuredPoints = 100;

// Measured points: the current as black open circles, the blocked current as grey open squares,
// apart from the lines of the model curves and the filled markers a sparse ramp puts on them.
struct MarkerLook {
  PlotStyle style = PlotStyle::FilledCircle;
  Rgb color;
};
constexpr MarkerLook kMeasuredLook{PlotStyle::OpenCircle, colors::black};
constexpr MarkerLook kMeasuredBlockedLook{PlotStyle::OpenSquare, {100, 100, 100}};

std::vector<double> widened(const DataArray& values, std::size_t n) {
  return {values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n)};
}

// The previous-curve store over its valid points, as a line with optional markers.
void plot_previous(Graph& graph, const ModelState& s, const SimArray& y,
                   std::optional<Rgb> marker_color, std::string_view name = "Previous") {
  plot_simulated_curve(graph, s.last_x, y, s.last_num_simulated_pts, colors::grey, marker_color,
                       name);
}

bool is_flux_kind(int raw_type) { return raw_type == RAW_FLX3 || raw_type == RAW_FLX4; }

// Whether a measured curve can join the view the main graph holds: current and flux views
// share its voltage axis; position profiles, conductances and energies do not.
bool takes_measured_curve(MainView view) {
  return view == MainView::Current || view == MainView::Flux || view == MainView::Measured ||
         view == MainView::Fit;
}

constexpr MainViewTexts kMeasuredFluxTexts{ViewKind::Flux, "Measured Flux-Voltage Curve",
                                           "Pore Flux (million ions/s)", "Voltage (mV)"};
constexpr MainViewTexts kMeasuredCurrentTexts{ViewKind::Current, "Measured Current-Voltage Curve",
                                              "Current (pA)", "Voltage (mV)"};

std::string file_name_of(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// One measured curve. list 0: the only curve, drawn in black as "Measured"; otherwise named
// and coloured by its list ("List 2: na_mvpa.iv").
void draw_one_measured_curve(Graph& graph, const MeasuredStore& s, int list) {
  const auto n = static_cast<std::size_t>(std::clamp(s.num_data_points, 0, kMaxDataPoints));
  const std::vector<double> voltage = widened(s.data_voltage, n);  // mV
  const std::string list_name =
      list == 0 ? std::string()
                : "List " + std::to_string(list) + ": " + file_name_of(s.data_filename.view());
  const auto named = [&](std::string name) {
    if (list == 0) return name;
    return name == "Measured" ? list_name : list_name + name.substr(8);
  };
  const MarkerLook current_look =
      list == 0 ? kMeasuredLook : MarkerLook{PlotStyle::OpenCircle, list_color(list)};
  // Many points (a ramp) are drawn as small dots, so that they read as a trace.
  const bool is_dense = s.num_data_points >= kFewMeasuredPoints;
  const auto measured = [&](const DataArray& values, const DataArray* sd, const MarkerLook& look,
                            std::string name) {
    const std::vector<double> y = widened(values, n);
    std::vector<double> y_sd;
    if (sd != nullptr && s.RAWDATASD != 0) y_sd = widened(*sd, n);
    plot_finite_series(graph, Series{named(std::move(name)), voltage, y, y_sd,
                                     is_dense ? PlotStyle::Point : look.style, look.color});
  };
  switch (s.RAWDATATYPE) {
    case RAW_WOOD:
    case RAW_MULTWOOD:
      measured(s.data_current, &s.data_current_sd, current_look, "Measured");
      measured(s.data_blocked_current, &s.data_blocked_current_sd, kMeasuredBlockedLook,
               "Measured, blocked");
      break;
    case RAW_MVPA:
      measured(s.data_current, &s.data_current_sd, current_look, "Measured");
      break;
    case RAW_FLX3:
    case RAW_FLX4:
      measured(s.data_flux1, nullptr, {PlotStyle::OpenCircle, colors::red}, "Measured, ion 1");
      measured(s.data_flux2, nullptr, {PlotStyle::OpenSquare, colors::blue}, "Measured, ion 2");
      if (s.RAWDATATYPE == RAW_FLX4) {
        measured(s.data_flux3, nullptr, {PlotStyle::OpenTriangle, colors::dark_green},
                 "Measured, ion 3");
      }
      break;
    default:
      break;
  }
}

}  // namespace

void begin_main_view(ModelState& s, Graph& main_graph, MainView view) {
  main_graph.delete_plots(true);
  s.main_view = view;
}

void clear_main_view(ModelState& s, Graph& main_graph) {
  main_graph.delete_plots(true);
  main_graph.set_title("");
  main_graph.set_x_name("");
  main_graph.set_y_name("");
  s.main_view = MainView::Empty;
}

ViewOutcome draw_measured_curve_alone(ModelState& s, Graph& main_graph) {
  main_graph.delete_plots(true);
  s.main_view = MainView::Empty;
  return draw_measured_curve(s, main_graph);
}

ViewOutcome draw_measured_curve(ModelState& s, Graph& graph) {
  ViewOutcome outcome;
  const std::vector<int> lists = lists_with_curves(s);
  if (lists.empty()) return outcome;
  // The curve in the measured store leads (the shown list's); otherwise the first list's.
  const MeasuredStore& lead = holds_curve(s) ? s : *list_curve(s, lists.front());
  if (is_incompatible_kind(lead.RAWDATATYPE, s.DATATYPE)) {
    outcome.messages.popup(
        "! Graph Error", " Raw data type loaded for comparison doe not match simulated data type");
    return outcome;
  }
  if (!takes_measured_curve(s.main_view)) {
    if (s.main_view != MainView::Empty) graph.delete_plots(true);
    const MainViewTexts& texts =
        is_flux_kind(lead.RAWDATATYPE) ? kMeasuredFluxTexts : kMeasuredCurrentTexts;
    set_view_texts(graph, texts);
    outcome.labels = texts.kind;
    s.main_view = MainView::Measured;
  }
  // One curve of the shown list: "Measured", in black. Otherwise each curve is named and
  // coloured by its list, and only current curves join the first.
  if (lists.size() == 1 && holds_curve(s)) {
    draw_one_measured_curve(graph, s, 0);
    return outcome;
  }
  for (int k : lists) {
    const MeasuredStore* curve = list_curve(s, k);
    if (curve == &lead || !is_flux_kind(curve->RAWDATATYPE)) draw_one_measured_curve(graph, *curve, k);
  }
  return outcome;
}

void draw_ghk_iv(ModelState& s, Graph& graph) {
  begin_main_view(s, graph, MainView::Current);
  s.DATATYPE = CURVE_CURRENT;
  plot_simulated_curve(graph, s.x, s.current, s.GHK_num_iv_pts, colors::black,
                       sparse_markers(s, colors::black), "GHK current");
}

void draw_ghk_flux(ModelState& s, Graph& graph) {
  s.DATATYPE = CURVE_FLUX3;
  begin_main_view(s, graph, MainView::Flux);
  const int n = s.GHK_num_iv_pts;
  plot_simulated_curve(graph, s.x, s.flux1, n, colors::red, sparse_markers(s, colors::red),
                       s.GHK_ion1_name.view());
  plot_simulated_curve(graph, s.x, s.flux2, n, colors::dark_blue, sparse_markers(s, colors::blue),
                       s.GHK_ion2_name.view());
  plot_simulated_curve(graph, s.x, s.flux3, n, colors::dark_green, sparse_markers(s, colors::green),
                       s.GHK_ion3_name.view());
}

void mark_reversal_potentials(const ModelState& s, Graph& graph, int n) {
  n = std::clamp(n, 0, kMaxSimulatedPoints);
  const auto mark = [&](const SimArray& y) {
    if (const auto vrev = zero_crossing(s.x.data(), y.data(), n)) {
      graph.plot_point(*vrev, 0.0, PlotStyle::Point, colors::black);
    }
  };
  mark(s.current);
  if (s.active_model == ModelKind::Woodhull) mark(s.blocked_current);
}

void draw_woodhull_iv(ModelState& s, Graph& graph) {
  begin_main_view(s, graph, MainView::Current);
  const int n = s.woodhull_num_iv_pts;
  plot_simulated_curve(graph, s.x, s.current, n, colors::red, sparse_markers(s, colors::red),
                       "Unblocked");
  mark_reversal_potentials(s, graph, n);
  // A curve without a crossing leaves the last reversal potential in force.
  const int count = std::clamp(n, 0, kMaxSimulatedPoints);
  if (const auto vrev = zero_crossing(s.x.data(), s.current.data(), count)) {
    s.woodhull_vrev = *vrev;  // mV
  }
  plot_simulated_curve(graph, s.x, s.blocked_current, n, colors::dark_blue,
                       sparse_markers(s, colors::blue), "Blocked");
  // Marks both reversal potentials again, now on top of the blocked curve.
  mark_reversal_potentials(s, graph, n);
  s.DATATYPE = CURVE_WOODHULL;
}

void draw_previous_curve(const ModelState& s, Graph& graph) {
  if (may_draw_previous_current(s)) {
    plot_previous(graph, s, s.last_current, colors::grey);
    if (s.LASTDATATYPE == CURVE_WOODHULL) {
      plot_previous(graph, s, s.last_blocked_current, colors::grey, "Previous, blocked");
    }
    return;
  }
  if (may_draw_previous_flux(s)) {
    plot_previous(graph, s, s.last_flux1, sparse_markers(s, colors::red), "Previous, ion 1");
    plot_previous(graph, s, s.last_flux2, sparse_markers(s, colors::blue), "Previous, ion 2");
    if (s.DATATYPE == CURVE_FLUX3) {
      plot_previous(graph, s, s.last_flux3, sparse_markers(s, colors::green), "Previous, ion 3");
    }
  }
}

void draw_woodhull_dg(ModelState& s, Graph& graph) {
  begin_main_view(s, graph, MainView::BlockEnergy);
  // A Kd of 0 gives minus infinity; such points are left out of the line.
  plot_simulated_curve(graph, s.x, s.woodhull_G, s.woodhull_num_iv_pts, colors::dark_green,
                       sparse_markers(s, colors::dark_green), "Free energy of block");
}

void draw_woodhull_fit(ModelState& s, Graph& graph) {
  begin_main_view(s, graph, MainView::Fit);
  const auto n = static_cast<std::size_t>(std::clamp(s.numfitpts, 0, kMaxFitPoints));
  bool any_list = false;
  for (int list = 1; list <= kNumParamLists; ++list) {
    any_list = any_list || s.use_paramlist[static_cast<std::size_t>(list)] != 0;
  }
  if (!any_list) return;
  // Points measured at several blocker concentrations hold one curve per concentration.
  std::vector<int> group(n, 0);
  if (s.RAWDATATYPE == RAW_MULTWOOD && n <= static_cast<std::size_t>(kMaxDataPoints)) {
    for (std::size_t i = 1; i < n; ++i) {
      const bool same = s.data_conc_internal[i] == s.data_conc_internal[i - 1] &&
                        s.data_conc_external[i] == s.data_conc_external[i - 1];
      group[i] = group[i - 1] + (same ? 0 : 1);
    }
  }
  plot_model_lines(graph, std::span(s.fitarray[0]).first(n), std::span(s.fitarray[2]).first(n),
                   group, "Woodhull fit", fitted_curve_color(0));
}

}  // namespace kv
