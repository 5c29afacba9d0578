// Comparing an engine colour with its four channels, for the scene tests.
#pragma once

#include "GRPColor.h"

#include <gtest/gtest.h>

namespace colortest
{
inline void ExpectColor(const GRPCOLOR& color, float red, float green, float blue, float alpha)
{
  EXPECT_FLOAT_EQ(color.GetRed(), red);
  EXPECT_FLOAT_EQ(color.GetGreen(), green);
  EXPECT_FLOAT_EQ(color.GetBlue(), blue);
  EXPECT_FLOAT_EQ(color.GetAlpha(), alpha);
}
} // namespace colortest
