// The session file: a whole analysis in one JSON document, so that it can be taken up again
// later. It holds the parameter file's text (the parameters stay in their own format inside
// it), every list's measured curve with its standard deviations, the kept barrier and PNP fits
// with their reports, the main graph's view, and the model and list chosen. Its "version"
// says which layout it follows; a reader takes every version up to its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/kept_fits.h"
#include "graph_port/graph.h"
#include "state/model_state.h"

namespace kv {

inline constexpr std::string_view kSessionFormat = "kestrevane-session";
inline constexpr int kSessionVersion = 1;

std::string session_text(const ModelState& state, const KeptFits& fits,
                         const std::optional<ViewRange>& view);

// What a session file holds, read into a state that starts as a copy of the program's.
struct SessionRead {
  std::optional<std::string> error;  // why the file cannot be taken; nothing was changed then
  KeptFits fits;
  std::optional<ViewRange> view;
  Messages messages;  // the parameter reader's warnings
};
// Reads `text` into `state` (left as it was on an error).
SessionRead read_session(std::string_view text, const std::string& path, ModelState& state);

}  // namespace kv
