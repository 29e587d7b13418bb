/*
 * Turns the state's charge profile into text and writes it under the given name, returning false
 * on failure and composing a message only when the caller passed `error`.
 */
#include "io/charge_file.h"

#include <cstddef>
#include <span>

#include "formats/pnp_input_files.h"
#include "io/text_file.h"

namespace kv {

bool save_charge_file(const ModelState& state, const std::string& name, std::string* error) {
  const auto points = static_cast<std::size_t>(charge_point_count(state));
  const std::string text = pnp::charge_file_text(std::span(state.chargepoints).first(points));
  std::string reason;
  if (textio::write_file(name, text, &reason)) return true;
  if (error) *error = textio::write_failure("charge profile", name, reason);
  return false;
}

}  // namespace kv
