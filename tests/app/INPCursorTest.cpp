// Cursors: the position mapping from a source to a target rectangle, the recorded drag with its
// duration, and the drag directions.
#include "INPCursor.h"
#include "INPTestSupport.h"

#include <cmath>

namespace
{
using inptest::INPTEST;

class INPCursorTest : public INPTEST
{
};

TEST_F(INPCursorTest, PositionIsMappedFromSourceToTarget)
{
  INPCURSOR cursor;
  // The default rectangles map a position to itself.
  cursor.Set(12.5f, -3.0f, 7.0f);
  EXPECT_EQ(cursor.GetX(), 12.5f);
  EXPECT_EQ(cursor.GetY(), -3.0f);
  EXPECT_EQ(cursor.GetZ(), 7.0f);

  XRECT* source = cursor.GetSourceRect();
  source->x1 = 800.0f;
  source->y1 = 600.0f;
  cursor.SetX(400.0f);
  cursor.SetY(300.0f);
  EXPECT_EQ(cursor.GetX(), 0.5f);
  EXPECT_EQ(cursor.GetY(), 0.5f);

  XRECT* target = cursor.GetTargetRect();
  target->x0 = -1.0f;
  target->y0 = 10.0f;
  target->y1 = 20.0f;
  cursor.Set(200.0f, 600.0f, 2.0f);
  EXPECT_EQ(cursor.GetX(), -0.5f);
  EXPECT_EQ(cursor.GetY(), 20.0f);
  EXPECT_EQ(cursor.GetZ(), 2.0f);
}

TEST_F(INPCursorTest, EmptySourceRangeMapsToTheTargetStart)
{
  INPCURSOR cursor;
  XRECT* source = cursor.GetSourceRect();
  source->x0 = source->x1 = 5.0f;
  source->y0 = source->y1 = 0.0f;
  cursor.GetTargetRect()->x0 = 3.0f;
  cursor.Set(8.0f, 8.0f, 0.0f);
  EXPECT_EQ(cursor.GetX(), 3.0f);
  EXPECT_EQ(cursor.GetY(), 0.0f);
}

TEST_F(INPCursorTest, RectangleTestIncludesTheEdges)
{
  INPCURSOR cursor;
  cursor.Set(10.0f, 20.0f, 0.0f);
  EXPECT_TRUE(cursor.IsInRect(0, 0, 10, 20));
  EXPECT_TRUE(cursor.IsInRect(10, 20, 0, 0));
  EXPECT_FALSE(cursor.IsInRect(0, 0, 9, 20));
  EXPECT_FALSE(cursor.IsInRect(11, 0, 10, 20));
}

// Polls a cursor as the mouse does: the position first, then the button.
void Frame(INPCURSOR& cursor, float x, float y, bool pressed)
{
  cursor.SetX(x);
  cursor.SetY(y);
  cursor.UpdateMotion(pressed);
}

TEST_F(INPCursorTest, DragIsRecordedWhileTheButtonIsHeld)
{
  INPCURSOR cursor;
  INPCURSORMOTION* motion = cursor.GetMotion();
  Frame(cursor, 50, 50, false);
  EXPECT_FALSE(motion->IsRecording());
  EXPECT_FALSE(motion->IsComplete());

  // Straight up over several frames.
  for (int frame = 0; frame < 5; frame++)
  {
    Frame(cursor, 50, 50.0f + 10.0f * frame, true);
    EXPECT_TRUE(motion->IsRecording());
    EXPECT_FALSE(motion->IsComplete());
  }
  Frame(cursor, 50, 100, false);
  EXPECT_TRUE(motion->IsComplete());
  EXPECT_EQ(motion->GetNumberPoints(), 6u);
  EXPECT_EQ(motion->GetDirection(true), INPCURSORMOTION_DIRECTION_UP);
  EXPECT_EQ(motion->GetDirection(false), INPCURSORMOTION_DIRECTION_UP);

  // Further frames without the button change nothing; the next press starts a fresh path.
  Frame(cursor, 0, 0, false);
  EXPECT_EQ(motion->GetNumberPoints(), 6u);
  Frame(cursor, 0, 0, true);
  EXPECT_EQ(motion->GetNumberPoints(), 1u);
  EXPECT_TRUE(motion->IsRecording());
}

TEST_F(INPCursorTest, DragTimeIsHowLongTheButtonWasHeld)
{
  INPCURSOR cursor;
  // The cursor has existed for a while before the press.
  inptest::AdvanceMilliSeconds(5000);
  Frame(cursor, 0, 0, true);
  inptest::AdvanceMilliSeconds(120);
  Frame(cursor, 10, 0, true);
  inptest::AdvanceMilliSeconds(180);
  Frame(cursor, 20, 0, false);
  EXPECT_EQ(cursor.GetMotion()->GetTime(), 300u);

  inptest::AdvanceMilliSeconds(1000);
  Frame(cursor, 20, 0, true);
  inptest::AdvanceMilliSeconds(40);
  Frame(cursor, 20, 0, false);
  EXPECT_EQ(cursor.GetMotion()->GetTime(), 40u);
}

struct DIRECTIONCASE
{
  float degrees;
  int32_t eight;
  int32_t four;
};

TEST_F(INPCursorTest, DragDirections)
{
  // Both sides of every sector bound; the four directions are quarters centred on the axes, so a drag
  // at 200 degrees, mostly to the left, reads left with four directions too.
  const DIRECTIONCASE cases[] = {
      {0, 3, 3},      {22, 3, 3},     {23, 5, 3},     {44.5f, 5, 3}, {45.5f, 5, 1},  {67, 5, 1},
      {68, 1, 1},     {90, 1, 1},     {112, 1, 1},    {113, 6, 1},   {134.5f, 6, 1}, {135.5f, 6, 4},
      {157, 6, 4},    {158, 4, 4},    {180, 4, 4},    {200, 4, 4},   {202, 4, 4},    {203, 8, 4},
      {224.5f, 8, 4}, {225.5f, 8, 2}, {247, 8, 2},    {248, 2, 2},   {270, 2, 2},    {292, 2, 2},
      {293, 7, 2},    {314.5f, 7, 2}, {315.5f, 7, 3}, {337, 7, 3},   {338, 3, 3},    {359.5f, 3, 3},
  };
  for (const DIRECTIONCASE& direction : cases)
  {
    INPCURSORMOTION motion;
    const double radians = direction.degrees * M_PI / 180.0;
    motion.AddPoint(100, 100, 0, false);
    motion.AddPoint(0, 0, 0, false);
    motion.AddPoint(static_cast<float>(100 + 1000 * std::cos(radians)),
                    static_cast<float>(100 + 1000 * std::sin(radians)), 0, false);
    EXPECT_EQ(motion.GetDirection(true), direction.eight) << direction.degrees;
    EXPECT_EQ(motion.GetDirection(false), direction.four) << direction.degrees;
  }

  INPCURSORMOTION empty;
  EXPECT_EQ(empty.GetDirection(true), INPCURSORMOTION_DIRECTION_NONE);
  empty.AddPoint(1, 1, 0, false);
  EXPECT_EQ(empty.GetDirection(false), INPCURSORMOTION_DIRECTION_NONE);
}

TEST_F(INPCursorTest, ResetClearsTheMotion)
{
  INPCURSORMOTION motion;
  motion.SetRecording(true);
  motion.SetTime(10);
  motion.AddPoint(1, 2, 3, false);
  EXPECT_TRUE(motion.Reset());
  EXPECT_FALSE(motion.IsRecording());
  EXPECT_EQ(motion.GetTime(), 0u);
  EXPECT_EQ(motion.GetNumberPoints(), 0u);
  EXPECT_TRUE(motion.Reset());
}
} // namespace
