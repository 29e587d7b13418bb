#include "io/charge_file.h"

#include <cstddef>

#include "io/number_text.h"
#include "io/text_file.h"

namespace kv {

bool save_charge_file(const ModelState& state, const std::string& name, std::string* error) {
  std::string text;
  const int points = charge_point_count(state);
  for (std::size_t i = 0; i < static_cast<std::size_t>(points); ++i) {
    const ChargePoint& p = state.chargepoints[i];
    text += numtext::le(p.position) + ' ' + numtext::le(p.charge) + '\n';
  }
  std::string reason;
  if (textio::write_file(name, text, &reason)) return true;
  if (error) *error = textio::write_failure("charge profile", name, reason);
  return false;
}

}  // namespace kv
