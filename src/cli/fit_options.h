// The options of `kestrevane-cli fit`, shared by the Woodhull fit and the barrier and PNP fits,
// and the two fits that take them.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "requests/fit_request.h"

namespace kv::cli {

struct FitOptions {
  std::string model = "woodhull";
  std::vector<std::string> data;  // CURVE or CURVE@LIST
  std::optional<std::string> param_file;
  std::vector<std::string> limits;  // NAME=LOW,HIGH
  std::optional<int> iterations;
  std::optional<int> starts;
  std::optional<std::uint32_t> rng_seed;
  std::optional<std::string> output_params;  // parameter file with the fitted values
  bool json = false;
  std::string weight = "none";           // none, relative, sd
  std::optional<std::string> intervals;  // linear, profile
  std::optional<int> threads;            // barrier, pnp: threads of the starts

  // Woodhull fit only.
  std::optional<std::string> block;
  std::optional<double> kd, kd2, zdelta, z, delta, scale;  // seeds
  std::optional<double> tolerance;
  std::optional<double> temperature_K;
  bool run_model = false;
  std::optional<std::string> export_file;
  std::optional<std::string> plot_file;

  // Barrier and PNP fits only: comma-separated variable names.
  std::vector<std::string> free_names, hold_names;
};

// The options of `fit` and their help on its subcommand, read into `options`.
void add_fit_options(CLI::App& sub, FitOptions& options);

// The option rule every fit shares: --starts and --iterations within their bounds, every
// --limit of the form NAME=LOW,HIGH with finite, ordered limits. The refusal names the option.
std::optional<std::string> check_fit_options(const FitOptions& options);

// What the fit refuses before it reads a file: an option of one fit given to another, then the
// rule above.
std::optional<std::string> fit_options_problem(const FitOptions& options);

// The requests of the two kinds of fit made from the options.
WoodhullFitChoices woodhull_choices(const FitOptions& options);
ModelFitChoices model_fit_choices(const FitOptions& options);

int fit_woodhull_command(const FitOptions& options);
// The barrier fit (model "barrier") or the PNP fit (model "pnp").
int fit_model_command(const FitOptions& options);

}  // namespace kv::cli
