// XML tree nodes: attributes with their typed getters, children and their ownership.
#include "XFileXMLElement.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Exercises the tree nodes purely in memory, with no reader or file involved. The tests build
// small trees through the Add calls, then check lookups, index bounds and what each delete reports
// and leaves behind. Values are compared as UTF-16 strings, where a null XSTRING turns into a
// visible marker so that it cannot pass for an empty one.
std::u16string Text(const XSTRING* text)
{
  return text ? std::u16string(text->Get(), text->GetSize()) : std::u16string(u"<null>");
}
} // namespace

TEST(XFileXMLElementTest, AttributesAndTypedGetters)
{
  XFILEXMLELEMENT element(XT("node"), XFILEXMLELEMENTTYPE_NORMAL);
  EXPECT_EQ(element.GetAttribute(0), nullptr);
  // Deleting from an empty list answers false; the same call answers true further down, while
  // attributes remain.
  EXPECT_FALSE(element.DeleteAllAttributes());
  ASSERT_NE(element.AddAttribute(XT("count"), XT("42")), nullptr);
  ASSERT_NE(element.AddAttribute(XSTRING(XT("scale")), XSTRING(XT("2.5"))), nullptr);
  ASSERT_NE(element.AddAttribute(XT("on"), XT("yes")), nullptr);
  // A repeated name is added again; lookups answer the first.
  ASSERT_NE(element.AddAttribute(XT("count"), XT("7")), nullptr);
  EXPECT_EQ(element.GetAttributeCount(), 4);

  EXPECT_EQ(element.GetAttributeInt(XT("count")), 42);
  EXPECT_DOUBLE_EQ(element.GetAttributeFloat(XT("scale")), 2.5);
  EXPECT_TRUE(element.GetAttributeBool(XT("on")));
  // A missing name reads as 0, 0.0 or false, so the typed getters cannot tell it from a stored
  // zero; the null from GetAttributeValue can.
  EXPECT_EQ(element.GetAttributeInt(XT("missing")), 0);
  EXPECT_DOUBLE_EQ(element.GetAttributeFloat(XT("missing")), 0.0);
  EXPECT_FALSE(element.GetAttributeBool(XT("missing")));
  // Names compare with case.
  EXPECT_EQ(element.GetAttributeValue(XT("COUNT")), nullptr);
  XSTRING out;
  EXPECT_FALSE(element.GetAttributeValue(XT("Scale"), out));
  EXPECT_TRUE(element.GetAttributeValue(XSTRING(XT("scale")), out));
  EXPECT_EQ(Text(&out), u"2.5");

  // With four attributes the valid indexes are 0 to 3, so 4 and -1 are the nearest misses on
  // either side.
  EXPECT_FALSE(element.DeleteAttribute(4));
  EXPECT_FALSE(element.DeleteAttribute(-1));
  EXPECT_TRUE(element.DeleteAttribute(0));
  // Index 0 held "42"; with it gone, the lookup reaches the second "count", which holds "7".
  EXPECT_EQ(element.GetAttributeInt(XT("count")), 7);
  EXPECT_TRUE(element.DeleteAllAttributes());
  EXPECT_EQ(element.GetAttributeCount(), 0);
  EXPECT_FALSE(element.DeleteAllAttributes());
}

TEST(XFileXMLElementTest, ChildrenBelongToTheirFather)
{
  XFILEXMLELEMENT root(XT("root"), XFILEXMLELEMENTTYPE_NORMAL);
  EXPECT_FALSE(root.DeleteAllChildren());
  XFILEXMLELEMENT* blank = root.AddChild();
  XFILEXMLELEMENT* named = root.AddChild(XT("named"));
  XFILEXMLELEMENT* valued = root.AddChild(XSTRING(XT("valued")), XSTRING(XT("text")));
  ASSERT_TRUE(blank && named && valued);
  EXPECT_EQ(blank->GetType(), XFILEXMLELEMENTTYPE_UNKNOWN);
  EXPECT_EQ(named->GetType(), XFILEXMLELEMENTTYPE_NORMAL);
  EXPECT_EQ(Text(valued->GetValue()), u"text");
  EXPECT_EQ(valued->GetFather(), &root);
  EXPECT_EQ(root.GetChildCount(), 3);
  EXPECT_EQ(root.GetChild(3), nullptr);
  EXPECT_EQ(root.GetChild(-1), nullptr);

  named->AddChild(XT("grandchild"))->AddAttribute(XT("k"), XT("v"));
  EXPECT_FALSE(root.DeleteChild(3));
  // Takes the grandchild and its attribute along, and leaves named dangling.
  EXPECT_TRUE(root.DeleteChild(1));
  // The later children move down: valued goes from index 2 to 1.
  EXPECT_EQ(root.GetChild(1), valued);
  EXPECT_TRUE(root.DeleteAllChildren());
  EXPECT_EQ(root.GetChildCount(), 0);
}

TEST(XFileXMLElementTest, AVeryDeepTreeIsDeletedWithoutRecursion)
{
  // Deeper than any stack would allow one destructor frame per level under the sanitizers.
  XFILEXMLELEMENT* root = new XFILEXMLELEMENT(XT("root"), XFILEXMLELEMENTTYPE_NORMAL);
  XFILEXMLELEMENT* element = root;
  for (int level = 0; level < 100000 && element; level++)
  {
    element = element->AddChild(XT("d"));
  }
  ASSERT_NE(element, nullptr);
  // Only the root is deleted by hand, since each node belongs to its father.
  delete root;
}
