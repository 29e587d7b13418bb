// Fuzz target: any bytes read as a parameter file must leave a sound model state.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "io/param_file.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

bool is_sound(const kv::NameText& name) {
  return name.size() <= kv::NameText::max_length &&
         name.view().find('\0') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One state for the whole run, reset from a pristine copy: far cheaper than a new one.
  static const auto pristine = std::make_unique<kv::ModelState>();
  static const auto state = std::make_unique<kv::ModelState>();
  *state = *pristine;
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  kv::load_param_text(*state, content, "fuzz.def");

  require(state->current_parameter >= 1 && state->current_parameter <= kv::kNumParamLists);
  require(state->woodhull_internal_external >= kv::INTERNAL_BLOCK &&
          state->woodhull_internal_external <= kv::PERMEANT_BLOCK);
  for (const kv::NameText* name :
       {&state->GHK_ion1_name, &state->GHK_ion2_name, &state->GHK_ion3_name,
        &state->woodhull_permeant_ion_name, &state->woodhull_block_ion_name, &state->ion1_name,
        &state->ion2_name, &state->ion3_name}) {
    require(is_sound(*name));
  }
  for (int k = 1; k <= kv::kNumParamLists; ++k) {
    const kv::ParamList& l = state->list(k);
    for (const kv::NameText* name : {&l.fit_iv_file, &l.charge_file, &l.iv_result_name,
                                     &l.px_result_name, &l.cx_result_name}) {
      require(is_sound(*name));
    }
  }
  return 0;
}
