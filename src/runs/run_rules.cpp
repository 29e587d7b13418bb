// The fields each model's run checks before it runs, with the panels' labels; their ranges come
// from the value rules.
#include "runs/run_rules.h"

#include <cstdio>
#include <initializer_list>
#include <span>

#include "io/value_rules.h"

namespace kv {
namespace {

// A field of the model's own settings: its name in the value rules, its label on the panel.
struct ModelRule {
  // The key that run_refusal looks up; it has to match the name used in the value rules, while the
  // label is free text for the user.
  std::string_view field;
  const char* label;
  // A plain function pointer: the lambdas in the tables capture nothing, so they convert to it and
  // a table can be constexpr.
  double (*value)(const ModelState&);
};

// A field of a parameter list.
struct ListRule {
  std::string_view field;
  const char* label;
  // A member pointer reaches only fields of type double. An integer setting needs ListSettingRule,
  // whose function can cast it.
  double ParamList::*value;
};

// A PNP solver setting of a parameter list (whole numbers among them).
struct ListSettingRule {
  std::string_view field;
  const char* label;
  double (*value)(const ParamList&);
};

// run_refusal gives nothing for an accepted value and otherwise the text of what is accepted,
// which is kept to complete the sentence "it must be ...". A refusal is added to the list and
// checking goes on, so the user sees every wrong value at once.
void check(std::string_view field, const std::string& label, double value,
           std::vector<OutOfRange>& problems) {
  if (auto accepted = run_refusal(field, value)) problems.push_back({label, value, *accepted});
}

void check_model(const ModelState& s, std::span<const ModelRule> rules,
                 std::vector<OutOfRange>& problems) {
  for (const ModelRule& r : rules) check(r.field, r.label, r.value(s), problems);
}
// Lets a caller write its rules in braces, which the span overload would not take directly. The
// span views the list's temporary array, which lives until the call returns; it must not be kept
// longer.
void check_model(const ModelState& s, std::initializer_list<ModelRule> rules,
                 std::vector<OutOfRange>& problems) {
  check_model(s, std::span<const ModelRule>(rules.begin(), rules.size()), problems);
}

// The suffix tells lists apart in the message: "Pore radius (Å)" with " of list 3" names list 3,
// and an empty suffix means the list on the panel or the only list the model uses.
void check_list(const ParamList& l, std::string_view suffix, std::span<const ListRule> rules,
                std::vector<OutOfRange>& problems) {
  for (const ListRule& r : rules) {
    check(r.field, std::string(r.label) + std::string(suffix), l.*r.value, problems);
  }
}

// The same walk for settings read through a function; the rule type of the span chooses the
// overload, which lets check_lists serve both kinds.
void check_list(const ParamList& l, std::string_view suffix,
                std::span<const ListSettingRule> rules, std::vector<OutOfRange>& problems) {
  for (const ListSettingRule& r : rules) {
    check(r.field, std::string(r.label) + std::string(suffix), r.value(l), problems);
  }
}

// The list shown on the panel, then every other list in use.
template <typename Rule>
void check_lists(const ModelState& s, std::span<const Rule> rules,
                 std::vector<OutOfRange>& problems) {
  // The list on the panel is checked even when it is not marked as in use, and its labels carry no
  // suffix because they match what the user sees. current_parameter must be a valid list number.
  check_list(s.list(s.current_parameter), "", rules, problems);
  for (int k = 1; k <= kNumParamLists; ++k) {
    // Passing over the shown list keeps its problems from appearing twice. use_paramlist is
    // indexed by the list number itself, from 1 to kNumParamLists. With list 2 shown and lists 1
    // to 3 in use, the order is 2, 1, 3.
    if (k == s.current_parameter || s.use_paramlist[static_cast<std::size_t>(k)] == 0) continue;
    check_list(s.list(k), " of list " + std::to_string(k), rules, problems);
  }
}

using L = const ParamList&;
// Checked in both PNP modes, since pnp_inputs passes these settings on whether it asks for a ramp
// or a single voltage. The two whole-number settings are cast to double so that all of them go
// through the same check.
constexpr ListSettingRule kPnpSettingRules[] = {
    {"pnp_int1", "Grid intervals", [](L l) { return static_cast<double>(l.grid_intervals); }},
    {"pnp_real1", "Cation diffusion (cm\u00b2/s)", [](L l) { return l.cation_diffusion_cm2_s; }},
    {"pnp_real2", "Anion diffusion (cm\u00b2/s)", [](L l) { return l.anion_diffusion_cm2_s; }},
    {"pnp_real3", "Dielectric constant", [](L l) { return l.relative_permittivity; }},
    {"pnp_real4", "Temperature (K)", [](L l) { return l.temperature_K; }},
    {"pnp_real5", "Tolerance", [](L l) { return l.newton_tolerance; }},
    {"pnp_int2", "Newton iterations", [](L l) { return static_cast<double>(l.max_newton_iterations); }},
};

using S = const ModelState&;
constexpr ModelRule kBarrierEnergyRules[] = {
    {"barrier_ga1", "Ion 1 outer barrier (kT)", [](S m) { return m.barrier_ga1; }},
    {"barrier_ga2", "Ion 1 well (kT)", [](S m) { return m.barrier_ga2; }},
    {"barrier_ga3", "Ion 1 inner barrier (kT)", [](S m) { return m.barrier_ga3; }},
    {"barrier_gb1", "Ion 2 outer barrier (kT)", [](S m) { return m.barrier_gb1; }},
    {"barrier_gb2", "Ion 2 well (kT)", [](S m) { return m.barrier_gb2; }},
    {"barrier_gb3", "Ion 2 inner barrier (kT)", [](S m) { return m.barrier_gb3; }},
};

// The further PNP species of each list that check_lists checks, in the same order.
void check_species(const ModelState& s, std::vector<OutOfRange>& problems) {
  const auto of_list = [&](int k) {
    const std::string suffix = k == s.current_parameter ? "" : " of list " + std::to_string(k);
    // The table's further species leave out the cation and anion, so 2 is added: three further
    // species count as five. The limit and the number shown to the user both refer to this total.
    const std::size_t count = s.list(k).pnp_species.further.size() + 2;
    if (count > kMaxPoreSpecies) {
      problems.push_back({"Number of PNP species" + suffix, static_cast<double>(count),
                          "at most " + std::to_string(kMaxPoreSpecies)});
    }
    // Runs even when there are too many species, so wrong values among them are reported together
    // with the count.
    for (const PoreSpecies& sp : s.list(k).pnp_species.further) {
      // The species' own name leads the label, as in "K valence of list 2", because a list can
      // hold several further species with the same fields.
      const std::string name = sp.name.str() + " ";
      check("species_valence", name + "valence" + suffix, sp.valence, problems);
      // A range from -3 to 3 contains 0, so zero needs a test of its own; its accepted text is
      // written out here instead of coming from the value rules.
      if (sp.valence == 0) {
        problems.push_back({name + "valence" + suffix, 0.0, "a whole number from -3 to 3, not 0"});
      }
      check("species_diffusion_cm2_s", name + "diffusion coefficient (cm\u00b2/s)" + suffix,
            sp.diffusion_cm2_s, problems);
      check("species_internal_conc", name + "conc. in (M)" + suffix, sp.internal_M, problems);
      check("species_external_conc", name + "conc. out (M)" + suffix, sp.external_M, problems);
    }
  };
  // Same order and same choice of lists as check_lists: the shown one first, then the others in
  // use. A list that is neither shown nor in use can hold unfinished species without holding up
  // the run.
  of_list(s.current_parameter);
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (k != s.current_parameter && s.use_paramlist[static_cast<std::size_t>(k)] != 0) of_list(k);
  }
}

// The three ramp fields are defined once and reused in the tables below and in the PNP case, so
// their keys and labels cannot drift apart between models.
constexpr ListRule kInitialVoltage{"initial_voltage", "Initial voltage (V)",
                                   &ParamList::initial_voltage};
constexpr ListRule kFinalVoltage{"final_voltage", "Final voltage (V)", &ParamList::final_voltage};
constexpr ListRule kVoltageStep{"voltage_step", "Voltage step (V)", &ParamList::voltage_step};

// For the models that take only the ramp from a parameter list and have concentrations of their
// own, Woodhull and GHK.
constexpr ListRule kRampRules[] = {kInitialVoltage, kFinalVoltage, kVoltageStep};
// The barrier run takes its baths from each list as well as its ramp, so the four concentrations
// are checked per list.
constexpr ListRule kBarrierListRules[] = {
    {"ion1_internal_conc", "Ion 1 conc. in (M)", &ParamList::ion1_internal_conc},
    {"ion2_internal_conc", "Ion 2 conc. in (M)", &ParamList::ion2_internal_conc},
    {"ion1_external_conc", "Ion 1 conc. out (M)", &ParamList::ion1_external_conc},
    {"ion2_external_conc", "Ion 2 conc. out (M)", &ParamList::ion2_external_conc},
    kInitialVoltage,
    kFinalVoltage,
    kVoltageStep};

// Six significant digits at most, with an exponent for small values: 0.0001 reads "0.0001" and
// 0.00001 reads "1e-05".
std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

// Gathers the problems of one model without changing the state; an empty result means nothing was
// refused. Problems come in the order of the checks, which is the order the user reads them in.
// pnp_iv_mode matters for the PNP model alone. A field that a run starts to use needs a rule in
// that model's case, or its value goes through unchecked.
std::vector<OutOfRange> check_run_values(const ModelState& s, ModelKind model, bool pnp_iv_mode) {
  std::vector<OutOfRange> problems;
  switch (model) {
    case ModelKind::Woodhull:
      check_model(
          s,
          {{"woodhull_external_permeant_conc", "Permeant conc. out (M)",
            [](S m) { return m.woodhull_external_permeant_conc; }},
           {"woodhull_internal_permeant_conc", "Permeant conc. in (M)",
            [](S m) { return m.woodhull_internal_permeant_conc; }},
           {"woodhull_barrier_dd2", "Outer barrier position",
            [](S m) { return m.woodhull_barrier_dd2; }},
           {"woodhull_barrier_dd3", "Well position", [](S m) { return m.woodhull_barrier_dd3; }},
           {"woodhull_barrier_dd4", "Inner barrier position",
            [](S m) { return m.woodhull_barrier_dd4; }},
           {"woodhull_delta", "Block site position \u03b4", [](S m) { return m.woodhull_delta; }},
           {"woodhull_num_channels", "Number of channels",
            [](S m) { return m.woodhull_num_channels; }},
           {"woodhull_internal_conc", "Blocker conc. in (M)",
            [](S m) { return m.woodhull_internal_conc; }},
           {"woodhull_external_conc", "Blocker conc. out (M)",
            [](S m) { return m.woodhull_external_conc; }},
           {"kdzero", "Kd at 0 mV (M)", [](S m) { return m.kdzero; }},
           {"woodhull_barrier_ga1", "Outer barrier (kT)",
            [](S m) { return m.woodhull_barrier_ga1; }},
           {"woodhull_barrier_ga2", "Well (kT)", [](S m) { return m.woodhull_barrier_ga2; }},
           {"woodhull_barrier_ga3", "Inner barrier (kT)",
            [](S m) { return m.woodhull_barrier_ga3; }},
           {"temperature", "Temperature (K)", [](S m) { return m.temperature; }}},
          problems);
      // Only a permeant block brings in the second constant; in the other settings a leftover
      // value in that field must not hold up the run.
      if (s.woodhull_internal_external == PERMEANT_BLOCK) {
        check("kdzero2", "Kd2 (b-2/b+1)", s.kdzero2, problems);
      }
      // List 1 whichever list is on the panel, because woodhull_request takes its ramp from there.
      // That request overwrites the list's concentrations, so only the ramp fields are checked.
      check_list(s.list(1), "", kRampRules, problems);
      break;
    case ModelKind::Barrier:
      check_model(s,
                  {{"barrier_dd2", "Outer barrier position", [](S m) { return m.barrier_dd2; }},
                   {"barrier_dd3", "Well position", [](S m) { return m.barrier_dd3; }},
                   {"barrier_dd4", "Inner barrier position", [](S m) { return m.barrier_dd4; }},
                   {"barrier_num_channels", "Number of channels",
                    [](S m) { return m.barrier_num_channels; }}},
                  problems);
      check_model(s, kBarrierEnergyRules, problems);
      // barrier_request takes every list in use, so all of them are checked, not list 1 alone. The
      // span is spelled out because the template cannot deduce its rule type from a plain array.
      check_lists(s, std::span<const ListRule>(kBarrierListRules), problems);
      break;
    // The braces give the vector below a scope of its own; without them the later case labels
    // would jump past its initialization, which does not compile.
    case ModelKind::Pnp: {
      check_model(s,
                  {{"step_startx1", "Step 1 start", [](S m) { return m.step_startx1; }},
                   {"step_endx1", "Step 1 end", [](S m) { return m.step_endx1; }},
                   {"step_startx2", "Step 2 start", [](S m) { return m.step_startx2; }},
                   {"step_endx2", "Step 2 end", [](S m) { return m.step_endx2; }}},
                  problems);
      // Built at run time because its length depends on the mode: seven fields for profiles, nine
      // for a ramp. The span over it is made only after the insertion, which may move the
      // elements.
      std::vector<ListRule> pore = {
          {"pore_radius", "Pore radius (\u00c5)", &ParamList::pore_radius},
          {"pore_length", "Pore length (\u00c5)", &ParamList::pore_length},
          {"ion1_internal_conc", "Cation conc. in (M)", &ParamList::ion1_internal_conc},
          {"ion1_external_conc", "Cation conc. out (M)", &ParamList::ion1_external_conc},
          {"ion2_internal_conc", "Anion conc. in (M)", &ParamList::ion2_internal_conc},
          {"ion2_external_conc", "Anion conc. out (M)", &ParamList::ion2_external_conc},
          kInitialVoltage};
      // Profile mode computes at the initial voltage alone.
      if (pnp_iv_mode) pore.insert(pore.end(), {kFinalVoltage, kVoltageStep});
      // Each call walks all the lists, so the user reads the pore and bath problems of every list
      // first, then the solver settings of every list, then the further species.
      check_lists(s, std::span<const ListRule>(pore), problems);
      check_lists(s, std::span<const ListSettingRule>(kPnpSettingRules), problems);
      check_species(s, problems);
      break;
    }
    case ModelKind::Ghk:
      // A channel density of exactly 0 is refused by the GHK run itself, with its own message.
      if (s.GHK_num_channels != 0.0) {
        // A nan compares unequal to 0, so it reaches this check and is not taken for the zero
        // case.
        check("GHK_num_channels", "Channels per \u00b5m\u00b2", s.GHK_num_channels, problems);
      }
      check_model(s,
                  {{"GHK_ion1_internal_conc", "Ion 1 conc. in (M)",
                    [](S m) { return m.GHK_ion1_internal_conc; }},
                   {"GHK_ion2_internal_conc", "Ion 2 conc. in (M)",
                    [](S m) { return m.GHK_ion2_internal_conc; }},
                   {"GHK_ion3_internal_conc", "Ion 3 conc. in (M)",
                    [](S m) { return m.GHK_ion3_internal_conc; }},
                   {"GHK_ion1_external_conc", "Ion 1 conc. out (M)",
                    [](S m) { return m.GHK_ion1_external_conc; }},
                   {"GHK_ion2_external_conc", "Ion 2 conc. out (M)",
                    [](S m) { return m.GHK_ion2_external_conc; }},
                   {"GHK_ion3_external_conc", "Ion 3 conc. out (M)",
                    [](S m) { return m.GHK_ion3_external_conc; }},
                   {"GHK_ion1_permeability", "Ion 1 permeability (cm/s)",
                    [](S m) { return m.GHK_ion1_permeability; }},
                   {"GHK_ion2_permeability", "Ion 2 relative permeability",
                    [](S m) { return m.GHK_ion2_permeability; }},
                   {"GHK_ion3_permeability", "Ion 3 relative permeability",
                    [](S m) { return m.GHK_ion3_permeability; }}},
                  problems);
      // ghk_request takes list 1 for the ramp, whichever list is shown. The GHK concentrations are
      // fields of the model itself, checked above, so the list's own are left out.
      check_list(s.list(1), "", kRampRules, problems);
      break;
    // Any other kind has no rules here and comes back with no problems, so a new model passes
    // unchecked until it gets a case.
    default:
      break;
  }
  return problems;
}

// Each problem starts with its own newline, which leaves a blank line after the heading and no
// newline at the end. A pore radius of 0 would read "Pore radius (Å) is 0; it must be ...", so the
// accepted text has to fit after "must be". An empty list still gives the heading, so call this
// only when there are problems.
std::string describe_out_of_range(const std::vector<OutOfRange>& problems) {
  std::string text = "The model was not run. Correct these values first:\n";
  for (const OutOfRange& p : problems) {
    text += "\n" + p.field + " is " + number_text(p.value) + "; it must be " + p.accepted + ".";
  }
  return text;
}

}  // namespace kv
