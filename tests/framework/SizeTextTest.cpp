/*
 * Checks the text for byte counts: a unit is left only when its number exceeds 1024, so 1048576
 * prints as 1024.00 KB and 1048577 as 1.00 MB.
 */
#include <gtest/gtest.h>

#include "framework/SizeText.h"

namespace {

TEST(SizeText, StepsUpOnlyAboveTenTwentyFour) {
  struct Case {
    double bytes;
    const char* text;
  } cases[] = {
      {0, "0.00 Bytes"},          {1024, "1024.00 Bytes"},     {1025, "1.00 KB"},
      {1536, "1.50 KB"},          {1048576, "1024.00 KB"},     {1048577, "1.00 MB"},
      {3.5 * 1073741824.0, "3.50 GB"}, {2048 * 1099511627776.0, "2048.00 TB"},
  };
  for (const Case& c : cases) EXPECT_EQ(krv::SizeText(c.bytes), c.text) << c.bytes;
}

}  // namespace
