/*
 * Keeps a recorded main graph together with the direction labels and texts of its view, and hands
 * graph and labels to the SVG writer, printing the reason when that fails.
 */
#include "cli/figure_option.h"

#include "cli/cli_session.h"
#include "graph/svg_figure.h"

namespace kv::cli {

void MainFigure::set_labels(ViewKind kind) {
  exit_label = kv::exit_label(kind);
  enter_label = kv::enter_label(kind);
}

void MainFigure::clear_labels() {
  exit_label.clear();
  enter_label.clear();
}

void MainFigure::set_texts(const MainViewTexts& texts) {
  set_labels(texts.kind);
  set_view_texts(graph, texts);
}

// An outcome without labels leaves the earlier ones standing; clear_labels is what empties them.
void MainFigure::show(const ViewOutcome& outcome, bool console_to_stderr) {
  if (outcome.labels) set_labels(*outcome.labels);
  print_messages(outcome.messages, console_to_stderr);
}

bool write_main_graph_figure(const MainFigure& figure, const std::string& path) {
  FigureLabels labels;
  labels.exit_label = figure.exit_label;
  labels.enter_label = figure.enter_label;
  std::string error;
  if (write_svg_figure(figure.graph, labels, path, error)) return true;
  print_error(error);
  return false;
}

}  // namespace kv::cli
