// A kept barrier or PNP fit as JSON and back, every field as it is held, so that a fit read
// back from a session file shows the same table, statistics, residuals and curves.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "commands/kept_fits.h"

namespace kv {

nlohmann::json kept_fit_json(const KeptModelFit& fit);
// Nothing, with the reason in `error`, when a field is missing or of the wrong kind.
std::optional<KeptModelFit> kept_fit_from_json(const nlohmann::json& json, std::string& error);

}  // namespace kv
