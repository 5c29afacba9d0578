/*
 * Tests the path manager singleton, which keeps folder texts under section numbers and joins them
 * to a root section. The first fixture checks stored and joined text only, and deletes the
 * singleton after each test so that no section reaches the next one. The second fixture builds on
 * it with a factory and a temporary folder tree, because searching for a resources folder and
 * creating section folders work on the disk. Paths built with XPATH::Create are tested here too,
 * as they take their beginning from the same sections.
 */
#include "XPathsManager.h"
#include "XLinuxFactory.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>

namespace
{
// Copies by length, not up to a terminator, so a comparison covers exactly the characters the
// XSTRING counts.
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
  // The first deletion finds an instance and the second finds none, which is what the two answers
  // report.
  EXPECT_TRUE(XPATHSMANAGER::DelInstance());
  EXPECT_FALSE(XPATHSMANAGER::DelInstance());
  // The fixture's pointer is stale after the deletion and must be fetched again. The empty path,
  // not the address, shows that this is a new object, since the address may be reused.
  manager = XPATHSMANAGER::GetInstance();
  EXPECT_TRUE(manager->GetAppExecPath()->IsEmpty());
}

TEST_F(XPATHSMANAGERTest, SectionsUnderTheRoot)
{
  XSTRING out;
  EXPECT_EQ(manager->GetSection(XPATHSMANAGERSECTIONTYPE_ROOT), nullptr);
  // With neither a root nor a fonts section there is nothing to build from, so even the request
  // with the root fails.
  EXPECT_FALSE(manager->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_FONTS, out, true));
  EXPECT_FALSE(manager->DeleteAllSections());

  // Backslashes become slashes and a closing slash is added: C:\game\resources is stored as
  // C:/game/resources/.
  ASSERT_TRUE(manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, XT("C:\\game\\resources")));
  ASSERT_TRUE(manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, XSTRING(XT("fonts"))));
  ASSERT_NE(manager->GetSection(XPATHSMANAGERSECTIONTYPE_ROOT), nullptr);
  EXPECT_EQ(Text(manager->GetSection(XPATHSMANAGERSECTIONTYPE_ROOT)->path), u"C:/game/resources/");

  // The last argument chooses whether the root is put in front: true gives the root plus fonts/,
  // false gives fonts/ alone.
  EXPECT_TRUE(manager->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_FONTS, out, true));
  EXPECT_EQ(Text(out), u"C:/game/resources/fonts/");
  EXPECT_TRUE(manager->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_FONTS, out, false));
  EXPECT_EQ(Text(out), u"fonts/");
  // The root is not put in front of itself, so its path appears once.
  EXPECT_TRUE(manager->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_ROOT, out, true));
  EXPECT_EQ(Text(out), u"C:/game/resources/");
  // A number without a section still gives the root.
  EXPECT_TRUE(manager->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_SOUNDS, out, true));
  EXPECT_EQ(Text(out), u"C:/game/resources/");
  EXPECT_FALSE(manager->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_SOUNDS, out, false));
  // The variable still held the root from the earlier call, so this shows that a failed request
  // empties it.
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
  // The number is new here, and a new section keeps an empty text as it is, without a closing
  // separator.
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
  // The number after the section is the count of text parts that follow, so the two must agree.
  EXPECT_TRUE(path.Create(XPATHSMANAGERSECTIONTYPE_GRAPHICS, 1, XT("girl.xml")));
  EXPECT_EQ(Text(path), u"C:/game/resources/graphics/girl.xml");
  EXPECT_TRUE(path.Create(XPATHSMANAGERSECTIONTYPE_SOUNDS, 1, XT("")));
  EXPECT_EQ(Text(path), u"C:/game/resources/sounds/");
  // A part that begins with a dot is joined directly, giving app.log, while sub and arial.ttf
  // below get a slash between them.
  EXPECT_TRUE(path.Create(XPATHSMANAGERSECTIONTYPE_ROOT, 2, XT("app"), XT(".log")));
  EXPECT_EQ(Text(path), u"C:/game/resources/app.log");
  // No fonts section was added, so the path starts from the root alone.
  EXPECT_TRUE(path.Create(XPATHSMANAGERSECTIONTYPE_FONTS, 2, XT("sub"), XT("arial.ttf")));
  EXPECT_EQ(Text(path), u"C:/game/resources/sub/arial.ttf");
}

