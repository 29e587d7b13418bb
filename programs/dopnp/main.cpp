// dopnp: solves the Poisson-Nernst-Planck pore described by the run file named on the command
// line and writes the current-voltage and profile files into the working directory.
#include <iostream>

#include "pnp_run.h"

int main(int argc, char** argv) { return kv::pnp::run_dopnp({argv + 1, argv + argc}, std::cerr); }
