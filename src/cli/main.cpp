// kestrevane-cli: runs the models, the fit and the file operations of the desktop program in
// the current working directory, for scripted analyses.
#include "cli/cli_session.h"

int main(int argc, char** argv) { return kv::cli::run_command_line(argc, argv); }
