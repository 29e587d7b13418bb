// `kestrevane-cli data FILE`: imports a measured curve, sorts, smooths or thins it in the order
// the options are given, and writes it back in the format of its type.
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli_session.h"
#include "cli/json_output.h"
#include "io/data_files.h"
#include "io/number_text.h"
#include "recording/iv_curve.h"
#include "requests/iv_request.h"
#include "processing/data_processing.h"
#include "requests/output_rule.h"

namespace kv::cli {
namespace {

const char* type_name(std::uint8_t type) {
  switch (type) {
    case RAW_WOOD:
      return "WOODHULL";
    case RAW_MVPA:
      return "MVPA";
    case RAW_FLX3:
      return "FLX3";
    case RAW_FLX4:
      return "FLX4";
    case RAW_MULTWOOD:
      return "MULTWOOD";
    default:
      return "none";
  }
}

// Declares the options and returns the action that runs them after the parse. The values sit
// behind shared pointers because the action is called once this function has returned. --sort,
// --average, --smooth and --thin are bound to no variable: the action reads them back from the
// parser, which knows the order they came in.
std::function<int()> setup_data(CLI::App& sub) {
  auto file = std::make_shared<std::string>();
  auto out = std::make_shared<std::optional<std::string>>();
  auto json = std::make_shared<bool>(false);
  sub.add_option("file", *file, "Measured curve to import")->required();
  // Each processing option may be given more than once; they run in the order given.
  sub.add_flag("--sort")->description("Sort the points by voltage");
  sub.add_flag("--average")
      ->description(
          "Average the points measured at one voltage (within 0.05 mV; MULTWOOD: and one pair of "
          "blocker concentrations) into their mean, with the standard deviation of the currents "
          "written as SD columns (header word SD) for `fit --weight sd`");
  // TakeAll keeps each value of a repeated option; with fewer kept, the lookup by position in the
  // action would fail.
  sub.add_option("--smooth", "Sort, then smooth the currents with this window width")
      ->type_name("W")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  sub.add_option("--thin", "Sort, then keep every N-th point")
      ->type_name("N")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  auto ljp = std::make_shared<std::string>();
  sub.add_option("--ljp", *ljp,
                 "Take this liquid-junction potential off every voltage: V_membrane = V_command - "
                 "LJP (for curves measured without it)")
      ->type_name("MV");
  sub.add_option("-o,--output", *out, "Write the processed curve to this file");
  sub.add_flag("--json", *json, "Print a JSON report on standard output");
  // The copied pointers keep the values alive; sub is held by reference, so the CLI::App that owns
  // it must still exist when the action runs, as it does in run_command_line.
  return [file, out, json, ljp, &sub]() {
    std::optional<double> ljp_mV;
    // Parsed here from text, so a missing --ljp stays apart from --ljp 0, which still reaches the
    // header note and the report.
    if (!ljp->empty()) {
      ljp_mV = numtext::read_number(*ljp);
      if (!ljp_mV || std::abs(*ljp_mV) > rec::kMaxJunctionPotential_mV) {
        print_error("--ljp takes the liquid-junction potential in mV, within +-100 (got \"" +
                    *ljp + "\")");
        return kExitUsage;
      }
    }
    // Writing the curve back over itself is processing in place, and is replaced atomically.
    if (*out) {
      // Checked before the import, so a refused output path ends the command with no curve read
      // and no file written.
      if (const auto conflict =
              overwrite_conflict({{**out, "the processed curve of -o", true}},
                                 {{*file, "the measured curve read"}})) {
        print_error(*conflict);
        return kExitFailure;
      }
    }
    const auto state_owner = start_state();
    ModelState& state = *state_owner;
    std::vector<std::string> warnings;
    const ImportOutcome outcome = import_iv_curve(state, *file);
    // With --json the import's console lines go to standard error, leaving standard output to the
    // report. Printing them before the check below puts the reader's own messages ahead of the
    // general error.
    print_messages(outcome.messages, *json);
    if (state.RAWDATAIV == 0) {
      print_error("no measured curve could be read from " + *file);
      return kExitFailure;
    }
    if (outcome.is_truncated) {
      warnings.push_back(*file + " holds more points than the " + std::to_string(kMaxDataPoints) +
                         " that were read");
    }
    // The shift comes before the processing steps wherever --ljp stands on the command line. With
    // --ljp 10 a point at -60 mV becomes -70 mV; a negative potential raises the voltages.
    if (ljp_mV) {
      for (int i = 0; i < state.num_data_points; ++i) {
        state.data_voltage[static_cast<std::size_t>(i)] -= static_cast<float>(*ljp_mV);
      }
    }
    // Values of repeated options, consumed in the order the options were given.
    std::map<std::string, std::size_t> used;
    // Walks the options as typed. A refusal inside this loop returns before the write further
    // down, so the output file is not written, and warnings gathered so far are not printed.
    for (const CLI::Option* option : sub.parse_order()) {
      const std::string name = option->get_name();
      const auto results = option->results();
      if (name == "--sort") {
        sort_measured_points(state);
        continue;
      }
      if (name == "--average") {
        if (state.RAWDATATYPE == RAW_FLX3 || state.RAWDATATYPE == RAW_FLX4) {
          print_error("--average takes a current curve (MVPA, WOOD or MULTWOOD), not fluxes");
          return kExitUsage;
        }
        const ReplicateAverage average = average_replicates(state);
        // An unchanged count is the sign that no points were merged; this is a warning, not a
        // failure, and later steps still run.
        if (average.points_after == average.points_before) {
          warnings.push_back(
              "--average found no voltage measured more than once: nothing "
              "averaged, no SD");
        } else if (average.single_points > 0) {
          warnings.push_back("--average: " + std::to_string(average.single_points) +
                             " voltages were measured once and have no SD (sd weights refuse "
                             "them)");
        }
        continue;
      }
      if (name != "--smooth" && name != "--thin") continue;
      // Counts per option name: for --smooth 5 --thin 2 --smooth 3 the indices are 0, 0 and 1, so
      // the second --smooth picks 3 from its own values 5 and 3.
      const std::size_t index = used[name]++;
      int value = 0;
      try {
        value = std::stoi(results.at(index));
      } catch (const std::exception&) {
        print_error(name + " takes a whole number");
        return kExitUsage;
      }
      // A window of one point or a thinning interval of one would change nothing.
      if (name == "--smooth" && value < 2) {
        print_error("--smooth takes a window of at least 2 points: " + results.at(index));
        return kExitUsage;
      }
      // An interval of 1 passes, though the points still get sorted. Refusing smaller values, with
      // the test above for --smooth, also keeps the division below from meeting a zero.
      if (name == "--thin" && value < 1) {
        print_error("--thin takes an interval of at least 1: " + results.at(index));
        return kExitUsage;
      }
      // A thinned curve must still be one that can be read back.
      const int points = state.num_data_points;
      // Rounds up: 10 points with an interval of 3 keep 3 + 1 = 4, and 12 points also keep 4. The
      // count comes from the state, so a second --thin is judged on the curve the first one left.
      const int kept = points / value + (points % value != 0 ? 1 : 0);
      if (name == "--thin" && kept < kMinimumMeasuredPoints) {
        print_error("--thin " + results.at(index) + " would keep " + std::to_string(kept) +
                    " of the " + std::to_string(points) +
                    " points; a measured curve needs at least " +
                    std::to_string(kMinimumMeasuredPoints));
        return kExitUsage;
      }
      sort_measured_points(state);
      if (name == "--smooth") {
        if (value > state.num_data_points) {
          warnings.push_back("--smooth " + std::to_string(value) + " is wider than the " +
                             std::to_string(state.num_data_points) +
                             " points of the curve: not smoothed");
        }
        gaussian_smooth_data(state, value);
      } else {
        thin_measured_points(state, value);
      }
    }
    for (const auto& warning : warnings) print_error("warning: " + warning);
    if (*out) {
      const std::string note = ljp_mV ? ljp_header_note(*ljp_mV) : std::string();
      const FileWriteOutcome written = write_measured_curve(state, **out, note);
      print_messages(written.messages, *json);
      if (!written.is_written) {
        print_error(written.error);
        return kExitFailure;
      }
    }
    // Reached only when the write, if asked for, succeeded; the point count is that of the
    // processed curve, not of the imported one.
    if (*json) {
      nlohmann::json report;
      report["type"] = type_name(state.RAWDATATYPE);
      report["points"] = state.num_data_points;
      report["sd"] = state.RAWDATASD != 0;
      report["file"] = *file;
      if (ljp_mV) report["ljp_mV"] = *ljp_mV;
      if (!warnings.empty()) report["warnings"] = warnings;
      print_json(report);
    }
    return kExitOk;
  };
}

const bool data_registered = register_subcommand(
    "data", "Import a measured curve, process it and write it back", setup_data);

}  // namespace
}  // namespace kv::cli
