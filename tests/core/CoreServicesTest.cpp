// The core services table as servers see it.
#include <gtest/gtest.h>

#include "core/zantoCoreFuncs.h"

namespace {

TEST(CoreServicesTable, IsFiftyTwoSlots) { EXPECT_EQ(sizeof(zantoCoreFuncs) / sizeof(void (*)()), 52u); }

}  // namespace
