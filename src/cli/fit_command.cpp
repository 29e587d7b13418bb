// `kestrevane-cli fit`: its options checked, then the fit chosen by --model (Woodhull block,
// the default; the barrier model's energy profile; the PNP pore).
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_session.h"
#include "cli/fit_options.h"

namespace kv::cli {
namespace {

int fit(const FitOptions& o) {
  if (const auto problem = fit_options_problem(o)) {
    print_error(*problem);
    return kExitUsage;
  }
  return o.model == "woodhull" ? fit_woodhull_command(o) : fit_model_command(o);
}

std::function<int()> setup_fit(CLI::App& sub) {
  auto o = std::make_shared<FitOptions>();
  add_fit_options(sub, *o);
  return [o]() { return fit(*o); };
}

const bool fit_registered = register_subcommand(
    "fit",
    "Fit a model to measured curves: Woodhull block, or the barrier model's energy profile or "
    "the PNP pore's charge over several curves at once",
    setup_fit);

}  // namespace
}  // namespace kv::cli
