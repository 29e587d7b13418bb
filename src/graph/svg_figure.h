// Publication figures: what a graph view drew, written as a self-contained SVG file with a
// plot frame, linear axes with 1-2-5 ticks, the texts of the view and the direction labels.
#pragma once

#include <string>
#include <vector>

#include "graph_port/recording_graph.h"

namespace kv {

// Texts shown around the plot frame; an empty text is not drawn.
struct FigureLabels {
  std::string exit_label;       // above, at the right edge ("+EXIT" on current views)
  std::string enter_label;      // below, at the right edge ("+ENTER")
  std::string left_end_label;   // under the left end of the x axis (profile graphs)
  std::string right_end_label;  // under the right end of the x axis
  int width_px = 800;
  int height_px = 560;
};

// Writes the recorded plots as an SVG figure. The file is written under a temporary name and
// renamed into place, so a failed write leaves no partial figure. Returns false with the reason
// in `error` when the file cannot be written.
bool write_svg_figure(const RecordingGraph& graph, const FigureLabels& labels,
                      const std::string& path, std::string& error);

// Tick positions on a linear axis from low to high: every multiple of a 1-2-5 step (about six
// intervals over the range) that lies inside it. Empty for an empty or non-finite range.
std::vector<double> nice_ticks(double low, double high);

// A tick label with no more decimals than the tick step needs ("0.5", "-20", "2e-06").
std::string tick_label(double value, double step);

}  // namespace kv
