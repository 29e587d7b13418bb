// Views of the main graph built from the stores held in memory: the measured curve, the GHK
// current and flux curves, the Woodhull curves with and without block, the previous curve and
// the Woodhull free energy of block.
#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "graph/view_helpers.h"
#include "graph/views.h"
#include "models/reversal.h"
#include "state/curve_rules.h"

namespace kv {

namespace {

// A measured curve has fewer points than this when its flux points are marked in colour.
constexpr int kFewMeasuredPoints = 100;

std::vector<double> widened(const DataArray& values, std::size_t n) {
  return {values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n)};
}

// The previous-curve store over its valid points, as a line with optional markers.
void plot_previous(Graph& graph, const ModelState& s, const SimArray& y,
                   std::optional<Rgb> marker_color) {
  plot_simulated_curve(graph, s.last_x, y, s.last_num_simulated_pts, colors::grey, marker_color,
                       "previous");
}

bool is_flux_kind(int raw_type) { return raw_type == RAW_FLX3 || raw_type == RAW_FLX4; }

// Whether a measured curve can join the view the main graph holds: current and flux views
// share its voltage axis; position profiles, conductances and energies do not.
bool takes_measured_curve(MainView view) {
  return view == MainView::Current || view == MainView::Flux || view == MainView::Measured ||
         view == MainView::Fit;
}

constexpr MainViewTexts kMeasuredFluxTexts{ViewKind::Flux, "Measured Flux-Voltage Curve (Gray)",
                                           "Pore Flux (million ions/s)", "Voltage (mV)"};
constexpr MainViewTexts kMeasuredCurrentTexts{
    ViewKind::Current, "Measured Current-Voltage Curve (Gray)", "Current (pA)", "Voltage (mV)"};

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
  if (s.RAWDATAIV == 0) return outcome;
  if (is_incompatible_kind(s.RAWDATATYPE, s.DATATYPE)) {
    outcome.messages.popup(
        "! Graph Error", " Raw data type loaded for comparison doe not match simulated data type");
    return outcome;
  }
  if (!takes_measured_curve(s.main_view)) {
    if (s.main_view != MainView::Empty) graph.delete_plots(true);
    const MainViewTexts& texts =
        is_flux_kind(s.RAWDATATYPE) ? kMeasuredFluxTexts : kMeasuredCurrentTexts;
    set_view_texts(graph, texts);
    outcome.labels = texts.kind;
    s.main_view = MainView::Measured;
  }
  const auto n = static_cast<std::size_t>(std::clamp(s.num_data_points, 0, kMaxDataPoints));
  const std::vector<double> voltage = widened(s.data_voltage, n);  // mV
  const auto grey_line = [&](const DataArray& values, std::optional<Rgb> marker_color,
                             std::string_view name) {
    const std::vector<double> y = widened(values, n);
    plot_finite(graph, voltage, y, PlotStyle::ThinLine, colors::grey);
    if (n > 0) graph.name_last_plot(name);
    if (marker_color) plot_finite(graph, voltage, y, PlotStyle::FilledCircle, *marker_color);
  };
  const bool few_points = s.num_data_points < kFewMeasuredPoints;
  const auto flux_markers = [&](Rgb color) -> std::optional<Rgb> {
    if (few_points) return color;
    return std::nullopt;
  };
  switch (s.RAWDATATYPE) {
    case RAW_WOOD:
      grey_line(s.data_current, std::nullopt, "measured");
      grey_line(s.data_blocked_current, std::nullopt, "measured, blocked");
      break;
    case RAW_MVPA:
      grey_line(s.data_current, std::nullopt, "measured");
      break;
    case RAW_FLX3:
    case RAW_FLX4:
      grey_line(s.data_flux1, flux_markers(colors::red), "measured, ion 1");
      grey_line(s.data_flux2, flux_markers(colors::blue), "measured, ion 2");
      if (s.RAWDATATYPE == RAW_FLX4) {
        grey_line(s.data_flux3, flux_markers(colors::green), "measured, ion 3");
      }
      break;
    case RAW_MULTWOOD:
      plot_finite(graph, voltage, widened(s.data_current, n), PlotStyle::OpenDiamond, colors::grey);
      if (n > 0) graph.name_last_plot("measured");
      plot_finite(graph, voltage, widened(s.data_blocked_current, n), PlotStyle::OpenDiamond,
                  colors::grey);
      if (n > 0) graph.name_last_plot("measured, blocked");
      break;
    default:
      break;
  }
  return outcome;
}

void draw_ghk_iv(ModelState& s, Graph& graph) {
  begin_main_view(s, graph, MainView::Current);
  s.DATATYPE = CURVE_CURRENT;
  plot_simulated_curve(graph, s.x, s.current, s.GHK_num_iv_pts, colors::black,
                       sparse_markers(s, colors::black), "net current");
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
                       "unblocked");
  mark_reversal_potentials(s, graph, n);
  // A curve without a crossing leaves the last reversal potential in force.
  const int count = std::clamp(n, 0, kMaxSimulatedPoints);
  if (const auto vrev = zero_crossing(s.x.data(), s.current.data(), count)) {
    s.woodhull_vrev = *vrev;  // mV
  }
  plot_simulated_curve(graph, s.x, s.blocked_current, n, colors::dark_blue,
                       sparse_markers(s, colors::blue), "blocked");
  // Marks both reversal potentials again, now on top of the blocked curve.
  mark_reversal_potentials(s, graph, n);
  s.DATATYPE = CURVE_WOODHULL;
}

void draw_previous_curve(const ModelState& s, Graph& graph) {
  if (may_draw_previous_current(s)) {
    plot_previous(graph, s, s.last_current, colors::grey);
    if (s.LASTDATATYPE == CURVE_WOODHULL) {
      plot_previous(graph, s, s.last_blocked_current, colors::grey);
    }
    return;
  }
  if (may_draw_previous_flux(s)) {
    plot_previous(graph, s, s.last_flux1, sparse_markers(s, colors::red));
    plot_previous(graph, s, s.last_flux2, sparse_markers(s, colors::blue));
    if (s.DATATYPE == CURVE_FLUX3) {
      plot_previous(graph, s, s.last_flux3, sparse_markers(s, colors::green));
    }
  }
}

void draw_woodhull_dg(ModelState& s, Graph& graph) {
  begin_main_view(s, graph, MainView::BlockEnergy);
  // A Kd of 0 gives minus infinity; such points are left out of the line.
  plot_simulated_curve(graph, s.x, s.woodhull_G, s.woodhull_num_iv_pts, colors::dark_green,
                       sparse_markers(s, colors::dark_green), "block energy");
}

void draw_woodhull_fit(ModelState& s, Graph& graph) {
  begin_main_view(s, graph, MainView::Fit);
  const auto n = static_cast<std::size_t>(std::clamp(s.numfitpts, 0, kMaxFitPoints));
  const std::span<const double> voltage(s.fitarray[0].data(), n);
  const std::span<const double> model(s.fitarray[2].data(), n);
  for (int list = 1; list <= kNumParamLists; ++list) {
    if (s.use_paramlist[static_cast<std::size_t>(list)] == 0) continue;
    graph.plot_xy(voltage, model, PlotStyle::FilledCircle,
                  kFitListColors[static_cast<std::size_t>(list)]);
    graph.name_last_plot("fit, list " + std::to_string(list));
  }
}

}  // namespace kv
