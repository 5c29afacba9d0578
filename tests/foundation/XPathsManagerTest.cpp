#include "XPathsManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string Text(const XSTRING& text)
{
  return std::u16string(text.Get(), text.GetSize());
}

class XPATHSMANAGERTest : public ::testing::Test
{
protected:
  void SetUp() override { manager = XPATHSMANAGER::GetInstance(); }
  void TearDown() override { XPATHSMANAGER::DelInstance(); }

  XPATHSMANAGER* manager = nullptr;
};
} // namespace

TEST_F(XPATHSMANAGERTest, SingletonLifecycle)
{
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(XPATHSMANAGER::GetInstance(), manager);
  ASSERT_NE(manager->GetAppExecPath(), nullptr);
  manager->GetAppExecPath()->Set(XT("/opt/game/"));
  EXPECT_EQ(Text(*XPATHSMANAGER::GetInstance()->GetAppExecPath()), u"/opt/game/");
  EXPECT_TRUE(XPATHSMANAGER::DelInstance());
  EXPECT_FALSE(XPATHSMANAGER::DelInstance());
  manager = XPATHSMANAGER::GetInstance();
  EXPECT_TRUE(manager->GetAppExecPath()->IsEmpty());
}

TEST_F(XPATHSMANAGERTest, SectionsUnderTheRoot)
{
  XSTRING out;
  EXPECT_EQ(manager->GetSection(XPATHSMANAGERSECTIONTYPE_ROOT), nullptr);
  EXPECT_FALSE(manager->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_FONTS, out, true));
  EXPECT_FALSE(manager->DeleteAllSections());

  ASSERT_TRUE(manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, XT("C:\\game\\resources")));
  ASSERT_TRUE(manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, XSTRING(XT("fonts"))));
  ASSERT_NE(manager->GetSection(XPATHSMANAGERSECTIONTYPE_ROOT), nullptr);
  EXPECT_EQ(Text(manager->GetSection(XPATHSMANAGERSECTIONTYPE_ROOT)->path), u"C:/game/resources/");

  EXPECT_TRUE(manager->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_FONTS, out, true));
  EXPECT_EQ(Text(out), u"C:/game/resources/fonts/");
  EXPECT_TRUE(manager->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_FONTS, out, false));
  EXPECT_EQ(Text(out), u"fonts/");
  EXPECT_TRUE(manager->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_ROOT, out, true));
  EXPECT_EQ(Text(out), u"C:/game/resources/");
  // A number without a section still gives the root.
  EXPECT_TRUE(manager->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_SOUNDS, out, true));
  EXPECT_EQ(Text(out), u"C:/game/resources/");
  EXPECT_FALSE(manager->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_SOUNDS, out, false));
  EXPECT_TRUE(out.IsEmpty());

  // An existing number is changed in place, never added twice.
  ASSERT_TRUE(manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, XT("letters/")));
  EXPECT_TRUE(manager->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_FONTS, out, false));
  EXPECT_EQ(Text(out), u"letters/");
  // Any number is accepted.
  ASSERT_TRUE(manager->AddPathSection(static_cast<XPATHSMANAGERSECTIONTYPE>(42), XT("extra")));
  EXPECT_EQ(Text(manager->GetSection(static_cast<XPATHSMANAGERSECTIONTYPE>(42))->path), u"extra/");

  EXPECT_TRUE(manager->DeleteAllSections());
  EXPECT_EQ(manager->GetSection(XPATHSMANAGERSECTIONTYPE_FONTS), nullptr);
  EXPECT_FALSE(manager->DeleteAllSections());
}

TEST_F(XPATHSMANAGERTest, EmptySectionPaths)
{
  ASSERT_TRUE(manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, XT("")));
  EXPECT_TRUE(manager->GetSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS)->path.IsEmpty());
  // Setting an existing section to an empty path stores a single separator.
  ASSERT_TRUE(manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, XT("")));
  EXPECT_EQ(Text(manager->GetSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS)->path), u"/");

  // An empty root leaves a section relative instead of putting it at the top of the disk.
  ASSERT_TRUE(manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, static_cast<const XCHAR*>(nullptr)));
  ASSERT_TRUE(manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_SOUNDS, XT("sounds")));
  XSTRING out;
  EXPECT_TRUE(manager->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_SOUNDS, out, true));
  EXPECT_EQ(Text(out), u"sounds/");
}

TEST_F(XPATHSMANAGERTest, CreateFromASection)
{
  ASSERT_TRUE(manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, XT("C:/game/resources/")));
  ASSERT_TRUE(manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, XT("graphics")));
  ASSERT_TRUE(manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_SOUNDS, XT("sounds")));
  XPATH path;
  EXPECT_TRUE(path.Create(XPATHSMANAGERSECTIONTYPE_GRAPHICS, 1, XT("girl.xml")));
  EXPECT_EQ(Text(path), u"C:/game/resources/graphics/girl.xml");
  EXPECT_TRUE(path.Create(XPATHSMANAGERSECTIONTYPE_SOUNDS, 1, XT("")));
  EXPECT_EQ(Text(path), u"C:/game/resources/sounds/");
  EXPECT_TRUE(path.Create(XPATHSMANAGERSECTIONTYPE_ROOT, 2, XT("app"), XT(".log")));
  EXPECT_EQ(Text(path), u"C:/game/resources/app.log");
  EXPECT_TRUE(path.Create(XPATHSMANAGERSECTIONTYPE_FONTS, 2, XT("sub"), XT("arial.ttf")));
  EXPECT_EQ(Text(path), u"C:/game/resources/sub/arial.ttf");
}
