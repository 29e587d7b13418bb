// Main-graph figures for the `--plot` option.
#include "cli/figure_option.h"

#include "graph/svg_figure.h"

namespace kv::cli {

bool write_main_graph_figure(Session& session, const std::string& path) {
  FigureLabels labels;
  labels.exit_label = session.panels().get_text(Ctl::MainLabelExit);
  labels.enter_label = session.panels().get_text(Ctl::MainLabelEnter);
  std::string error;
  if (write_svg_figure(session.main_graph(), labels, path, error)) return true;
  print_error(error);
  return false;
}

}  // namespace kv::cli
