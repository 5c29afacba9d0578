/*
 * Checks how bounding boxes are constructed, reset and grown over points. Values flattens a box
 * into one list and Expected builds a list in the same order, so a single comparison covers the
 * whole box and shows a number stored in the wrong member. The value member of GRPBB is outside
 * that list and is checked separately. Growing starts with SetCorners on the first point, and
 * Include then widens the box for the others.
 */
#include "GRPAABB.h"
#include "GRPBB.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Every value a box holds, in one list: corners (x, y, z), the four float groups, the single float,
// the fixed flag.
std::vector<float> Values(const GRPAABB& box)
{
  // The order here must stay the same as in Expected, or equal boxes would compare as different.
  std::vector<float> values = {box.minpoint.x, box.minpoint.y, box.minpoint.z,
                               box.maxpoint.x, box.maxpoint.y, box.maxpoint.z};
  values.insert(values.end(), std::begin(box.extents), std::end(box.extents));
  values.insert(values.end(), std::begin(box.firstfour), std::end(box.firstfour));
  values.insert(values.end(), std::begin(box.secondfour), std::end(box.secondfour));
  values.insert(values.end(), std::begin(box.lastnine), std::end(box.lastnine));
  values.push_back(box.single);
  values.push_back(box.fixed ? 1.0f : 0.0f);
  return values;
}

// Takes 6 corner values, 9 extents and 4 values for firstfour; a shorter list would shift
// everything after it.
std::vector<float> Expected(std::vector<float> corners, std::vector<float> extents,
                            std::vector<float> firstfour)
{
  std::vector<float> values = corners;
  values.insert(values.end(), extents.begin(), extents.end());
  values.insert(values.end(), firstfour.begin(), firstfour.end());
  // The zeros stand for secondfour (4), lastnine (9), single and the fixed flag, giving 34 values
  // in all.
  values.resize(values.size() + 4 + 9 + 1 + 1, 0.0f);
  return values;
}
} // namespace

TEST(GRPBoundingBoxTest, Construction)
{
  struct BoxCase
  {
    const char* what;
    GRPBB box;
    std::vector<float> expected;
  };
  // The last case uses distinct arguments to show where each one lands: 1 to 4 are the x and y of
  // the corners, whose z is always 0 and 1, 5 to 8 go to extents[3] to [6], and 9 to 12 fill
  // firstfour in the order 11, 9, 10, 12.
  const std::vector<BoxCase> cases = {
      {"default", GRPBB(), Expected({0, 0, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0})},
      {"as the elements make theirs", GRPBB(-1, -1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0),
       Expected({-1, -1, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0})},
      {"every argument in its place", GRPBB(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12),
       Expected({1, 2, 0, 3, 4, 1}, {0, 0, 0, 5, 6, 7, 8, 0, 0}, {11, 9, 10, 12})},
  };
  for (const BoxCase& c : cases)
  {
    EXPECT_EQ(Values(c.box), c.expected) << c.what;
    EXPECT_EQ(c.box.value, 0) << c.what;
  }
  // Unlike GRPBB, the plain box starts with both corners at zero.
  EXPECT_EQ(Values(GRPAABB()), Expected({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}));
}

TEST(GRPBoundingBoxTest, CleanResetsEverything)
{
  GRPBB box(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
  // These members are zero after construction, so they need other values before Clean for a reset
  // to show.
  box.secondfour[2] = 3;
  box.lastnine[8] = 4;
  box.single = 5;
  box.fixed = true;
  box.value = 6;
  // Copies only the GRPAABB part, so the Clean below is the plain box's own, which clears
  // everything.
  GRPAABB plain = box;
  plain.Clean();
  EXPECT_EQ(Values(plain), Values(GRPAABB()));
  // The box of the elements keeps its layout values and takes the unit corners again.
  box.Clean();
  EXPECT_EQ(box.value, 0);
  EXPECT_FLOAT_EQ(box.minpoint.x, 0);
  EXPECT_FLOAT_EQ(box.maxpoint.z, 1);
  // The fifth constructor argument, still there after Clean.
  EXPECT_FLOAT_EQ(box.extents[3], 5);
  EXPECT_TRUE(box.fixed);
}

TEST(GRPBoundingBoxTest, GrowingOverPoints)
{
  // The box that points taken in this order give: corners and extents.
  struct GrowCase
  {
    const char* what;
    std::vector<std::vector<float>> points;
    std::vector<float> minimum, maximum;
  };
  const std::vector<GrowCase> cases = {
      {"one point", {{2, 3, 4}}, {2, 3, 4}, {2, 3, 4}},
      {"all at one place", {{2, 3, 4}, {2, 3, 4}, {2, 3, 4}}, {2, 3, 4}, {2, 3, 4}},
      {"growing on both sides", {{0, 0, 0}, {1, -1, 2}, {-5, 4, -3}}, {-5, -1, -3}, {1, 4, 2}},
      {"descending", {{3, 3, 3}, {2, 2, 2}, {1, 1, 1}}, {1, 1, 1}, {3, 3, 3}},
      {"ascending", {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {1, 1, 1}, {3, 3, 3}},
      {"negative only", {{-1, -2, -3}, {-4, -1, -9}}, {-4, -2, -9}, {-1, -1, -3}},
  };
  for (const GrowCase& c : cases)
  {
    GRPBB box(-1, -1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    // Puts both corners on the first point, so the starting corners of -1 and 1 leave no trace.
    // Without it, the single point (2, 3, 4) would give a box reaching back to -1.
    box.SetCorners(c.points[0][0], c.points[0][1], c.points[0][2]);
    for (size_t index = 1; index < c.points.size(); index++)
      box.Include(c.points[index][0], c.points[index][1], c.points[index][2]);
    const std::vector<float> minimum = {box.minpoint.x, box.minpoint.y, box.minpoint.z};
    const std::vector<float> maximum = {box.maxpoint.x, box.maxpoint.y, box.maxpoint.z};
    EXPECT_EQ(minimum, c.minimum) << c.what;
    EXPECT_EQ(maximum, c.maximum) << c.what;
    // The first three extents are the box's size along each axis: for "growing on both sides", 1 -
    // (-5) = 6, 4 - (-1) = 5 and 2 - (-3) = 5.
    for (int axis = 0; axis < 3; axis++)
      EXPECT_FLOAT_EQ(box.extents[axis], c.maximum[axis] - c.minimum[axis]) << c.what << " axis " << axis;
  }
}
