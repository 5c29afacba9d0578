/*
 * Checks how XPATH takes a path apart, edits it and builds it from parts, mostly through tables of
 * paths and expected texts. Split fills several outputs at once, the getters fill one, and the
 * SetOnly methods cut the path itself down to one part. Both '/' and '\' count as separators.
 * Outputs start out as a marker text, so a test can tell a part that was written empty from one
 * that was left alone.
 */
#include "XPath.h"
#include "XPathsManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The length comes from GetSize and not from a terminator, so a wrong stored size fails the
// comparison too.
std::u16string Text(const XSTRING& text)
{
  return std::u16string(text.Get(), text.GetSize());
}

// Output that a getter leaves alone keeps this text.
const XCHAR* const untouched = XT("<untouched>");
} // namespace

// Split succeeds on any path that is not empty and leaves the outputs of absent parts alone.
TEST(XPATHSplit, PartsOfPaths)
{
  // A dot counts as the start of an extension only behind the last separator, so "dir.old/file"
  // has none, and the last dot wins: "c.tar.gz" gives "c.tar" and ".gz". A bare ".profile" is both
  // name and extension. "folder/" writes an empty name, and "C:name.txt" writes an empty folder
  // because a drive was found, whereas "girl" leaves the folder untouched.
  const struct
  {
    const XCHAR* path;
    const char16_t* drive;
    const char16_t* folder;
    const char16_t* name;
    const char16_t* extension;
  } cases[] = {
      {XT("C:/data/models/girl.xml"), u"C:", u"/data/models/", u"girl", u".xml"},
      {XT("girl"), u"<untouched>", u"<untouched>", u"girl", u"<untouched>"},
      {XT("dir.old/file"), u"<untouched>", u"dir.old/", u"file", u"<untouched>"},
      {XT("folder/"), u"<untouched>", u"folder/", u"", u"<untouched>"},
      {XT(".profile"), u"<untouched>", u"<untouched>", u".profile", u".profile"},
      {XT("a\\b\\c.tar.gz"), u"<untouched>", u"a\\b\\", u"c.tar", u".gz"},
      {XT("/abs/x.y"), u"<untouched>", u"/abs/", u"x", u".y"},
      {XT("C:name.txt"), u"C:", u"", u"name", u".txt"},
      // A ':' behind the extension dot ends the drive past the folder part: the folder is empty.
      {XT("x/a.b:c"), u"x/a.b:", u"", u"a", u".b:c"},
  };
  for (const auto& entry : cases)
  {
    // The text is narrowed character by character, which is enough for the ASCII paths used here.
    SCOPED_TRACE(std::string(entry.path, entry.path + XSTRING::GetTextSize(entry.path)));
    XSTRING drive(untouched);
    XSTRING folder(untouched);
    XSTRING name(untouched);
    XSTRING extension(untouched);
    EXPECT_TRUE(XPATH(entry.path).Split(&drive, &folder, &name, &extension));
    EXPECT_EQ(Text(drive), std::u16string(entry.drive));
    EXPECT_EQ(Text(folder), std::u16string(entry.folder));
    EXPECT_EQ(Text(name), std::u16string(entry.name));
    EXPECT_EQ(Text(extension), std::u16string(entry.extension));
    // Every output is optional, even all four at once.
    EXPECT_TRUE(XPATH(entry.path).Split(nullptr, nullptr, nullptr, nullptr));
  }
  XSTRING name(untouched);
  EXPECT_FALSE(XPATH().Split(nullptr, nullptr, &name, nullptr));
  EXPECT_EQ(Text(name), u"<untouched>");
}

