/*
 * Checks the identifier, name and class tag that GRPNAMED gives to the classes built on it. Small
 * local classes store tags from their constructors or reach the base along two paths, and the
 * tests read the state back through the getters. Clean resets only part of that state.
 */
#include "GRPNamed.h"

#include <gtest/gtest.h>

namespace
{
// A chain of constructors storing tags the way a camera (21) and a light built on it (22) do, and a
// class below them that stores none.
class TAGGEDBASE : public GRPNAMED
{
public:
  TAGGEDBASE() { SetClassTag(GRPNAMEDCLASSTAG_CAMERA); }
};

class TAGGEDDERIVED : public TAGGEDBASE
{
public:
  // Runs after the base constructor, so this tag replaces the camera's. A class that stores none
  // keeps the nearest one above it.
  TAGGEDDERIVED() { SetClassTag(GRPNAMEDCLASSTAG_LIGHT); }
};

class UNTAGGED : public TAGGEDDERIVED
{
};

// Two paths to the base, as a node reaches it through its animation target and its subject sides.
class SIDEA : public virtual GRPNAMED
{
};
class SIDEB : public virtual GRPNAMED
{
};
class BOTHSIDES : public SIDEA, public SIDEB
{
};
} // namespace

TEST(GRPNamedTest, NewObjectHasNoIdentifierNoNameAndItsClassTag)
{
  GRPNAMED plain;
  EXPECT_EQ(plain.GetGUID(), 0u);
  EXPECT_TRUE(plain.GetName()->IsEmpty());
  EXPECT_EQ(plain.GetClassTag(), GRPNAMEDCLASSTAG_NONE);

  EXPECT_EQ(TAGGEDBASE().GetClassTag(), GRPNAMEDCLASSTAG_CAMERA);
  EXPECT_EQ(TAGGEDDERIVED().GetClassTag(), GRPNAMEDCLASSTAG_LIGHT);
  EXPECT_EQ(UNTAGGED().GetClassTag(), GRPNAMEDCLASSTAG_LIGHT);
}

TEST(GRPNamedTest, ConstructorWithNameSetsIt)
{
  GRPNAMED named(XT("MainPass"));
  EXPECT_EQ(named.GetName()->Compare(XT("MainPass")), 0);
  EXPECT_EQ(named.GetGUID(), 0u);

  GRPNAMED fromnull(nullptr);
  EXPECT_TRUE(fromnull.GetName()->IsEmpty());
}

TEST(GRPNamedTest, SetNameFollowsTheStringRules)
{
  GRPNAMED named;
  EXPECT_TRUE(named.SetName(XT("camera")));
  EXPECT_EQ(named.GetName()->Compare(XT("camera")), 0);

  // Null is reported as a failure but still empties the name: "camera" is gone.
  EXPECT_FALSE(named.SetName(nullptr));
  EXPECT_TRUE(named.GetName()->IsEmpty());

  EXPECT_TRUE(named.SetName(XT("light")));
  EXPECT_TRUE(named.SetName(XT("")));
  EXPECT_TRUE(named.GetName()->IsEmpty());
}

TEST(GRPNamedTest, NameIsChangedInPlaceThroughGetName)
{
  GRPNAMED named(XT("node"));
  // GetName gives access to the stored string itself, so a change made through it needs no
  // SetName.
  named.GetName()->Add(XT("01"));
  EXPECT_EQ(named.GetName()->Compare(XT("node01")), 0);
}

TEST(GRPNamedTest, CleanKeepsTheNameAndClearsIdentifierAndTag)
{
  TAGGEDDERIVED named;
  named.SetName(XT("light"));
  // Fills all 64 bits, so an identifier cut to 32 would fail.
  named.SetGUID(0x123456789ABCDEF0ull);
  EXPECT_EQ(named.GetGUID(), 0x123456789ABCDEF0ull);

  named.Clean();
  EXPECT_EQ(named.GetGUID(), 0u);
  EXPECT_EQ(named.GetClassTag(), GRPNAMEDCLASSTAG_NONE);
  EXPECT_EQ(named.GetName()->Compare(XT("light")), 0);
}

TEST(GRPNamedTest, VirtualBaseHoldsOneIdentifierAndName)
{
  // Without virtual inheritance each side would hold its own base, and an identifier set through
  // one would not be seen through the other.
  BOTHSIDES object;
  static_cast<SIDEA&>(object).SetGUID(77);
  static_cast<SIDEB&>(object).SetName(XT("shared"));
  EXPECT_EQ(static_cast<SIDEB&>(object).GetGUID(), 77u);
  EXPECT_EQ(static_cast<SIDEA&>(object).GetName()->Compare(XT("shared")), 0);
}
