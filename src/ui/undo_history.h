// What Edit > Undo takes back, newest last: steps of the measured curve (the curve as it was
// before a smoothing, thinning, erasure or import) and edits of parameter fields, in the
// order they were made.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <variant>

#include "commands/parameter_edits.h"
#include "state/curve_stores.h"

namespace kv::qt {

class UndoHistory {
 public:
  static constexpr std::size_t kDepth = 40;  // steps kept; older ones are dropped

  struct FieldEdit {
    ParameterEdit edit;
    bool was_unsaved = false;  // whether the parameters held unsaved changes before the edit
  };
  using Step = std::variant<MeasuredStore, FieldEdit>;

  // Keeps the measured curve as it is before a step.
  void remember_curve(const MeasuredStore& before);
  // Drops the curve step just remembered when it left the curve as it was (a cancelled
  // thinning).
  void drop_if_unchanged(const MeasuredStore& after);
  void remember_edit(ParameterEdit edit, bool was_unsaved);
  // The parameters were saved: taking back any edit made so far leaves them unsaved.
  void parameters_saved();
  // Another parameter file was read: edits of the fields as they were are forgotten.
  void forget_edits();

  bool can_undo() const { return !steps_.empty(); }
  // The step Undo takes back next; nullptr when there is none.
  const Step* next() const { return steps_.empty() ? nullptr : &steps_.back(); }
  // Takes the newest step off the history.
  std::optional<Step> take_next();

 private:
  void push(Step step);
  std::deque<Step> steps_;
};

// Whether two measured curves hold the same points, spreads, kind and file name.
bool same_measured_curve(const MeasuredStore& a, const MeasuredStore& b);

}  // namespace kv::qt
