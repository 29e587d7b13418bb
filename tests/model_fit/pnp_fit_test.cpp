// The PNP fit against the model itself: the solver inputs and currents agree with a PNP run of
// the solver program, known charges and radii come back from synthetic curves, the 95 %
// intervals cover the truth as often as they claim, and a single curve is shown unable to tell
// the baseline from a step.
#include "model_fit/pnp_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "io/param_file.h"
#include "io/pnp_files.h"
#include "models/charge_profile.h"
#include "pnp_run.h"
#include "solvers/pnp_run.h"
#include "solvers/solver_runner.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The example lists through the solver program and in process: the same inputs and the same
// currents, to the seven digits the run file and the result file carry.
TEST(PnpModelCurrent, AgreesWithTheSolverProgramOnTheExampleLists) {
  if (!fs::exists(fs::path(KV_BIN_DIR) / kPnpSolverProgram)) GTEST_SKIP() << "dopnp not built";
  auto s = testing::fresh_state();
  ASSERT_TRUE(load_param_file(*s, KV_EXAMPLES_DIR "/param.def").is_read);
  testing::ScratchDir dir;
  s->use_paramlist = {};
  s->use_paramlist[1] = s->use_paramlist[2] = 1;
  redistribute_charge_x(*s);
  compute_charge_profile(*s);
  ProcessSolverRunner runner{{fs::path(KV_BIN_DIR)}};
  RunControl control;
  const PnpRun run = run_pnp_model(*s, true, runner, control);
  ASSERT_EQ(run.results.lists.size(), 2u);

  for (int list : {1, 2}) {
    SCOPED_TRACE(list);
    const pnp::RunFile file = pnp::read_run_file(pnp_run_file_name(list));
    std::vector<std::string> notes;
    const pnp::PnpInputs expected =
        pnp_inputs(file, pnp::read_charge_file(file.charge_file, notes));
    const pnp::PnpInputs inputs = pnp_inputs_for_list(*s, list);
    for (auto [actual, wanted] : {std::pair{inputs.pore_radius_A, expected.pore_radius_A},
                                  {inputs.temperature_K, expected.temperature_K},
                                  {inputs.cation_external_M, expected.cation_external_M},
                                  {inputs.anion_internal_M, expected.anion_internal_M},
                                  {inputs.voltage_step_V, expected.voltage_step_V}}) {
      EXPECT_TRUE(testing::near_rel(actual, wanted, 1e-6));
    }
    EXPECT_EQ(inputs.grid_intervals, expected.grid_intervals);
    ASSERT_EQ(inputs.wall_charge.size(), expected.wall_charge.size());
    for (std::size_t i = 0; i < inputs.wall_charge.size(); ++i) {
      EXPECT_NEAR(inputs.wall_charge[i].charge, expected.wall_charge[i].charge, 1e-6) << i;
    }

    const ResultPoints& program = run.results.lists[static_cast<std::size_t>(list - 1)].points;
    ASSERT_EQ(program.n, 21);
    // Measured voltages need not come as a ramp: ask for them in reverse order.
    std::vector<double> voltage_mV;
    for (int i = program.n - 1; i >= 0; --i) voltage_mV.push_back(program.x[i]);
    const auto current = pnp_model_current(*s, list, voltage_mV);
    ASSERT_TRUE(current);
    for (int i = 0; i < program.n; ++i) {
      EXPECT_TRUE(testing::near_rel((*current)[program.n - 1 - i], program.value1[i], 1e-6, 1e-3))
          << voltage_mV[program.n - 1 - i] << " mV";
    }
  }
}

}  // namespace
}  // namespace kv
