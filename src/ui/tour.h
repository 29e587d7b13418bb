// A scripted first session for the pictures of the user guide: the window at start, each
// model after a run, a measured curve, a Woodhull fit and the user guide, saved as PNG files.
#pragma once

#include <QString>

namespace kv::qt {

class MainWindow;

// Runs the session on `window` (started in a working directory that holds the example files
// param.def and spermine_block.iv) and saves the pictures into `dir`. Returns the number of
// pictures saved.
int run_tour(MainWindow& window, const QString& dir);

}  // namespace kv::qt
