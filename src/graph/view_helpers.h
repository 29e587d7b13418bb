// Pieces shared by every view of the main graph: the texts of a current or flux view, the
// sparse-ramp rule, and the drawing of a simulated curve as a line with optional markers.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "graph_port/graph.h"
#include "state/model_state.h"

namespace kv {

// Current views label the two directions "+EXIT" / "+ENTER" (positive charge), flux views
// "EXIT" / "ENTER" (ions).
enum class ViewKind { Current, Flux };

// The direction labels beside the main graph for a kind of view.
std::string_view exit_label(ViewKind kind);
std::string_view enter_label(ViewKind kind);

// What a current or flux view shows around its curves: the kind (which sets the direction
// labels), the title, the y-axis name and the x-axis name when the view sets one.
struct MainViewTexts {
  ViewKind kind = ViewKind::Current;
  std::string_view title;
  std::string_view y_name;
  std::optional<std::string_view> x_name;
};

// Sets the main graph's title and axis names of a view (the direction labels are the panel's).
void set_view_texts(Graph& graph, const MainViewTexts& texts);

// Markers go over simulated lines only when the ramp of the current parameter list is
// coarser than 3 mV: |voltage_step| > 0.003 V.
bool is_sparse_ramp(const ModelState& state);

// Plots y against x in one style, leaving out every point where x or y is not finite. A line
// is broken at such points (each finite run is its own plot) so that it never bridges a gap.
void plot_finite(Graph& graph, std::span<const double> x, std::span<const double> y,
                 PlotStyle style, Rgb color);

// The same for a whole series: a broken line is named in the legend by its first run; markers
// keep the SD of each point kept.
void plot_finite_series(Graph& graph, const Series& series);

// A model curve computed at measured voltages, drawn as lines: the points of each group (one
// per blocker concentration; empty `group`: one group) joined in order of voltage, so that
// unsorted or repeated measured voltages give no zigzag. The legend names the first line.
void plot_model_lines(Graph& graph, std::span<const double> voltage_mV,
                      std::span<const double> model, std::span<const int> group,
                      std::string_view name, Rgb color);

// A simulated curve over its first n points (clamped to the store's capacity): a thin line in
// line_color and, when marker_color is given, filled circles over it in that colour. The line
// carries `name` in the legend.
void plot_simulated_curve(Graph& graph, const SimArray& x, const SimArray& y, int n, Rgb line_color,
                          std::optional<Rgb> marker_color, std::string_view name = {});

// The marker colour of a simulated curve under the sparse-ramp rule: the colour on a sparse
// ramp, nothing on a dense one.
std::optional<Rgb> sparse_markers(const ModelState& state, Rgb color);

}  // namespace kv