// A section path followed by parts that point into the path being built: as from a copy.
TEST_F(XPATHSMANAGERTest, CreateFromASectionAndItsOwnText)
{
  ASSERT_TRUE(manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, XT("C:/game/resources/")));
  ASSERT_TRUE(manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, XT("graphics")));
  const XCHAR* const paths[] = {
      XT("models/girl.xml"), XT("a"), XT("./b"),
      XT("very/long/folder/name/that/goes/on/and/on/past/the/first/block/of/its/storage")};
  for (const XCHAR* text : paths)
  {
    // This text has its own storage, so building from it gives the reference result for the cases
    // below.
    const XPATH copy(text);
    XPATH fromCopy;
    ASSERT_TRUE(fromCopy.Create(XPATHSMANAGERSECTIONTYPE_GRAPHICS, 1, copy.Get()));
    // The argument points into the object being rewritten. If Create cleared or moved its text
    // before reading the argument, the result would differ from the reference.
    XPATH fromItself(text);
    ASSERT_TRUE(fromItself.Create(XPATHSMANAGERSECTIONTYPE_GRAPHICS, 1, fromItself.Get()));
    EXPECT_EQ(Text(fromItself), Text(fromCopy));
    XPATH twiceFromCopy;
    ASSERT_TRUE(twiceFromCopy.Create(XPATHSMANAGERSECTIONTYPE_ROOT, 2, copy.Get(), copy.Get()));
    XPATH twice(text);
    // The same pointer is passed twice, so the old text must still be readable after the first
    // part has been joined.
    ASSERT_TRUE(twice.Create(XPATHSMANAGERSECTIONTYPE_ROOT, 2, twice.Get(), twice.Get()));
    EXPECT_EQ(Text(twice), Text(twiceFromCopy));
  }
  // The loop compares results of Create only with each other and would miss an error common to
  // both, so one result is checked against a literal.
  XPATH path(XT("models/girl.xml"));
  ASSERT_TRUE(path.Create(XPATHSMANAGERSECTIONTYPE_ROOT, 1, path.Get()));
  EXPECT_EQ(Text(path), XT("C:/game/resources/models/girl.xml"));
}

namespace
{
// Shared by the tests because the sink is a plain function without a context argument; each test
// clears it before capturing.
std::string traced;

void CaptureTrace(const char* text, size_t size)
{
  traced.append(text, size);
}

// A temporary tree with the executable's folder four levels down: <top>/a/b/c/bin/.
class XPATHSMANAGERDiskTest : public XPATHSMANAGERTest
{
protected:
  void SetUp() override
  {
    XPATHSMANAGERTest::SetUp();
    XFACTORY::SetInstance(&factory);
    // A writable array is needed because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/xpathsmanagerXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top = pattern;
    execFolder = top / "a" / "b" / "c" / "bin";
    std::filesystem::create_directories(execFolder);
    // The executable's folder is the starting root, from which AdjustRootPathDefault searches.
    manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, Wide(execFolder.string()));
  }
  void TearDown() override
  {
    // The factory is a member of the fixture, so it is unregistered before the fixture is
    // destroyed.
    XFACTORY::SetInstance(nullptr);
    std::filesystem::remove_all(top);
    XPATHSMANAGERTest::TearDown();
  }

  static XSTRING Wide(const std::string& text) { return XSTRING(text.c_str()); }

  std::u16string Root()
  {
    XSTRING root;
    manager->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_ROOT, root, true);
    return Text(root);
  }

  // Widens char by char, which fits plain ASCII text such as the temporary paths used here.
  static std::u16string Wide16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

  XLINUXFACTORY factory;
  std::filesystem::path top;
  std::filesystem::path execFolder;
};
} // namespace