// Unlike Split, a getter that finds nothing returns false and empties its output, so the marker
// must be gone in every case.
TEST(XPATHSplit, Getters)
{
  using GETTER = bool (XPATH::*)(XSTRING&) const;
  // The same name can answer differently with a folder in front: GetNamefile gives ".profile" for
  // the bare path but fails for "home/.profile", while GetNamefileExt gives ".profile" for both.
  const struct
  {
    const XCHAR* path;
    GETTER getter;
    bool result;
    const char16_t* text;
  } cases[] = {
      {XT("C:/data/models/girl.xml"), &XPATH::GetDrive, true, u"C:"},
      {XT("C:/data/models/girl.xml"), &XPATH::GetPath, true, u"/data/models/"},
      {XT("C:/data/models/girl.xml"), &XPATH::GetDriveAndPath, true, u"C:/data/models/"},
      {XT("C:/data/models/girl.xml"), &XPATH::GetPathAndNamefile, true, u"/data/models/girl"},
      {XT("C:/data/models/girl.xml"), &XPATH::GetNamefile, true, u"girl"},
      {XT("C:/data/models/girl.xml"), &XPATH::GetNamefileExt, true, u"girl.xml"},
      {XT("C:/data/models/girl.xml"), &XPATH::GetExt, true, u".xml"},
      {XT("girl.xml"), &XPATH::GetDrive, false, u""},
      {XT("girl.xml"), &XPATH::GetPath, false, u""},
      {XT("girl.xml"), &XPATH::GetDriveAndPath, false, u""},
      // A bare name stays relative: no separator is put in front of it.
      {XT("girl.xml"), &XPATH::GetPathAndNamefile, true, u"girl"},
      {XT("folder/"), &XPATH::GetNamefileExt, false, u""},
      {XT("folder/"), &XPATH::GetExt, false, u""},
      {XT("a\\b"), &XPATH::GetPath, true, u"a\\"},
      // A name that is its own extension is written once.
      {XT(".profile"), &XPATH::GetNamefileExt, true, u".profile"},
      {XT(".profile"), &XPATH::GetNamefile, true, u".profile"},
      {XT("home/.profile"), &XPATH::GetNamefileExt, true, u".profile"},
      {XT("home/.profile"), &XPATH::GetNamefile, false, u""},
      {XT(""), &XPATH::GetNamefile, false, u""},
  };
  for (const auto& entry : cases)
  {
    SCOPED_TRACE(std::string(entry.path, entry.path + XSTRING::GetTextSize(entry.path)));
    XSTRING out(untouched);
    // The inner parentheses are needed because a call binds tighter than the member pointer
    // operator.
    EXPECT_EQ((XPATH(entry.path).*entry.getter)(out), entry.result);
    EXPECT_EQ(Text(out), std::u16string(entry.text));
  }
}

// The setters overwrite the path they are called on, so each case starts from a fresh one. The
// returned text and the path's own content are both compared.
TEST(XPATHSplit, SetOnlyKeepsOnePart)
{
  using SETTER = const XCHAR* (XPATH::*)();
  const struct
  {
    SETTER setter;
    const char16_t* text;
  } cases[] = {
      {&XPATH::SetOnlyDrive, u"C:"},
      {&XPATH::SetOnlyPath, u"/data/models/"},
      {&XPATH::SetOnlyDriveAndPath, u"C:/data/models/"},
      {&XPATH::SetOnlyPathAndNamefile, u"/data/models/girl"},
      {&XPATH::SetOnlyNamefile, u"girl"},
      {&XPATH::SetOnlyNamefileExt, u"girl.xml"},
      {&XPATH::SetOnlyExt, u".xml"},
  };
  for (const auto& entry : cases)
  {
    XPATH path(XT("C:/data/models/girl.xml"));
    const XCHAR* result = (path.*entry.setter)();
    EXPECT_EQ(std::u16string(result), std::u16string(entry.text));
    EXPECT_EQ(Text(path), std::u16string(entry.text));
  }
  // Without a folder there is nothing to keep, so the path ends up empty instead of keeping the
  // name.
  XPATH bare(XT("girl.xml"));
  bare.SetOnlyPath();
  EXPECT_TRUE(bare.IsEmpty());
}

// A level counts only when a separator follows it: "a/b/c" has no level 2, but "a/b/c/" has "c".
// Empty levels are skipped, so level 1 of "/x//y\z" is "y", and a drive such as "C:" is level 0. A
// negative index fails.
TEST(XPATHSplit, PathLevels)
{
  const struct
  {
    const XCHAR* path;
    int index;
    bool result;
    const char16_t* text;
  } cases[] = {
      {XT("a/b/c"), 0, true, u"a"},  {XT("a/b/c"), 1, true, u"b"},    {XT("a/b/c"), 2, false, u""},
      {XT("a/b/c/"), 2, true, u"c"}, {XT("/x//y\\z"), 1, true, u"y"}, {XT("C:/x/y"), 0, true, u"C:"},
      {XT("a/b"), -1, false, u""},   {XT(""), 0, false, u""},
  };
  for (const auto& entry : cases)
  {
    XSTRING out(untouched);
    EXPECT_EQ(XPATH(entry.path).GetPathLevel(entry.index, out), entry.result);
    EXPECT_EQ(Text(out), std::u16string(entry.text));
  }
}

