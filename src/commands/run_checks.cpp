// Range checks of the model panels before a run.
#include "commands/run_checks.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "commands/main_panel.h"

namespace kv {
namespace {

// Ramps run between -1 V and +1 V: beyond that no membrane holds, and a larger number is
// almost always a voltage typed in millivolts.
constexpr double kLargestVoltage_V = 1.0;

enum class Rule { Positive, NonNegative, Fraction, Voltage };

struct Check {
  Ctl control;
  const char* field;
  Rule rule;
};

bool accepts(Rule rule, double value) {
  if (!std::isfinite(value)) return false;
  switch (rule) {
    case Rule::Positive:
      return value > 0.0;
    case Rule::NonNegative:
      return value >= 0.0;
    case Rule::Fraction:
      return value >= 0.0 && value <= 1.0;
    case Rule::Voltage:
      return std::abs(value) <= kLargestVoltage_V;
  }
  return true;
}

std::string accepted_range(Rule rule) {
  switch (rule) {
    case Rule::Positive:
      return "greater than 0";
    case Rule::NonNegative:
      return "0 or more";
    case Rule::Fraction:
      return "from 0 (extracellular) to 1 (intracellular)";
    case Rule::Voltage:
      return "from -1 to 1 V (volts, not millivolts: -80 mV is -0.08)";
  }
  return {};
}

void check_fields(const Panels& panels, std::initializer_list<Check> checks,
                  std::vector<OutOfRange>& problems) {
  for (const Check& c : checks) {
    const double value = panels.get_number(c.control);
    if (!accepts(c.rule, value)) problems.push_back({c.field, value, accepted_range(c.rule)});
  }
}

void check_value(const std::string& field, double value, Rule rule,
                 std::vector<OutOfRange>& problems) {
  if (!accepts(rule, value)) problems.push_back({field, value, accepted_range(rule)});
}

// The PNP lists in use other than the one on the panel: the run reads them from the state.
void check_other_pnp_lists(const ModelState& state, std::vector<OutOfRange>& problems) {
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (k == state.current_parameter || state.use_paramlist[static_cast<std::size_t>(k)] == 0) {
      continue;
    }
    const ParamList& l = state.list(k);
    const std::string of_list = " of list " + std::to_string(k);
    check_value("Pore radius (\u00c5)" + of_list, l.pore_radius, Rule::Positive, problems);
    check_value("Pore length (\u00c5)" + of_list, l.pore_length, Rule::Positive, problems);
    check_value("Cation conc. in (M)" + of_list, l.ion1_internal_conc, Rule::NonNegative, problems);
    check_value("Cation conc. out (M)" + of_list, l.ion1_external_conc, Rule::NonNegative,
                problems);
    check_value("Anion conc. in (M)" + of_list, l.ion2_internal_conc, Rule::NonNegative, problems);
    check_value("Anion conc. out (M)" + of_list, l.ion2_external_conc, Rule::NonNegative, problems);
    check_value("Initial voltage (V)" + of_list, l.initial_voltage, Rule::Voltage, problems);
    check_value("Final voltage (V)" + of_list, l.final_voltage, Rule::Voltage, problems);
    check_value("Voltage step (V)" + of_list, l.voltage_step, Rule::Voltage, problems);
  }
}

std::string value_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::vector<OutOfRange> check_run_values(const ModelState& state, const Panels& panels, int model) {
  std::vector<OutOfRange> problems;
  switch (model) {
    case WOODHULL_MODEL:
      check_fields(panels,
                   {{Ctl::WoodExternalPermeantConc, "Permeant conc. out (M)", Rule::NonNegative},
                    {Ctl::WoodInternalPermeantConc, "Permeant conc. in (M)", Rule::NonNegative},
                    {Ctl::WoodDd2, "Outer barrier position", Rule::Fraction},
                    {Ctl::WoodDd3, "Well position", Rule::Fraction},
                    {Ctl::WoodDd4, "Inner barrier position", Rule::Fraction},
                    {Ctl::WoodDelta, "Block site position \u03b4", Rule::Fraction},
                    {Ctl::WoodNumChannels, "Number of channels", Rule::Positive},
                    {Ctl::WoodInternalConc, "Blocker conc. in (M)", Rule::NonNegative},
                    {Ctl::WoodExternalConc, "Blocker conc. out (M)", Rule::NonNegative},
                    {Ctl::WoodInitialVoltage, "Initial voltage (V)", Rule::Voltage},
                    {Ctl::WoodFinalVoltage, "Final voltage (V)", Rule::Voltage},
                    {Ctl::WoodVoltageStep, "Voltage step (V)", Rule::Voltage}},
                   problems);
      break;
    case BARRIER_MODEL:
      check_fields(panels,
                   {{Ctl::BarIon1InternalConc, "Ion 1 conc. in (M)", Rule::NonNegative},
                    {Ctl::BarIon2InternalConc, "Ion 2 conc. in (M)", Rule::NonNegative},
                    {Ctl::BarIon1ExternalConc, "Ion 1 conc. out (M)", Rule::NonNegative},
                    {Ctl::BarIon2ExternalConc, "Ion 2 conc. out (M)", Rule::NonNegative},
                    {Ctl::BarDd2, "Outer barrier position", Rule::Fraction},
                    {Ctl::BarDd3, "Well position", Rule::Fraction},
                    {Ctl::BarDd4, "Inner barrier position", Rule::Fraction},
                    {Ctl::BarNumChannels, "Number of channels", Rule::Positive},
                    {Ctl::BarInitialVoltage, "Initial voltage (V)", Rule::Voltage},
                    {Ctl::BarFinalVoltage, "Final voltage (V)", Rule::Voltage},
                    {Ctl::BarVoltageStep, "Voltage step (V)", Rule::Voltage}},
                   problems);
      break;
    case PNP_MODEL:
      check_fields(panels,
                   {{Ctl::PnpStartX1, "Step 1 start", Rule::Fraction},
                    {Ctl::PnpEndX1, "Step 1 end", Rule::Fraction},
                    {Ctl::PnpStartX2, "Step 2 start", Rule::Fraction},
                    {Ctl::PnpEndX2, "Step 2 end", Rule::Fraction},
                    {Ctl::PnpRadius, "Pore radius (\u00c5)", Rule::Positive},
                    {Ctl::PnpLength, "Pore length (\u00c5)", Rule::Positive},
                    {Ctl::PnpCationInternalConc, "Cation conc. in (M)", Rule::NonNegative},
                    {Ctl::PnpCationExternalConc, "Cation conc. out (M)", Rule::NonNegative},
                    {Ctl::PnpAnionInternalConc, "Anion conc. in (M)", Rule::NonNegative},
                    {Ctl::PnpAnionExternalConc, "Anion conc. out (M)", Rule::NonNegative},
                    {Ctl::PnpInitialVoltage, "Initial voltage (V)", Rule::Voltage}},
                   problems);
      // Profile mode computes at the initial voltage alone.
      if (pnp_iv_mode(panels)) {
        check_fields(panels,
                     {{Ctl::PnpFinalVoltage, "Final voltage (V)", Rule::Voltage},
                      {Ctl::PnpVoltageStep, "Voltage step (V)", Rule::Voltage}},
                     problems);
      }
      check_other_pnp_lists(state, problems);
      break;
    case GHK_MODEL:
      // A channel density of exactly 0 is refused by the GHK run itself, with its own message.
      if (const double density = panels.get_number(Ctl::GhkNumChannels); density < 0.0) {
        check_value("Channels per \u00b5m\u00b2", density, Rule::Positive, problems);
      }
      check_fields(panels,
                   {{Ctl::GhkInternalConc1, "Ion 1 conc. in (M)", Rule::NonNegative},
                    {Ctl::GhkInternalConc2, "Ion 2 conc. in (M)", Rule::NonNegative},
                    {Ctl::GhkInternalConc3, "Ion 3 conc. in (M)", Rule::NonNegative},
                    {Ctl::GhkExternalConc1, "Ion 1 conc. out (M)", Rule::NonNegative},
                    {Ctl::GhkExternalConc2, "Ion 2 conc. out (M)", Rule::NonNegative},
                    {Ctl::GhkExternalConc3, "Ion 3 conc. out (M)", Rule::NonNegative},
                    {Ctl::GhkInitialVoltage, "Initial voltage (V)", Rule::Voltage},
                    {Ctl::GhkFinalVoltage, "Final voltage (V)", Rule::Voltage},
                    {Ctl::GhkVoltageStep, "Voltage step (V)", Rule::Voltage}},
                   problems);
      break;
    default:
      break;
  }
  return problems;
}

std::string describe_out_of_range(const std::vector<OutOfRange>& problems) {
  std::string text = "The model was not run. Correct these values first:\n";
  for (const OutOfRange& p : problems) {
    text += "\n" + p.field + " is " + value_text(p.value) + "; it must be " + p.accepted + ".";
  }
  return text;
}

bool values_fit_for_run(const ModelState& state, Ui& ui, int model) {
  const std::vector<OutOfRange> problems = check_run_values(state, ui.panels, model);
  if (problems.empty()) return true;
  ui.popups.message(kOutOfRangeTitle, describe_out_of_range(problems));
  return false;
}

}  // namespace kv
