// The table of value rules of the model runs.
#include "runs/run_rules.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <span>

namespace kv {
namespace {

// Ramps run between -1 V and +1 V: beyond that no membrane holds, and a larger number is
// almost always a voltage typed in millivolts.
constexpr double kLargestVoltage_V = 1.0;

enum class Rule { Positive, NonNegative, Fraction, Voltage };

// A field of the model's own settings.
struct ModelRule {
  const char* label;
  double (*value)(const ModelState&);
  Rule rule;
};

// A field of a parameter list.
struct ListRule {
  const char* label;
  double ParamList::*value;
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

void check(const std::string& field, double value, Rule rule, std::vector<OutOfRange>& problems) {
  if (!accepts(rule, value)) problems.push_back({field, value, accepted_range(rule)});
}

void check_model(const ModelState& s, std::initializer_list<ModelRule> rules,
                 std::vector<OutOfRange>& problems) {
  for (const ModelRule& r : rules) check(r.label, r.value(s), r.rule, problems);
}

void check_list(const ParamList& l, std::string_view suffix, std::span<const ListRule> rules,
                std::vector<OutOfRange>& problems) {
  for (const ListRule& r : rules) {
    check(std::string(r.label) + std::string(suffix), l.*r.value, r.rule, problems);
  }
}

// The list shown on the panel, then every other list in use.
void check_lists(const ModelState& s, std::span<const ListRule> rules,
                 std::vector<OutOfRange>& problems) {
  check_list(s.list(s.current_parameter), "", rules, problems);
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (k == s.current_parameter || s.use_paramlist[static_cast<std::size_t>(k)] == 0) continue;
    check_list(s.list(k), " of list " + std::to_string(k), rules, problems);
  }
}

constexpr ListRule kInitialVoltage{"Initial voltage (V)", &ParamList::initial_voltage,
                                   Rule::Voltage};
constexpr ListRule kFinalVoltage{"Final voltage (V)", &ParamList::final_voltage, Rule::Voltage};
constexpr ListRule kVoltageStep{"Voltage step (V)", &ParamList::voltage_step, Rule::Voltage};

constexpr ListRule kRampRules[] = {kInitialVoltage, kFinalVoltage, kVoltageStep};
constexpr ListRule kBarrierListRules[] = {
    {"Ion 1 conc. in (M)", &ParamList::ion1_internal_conc, Rule::NonNegative},
    {"Ion 2 conc. in (M)", &ParamList::ion2_internal_conc, Rule::NonNegative},
    {"Ion 1 conc. out (M)", &ParamList::ion1_external_conc, Rule::NonNegative},
    {"Ion 2 conc. out (M)", &ParamList::ion2_external_conc, Rule::NonNegative},
    kInitialVoltage,
    kFinalVoltage,
    kVoltageStep};

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::vector<OutOfRange> check_run_values(const ModelState& s, ModelKind model, bool pnp_iv_mode) {
  std::vector<OutOfRange> problems;
  using S = const ModelState&;
  switch (model) {
    case ModelKind::Woodhull:
      check_model(
          s,
          {{"Permeant conc. out (M)", [](S m) { return m.woodhull_external_permeant_conc; },
            Rule::NonNegative},
           {"Permeant conc. in (M)", [](S m) { return m.woodhull_internal_permeant_conc; },
            Rule::NonNegative},
           {"Outer barrier position", [](S m) { return m.woodhull_barrier_dd2; }, Rule::Fraction},
           {"Well position", [](S m) { return m.woodhull_barrier_dd3; }, Rule::Fraction},
           {"Inner barrier position", [](S m) { return m.woodhull_barrier_dd4; }, Rule::Fraction},
           {"Block site position \u03b4", [](S m) { return m.woodhull_delta; }, Rule::Fraction},
           {"Number of channels", [](S m) { return m.woodhull_num_channels; }, Rule::Positive},
           {"Blocker conc. in (M)", [](S m) { return m.woodhull_internal_conc; },
            Rule::NonNegative},
           {"Blocker conc. out (M)", [](S m) { return m.woodhull_external_conc; },
            Rule::NonNegative}},
          problems);
      check_list(s.list(1), "", kRampRules, problems);
      break;
    case ModelKind::Barrier:
      check_model(
          s,
          {{"Outer barrier position", [](S m) { return m.barrier_dd2; }, Rule::Fraction},
           {"Well position", [](S m) { return m.barrier_dd3; }, Rule::Fraction},
           {"Inner barrier position", [](S m) { return m.barrier_dd4; }, Rule::Fraction},
           {"Number of channels", [](S m) { return m.barrier_num_channels; }, Rule::Positive}},
          problems);
      check_lists(s, kBarrierListRules, problems);
      break;
    case ModelKind::Pnp: {
      check_model(s,
                  {{"Step 1 start", [](S m) { return m.step_startx1; }, Rule::Fraction},
                   {"Step 1 end", [](S m) { return m.step_endx1; }, Rule::Fraction},
                   {"Step 2 start", [](S m) { return m.step_startx2; }, Rule::Fraction},
                   {"Step 2 end", [](S m) { return m.step_endx2; }, Rule::Fraction}},
                  problems);
      std::vector<ListRule> pore = {
          {"Pore radius (\u00c5)", &ParamList::pore_radius, Rule::Positive},
          {"Pore length (\u00c5)", &ParamList::pore_length, Rule::Positive},
          {"Cation conc. in (M)", &ParamList::ion1_internal_conc, Rule::NonNegative},
          {"Cation conc. out (M)", &ParamList::ion1_external_conc, Rule::NonNegative},
          {"Anion conc. in (M)", &ParamList::ion2_internal_conc, Rule::NonNegative},
          {"Anion conc. out (M)", &ParamList::ion2_external_conc, Rule::NonNegative},
          kInitialVoltage};
      // Profile mode computes at the initial voltage alone.
      if (pnp_iv_mode) pore.insert(pore.end(), {kFinalVoltage, kVoltageStep});
      check_lists(s, pore, problems);
      break;
    }
    case ModelKind::Ghk:
      // A channel density of exactly 0 is refused by the GHK run itself, with its own message.
      if (s.GHK_num_channels < 0.0) {
        check("Channels per \u00b5m\u00b2", s.GHK_num_channels, Rule::Positive, problems);
      }
      check_model(
          s,
          {{"Ion 1 conc. in (M)", [](S m) { return m.GHK_ion1_internal_conc; }, Rule::NonNegative},
           {"Ion 2 conc. in (M)", [](S m) { return m.GHK_ion2_internal_conc; }, Rule::NonNegative},
           {"Ion 3 conc. in (M)", [](S m) { return m.GHK_ion3_internal_conc; }, Rule::NonNegative},
           {"Ion 1 conc. out (M)", [](S m) { return m.GHK_ion1_external_conc; },
            Rule::NonNegative},
           {"Ion 2 conc. out (M)", [](S m) { return m.GHK_ion2_external_conc; },
            Rule::NonNegative},
           {"Ion 3 conc. out (M)", [](S m) { return m.GHK_ion3_external_conc; },
            Rule::NonNegative}},
          problems);
      check_list(s.list(1), "", kRampRules, problems);
      break;
    default:
      break;
  }
  return problems;
}

std::string describe_out_of_range(const std::vector<OutOfRange>& problems) {
  std::string text = "The model was not run. Correct these values first:\n";
  for (const OutOfRange& p : problems) {
    text += "\n" + p.field + " is " + number_text(p.value) + "; it must be " + p.accepted + ".";
  }
  return text;
}

}  // namespace kv
