/*
 * Keeps a bounded stack of whole-curve snapshots: remember() pushes one before an edit,
 * drop_if_unchanged() takes it back if the edit changed nothing, and undo() copies the newest into
 * the caller's store and removes it.
 */
#include "ui/measured_history.h"

namespace kv::qt {

bool same_measured_curve(const MeasuredStore& a, const MeasuredStore& b) {
  return a.num_data_points == b.num_data_points && a.RAWDATATYPE == b.RAWDATATYPE &&
         a.RAWDATAIV == b.RAWDATAIV && a.data_filename.view() == b.data_filename.view() &&
         a.data_voltage == b.data_voltage && a.data_current == b.data_current &&
         a.data_blocked_current == b.data_blocked_current && a.data_flux1 == b.data_flux1 &&
         a.data_flux2 == b.data_flux2 && a.data_flux3 == b.data_flux3 &&
         a.data_conc_internal == b.data_conc_internal &&
         a.data_conc_external == b.data_conc_external;
}

void MeasuredHistory::remember(const MeasuredStore& before) {
  // With 20 steps held, the push makes 21 and the loop then removes the oldest one.
  steps_.push_back(before);
  while (steps_.size() > kDepth) steps_.pop_front();
}

void MeasuredHistory::drop_if_unchanged(const MeasuredStore& after) {
  if (!steps_.empty() && same_measured_curve(steps_.back(), after)) steps_.pop_back();
}

bool MeasuredHistory::undo(MeasuredStore& store) {
  if (steps_.empty()) return false;
  store = steps_.back();
  steps_.pop_back();
  return true;
}

}  // namespace kv::qt
