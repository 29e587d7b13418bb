// The table of value rules.
#include "io/value_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "io/value_limits.h"

namespace kv {
namespace {

// Ramps run between -1 V and +1 V: beyond that no membrane holds, and a larger number is
// almost always a voltage typed in millivolts.
constexpr double kLargestRunVoltage_V = 1.0;

// Beyond these a file holds a damaged or mistyped value, not an experiment's.
constexpr ValueRange kValence{-10.0, 10.0};
constexpr ValueRange kConcentration{0.0, kMaxConcentration_M};
constexpr ValueRange kVoltage{-kMaxVoltage_V, kMaxVoltage_V};
constexpr ValueRange kVoltageStep{-2 * kMaxVoltage_V, 2 * kMaxVoltage_V};
constexpr ValueRange kStepCharge_e{-1e4, 1e4};
constexpr ValueRange kPoreRadius_A{0.0, 1e4};
constexpr ValueRange kPoreLength_A{0.0, 1e5};
constexpr ValueRange kSpeciesValence{-3.0, 3.0};
// Free diffusion of the fastest ion in water (H+) is about 1e-4 cm²/s.
constexpr ValueRange kSpeciesDiffusion_cm2_s{0.0, 1e-3};

using R = RunRange;

constexpr std::array kRules = {
    ValueRule{"GHK_ion1_valence", R::Any, kValence},
    ValueRule{"GHK_ion2_valence", R::Any, kValence},
    ValueRule{"GHK_ion3_valence", R::Any, kValence},
    ValueRule{"GHK_ion1_internal_conc", R::NonNegative, kConcentration},
    ValueRule{"GHK_ion1_external_conc", R::NonNegative, kConcentration},
    ValueRule{"GHK_ion2_internal_conc", R::NonNegative, kConcentration},
    ValueRule{"GHK_ion2_external_conc", R::NonNegative, kConcentration},
    ValueRule{"GHK_ion3_internal_conc", R::NonNegative, kConcentration},
    ValueRule{"GHK_ion3_external_conc", R::NonNegative, kConcentration},
    ValueRule{"GHK_num_channels", R::Positive, {}},
    ValueRule{"woodhull_z", R::Any, kValence},
    ValueRule{"woodhull_delta", R::Fraction, {}},
    ValueRule{"woodhull_num_channels", R::Positive, {}},
    ValueRule{"woodhull_internal_conc", R::NonNegative, kConcentration},
    ValueRule{"woodhull_external_conc", R::NonNegative, kConcentration},
    ValueRule{"woodhull_internal_permeant_conc", R::NonNegative, kConcentration},
    ValueRule{"woodhull_external_permeant_conc", R::NonNegative, kConcentration},
    ValueRule{"woodhull_barrier_dd2", R::Fraction, {}},
    ValueRule{"woodhull_barrier_dd3", R::Fraction, {}},
    ValueRule{"woodhull_barrier_dd4", R::Fraction, {}},
    ValueRule{"barrier_dd2", R::Fraction, {}},
    ValueRule{"barrier_dd3", R::Fraction, {}},
    ValueRule{"barrier_dd4", R::Fraction, {}},
    ValueRule{"barrier_valence1", R::Any, kValence},
    ValueRule{"barrier_valence2", R::Any, kValence},
    ValueRule{"barrier_valence3", R::Any, kValence},
    ValueRule{"barrier_num_channels", R::Positive, {}},  // a setting of the session
    ValueRule{"step_baseline", R::Any, kStepCharge_e},
    ValueRule{"step_startx1", R::Fraction, {}},
    ValueRule{"step_endx1", R::Fraction, {}},
    ValueRule{"step_height1", R::Any, kStepCharge_e},
    ValueRule{"step_startx2", R::Fraction, {}},
    ValueRule{"step_endx2", R::Fraction, {}},
    ValueRule{"step_height2", R::Any, kStepCharge_e},
    ValueRule{"step_height3", R::Any, kStepCharge_e},
    // Fields of every parameter list.
    ValueRule{"pore_radius", R::Positive, kPoreRadius_A},
    ValueRule{"pore_length", R::Positive, kPoreLength_A},
    ValueRule{"ion1_internal_conc", R::NonNegative, kConcentration},
    ValueRule{"ion2_internal_conc", R::NonNegative, kConcentration},
    ValueRule{"ion1_external_conc", R::NonNegative, kConcentration},
    ValueRule{"ion2_external_conc", R::NonNegative, kConcentration},
    ValueRule{"initial_voltage", R::Voltage, kVoltage},
    ValueRule{"final_voltage", R::Voltage, kVoltage},
    ValueRule{"voltage_step", R::Voltage, kVoltageStep},
    // Each PNP species beyond the list's cation and anion (whole valences, not 0).
    ValueRule{"species_valence", R::Any, kSpeciesValence},
    ValueRule{"species_diffusion_cm2_s", R::Positive, kSpeciesDiffusion_cm2_s},
    ValueRule{"species_internal_conc", R::NonNegative, kConcentration},
    ValueRule{"species_external_conc", R::NonNegative, kConcentration},
};

bool run_accepts(RunRange range, double value) {
  if (!std::isfinite(value)) return false;
  switch (range) {
    case RunRange::Any:
      return true;
    case RunRange::Positive:
      return value > 0.0;
    case RunRange::NonNegative:
      return value >= 0.0;
    case RunRange::Fraction:
      return value >= 0.0 && value <= 1.0;
    case RunRange::Voltage:
      return std::abs(value) <= kLargestRunVoltage_V;
  }
  return true;
}

std::string run_range_text(RunRange range) {
  switch (range) {
    case RunRange::Any:
      return "a finite number";
    case RunRange::Positive:
      return "greater than 0";
    case RunRange::NonNegative:
      return "0 or more";
    case RunRange::Fraction:
      return "from 0 (extracellular) to 1 (intracellular)";
    case RunRange::Voltage:
      return "from -1 to 1 V (volts, not millivolts: -80 mV is -0.08)";
  }
  return {};
}

std::string limit_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::span<const ValueRule> value_rules() { return kRules; }

const ValueRule* value_rule(std::string_view field) {
  const auto found = std::find_if(kRules.begin(), kRules.end(),
                                  [field](const ValueRule& r) { return r.field == field; });
  return found == kRules.end() ? nullptr : &*found;
}

std::optional<std::string> run_refusal(std::string_view field, double value) {
  const ValueRule* rule = value_rule(field);
  if (!rule) return std::nullopt;
  if (!run_accepts(rule->run, value)) return run_range_text(rule->run);
  if (!rule->file_range) return std::nullopt;
  if (value > rule->file_range->high) return "at most " + limit_text(rule->file_range->high);
  if (value < rule->file_range->low) return "at least " + limit_text(rule->file_range->low);
  return std::nullopt;
}

}  // namespace kv