TEST(XPATHEdit, Separators)
{
  XPATH path(XT("a\\b\\c"));
  // Adding the separator also turns the backslashes already in the path into '/'.
  EXPECT_TRUE(path.Slash_Add());
  EXPECT_EQ(Text(path), u"a/b/c/");

  path = XT("a\\b\\");
  // Here false means that a separator already stood at the end. The path is then left exactly as
  // it was, backslashes included.
  EXPECT_FALSE(path.Slash_Add());
  EXPECT_EQ(Text(path), u"a\\b\\");
  EXPECT_TRUE(path.Slash_HaveAtLast());

  path = XT("");
  // An empty path becomes the root, so a caller that wants a relative path must check for empty
  // first.
  EXPECT_TRUE(path.Slash_Add());
  EXPECT_EQ(Text(path), u"/");

  path = XT("a/b");
  EXPECT_FALSE(path.Slash_HaveAtLast());
  // The flag picks the separator: true gives '\', false gives '/'.
  EXPECT_TRUE(path.Slash_Normalize(true));
  EXPECT_EQ(Text(path), u"a\\b");
  EXPECT_TRUE(path.Slash_Normalize(false));
  EXPECT_EQ(Text(path), u"a/b");
  path.Empty();
  EXPECT_FALSE(path.Slash_Normalize(false));

  // Several trailing separators go in one call, but the order of a mixed run matters: '/' followed
  // by two backslashes goes entirely, while in "a\/" only the '/' goes and the backslash stays. A
  // lone "/" is kept, since removing it would turn the root into an empty path, yet the call
  // reports success.
  const struct
  {
    const XCHAR* path;
    bool result;
    const char16_t* text;
  } deletions[] = {
      {XT("a/b//"), true, u"a/b"}, {XT("a/b\\"), true, u"a/b"}, {XT("a/\\\\"), true, u"a"},
      {XT("a\\/"), true, u"a\\"},  {XT("ab"), false, u"ab"},    {XT("/"), true, u"/"},
  };
  for (const auto& entry : deletions)
  {
    XPATH deleting(entry.path);
    EXPECT_EQ(deleting.Slash_Delete(), entry.result);
    EXPECT_EQ(Text(deleting), std::u16string(entry.text));
  }

  // A drive is removed only when something follows it, and a ':' behind a separator does not make
  // a drive.
  const struct
  {
    const XCHAR* path;
    bool result;
    const char16_t* text;
  } drives[] = {{XT("C:/x"), true, u"/x"}, {XT("C:"), false, u"C:"}, {XT("/x:y"), false, u"/x:y"}};
  for (const auto& entry : drives)
  {
    XPATH withDrive(entry.path);
    EXPECT_EQ(withDrive.DeleteDrive(), entry.result);
    EXPECT_EQ(Text(withDrive), std::u16string(entry.text));
  }
}

