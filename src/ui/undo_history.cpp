/*
 * Keeps undo steps in steps_ and redo steps in redo_, newest at the back; a step is a measured
 * curve, a field edit or a whole state. New actions enter through push, and take_next and
 * take_redo move a step out to the caller.
 */
#include "ui/undo_history.h"

#include <utility>

namespace kv::qt {

// A field left out here would let drop_if_unchanged discard a step in which only that field
// changed.
bool same_measured_curve(const MeasuredStore& a, const MeasuredStore& b) {
  return a.num_data_points == b.num_data_points && a.RAWDATATYPE == b.RAWDATATYPE &&
         a.RAWDATAIV == b.RAWDATAIV && a.RAWDATASD == b.RAWDATASD &&
         a.data_filename.view() == b.data_filename.view() && a.data_voltage == b.data_voltage &&
         a.data_current == b.data_current && a.data_blocked_current == b.data_blocked_current &&
         a.data_flux1 == b.data_flux1 && a.data_flux2 == b.data_flux2 &&
         a.data_flux3 == b.data_flux3 && a.data_conc_internal == b.data_conc_internal &&
         a.data_conc_external == b.data_conc_external && a.data_current_sd == b.data_current_sd &&
         a.data_blocked_current_sd == b.data_blocked_current_sd;
}

void UndoHistory::push(Step step) {
  // A new action makes the undone steps obsolete.
  redo_.clear();
  remember_redone(std::move(step));
}

// Leaves redo_ alone, so further steps can still be redone; beyond kDepth the oldest steps go.
void UndoHistory::remember_redone(Step step) {
  steps_.push_back(std::move(step));
  while (steps_.size() > kDepth) steps_.pop_front();
}

void UndoHistory::remember_whole(WholeState before) { push(std::move(before)); }

std::optional<UndoHistory::Step> UndoHistory::take_redo() {
  if (redo_.empty()) return std::nullopt;
  std::optional<Step> step = std::move(redo_.back());
  redo_.pop_back();
  return step;
}

void UndoHistory::remember_curve(const MeasuredStore& before) { push(before); }

// Looks only at the newest step, and only if it is a curve. The redo steps that push cleared do
// not come back.
void UndoHistory::drop_if_unchanged(const MeasuredStore& after) {
  if (steps_.empty()) return;
  const auto* before = std::get_if<MeasuredStore>(&steps_.back());
  if (before && same_measured_curve(*before, after)) steps_.pop_back();
}

void UndoHistory::remember_edit(ParameterEdit edit, bool was_unsaved) {
  push(FieldEdit{std::move(edit), was_unsaved});
}

// After a save, the parameters a step brings back may differ from the saved ones, so each edit and
// whole state in both lists is marked unsaved.
void UndoHistory::parameters_saved() {
  for (auto* steps : {&steps_}) {
    for (Step& step : *steps) {
      if (auto* field = std::get_if<FieldEdit>(&step)) field->was_unsaved = true;
      if (auto* whole = std::get_if<WholeState>(&step)) whole->was_unsaved = true;
    }
  }
  for (Step& step : redo_) {
    if (auto* field = std::get_if<FieldEdit>(&step)) field->was_unsaved = true;
    if (auto* whole = std::get_if<WholeState>(&step)) whole->was_unsaved = true;
  }
}

void UndoHistory::forget_edits() {
  // Whole states count as edits too, so only measured curves survive.
  const auto is_edit = [](const Step& step) { return !std::holds_alternative<MeasuredStore>(step); };
  std::erase_if(steps_, is_edit);
  std::erase_if(redo_, is_edit);
}

std::optional<UndoHistory::Step> UndoHistory::take_next() {
  if (steps_.empty()) return std::nullopt;
  std::optional<Step> step = std::move(steps_.back());
  steps_.pop_back();
  return step;
}

}  // namespace kv::qt
