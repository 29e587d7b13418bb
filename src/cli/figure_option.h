// The main graph of a model command, kept as plots for the `--plot FILE` option, with the
// direction labels the view shows beside it.
#pragma once

#include <string>

#include "graph/views.h"
#include "graph_port/recording_graph.h"

namespace kv::cli {

struct MainFigure {
  RecordingGraph graph;
  std::string exit_label, enter_label;

  void set_labels(ViewKind kind);
  void clear_labels();
  // The view's direction labels, title and axis names.
  void set_texts(const MainViewTexts& texts);
  // What a view asked for beyond its drawing: its labels, and its messages printed.
  void show(const ViewOutcome& outcome, bool console_to_stderr);
};

// Writes the figure's graph with its direction labels as an SVG figure. False, with the reason
// on standard error, when the file cannot be written.
bool write_main_graph_figure(const MainFigure& figure, const std::string& path);

}  // namespace kv::cli
