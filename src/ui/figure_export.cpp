/*
 * Asks for a file name, settles the picture format from its suffix and has the graph write itself
 * there. An empty result covers both a cancelled popup and a failed write; only the failure shows
 * a message.
 */
#include "ui/figure_export.h"

#include <QFileInfo>

namespace kv::qt {

std::optional<FigureFormat> figure_format_of(const QString& path) {
  // Only the part after the last dot counts: "fig.v2" has the suffix "v2", gives no format here
  // and is saved as "fig.v2.png".
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("png")) return FigureFormat::Png;
  if (suffix == QLatin1String("svg")) return FigureFormat::Svg;
  if (suffix == QLatin1String("pdf")) return FigureFormat::Pdf;
  return std::nullopt;
}

std::optional<std::string> save_graph_figure(QtGraph& graph, Popups& popups,
                                             const std::string& start_directory,
                                             std::string_view title) {
  const FileDialogRequest request{start_directory, "*.png", "*.png;*.svg;*.pdf", std::string(title),
                                  true};
  const std::optional<std::string> chosen = popups.select_file(request);
  if (!chosen || chosen->empty()) return std::nullopt;

  QString path = QString::fromStdString(*chosen);
  std::optional<FigureFormat> format = figure_format_of(path);
  if (!format) {
    path += QStringLiteral(".png");
    format = FigureFormat::Png;
  }
  // save_figure() returns a reason when it fails and nothing when it succeeds, so entering this
  // branch means failure.
  if (const std::optional<QString> reason = graph.save_figure(path, *format)) {
    popups.message("! Error", "Could not write the graph to\n" + path.toStdString() + ": " +
                                  reason->toStdString());
    return std::nullopt;
  }
  return path.toStdString();
}

}  // namespace kv::qt
