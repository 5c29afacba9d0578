// The geometry record: defaults, the pixel-mode table and the copy that leaves the position alone.
#include "GRPProperties.h"

#include <gtest/gtest.h>

// The getters are read before a setter has run, so the values come from construction alone.
TEST(GRPPropertiesTest, DefaultsAreModeSevenAt640By480)
{
  GRPPROPERTIES properties;
  EXPECT_EQ(properties.GetMode(), GRPPROPERTYMODE_BGR);
  EXPECT_EQ(properties.GetWidth(), 640u);
  EXPECT_EQ(properties.GetHeight(), 480u);
  EXPECT_EQ(properties.GetImageField(), 0);
  EXPECT_FALSE(properties.IsUpsideDown());
  EXPECT_EQ(properties.GetPositionX(), 0);
  EXPECT_EQ(properties.GetPositionY(), 0);
}

TEST(GRPPropertiesTest, BitsAndBytesPerPixelFollowTheModeTable)
{
  struct Case
  {
    int32_t mode;
    int32_t bits;
    int32_t bytes;
  };
  // Bytes are bits divided by eight: mode 4 gives 16 / 8 = 2. Modes outside 1 to 9 give 0 for
  // both, including -1 and the largest int32_t.
  const Case cases[] = {{-1, 0, 0}, {0, 0, 0},  {1, 8, 1},  {2, 16, 2},  {3, 16, 2},
                        {4, 16, 2}, {5, 16, 2}, {6, 24, 3}, {7, 24, 3},  {8, 32, 4},
                        {9, 32, 4}, {10, 0, 0}, {11, 0, 0}, {255, 0, 0}, {0x7FFFFFFF, 0, 0}};
  // One record serves the whole table, so a size left over from the previous row would show.
  GRPPROPERTIES properties;
  for (const Case& c : cases)
  {
    properties.SetMode(c.mode);
    EXPECT_EQ(properties.GetBitsPerPixel(), c.bits) << "mode " << c.mode;
    EXPECT_EQ(properties.GetBytesPerPixel(), c.bytes) << "mode " << c.mode;
  }
}

TEST(GRPPropertiesTest, CopyFromTakesTheGeometryButNotThePosition)
{
  GRPPROPERTIES source;
  source.SetMode(GRPPROPERTYMODE_BGRA);
  source.SetWidth(1920);
  source.SetHeight(1080);
  source.SetImageField(-5);
  source.SetUpsideDown(true);
  source.SetPositionX(11);
  source.SetPositionY(22);

  GRPPROPERTIES target;
  // 3 and 4 differ from the source's 11 and 22 and from the default 0, so both a copied and a
  // reset position would fail.
  target.SetPositionX(3);
  target.SetPositionY(4);
  target.CopyFrom(&source);
  EXPECT_EQ(target.GetMode(), GRPPROPERTYMODE_BGRA);
  EXPECT_EQ(target.GetWidth(), 1920u);
  EXPECT_EQ(target.GetHeight(), 1080u);
  EXPECT_EQ(target.GetImageField(), -5);
  EXPECT_TRUE(target.IsUpsideDown());
  EXPECT_EQ(target.GetPositionX(), 3);
  EXPECT_EQ(target.GetPositionY(), 4);

  // A null source changes nothing: the width stays 1920 and does not fall back to 640.
  target.CopyFrom(nullptr);
  EXPECT_EQ(target.GetWidth(), 1920u);
}
