/*
 * Takes back a field edit by replaying it as panel input: the model and list of the edit are
 * selected again where needed, then the old value is written and committed through control_event.
 * The page a control belongs to is worked out from its place in the order of Ctl.
 */
#include "commands/parameter_edits.h"

#include <optional>

#include "commands/dispatch.h"

namespace kv {
namespace {

// The model whose page holds the control; none for a control of no model page.
std::optional<ModelKind> model_page_of(Ctl control) {
  // Each page runs from its first control up to the first of the next page, so these tests hold
  // only while Ctl keeps that order.
  if (control >= Ctl::WoodPermeantName && control < Ctl::BarIon1Name) return ModelKind::Woodhull;
  if (control >= Ctl::BarIon1Name && control < Ctl::PnpBaseline) return ModelKind::Barrier;
  if (control >= Ctl::PnpBaseline && control < Ctl::GhkIon1Name) return ModelKind::Pnp;
  if (control >= Ctl::GhkIon1Name && control < Ctl::ParamListNumber) return ModelKind::Ghk;
  return std::nullopt;
}

// Fields that show the values of the current parameter list.
bool shows_one_list(Ctl control) {
  const std::optional<ModelKind> page = model_page_of(control);
  return page == ModelKind::Barrier || page == ModelKind::Pnp ||
         (control > Ctl::ParamListNumber && control < Ctl::LimKdZeroMin);
}

void choose(ModelState& state, Ui& ui, Ctl selector, int value) {
  ui.panels.set_int(selector, value);
  control_event(state, ui, selector, EVENT_COMMIT);
}

}  // namespace

void set_field(Panels& panels, Ctl control, const FieldValue& value) {
  if (const auto* number = std::get_if<double>(&value)) {
    panels.set_number(control, *number);
  } else if (const auto* whole = std::get_if<int>(&value)) {
    panels.set_int(control, *whole);
  } else {
    panels.set_text(control, std::get<std::string>(value));
  }
}

void undo_parameter_edit(ModelState& state, Ui& ui, const ParameterEdit& edit) {
  const std::optional<ModelKind> page = model_page_of(edit.control);
  // An empty page never equals edit.model, so a control outside the model pages leaves the active
  // model alone.
  if (page == edit.model && state.active_model != edit.model) {
    choose(state, ui, Ctl::MainModel, model_code(edit.model));
  }
  if (shows_one_list(edit.control) && state.current_parameter != edit.list) {
    choose(state, ui, Ctl::MainList, edit.list);
  }
  // Written after the model and list are chosen, so that the commit acts on them.
  set_field(ui.panels, edit.control, edit.before);
  control_event(state, ui, edit.control, EVENT_COMMIT);
}

}  // namespace kv
