// The options of `kestrevane-cli iv` as typed, and the measuring request they make.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "requests/iv_request.h"

namespace kv::cli {

struct IvArguments {
  std::vector<std::string> recordings;  // several: one curve each and a summary
  int channel = 0;
  std::string window, baseline, sweeps, leak, ljp;
  bool is_ramp = false;
  std::vector<std::string> blocked;
  std::vector<double> conc_M;
  std::string side = "external";
  std::optional<std::string> out;
  bool json = false;
};

// The options of `iv` and their help on its subcommand, read into `arguments`.
void add_iv_options(CLI::App& sub, IvArguments& arguments);

// The request the arguments make for one recording; nothing, with the reason in `problem`,
// when an option is malformed or the blocked recordings and their concentrations do not go
// together.
std::optional<IvRequest> iv_request_from(const IvArguments& arguments, const std::string& recording,
                                         std::string& problem);
// The request for the first recording named.
std::optional<IvRequest> iv_request_from(const IvArguments& arguments, std::string& problem);

}  // namespace kv::cli
