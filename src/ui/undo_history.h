// What Edit > Undo takes back, newest last: steps of the measured curve (the curve as it was
// before a smoothing, thinning, erasure or import), edits of parameter fields, and whole states
// (before Copy to model or an opened session), in the order they were made; and what Edit >
// Redo brings back, the steps undone, until a new step is made.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>
#include <optional>
#include <variant>

#include "commands/kept_fits.h"
#include "commands/parameter_edits.h"
#include "state/curve_stores.h"
#include "state/model_state.h"

namespace kv::qt {

class UndoHistory {
 public:
  static constexpr std::size_t kDepth = 40;  // steps kept; older ones are dropped

  struct FieldEdit {
    ParameterEdit edit;
    bool was_unsaved = false;  // whether the parameters held unsaved changes before the edit
  };
  // The whole state and the kept fits as they were before a step that changes much at once.
  struct WholeState {
    std::shared_ptr<const ModelState> state;
    std::shared_ptr<const KeptFits> fits;
    bool was_unsaved = false;
    std::string what;  // the step, as the menu names it: "Copy to model", "open session"
  };
  using Step = std::variant<MeasuredStore, FieldEdit, WholeState>;

  // Keeps the measured curve as it is before a step.
  void remember_curve(const MeasuredStore& before);
  // Drops the curve step just remembered when it left the curve as it was (a cancelled
  // thinning).
  void drop_if_unchanged(const MeasuredStore& after);
  void remember_edit(ParameterEdit edit, bool was_unsaved);
  void remember_whole(WholeState before);
  // The parameters were saved: taking back any edit made so far leaves them unsaved.
  void parameters_saved();
  // Another parameter file was read: edits of the fields as they were are forgotten.
  void forget_edits();

  bool can_undo() const { return !steps_.empty(); }
  // The step Undo takes back next; nullptr when there is none.
  const Step* next() const { return steps_.empty() ? nullptr : &steps_.back(); }
  // Takes the newest step off the history.
  std::optional<Step> take_next();

  // Redo: the steps undone, newest last. Undoing a step keeps its reverse (what it replaced)
  // here; redoing takes it back onto the history. A new step clears them.
  void remember_undone(Step reverse) { redo_.push_back(std::move(reverse)); }
  bool can_redo() const { return !redo_.empty(); }
  const Step* next_redo() const { return redo_.empty() ? nullptr : &redo_.back(); }
  std::optional<Step> take_redo();
  // The reverse of a redone step goes back onto the history without clearing the redo steps.
  void remember_redone(Step reverse);

 private:
  void push(Step step);
  std::deque<Step> steps_;
  std::vector<Step> redo_;
};

// Whether two measured curves hold the same points, spreads, kind and file name.
bool same_measured_curve(const MeasuredStore& a, const MeasuredStore& b);

}  // namespace kv::qt
