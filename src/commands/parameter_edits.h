// Taking back an edit of a parameter field: the field gets its old value and is committed
// again, so that what the edit set off (a redrawn profile, rescaled curves, a field kept in
// step with another panel) follows the old value as it followed the new one.
#pragma once

#include <string>
#include <variant>

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// The value a panel field holds: a number, a whole number (selectors, switches, counts) or a
// text.
using FieldValue = std::variant<double, int, std::string>;

struct ParameterEdit {
  Ctl control;
  FieldValue before;  // what the field held before the edit
  ModelKind model = ModelKind::Ghk;  // the active model when the field was edited
  int list = 1;       // current_parameter when the field was edited
  FieldValue after;   // what the edit left in the field (what Redo puts back)
};

// Writes a value into a field through the setter of its kind.
void set_field(Panels& panels, Ctl control, const FieldValue& value);

// Puts the edit's old value back into its field and commits it. A field of a model page that
// is no longer in front brings its model back first, and a field that shows one parameter list
// (barrier and PNP pages, additional PNP parameters) brings back the list it was edited in,
// so that the old value returns where it was taken from and the user sees it return.
void undo_parameter_edit(ModelState& state, Ui& ui, const ParameterEdit& edit);

}  // namespace kv
