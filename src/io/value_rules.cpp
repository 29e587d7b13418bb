// The table of value rules.
#include "io/value_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "formats/pnp_setting_limits.h"
#include "io/value_limits.h"

namespace kv {
namespace {

// Ramps run between -1 V and +1 V: beyond that no membrane holds, and a larger number is
// almost always a voltage typed in millivolts.
constexpr double kLargestRunVoltage_V = 1.0;

// Beyond these a file holds a damaged or mistyped value, not an experiment's.
constexpr ValueRange kValence{-10.0, 10.0};
// Both ends belong to a file range, because run_refusal compares with < and >. A concentration of
// 0 or of exactly 100 M therefore passes, and 100.1 M is refused with "at most 100".
constexpr ValueRange kConcentration{0.0, kMaxConcentration_M};
constexpr ValueRange kVoltage{-kMaxVoltage_V, kMaxVoltage_V};
// Two voltages within ±10 V differ by at most 20 V, so a step gets twice the voltage limit, with
// either sign. A run is stricter: the table gives voltage_step the Voltage range, which ends at ±1
// V.
constexpr ValueRange kVoltageStep{-2 * kMaxVoltage_V, 2 * kMaxVoltage_V};
constexpr ValueRange kStepCharge_e{-1e4, 1e4};
constexpr ValueRange kPoreRadius_A{0.0, 1e4};
constexpr ValueRange kPoreLength_A{0.0, 1e5};
constexpr ValueRange kEnergy_kT{-1000.0, 1000.0};
// The table uses this absolute range for ion 1 and the relative range below for ions 2 and 3, so
// the two must not be swapped.
constexpr ValueRange kPermeability_cm_s{0.0, 1.0};
constexpr ValueRange kRelativePermeability{0.0, 1e6};
constexpr ValueRange kDissociation_M{0.0, 1e6};
// Channels of a cell (or per µm² for the GHK model): above these a current is no longer a
// number a double holds for every voltage.
constexpr ValueRange kChannels{0.0, 1e12};
// Used as bounds, not as a file range, so the low end of 0 is open: a density of 0 is refused by
// within.
constexpr ValueRange kChannelDensity_per_um2{0.0, 1e6};

// Takes the ends of a solver setting from the solver's own limits, so that a change there reaches
// the table without a second edit.
constexpr ValueRange setting(pnp::SettingRange r) { return {r.low, r.high}; }
constexpr ValueRange kSpeciesValence{-3.0, 3.0};
// Free diffusion of the fastest ion in water (H+) is about 1e-4 cm²/s.
constexpr ValueRange kSpeciesDiffusion_cm2_s{0.0, 1e-3};

using R = RunRange;

// The third place is the file range and {} there means none, so the run range decides alone. The
// fourth place is the bounds, read by Within and DefaultOr. A rule of those two kinds needs it:
// the default bounds of 0 to 0 let no value through within, which would leave DefaultOr accepting
// 0 alone. Field names should stay unique, since the search stops at the first match.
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
    ValueRule{"GHK_ion1_permeability", R::NonNegative, kPermeability_cm_s},
    ValueRule{"GHK_ion2_permeability", R::NonNegative, kRelativePermeability},
    ValueRule{"GHK_ion3_permeability", R::NonNegative, kRelativePermeability},
    ValueRule{"GHK_num_channels", R::Within, {}, kChannelDensity_per_um2},
    ValueRule{"woodhull_z", R::Any, kValence},
    ValueRule{"woodhull_delta", R::Fraction, {}},
    ValueRule{"woodhull_num_channels", R::Within, {}, kChannels},
    ValueRule{"kdzero", R::Positive, kDissociation_M},
    ValueRule{"kdzero2", R::Positive, kDissociation_M},
    ValueRule{"woodhull_barrier_ga1", R::Any, kEnergy_kT},
    ValueRule{"woodhull_barrier_ga2", R::Any, kEnergy_kT},
    ValueRule{"woodhull_barrier_ga3", R::Any, kEnergy_kT},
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
    ValueRule{"barrier_ga1", R::Any, kEnergy_kT},
    ValueRule{"barrier_ga2", R::Any, kEnergy_kT},
    ValueRule{"barrier_ga3", R::Any, kEnergy_kT},
    ValueRule{"barrier_gb1", R::Any, kEnergy_kT},
    ValueRule{"barrier_gb2", R::Any, kEnergy_kT},
    ValueRule{"barrier_gb3", R::Any, kEnergy_kT},
    // Settings of the session, not of the file.
    ValueRule{"barrier_num_channels", R::Within, {}, kChannels},
    ValueRule{"temperature", R::Within, {}, setting(pnp::kTemperatureRange_K)},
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
    // The PNP solver's settings of every list.
    ValueRule{"pnp_int1", R::DefaultOr, {}, setting(pnp::kGridIntervalsRange)},
    ValueRule{"pnp_real1", R::DefaultOr, {}, setting(pnp::kDiffusionRange_cm2_s)},
    ValueRule{"pnp_real2", R::DefaultOr, {}, setting(pnp::kDiffusionRange_cm2_s)},
    ValueRule{"pnp_real3", R::DefaultOr, {}, setting(pnp::kPermittivityRange)},
    ValueRule{"pnp_real4", R::DefaultOr, {}, setting(pnp::kTemperatureRange_K)},
    ValueRule{"pnp_real5", R::DefaultOr, {}, setting(pnp::kToleranceRange)},
    ValueRule{"pnp_int2", R::DefaultOr, {}, setting(pnp::kNewtonIterationsRange)},
    // Each PNP species beyond the list's cation and anion (whole valences, not 0).
    ValueRule{"species_valence", R::Any, kSpeciesValence},
    ValueRule{"species_diffusion_cm2_s", R::Positive, kSpeciesDiffusion_cm2_s},
    ValueRule{"species_internal_conc", R::NonNegative, kConcentration},
    ValueRule{"species_external_conc", R::NonNegative, kConcentration},
};

// A low bound of exactly 0 marks an open end, and any other low bound is included. With bounds 0
// to 1e12 a value of 0 fails and 1e12 passes; with bounds 1 to 1000 the value 1 passes. A range
// that includes 0 cannot be written this way, which is why DefaultOr tests for 0 separately.
bool within(const ValueRange& r, double value) {
  return (r.low == 0.0 ? value > 0.0 : value >= r.low) && value <= r.high;
}

bool run_accepts(const ValueRule& rule, double value) {
  // Needed ahead of the switch: Any would accept NaN, and infinity would pass both "> 0" and ">=
  // 0". It also means that run_refusal compares finite values when it goes on to the file range.
  if (!std::isfinite(value)) return false;
  switch (rule.run) {
    case RunRange::Any:
      return true;
    case RunRange::Positive:
      return value > 0.0;
    case RunRange::NonNegative:
      return value >= 0.0;
    case RunRange::Fraction:
      return value >= 0.0 && value <= 1.0;
    case RunRange::Voltage:
      // The sign is free, so -0.08 passes, while -80, a voltage typed in millivolts, is refused.
      return std::abs(value) <= kLargestRunVoltage_V;
    case RunRange::Within:
      return within(rule.bounds, value);
    case RunRange::DefaultOr:
      return value == 0.0 || within(rule.bounds, value);
  }
  // The switch has no default, so a compiler can warn about an enumerator without a case. Such an
  // enumerator would end up here and accept any finite value.
  return true;
}

// %g gives at most six significant digits and drops trailing zeros, so 1e9 prints as "1e+09" and
// 100.0 as "100". The longest such text, with sign and exponent, fits well inside 32 characters.
std::string limit_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Must say the same as within: a low bound of 0 is worded as excluded, any other as included.
// Change the two together.
std::string bounds_text(const ValueRange& r) {
  if (r.low == 0.0) return "greater than 0 and at most " + limit_text(r.high);
  return "from " + limit_text(r.low) + " to " + limit_text(r.high);
}

// The texts finish the phrase "it must be ..." in value_refusal and follow the colon in
// limits_refusal, so they start in lower case and carry no full stop. Each case has to match the
// test of the same enumerator in run_accepts.
std::string run_range_text(const ValueRule& rule) {
  switch (rule.run) {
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
    case RunRange::Within:
      return bounds_text(rule.bounds);
    case RunRange::DefaultOr:
      return "0 (the default) or " + bounds_text(rule.bounds);
  }
  return {};
}

}  // namespace

