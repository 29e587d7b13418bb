// The rules every writer of the curve stores follows.
#pragma once

#include <cstdint>

#include "state/model_state.h"

namespace kv {

enum class KeepForm { Full, Current, Flux };

// Copies the simulated curve into the previous-curve store before it is replaced.
void keep_previous_curve(ModelState& state, KeepForm form);

// Clears the measured curve as the erase command does (blocked current and blocker
// concentrations stay; RAWDATATYPE stays).
void erase_measured_curve(ModelState& state);

// True when measured data of this type may not be drawn over a simulated curve of that type.
bool is_incompatible_kind(std::uint8_t raw_type, std::uint8_t sim_type);

bool may_draw_previous_current(const ModelState& state);
bool may_draw_previous_flux(const ModelState& state);

// The first simulated point (index below num_simulated_pts) holding a value that is not a
// finite number in its voltage or any curve column, or -1 when every point is finite.
int first_non_finite_point(const ModelState& state);

// The Woodhull fit needs measured unblocked and blocked currents (WOOD or MULTWOOD).
bool is_fittable_measured_curve(const ModelState& state);

}  // namespace kv
