/*
 * Checks that each ActivateCurrentProcess call is logged in order with other recorded calls and
 * runs the host's hook if one is set.
 */
#include <gtest/gtest.h>

#include "pl/activation.h"
#include "pl/test_hooks.h"

namespace {

TEST(Activation, RecordsEveryCallAndRunsTheHostHook) {
  pl::test::Calls::Clear();
  int raised = 0;
  // The hook captures a local by reference, so it must be unset before the test returns, as it is
  // below.
  pl::SetActivationHook([&] { ++raised; });
  pl::ActivateCurrentProcess();
  pl::test::Calls::Record("SetFloatingLevel 5");
  pl::ActivateCurrentProcess();
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(pl::test::Calls::All(),
            (std::vector<std::string>{"ActivateCurrentProcess", "SetFloatingLevel 5",
                                      "ActivateCurrentProcess"}));
  EXPECT_EQ(pl::test::Calls::Count("ActivateCurrentProcess"), 2u);

  // Without a hook the call is still recorded.
  pl::SetActivationHook(nullptr);
  pl::ActivateCurrentProcess();
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(pl::test::Calls::Count("ActivateCurrentProcess"), 3u);

  pl::test::Calls::Clear();
  EXPECT_TRUE(pl::test::Calls::All().empty());
}

}  // namespace
