// The `--plot FILE` option of the model commands: the main graph as it stands after the
// command, written as an SVG figure.
#pragma once

#include <string>

#include "cli/cli_session.h"

namespace kv::cli {

// Writes the session's main graph with the direction labels its panels show. False, with the
// reason on standard error, when the file cannot be written.
bool write_main_graph_figure(Session& session, const std::string& path);

}  // namespace kv::cli