// The span views a constant table with static storage, so it stays valid for the whole run of the
// program.
std::span<const ValueRule> value_rules() { return kRules; }

// Compares whole names, with case, from the start of the table. The pointer leads into the
// constant table: the caller must not free it and may keep it.
const ValueRule* value_rule(std::string_view field) {
  const auto found = std::find_if(kRules.begin(), kRules.end(),
                                  [field](const ValueRule& r) { return r.field == field; });
  return found == kRules.end() ? nullptr : &*found;
}

// The run range is tested before the file range, so its wording wins when both would refuse. An
// initial_voltage of 12 gets the text about volts and millivolts, not "at most 10". A
// barrier_valence1 of 12 passes Any and is then refused with "at most 10".
std::optional<std::string> run_refusal(std::string_view field, double value) {
  const ValueRule* rule = value_rule(field);
  if (!rule) return std::nullopt;
  if (!run_accepts(*rule, value)) return run_range_text(*rule);
  if (!rule->file_range) return std::nullopt;
  if (value > rule->file_range->high) return "at most " + limit_text(rule->file_range->high);
  if (value < rule->file_range->low) return "at least " + limit_text(rule->file_range->low);
  return std::nullopt;
}

// For GHK_ion1_valence and 12 the result is "GHK_ion1_valence is 12; it must be at most 10". A
// field without a rule gives nothing, just like an accepted value.
std::optional<std::string> value_refusal(std::string_view field, double value) {
  const auto accepted = run_refusal(field, value);
  if (!accepted) return std::nullopt;
  return std::string(field) + " is " + limit_text(value) + "; it must be " + *accepted;
}

// Tests low before high and reports the first limit refused. It does not compare the two limits
// with each other, so their order is left to the caller.
std::optional<std::string> limits_refusal(std::string_view field, double low, double high) {
  for (const double limit : {low, high}) {
    if (const auto accepted = run_refusal(field, limit)) {
      return "the limit " + limit_text(limit) + " of " + std::string(field) +
             " lies outside what it may hold: " + *accepted;
    }
  }
  return std::nullopt;
}

}  // namespace kv
