/*
 * Copies values between the model state and the controls of the panels: the Get functions read
 * controls into the state, the Set functions write the state to the controls. Tables pairing a
 * control with a state member carry most of the numbers. Seven concentration and voltage fields of
 * a parameter list appear on three panels at once, so storing from one panel is followed by
 * show_list_fields, which brings the others into line. Functions that work on the current list
 * depend on current_parameter being right before they are called.
 */
#include "panels/bindings.h"

#include <cstddef>

#include "models/charge_profile.h"

namespace kv {
namespace {

// A numeric field and the variable it shows.
struct NumberBinding {
  Ctl control;
  // A pointer to member, so one constant table serves whichever state object is passed in.
  double ModelState::*member;
};

// The array length is deduced, so a new row in a table is picked up by both the reading and the
// writing direction without further changes.
template <std::size_t N>
void get_numbers(ModelState& s, const Panels& p, const NumberBinding (&bindings)[N]) {
  for (const auto& b : bindings) s.*b.member = p.get_number(b.control);
}
template <std::size_t N>
void set_numbers(const ModelState& s, Panels& p, const NumberBinding (&bindings)[N]) {
  for (const auto& b : bindings) p.set_number(b.control, s.*b.member);
}

// The seven shared list fields as one panel shows them.
struct SharedFieldControls {
  // The constants below fill these members by position, so reordering the declarations would
  // silently connect controls to the wrong list fields.
  Ctl ion1_internal, ion2_internal, ion1_external, ion2_external;
  Ctl initial_voltage, final_voltage, voltage_step;

