// Fuzz target: any bytes read as a PNP run file are either refused with a message or give a run
// whose values the solver can use.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/pnp_input_files.h"
#include "fuzz_check.h"

using kv::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  kv::pnp::RunFile run;
  try {
    run = kv::pnp::read_run_text(content, "run.1");
  } catch (const kv::pnp::InputError& error) {
    require(std::string_view(error.what()).starts_with("run.1"));
    return 0;
  }
  for (double value :
       {run.pore_radius, run.pore_length, run.cation_diffusion_cm2_s, run.anion_diffusion_cm2_s,
        run.relative_permittivity, run.temperature_K, run.ion1_internal_conc,
        run.ion2_internal_conc, run.ion1_external_conc, run.ion2_external_conc, run.initial_voltage,
        run.final_voltage, run.voltage_step, run.newton_tolerance}) {
    require(std::isfinite(value));
  }
  require(run.pore_radius > 0.0 && run.pore_length > 0.0);
  for (const std::string* name : {&run.iv_file, &run.px_file, &run.cx_file}) {
    require(!name->empty() && name->find('/') == std::string::npos);
    require(*name != "run.1" && *name != run.charge_file);
  }
  return 0;
}
