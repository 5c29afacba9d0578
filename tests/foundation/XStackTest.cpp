/*
 * Checks a pointer and value stack for order, for its answers when empty, for copying and for
 * deletion of what it points to. Delete and DeleteLast only drop the pointer, as the addresses of
 * locals show, while DeleteContents deletes the objects, which therefore have to come from new.
 */
#include "XStack.h"

#include <gtest/gtest.h>

TEST(XStackTest, LastElementIsTheTop)
{
  int a = 1;
  int b = 2;
  XSTACK<int*> stack;
  EXPECT_TRUE(stack.IsEmpty());
  EXPECT_EQ(stack.GetLast(), nullptr);
  EXPECT_FALSE(stack.DeleteLast());
  stack.Add(&a);
  stack.Add(&b);
  EXPECT_EQ(stack.GetSize(), 2u);
  EXPECT_EQ(stack.GetLast(), &b);
  EXPECT_EQ(stack.Get(0), &a);
  EXPECT_EQ(stack.Get(2), nullptr);
  EXPECT_TRUE(stack.Delete(stack.GetLast()));
  EXPECT_EQ(stack.GetLast(), &a);
  EXPECT_TRUE(stack.DeleteLast());
  EXPECT_TRUE(stack.IsEmpty());
}

TEST(XStackTest, CopyOwnsItsStorage)
{
  XSTACK<int> stack;
  stack.Add(1);
  stack.Add(2);
  XSTACK<int> copy(stack);
  copy.DeleteLast();
  stack.DeleteAll();
  EXPECT_EQ(copy.GetSize(), 1u);
  EXPECT_EQ(copy.GetLast(), 1);
}

TEST(XStackTest, DeleteContentsDeletesPushedObjects)
{
  XSTACK<int*> stack;
  stack.Add(new int(1));
  stack.Add(new int(2));
  EXPECT_TRUE(stack.DeleteContents());
  EXPECT_TRUE(stack.IsEmpty());
}