// With before set, the text goes in front of the name; otherwise it goes between name and
// extension, so "app.log" with "_old" becomes "app_old.log". Folder and drive keep their own
// separators. A path that ends in a separator has an empty name, so the text becomes the name.
TEST(XPATHEdit, AddToNameFile)
{
  const struct
  {
    const XCHAR* path;
    bool before;
    const XCHAR* text;
    const char16_t* result;
  } cases[] = {
      {XT("logs/app.log"), false, XT("_old"), u"logs/app_old.log"},
      {XT("C:\\logs\\app.log"), true, XT("[LOG]_"), u"C:\\logs\\[LOG]_app.log"},
      {XT("C:/logs/app.log"), true, XT("[LOG]_"), u"C:/logs/[LOG]_app.log"},
      // A bare name stays relative rather than moving to the root.
      {XT("app.log"), true, XT("[LOG]_"), u"[LOG]_app.log"},
      {XT("home/.profile"), true, XT("x"), u"home/x.profile"},
      {XT(".profile"), true, XT("x"), u"x.profile"},
      {XT("folder/"), false, XT("name"), u"folder/name"},
  };
  for (const auto& entry : cases)
  {
    XPATH path(entry.path);
    EXPECT_TRUE(path.AddToNameFile(entry.before, entry.text));
    EXPECT_EQ(Text(path), std::u16string(entry.result));
  }
  XPATH empty;
  EXPECT_FALSE(empty.AddToNameFile(true, XT("x")));
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(XPATHEdit, CreateFromParts)
{
  XPATH path(XT("old"));
  // The count says how many parts follow. A part that begins with a dot is joined as an extension,
  // without a separator, and the old content is replaced.
  EXPECT_TRUE(path.Create(2, XT("dir"), XT(".png")));
  EXPECT_EQ(Text(path), u"dir.png");
  EXPECT_TRUE(path.Create(2, XT("dir"), XT("file")));
  EXPECT_EQ(Text(path), u"dir/file");
  // Empty and null parts are included in the count of 4 but add nothing, not even a separator.
  EXPECT_TRUE(path.Create(4, XT(""), XT("dir"), static_cast<const XCHAR*>(nullptr), XT("file")));
  EXPECT_EQ(Text(path), u"dir/file");
  // The separator that ends the first part is not doubled, and its backslashes come out as '/'.
  EXPECT_TRUE(path.Create(3, XT("a\\b\\"), XT("c"), XT("d.txt")));
  EXPECT_EQ(Text(path), u"a/b/c/d.txt");
  EXPECT_TRUE(path.Create(0));
  EXPECT_TRUE(path.IsEmpty());
}

// Parts that point into the path being built read as a copy of the path would: the path is
// emptied and grown while they are still read.
TEST(XPATHEdit, CreateFromItsOwnText)
{
  // 102 characters long, so that joining it to itself needs 205, far more than the path holds when
  // Create starts.
  const std::u16string longFolder = XT("data/") + std::u16string(90, u'm') + XT("/models");
  const struct
  {
    std::u16string path;
    int offset;
    int count;
    const char16_t* expected;
  } cases[] = {
      {XT("data/models"), 0, 1, XT("data/models/girl.xml")},
      {XT("data/models"), 5, 1, XT("models/girl.xml")},
      {XT("data/models"), 0, 2, XT("data/models/data/models")},
      {XT("data\\models\\"), 0, 1, XT("data/models/girl.xml")},
      {longFolder, 0, 2, nullptr},
      {XT(""), 0, 1, XT("girl.xml")},
  };
  for (const auto& item : cases)
  {
    XPATH path(item.path.c_str());
    // Its text stays put while fromCopy is built, which makes fromCopy the reference for the case
    // where the parts lie inside the path being rebuilt.
    const XPATH copy(path);
    XPATH fromCopy;
    XPATH fromItself(path);
    if (item.count == 1)
    {
      ASSERT_TRUE(fromCopy.Create(2, copy.Get() + item.offset, XT("girl.xml")));
      // The offset makes the part start inside the text: 5 skips "data/" and leaves "models".
      ASSERT_TRUE(fromItself.Create(2, fromItself.Get() + item.offset, XT("girl.xml")));
    }
    else
    {
      // The same pointer is passed twice, so the second part is still to be read after the first
      // has been written.
      ASSERT_TRUE(fromCopy.Create(2, copy.Get() + item.offset, copy.Get() + item.offset));
      ASSERT_TRUE(fromItself.Create(2, fromItself.Get() + item.offset, fromItself.Get() + item.offset));
    }
    EXPECT_EQ(Text(fromItself), Text(fromCopy)) << std::string(item.path.begin(), item.path.end());
    // The fixed text catches both results being wrong in the same way. The long folder has none
    // here and is checked against its full text below.
    if (item.expected)
    {
      EXPECT_EQ(Text(fromItself), item.expected);
    }
  }
  XPATH path(longFolder.c_str());
  ASSERT_TRUE(path.Create(2, path.Get(), path.Get()));
  EXPECT_EQ(Text(path), longFolder + XT("/") + longFolder);
}

TEST(XPATHEdit, AssignmentAndConstruction)
{
  XPATH path(XT("C:/a/b.c"));
  XPATH copy(path);
  EXPECT_EQ(Text(copy), u"C:/a/b.c");
  copy = XPATH(XT("x"));
  EXPECT_EQ(Text(copy), u"x");
  copy = XSTRING(XT("y"));
  EXPECT_EQ(Text(copy), u"y");
  // A narrow literal is widened on assignment.
  copy = "narrow";
  EXPECT_EQ(Text(copy), u"narrow");
  copy += XT("/more");
  EXPECT_EQ(Text(copy), u"narrow/more");
  // The second argument limits how many characters are taken.
  EXPECT_EQ(Text(XPATH(XT("abcdef"), 3)), u"abc");
  // A number alone sets the size, not the text "5".
  EXPECT_EQ(XPATH(5).GetSize(), 5);
  // Deleting through the base pointer relies on XSTRING having a virtual destructor; without one
  // this would be undefined behaviour.
  XSTRING* asString = new XPATH(XT("deleted through the base"));
  delete asString;
}