TEST_F(XPATHSMANAGERDiskTest, ResourcesBesideTheExecutable)
{
  std::filesystem::create_directory(execFolder / "resources");
  // A second candidate three folders up must not win over the one beside the executable.
  std::filesystem::create_directory(top / "a" / "resources");
  EXPECT_TRUE(manager->AdjustRootPathDefault(XT("resources")));
  EXPECT_EQ(Root(), Wide16(execFolder.string() + "/resources/"));
}

TEST_F(XPATHSMANAGERDiskTest, ResourcesThreeFoldersAbove)
{
  std::filesystem::create_directory(top / "a" / "resources");
  EXPECT_TRUE(manager->AdjustRootPathDefault(XT("resources")));
  // The steps up stay in the text: from bin, three of them lead through c and b to a.
  EXPECT_EQ(Root(), Wide16(execFolder.string() + "/../../../resources/"));
  XSTRING root;
  manager->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_ROOT, root, true);
  // Compares the folders on disk, so the path with its steps up matches the direct one.
  EXPECT_TRUE(std::filesystem::equivalent(std::string(root.Get(), root.Get() + root.GetSize()),
                                          top / "a" / "resources"));
}

TEST_F(XPATHSMANAGERDiskTest, NoResourcesKeepsTheRootAndSaysWhereItLooked)
{
  traced.clear();
  XTRACE::SetSink(CaptureTrace);
  EXPECT_FALSE(manager->AdjustRootPathDefault(XT("resources")));
  XTRACE::SetSink(nullptr);
  EXPECT_EQ(Root(), Wide16(execFolder.string() + "/"));
  // One line, both folders as a person would type them.
  EXPECT_EQ(traced, "XPATHSMANAGER::AdjustRootPathDefault: no resources folder found: looked in " +
                        (execFolder / "resources").string() + " and " + (top / "a" / "resources").string() +
                        "\n");
}

TEST_F(XPATHSMANAGERDiskTest, WithoutSubfolderTheRootIsKept)
{
  EXPECT_TRUE(manager->AdjustRootPathDefault(nullptr));
  EXPECT_EQ(Root(), Wide16(execFolder.string() + "/"));
}

TEST_F(XPATHSMANAGERDiskTest, WithoutFactoryNothingIsSearched)
{
  // The folder exists, so the failure below can only come from the missing factory.
  std::filesystem::create_directory(execFolder / "resources");
  XFACTORY::SetInstance(nullptr);
  traced.clear();
  XTRACE::SetSink(CaptureTrace);
  EXPECT_FALSE(manager->AdjustRootPathDefault(XT("resources")));
  EXPECT_FALSE(manager->CreateAllPathSectionOnDisk());
  XTRACE::SetSink(nullptr);
  // Both calls trace into the same string, so each name is searched for instead of comparing the
  // whole text.
  EXPECT_NE(traced.find("XPATHSMANAGER::AdjustRootPathDefault"), std::string::npos);
  EXPECT_NE(traced.find("XPATHSMANAGER::CreateAllPathSectionOnDisk"), std::string::npos);
  EXPECT_EQ(Root(), Wide16(execFolder.string() + "/"));
}

TEST_F(XPATHSMANAGERDiskTest, CreatesEverySectionFolder)
{
  // The folder made does not exist yet, so creating the root must create its parent as well.
  const std::filesystem::path root = top / "made" / "root";
  manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, Wide(root.string()));
  manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, XT("fonts"));
  manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, XT("graphics/sub"));
  EXPECT_TRUE(manager->CreateAllPathSectionOnDisk());
  EXPECT_TRUE(std::filesystem::is_directory(root));
  EXPECT_TRUE(std::filesystem::is_directory(root / "fonts"));
  EXPECT_TRUE(std::filesystem::is_directory(root / "graphics" / "sub"));
  // Folders already there are no failure.
  EXPECT_TRUE(manager->CreateAllPathSectionOnDisk());

  // A file standing where a folder must go makes the creation fail.
  std::ofstream(root / "sounds") << "x";
  // Since sounds is now a file, no folder can be created below it.
  manager->AddPathSection(XPATHSMANAGERSECTIONTYPE_SOUNDS, XT("sounds/deeper"));
  EXPECT_FALSE(manager->CreateAllPathSectionOnDisk());
}
