// The blocked-current reversal-potential field belongs to the Woodhull model alone: it is
// hidden from start-up on and follows every model switch.
#include "shell_fixture.h"

namespace kv::testing {
namespace {

class BlockedReversalField : public ShellTest {};

TEST_F(BlockedReversalField, IsShownOnlyInTheWoodhullModel) {
  start();
  ASSERT_EQ(state().active_model, ModelKind::Ghk);
  EXPECT_FALSE(panels().is_visible(Ctl::MainVrevBlocked));

  const struct {
    ModelKind model;
    bool visible;
  } switches[] = {{ModelKind::Woodhull, true}, {ModelKind::Barrier, false}, {ModelKind::Woodhull, true},
                  {ModelKind::Pnp, false},     {ModelKind::Woodhull, true}, {ModelKind::Ghk, false}};
  for (const auto& s : switches) {
    SCOPED_TRACE(model_code(s.model));
    panels().set_int(Ctl::MainModel, model_code(s.model));
    commit(Ctl::MainModel);
    EXPECT_EQ(panels().is_visible(Ctl::MainVrevBlocked), s.visible);
  }
}

}  // namespace
}  // namespace kv::testing
