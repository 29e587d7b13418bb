/*
 * Turns each -d argument of a fit into a measured curve with its parameter list. Splitting the
 * argument touches no file; reading a curve imports it into a throwaway model state, checks what
 * arrived there and copies the points out. Both functions return nothing on failure and put the
 * reason in error, which they leave alone on success.
 */
#include "cli/fit_pairs.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "cli/cli_session.h"
#include "io/data_files.h"

namespace kv::cli {

std::optional<PairArgument> parse_pair_argument(const std::string& text, int default_list,
                                                std::string& error) {
  const auto at = text.rfind('@');
  if (at == std::string::npos) return PairArgument{text, default_list};
  const std::string list_text = text.substr(at + 1);
  int list = 0;
  const char* end = list_text.data() + list_text.size();
  const auto [stop, failure] = std::from_chars(list_text.data(), end, list);
  // The number must use up the whole text: "3x" stops early, and an empty LIST is already a
  // conversion failure. An '@' in first place would leave no path.
  if (failure != std::errc() || stop != end || list < 1 || list > kNumParamLists || at == 0) {
    error = "-d takes CURVE or CURVE@LIST with LIST a parameter list from 1 to " +
            std::to_string(kNumParamLists) + ": " + text;
    return std::nullopt;
  }
  return PairArgument{text.substr(0, at), list};
}

std::optional<MeasuredCurve> read_measured_current(const std::string& path, bool console_to_stderr,
                                                   std::string& error) {
  // A state of its own, so that reading a curve changes nothing the fit uses.
  const auto scratch = std::make_unique<ModelState>();
  const ImportOutcome imported = import_iv_curve(*scratch, path);
  print_messages(imported.messages, console_to_stderr);
  if (scratch->RAWDATAIV == 0) {
    error = "no measured curve could be read from " + path;
    return std::nullopt;
  }
  const auto type = scratch->RAWDATATYPE;
  if (type != RAW_MVPA && type != RAW_WOOD && type != RAW_MULTWOOD) {
    error = path + " holds fluxes: the fit needs currents (an MVPA, WOOD or MULTWOOD curve)";
    return std::nullopt;
  }
  MeasuredCurve curve;
  curve.name = path;
  for (int i = 0; i < scratch->num_data_points; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double voltage_mV = scratch->data_voltage[k];
    const double current_pA = scratch->data_current[k];
    if (!std::isfinite(voltage_mV) || !std::isfinite(current_pA)) {
      error = path + ": point " + std::to_string(i + 1) + " is not a pair of finite numbers";
      return std::nullopt;
    }
    curve.voltage_mV.push_back(voltage_mV);
    curve.current_pA.push_back(current_pA);
    // Filled for each point or for none, so current_sd_pA is either empty or as long as the
    // voltages.
    if (scratch->RAWDATASD) curve.current_sd_pA.push_back(scratch->data_current_sd[k]);
  }
  return curve;
}

}  // namespace kv::cli
