// Saving a graph of the main window as a picture for publication: PNG, SVG or PDF, chosen
// by the file type picked in the save popup.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "ui/qt_graph.h"
#include "ui_port/ui_port.h"

namespace kv::qt {

// The format a file name asks for by its suffix ("png", "svg", "pdf", any case), or nothing.
std::optional<FigureFormat> figure_format_of(const QString& path);

// Asks for a file name with a save popup that starts in start_directory and writes the
// graph there. A name without one of the three suffixes is saved as PNG with ".png" added.
// A file that cannot be written is reported in an "! Error" popup naming it. Returns the
// path written, or nothing when the popup was cancelled or the file could not be written.
std::optional<std::string> save_graph_figure(QtGraph& graph, Popups& popups,
                                             const std::string& start_directory,
                                             std::string_view title);

}  // namespace kv::qt