  // Tells store_list_field which panel an edited control belongs to.
  bool holds(Ctl c) const {
    for (Ctl own : {ion1_internal, ion2_internal, ion1_external, ion2_external, initial_voltage,
                    final_voltage, voltage_step}) {
      if (own == c) return true;
    }
    return false;
  }
};
constexpr SharedFieldControls kBarrierShared{Ctl::BarIon1InternalConc, Ctl::BarIon2InternalConc,
                                             Ctl::BarIon1ExternalConc, Ctl::BarIon2ExternalConc,
                                             Ctl::BarInitialVoltage,   Ctl::BarFinalVoltage,
                                             Ctl::BarVoltageStep};
// Here ion 1 of the list is the cation and ion 2 the anion, as on the parameter panel.
constexpr SharedFieldControls kPnpShared{Ctl::PnpCationInternalConc, Ctl::PnpAnionInternalConc,
                                         Ctl::PnpCationExternalConc, Ctl::PnpAnionExternalConc,
                                         Ctl::PnpInitialVoltage,     Ctl::PnpFinalVoltage,
                                         Ctl::PnpVoltageStep};
constexpr SharedFieldControls kParamShared{
    Ctl::ParamCationInternalConc, Ctl::ParamAnionInternalConc, Ctl::ParamCationExternalConc,
    Ctl::ParamAnionExternalConc,  Ctl::ParamInitialVoltage,    Ctl::ParamFinalVoltage,
    Ctl::ParamVoltageStep};

// Overwrites all seven fields from one panel, so that panel must already be showing the list being
// written; otherwise the values of another list are copied into it.
void get_shared(ParamList& l, const Panels& p, const SharedFieldControls& c) {
  l.ion1_internal_conc = p.get_number(c.ion1_internal);
  l.ion2_internal_conc = p.get_number(c.ion2_internal);
  l.ion1_external_conc = p.get_number(c.ion1_external);
  l.ion2_external_conc = p.get_number(c.ion2_external);
  l.initial_voltage = p.get_number(c.initial_voltage);
  l.final_voltage = p.get_number(c.final_voltage);
  l.voltage_step = p.get_number(c.voltage_step);
}
void set_shared(const ParamList& l, Panels& p, const SharedFieldControls& c) {
  p.set_number(c.ion1_internal, l.ion1_internal_conc);
  p.set_number(c.ion2_internal, l.ion2_internal_conc);
  p.set_number(c.ion1_external, l.ion1_external_conc);
  p.set_number(c.ion2_external, l.ion2_external_conc);
  p.set_number(c.initial_voltage, l.initial_voltage);
  p.set_number(c.final_voltage, l.final_voltage);
  p.set_number(c.voltage_step, l.voltage_step);
}

// For the GHK and Woodhull panels, which share only the voltage ramp with a parameter list and
// keep their concentrations in the state itself.
void get_ramp(ParamList& l, const Panels& p, Ctl initial, Ctl final_, Ctl step) {
  l.initial_voltage = p.get_number(initial);
  l.final_voltage = p.get_number(final_);
  l.voltage_step = p.get_number(step);
}
void set_ramp(const ParamList& l, Panels& p, Ctl initial, Ctl final_, Ctl step) {
  p.set_number(initial, l.initial_voltage);
  p.set_number(final_, l.final_voltage);
  p.set_number(step, l.voltage_step);
}

constexpr NumberBinding kGhkNumbers[] = {
    {Ctl::GhkValence1, &ModelState::GHK_ion1_valence},
    {Ctl::GhkValence2, &ModelState::GHK_ion2_valence},
    {Ctl::GhkValence3, &ModelState::GHK_ion3_valence},
    {Ctl::GhkPermeability1, &ModelState::GHK_ion1_permeability},
    {Ctl::GhkPermeability2, &ModelState::GHK_ion2_permeability},
    {Ctl::GhkPermeability3, &ModelState::GHK_ion3_permeability},
    {Ctl::GhkInternalConc1, &ModelState::GHK_ion1_internal_conc},
    {Ctl::GhkInternalConc2, &ModelState::GHK_ion2_internal_conc},
    {Ctl::GhkInternalConc3, &ModelState::GHK_ion3_internal_conc},
    {Ctl::GhkExternalConc1, &ModelState::GHK_ion1_external_conc},
    {Ctl::GhkExternalConc2, &ModelState::GHK_ion2_external_conc},
    {Ctl::GhkExternalConc3, &ModelState::GHK_ion3_external_conc},
    {Ctl::GhkNumChannels, &ModelState::GHK_num_channels},
};

// The permeant ion's valence is bound to barrier_valence1, which the barrier table binds too. Both
// panels therefore edit one variable, and when both are read the later read decides its value.
constexpr NumberBinding kWoodhullNumbers[] = {
    {Ctl::WoodZ, &ModelState::woodhull_z},
    {Ctl::WoodDelta, &ModelState::woodhull_delta},
    {Ctl::WoodKdZero, &ModelState::kdzero},
    {Ctl::WoodKdZero2, &ModelState::kdzero2},
    {Ctl::WoodNumChannels, &ModelState::woodhull_num_channels},
    {Ctl::WoodInternalConc, &ModelState::woodhull_internal_conc},
    {Ctl::WoodExternalConc, &ModelState::woodhull_external_conc},
    {Ctl::WoodGa1, &ModelState::woodhull_barrier_ga1},
    {Ctl::WoodGa2, &ModelState::woodhull_barrier_ga2},
    {Ctl::WoodGa3, &ModelState::woodhull_barrier_ga3},
    {Ctl::WoodDd2, &ModelState::woodhull_barrier_dd2},
    {Ctl::WoodDd3, &ModelState::woodhull_barrier_dd3},
    {Ctl::WoodDd4, &ModelState::woodhull_barrier_dd4},
    {Ctl::WoodValence, &ModelState::barrier_valence1},
    {Ctl::WoodExternalPermeantConc, &ModelState::woodhull_external_permeant_conc},
    {Ctl::WoodInternalPermeantConc, &ModelState::woodhull_internal_permeant_conc},
};

// The Woodhull fit limits, fields of the fit-limits panel that travel with the Woodhull values.
constexpr NumberBinding kWoodhullLimits[] = {
    {Ctl::LimKdZeroMin, &ModelState::woodhull_kdzero_min},
    {Ctl::LimKdZeroMax, &ModelState::woodhull_kdzero_max},
    {Ctl::LimKdZero2Min, &ModelState::woodhull_kdzero2_min},
    {Ctl::LimKdZero2Max, &ModelState::woodhull_kdzero2_max},
    {Ctl::LimZDeltaMin, &ModelState::woodhull_zdelta_min},
    {Ctl::LimZDeltaMax, &ModelState::woodhull_zdelta_max},
    {Ctl::LimZMin, &ModelState::woodhull_z_min},
    {Ctl::LimZMax, &ModelState::woodhull_z_max},
    {Ctl::LimDeltaMin, &ModelState::woodhull_delta_min},
    {Ctl::LimDeltaMax, &ModelState::woodhull_delta_max},
    {Ctl::LimScaleMin, &ModelState::woodhull_scale_min},
    {Ctl::LimScaleMax, &ModelState::woodhull_scale_max},
};

constexpr NumberBinding kBarrierNumbers[] = {
    {Ctl::BarValence1, &ModelState::barrier_valence1},
    {Ctl::BarValence2, &ModelState::barrier_valence2},
    {Ctl::BarGa1, &ModelState::barrier_ga1},
    {Ctl::BarGa2, &ModelState::barrier_ga2},
    {Ctl::BarGa3, &ModelState::barrier_ga3},
    {Ctl::BarGb1, &ModelState::barrier_gb1},
    {Ctl::BarGb2, &ModelState::barrier_gb2},
    {Ctl::BarGb3, &ModelState::barrier_gb3},
    {Ctl::BarDd2, &ModelState::barrier_dd2},
    {Ctl::BarDd3, &ModelState::barrier_dd3},
    {Ctl::BarDd4, &ModelState::barrier_dd4},
    {Ctl::BarNumChannels, &ModelState::barrier_num_channels},
};

// The steps belong to the state and not to a parameter list, so switching lists leaves them as
// they are.
constexpr NumberBinding kPnpSteps[] = {
    {Ctl::PnpBaseline, &ModelState::step_baseline}, {Ctl::PnpStartX1, &ModelState::step_startx1},
    {Ctl::PnpEndX1, &ModelState::step_endx1},       {Ctl::PnpHeight1, &ModelState::step_height1},
    {Ctl::PnpStartX2, &ModelState::step_startx2},   {Ctl::PnpEndX2, &ModelState::step_endx2},
    {Ctl::PnpHeight2, &ModelState::step_height2},
};

}  // namespace

void GetGHKValues(ModelState& s, Panels& p) {
  s.GHK_ion1_name = p.get_text(Ctl::GhkIon1Name);
  s.GHK_ion2_name = p.get_text(Ctl::GhkIon2Name);
  s.GHK_ion3_name = p.get_text(Ctl::GhkIon3Name);
  get_numbers(s, p, kGhkNumbers);
  // The ramp goes to list 1 whatever list is current, because compute_curve of the GHK model takes
  // its voltages from there.
  get_ramp(s.list(1), p, Ctl::GhkInitialVoltage, Ctl::GhkFinalVoltage, Ctl::GhkVoltageStep);
}

void SetGHKValues(const ModelState& s, Panels& p) {
  p.set_text(Ctl::GhkIon1Name, s.GHK_ion1_name.view());
  p.set_text(Ctl::GhkIon2Name, s.GHK_ion2_name.view());
  p.set_text(Ctl::GhkIon3Name, s.GHK_ion3_name.view());
  set_numbers(s, p, kGhkNumbers);
  set_ramp(s.list(1), p, Ctl::GhkInitialVoltage, Ctl::GhkFinalVoltage, Ctl::GhkVoltageStep);
}

// Kept apart from the Woodhull values so that the limits can be read or shown on their own;
// GetWoodhullValues and SetWoodhullValues call this pair as well.
void GetWoodhullLimits(ModelState& s, const Panels& p) { get_numbers(s, p, kWoodhullLimits); }
void SetWoodhullLimits(const ModelState& s, Panels& p) { set_numbers(s, p, kWoodhullLimits); }

void GetWoodhullValues(ModelState& s, Panels& p) {
  s.woodhull_permeant_ion_name = p.get_text(Ctl::WoodPermeantName);
  s.woodhull_block_ion_name = p.get_text(Ctl::WoodBlockName);
  get_numbers(s, p, kWoodhullNumbers);
  GetWoodhullLimits(s, p);
  s.woodhull_internal_external = p.get_int(Ctl::WoodBlockSide);
  get_ramp(s.list(1), p, Ctl::WoodInitialVoltage, Ctl::WoodFinalVoltage, Ctl::WoodVoltageStep);
}

void SetWoodhullValues(const ModelState& s, Panels& p) {
  p.set_text(Ctl::WoodPermeantName, s.woodhull_permeant_ion_name.view());
  p.set_text(Ctl::WoodBlockName, s.woodhull_block_ion_name.view());
  set_numbers(s, p, kWoodhullNumbers);
  SetWoodhullLimits(s, p);
  p.set_int(Ctl::WoodBlockSide, s.woodhull_internal_external);
  set_ramp(s.list(1), p, Ctl::WoodInitialVoltage, Ctl::WoodFinalVoltage, Ctl::WoodVoltageStep);
  // The product is derived for display, for example 2 * 0.3 = 0.6, and GetWoodhullValues does not
  // read it back; z and delta are the stored values.
  p.set_number(Ctl::WoodZDelta, s.woodhull_delta * s.woodhull_z);
  // Dimming follows the side just written, so the enabled concentration fields match the block
  // mode shown.
  apply_block_side_dimming(p, s.woodhull_internal_external);
}

// Covers the names, valences, energies, distances and channel count only. The concentrations and
// the ramp of the barrier panel go through GetCommonModelValues or store_model_panel_list.
void GetBarrierValues(ModelState& s, Panels& p) {
  s.ion1_name = p.get_text(Ctl::BarIon1Name);
  s.ion2_name = p.get_text(Ctl::BarIon2Name);
  get_numbers(s, p, kBarrierNumbers);
}

void SetBarrierValues(const ModelState& s, Panels& p) {
  p.set_text(Ctl::BarIon1Name, s.ion1_name.view());
  p.set_text(Ctl::BarIon2Name, s.ion2_name.view());
  set_numbers(s, p, kBarrierNumbers);
}

// Reads only the panel of the given model, since the other may still show older values. For a
// model other than Barrier or Pnp nothing is stored.
void GetCommonModelValues(ModelState& s, Panels& p, int list, ModelKind model) {
  if (model == ModelKind::Barrier) get_shared(s.list(list), p, kBarrierShared);
  if (model == ModelKind::Pnp) get_shared(s.list(list), p, kPnpShared);
}

// Writes both panels regardless of the active model, so neither is left showing another list.
void SetCommonModelValues(const ModelState& s, Panels& p, int list) {
  set_shared(s.list(list), p, kBarrierShared);
  set_shared(s.list(list), p, kPnpShared);
}

// Only the radius, the length and the seven shared fields go to the given list; the steps are
// stored once for all lists.
void GetPNPValues(ModelState& s, Panels& p, int list) {
  get_numbers(s, p, kPnpSteps);
  ParamList& l = s.list(list);
  l.pore_radius = p.get_number(Ctl::PnpRadius);
  l.pore_length = p.get_number(Ctl::PnpLength);
  get_shared(l, p, kPnpShared);
}

void SetPNPValues(const ModelState& s, Panels& p, int list) {
  set_numbers(s, p, kPnpSteps);
  const ParamList& l = s.list(list);
  p.set_number(Ctl::PnpRadius, l.pore_radius);
  p.set_number(Ctl::PnpLength, l.pore_length);
  set_shared(l, p, kPnpShared);
}

void GetPNPParamValues(ModelState& s, Panels& p) {
  // The target is the current list, so current_parameter must be settled before this call. The
  // list number on the panel is not read here; store_panel_into_list does that first.
  ParamList& l = s.list(s.current_parameter);
  get_shared(l, p, kParamShared);
  l.grid_intervals = p.get_int(Ctl::ParamPnpInt1);
  // The numbers in the control names do not follow the order of these lines: 1 is cation
  // diffusion, 2 anion diffusion, 3 permittivity, 4 temperature and 5 tolerance. SetPNPParamValues
  // must keep the same pairing.
  l.anion_diffusion_cm2_s = p.get_number(Ctl::ParamPnpReal2);
  l.cation_diffusion_cm2_s = p.get_number(Ctl::ParamPnpReal1);
  l.temperature_K = p.get_number(Ctl::ParamPnpReal4);
  l.relative_permittivity = p.get_number(Ctl::ParamPnpReal3);
  l.newton_tolerance = p.get_number(Ctl::ParamPnpReal5);
  l.max_newton_iterations = p.get_int(Ctl::ParamPnpInt2);
  l.num_charge_points = p.get_int(Ctl::ParamNumChargePoints);
  s.numiterations = p.get_int(Ctl::ParamNumIterations);
  l.fit_iv_file = p.get_text(Ctl::ParamFitIvFile);
  l.charge_file = p.get_text(Ctl::ParamChargeFile);
  l.iv_result_name = p.get_text(Ctl::ParamIvResultName);
  l.px_result_name = p.get_text(Ctl::ParamPxResultName);
  l.cx_result_name = p.get_text(Ctl::ParamCxResultName);
  s.smooth_type = p.get_int(Ctl::ParamSmoothType);
  s.numsmoothpts = p.get_int(Ctl::ParamNumSmoothPts);
  // Lists are numbered from 1, and the array is indexed by that number directly, so this loop
  // leaves element 0 alone.
  for (int k = 1; k <= kNumParamLists; ++k) {
    s.use_paramlist[static_cast<std::size_t>(k)] = p.get_int(param_use_control(k));
  }
}

void SetPNPParamValues(const ModelState& s, Panels& p) {
  const ParamList& l = s.list(s.current_parameter);
  set_shared(l, p, kParamShared);
  p.set_int(Ctl::ParamPnpInt1, l.grid_intervals);
  p.set_number(Ctl::ParamPnpReal2, l.anion_diffusion_cm2_s);
  p.set_number(Ctl::ParamPnpReal1, l.cation_diffusion_cm2_s);
  p.set_number(Ctl::ParamPnpReal4, l.temperature_K);
  p.set_number(Ctl::ParamPnpReal3, l.relative_permittivity);
  p.set_number(Ctl::ParamPnpReal5, l.newton_tolerance);
  p.set_int(Ctl::ParamPnpInt2, l.max_newton_iterations);
  p.set_int(Ctl::ParamNumChargePoints, l.num_charge_points);
  p.set_int(Ctl::ParamNumIterations, s.numiterations);
  p.set_text(Ctl::ParamFitIvFile, l.fit_iv_file.view());
  p.set_text(Ctl::ParamChargeFile, l.charge_file.view());
  p.set_text(Ctl::ParamIvResultName, l.iv_result_name.view());
  p.set_text(Ctl::ParamPxResultName, l.px_result_name.view());
  p.set_text(Ctl::ParamCxResultName, l.cx_result_name.view());
  p.set_int(Ctl::ParamSmoothType, s.smooth_type);
  p.set_int(Ctl::ParamNumSmoothPts, s.numsmoothpts);
  for (int k = 1; k <= kNumParamLists; ++k) {
    p.set_int(param_use_control(k), s.use_paramlist[static_cast<std::size_t>(k)]);
  }
  // Shows which list the fields above came from; the next store_panel_into_list reads this number
  // back to choose the list it writes.
  p.set_int(Ctl::ParamListNumber, s.current_parameter);
}

// Refreshes the seven shared fields on the barrier, PNP and parameter panels from the current
// list. The ramp fields of the GHK and Woodhull panels are not touched.
void show_list_fields(const ModelState& s, Panels& p) {
  const ParamList& l = s.list(s.current_parameter);
  SetCommonModelValues(s, p, s.current_parameter);
  set_shared(l, p, kParamShared);
}

void store_list_field(ModelState& s, Panels& p, Ctl edited) {
  // Only the panel holding the edited control is read, as the other two still show the old value.
  // Changing the final voltage to 100 on the PNP panel stores 100 in the current list, and the
  // refresh below then shows it on all three. A control found on none of them stores nothing.
  for (const SharedFieldControls* panel : {&kBarrierShared, &kPnpShared, &kParamShared}) {
    if (panel->holds(edited)) get_shared(s.list(s.current_parameter), p, *panel);
  }
  show_list_fields(s, p);
}

void store_model_panel_list(ModelState& s, Panels& p, ModelKind model) {
  if (model == ModelKind::Barrier) get_shared(s.list(s.current_parameter), p, kBarrierShared);
  // The PNP panel also carries the steps, radius and length, so more than the shared fields is
  // read for this model.
  if (model == ModelKind::Pnp) GetPNPValues(s, p, s.current_parameter);
  show_list_fields(s, p);
}

void store_panel_into_list(ModelState& s, Panels& p) {
  s.numiterations = p.get_int(Ctl::FitIterations);
  s.fractolerance = p.get_number(Ctl::FitTolerance);
  // Must be settled before the reads below, because the PNP and parameter panels are stored into
  // the current list.
  const int list = p.get_int(Ctl::ParamListNumber);
  // A list number outside 1..9 would index past the lists; keep the current one then.
  if (list >= 1 && list <= kNumParamLists) s.current_parameter = list;
  // The order decides which panel wins where several show the same variable. The GHK ramp replaces
  // the Woodhull ramp in list 1, and for the current list the shared fields of the parameter panel
  // replace those of the PNP panel. Reordering these calls changes the stored values whenever the
  // panels disagree.
  GetWoodhullValues(s, p);
  GetGHKValues(s, p);
  GetBarrierValues(s, p);
  GetPNPValues(s, p, s.current_parameter);
  GetPNPParamValues(s, p);
  show_list_fields(s, p);
}

void update_param_panel(ModelState& s, Panels& p) {
  // The Woodhull ramp lives in list 1, so that list is made current before anything is shown;
  // doing it later would leave panels with fields of different lists.
  if (s.active_model == ModelKind::Woodhull) s.current_parameter = 1;
  p.set_int(Ctl::FitIterations, s.numiterations);
  p.set_number(Ctl::FitTolerance, s.fractolerance);
  SetPNPValues(s, p, s.current_parameter);
  SetPNPParamValues(s, p);
  SetBarrierValues(s, p);
  SetCommonModelValues(s, p, s.current_parameter);
  SetWoodhullValues(s, p);
  SetGHKValues(s, p);
  // The main panel has its own list selector, which is kept equal to the number on the parameter
  // panel.
  p.set_int(Ctl::MainList, s.current_parameter);
}

void apply_block_side_dimming(Panels& p, int side) {
  // An unknown side leaves the dimming as it was. The range test relies on INTERNAL_BLOCK being
  // the lowest and PERMEANT_BLOCK the highest of the three constants.
  if (side < INTERNAL_BLOCK || side > PERMEANT_BLOCK) return;
  // Block from one side dims the opposite concentration and the second dissociation constant,
  // neither of which enters the one-sided formula. Permeant block uses all three, so none is
  // dimmed.
  p.set_dimmed(Ctl::WoodInternalConc, side == EXTERNAL_BLOCK);
  p.set_dimmed(Ctl::WoodExternalConc, side == INTERNAL_BLOCK);
  p.set_dimmed(Ctl::WoodKdZero2, side != PERMEANT_BLOCK);
}

void switch_parameter_list(ModelState& s, Panels& p, Ctl selector) {
  int n = p.get_int(selector);
  // An invalid choice falls back to the current list, which is then stored and shown again.
  if (n < 1 || n > kNumParamLists) n = s.current_parameter;
  // The old number is put back because store_panel_into_list reads the list number from the
  // parameter panel. Going from list 2 to 5 with that selector would otherwise write the fields
  // still showing list 2 into list 5. Only after the store does the current list become 5, and the
  // final update shows its values and sets both selectors.
  p.set_int(selector, s.current_parameter);
  store_panel_into_list(s, p);
  s.current_parameter = n;
  // The processing buttons act on the shown list's measured curve.
  bring_list_curve(s, n);
  update_param_panel(s, p);
}

void update_charge_array(ModelState& s, Panels& panels) {
  // The steps must be in the state first, since the profile is computed from there. Only the
  // charges are renewed; the positions of the points stay as stored.
  GetPNPValues(s, panels, s.current_parameter);
  compute_charge_profile(s);
}

}  // namespace kv
