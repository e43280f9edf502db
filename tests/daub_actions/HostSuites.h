// The three action suites of a stand-in automation host, as the palette acquires them.
#pragma once

#include <gtest/gtest.h>

#include "HostActions.h"
#include "standin/automation/automation_host.h"

namespace daubtest {

inline daub::ActionSuites AcquireSuites(standin::AutomationHost& host) {
  daub::ActionSuites s;
  const void* p = nullptr;
  EXPECT_EQ(0, host.Basic()->AcquireSuite(kActionDescriptorSuiteName, 2, &p));
  s.descriptor = static_cast<const ActionDescriptorSuite*>(p);
  EXPECT_EQ(0, host.Basic()->AcquireSuite(kActionReferenceSuiteName, 2, &p));
  s.reference = static_cast<const ActionReferenceSuite*>(p);
  EXPECT_EQ(0, host.Basic()->AcquireSuite(kActionControlSuiteName, 2, &p));
  s.control = static_cast<const ActionControlSuite*>(p);
  return s;
}

}  // namespace daubtest
