// The blocked-current reversal-potential field belongs to the Woodhull model alone: it is
// hidden from start-up on and follows every model switch.
#include "shell_fixture.h"

namespace kv::testing {
namespace {

class BlockedReversalField : public ShellTest {};

TEST_F(BlockedReversalField, IsShownOnlyInTheWoodhullModel) {
  start();
  ASSERT_EQ(state().MODEL, GHK_MODEL);
  EXPECT_FALSE(panels().is_visible(Ctl::MainVrevBlocked));

  const struct {
    int model;
    bool visible;
  } switches[] = {{WOODHULL_MODEL, true}, {BARRIER_MODEL, false}, {WOODHULL_MODEL, true},
                  {PNP_MODEL, false},     {WOODHULL_MODEL, true}, {GHK_MODEL, false}};
  for (const auto& s : switches) {
    SCOPED_TRACE(s.model);
    panels().set_int(Ctl::MainModel, s.model);
    commit(Ctl::MainModel);
    EXPECT_EQ(panels().is_visible(Ctl::MainVrevBlocked), s.visible);
  }
}

}  // namespace
}  // namespace kv::testing
