// The font manager: registration by name and by path, the family index of a fonts folder that holds two
// faces of the same style flags, and registrations and lookups from a loading thread while the main
// thread looks fonts up and builds glyphs (also run under ThreadSanitizer).
#include "GRPFont.h"
#include "GRPFontAttributes.h"
#include "GRPFontManager.h"
#include "XPathsManager.h"

#include "FontTestSupport.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace fonttest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FontEnvironment());

void Copy(const std::string& from, const std::string& to)
{
  const std::vector<uint8_t> bytes = ReadBytes(from);
  std::ofstream out(to, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A resources root with a fonts folder holding the given files, set as path sections 1 and 6.
class FONTSFOLDER
{
public:
  explicit FONTSFOLDER(const std::vector<std::pair<std::string, std::string>>& files)
  {
    char pattern[] = "/tmp/ostrel-fontsXXXXXX";
    root = mkdtemp(pattern);
    mkdir((root + "/fonts").c_str(), 0755);
    for (const auto& [from, name] : files)
      Copy(from, root + "/fonts/" + name);
    XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, Wide(root + "/"));
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, XT("fonts/"));
  }
  ~FONTSFOLDER()
  {
    XPATHSMANAGER::DelInstance();
    const std::string command = "rm -rf '" + root + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  std::string root;
};
} // namespace

// By name: a second registration of the name keeps the first font and its attributes; without a name
// the path is the key, found with its exact letter case only; a missing file registers nothing.
TEST(GRPFontManagerTest, RegistersByNameAndByPath)
{
  GRPFONTMANAGER manager;
  EXPECT_EQ(Narrow(manager.GetDefaultFontName()), "arial.ttf");
  GRPFONTATTRIBUTES deep;
  deep.extrude = -2.0f;
  ASSERT_TRUE(manager.LoadFont(Wide(DEJAVUSANS).Get(), XT("Title"), &deep));
  GRPFONT* title = manager.GetFont(XT("Title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(Narrow(*title->GetName()), "Title");
  GRPFONTATTRIBUTES flat;
  flat.extrude = 0.0f;
  EXPECT_TRUE(manager.LoadFont(Wide(LIBERATIONSANS).Get(), XT("Title"), &flat));
  EXPECT_EQ(manager.GetFont(XT("Title")), title);
  EXPECT_EQ(title->GetAttributes()->extrude, -2.0f);
  EXPECT_EQ(manager.GetFonts().GetSize(), 1u);

  ASSERT_TRUE(manager.LoadFont(Wide(DEFAULTFONT).Get(), nullptr, nullptr));
  EXPECT_NE(manager.GetFont(Wide(DEFAULTFONT).Get()), nullptr);
  std::string upper = DEFAULTFONT;
  upper.replace(upper.size() - 9, 9, "ARIAL.TTF");
  EXPECT_EQ(manager.GetFont(Wide(upper).Get()), nullptr);
  EXPECT_EQ(manager.GetStatus(), GRPFONTMANAGERSTATUS_NOTFOUND);
  EXPECT_EQ(manager.GetFont(Wide(DEFAULTFONT).Get())->GetAttributes()->extrude, GRPFONTATTRIBUTES().extrude);

  EXPECT_FALSE(manager.LoadFont(XT("/nonexistent/font.ttf"), XT("Missing"), nullptr));
  EXPECT_EQ(manager.GetStatus(), GRPFONTSTATUS_LOADFAILED);
  EXPECT_EQ(manager.GetFont(XT("Missing")), nullptr);
  EXPECT_EQ(manager.GetFonts().GetSize(), 2u);
  EXPECT_EQ(manager.GetFontByFamily(XT("DejaVu Sans"), 0), nullptr);
}

// The folder holds DejaVu Sans Book and Oblique (both style 0), Bold, a broken file and the default
// font: indexing passes over the second style-0 face and the broken file and indexes every other one,
// whatever the folder's order; families are found with any letter case.
TEST(GRPFontManagerTest, IndexesAFolderWithTwoFacesOfOneStyle)
{
  const std::string broken = "/tmp/ostrel-broken-font-" + std::to_string(getpid());
  {
    std::ofstream out(broken);
    out << "not a font";
  }
  FONTSFOLDER folder({{DEJAVUSANS, "DejaVuSans.ttf"},
                      {DEJAVUSANSOBLIQUE, "DejaVuSans-Oblique.ttf"},
                      {broken, "Broken.ttf"},
                      {DEJAVUSANSBOLD, "DejaVuSans-Bold.TTF"},
                      {DEFAULTFONT, "arial.ttf"}});
  unlink(broken.c_str());
  GRPFONTMANAGER manager;
  EXPECT_TRUE(manager.IndexFolder());
  GRPFONT* bold = manager.GetFontByFamily(XT("dejavu sans"), GRPFONTSTYLE_BOLD);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->GetStyle(), GRPFONTSTYLE_BOLD);
  GRPFONT* regular = manager.GetFontByFamily(XT("DEJAVU SANS"), 0);
  ASSERT_NE(regular, nullptr);
  EXPECT_EQ(regular->GetStyle(), 0u);
  // No italic face: the family's first.
  EXPECT_NE(manager.GetFontByFamily(XT("DejaVu Sans"), GRPFONTSTYLE_ITALIC), nullptr);
  GRPFONT* liberation = manager.GetFontByFamily(XT("Liberation Sans"), 0);
  ASSERT_NE(liberation, nullptr);
  EXPECT_NE(liberation->GetFileName().Find(XT("arial.ttf"), false), -1);
  EXPECT_EQ(manager.GetFontByFamily(XT("Nonexistent"), 0), nullptr);
  // Indexed fonts are not registered by name.
  EXPECT_EQ(manager.GetFonts().GetSize(), 0u);
}

// A loading thread registers fonts and builds texts' glyphs while the main thread looks fonts up and
// builds glyphs of the same font through the shared cache; both ask for a glyph's shape, which the
// first asking makes, and get the same one.
TEST(GRPFontManagerTest, LoadingThreadAndMainThreadAtOnce)
{
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  ASSERT_NE(builder, nullptr);
  GRPFONTMANAGER* manager = builder->GetFontManager();
  ASSERT_NE(manager, nullptr);
  GRPFONTATTRIBUTES attributes;
  attributes.quality = 2;
  ASSERT_TRUE(manager->LoadFont(Wide(TINYTTF).Get(), XT("Shared"), &attributes));
  GRPFONT* shared = manager->GetFont(XT("Shared"));
  ASSERT_NE(shared, nullptr);
  std::atomic<bool> loading{true};
  GRPSHAPE* loadershape = nullptr;
  std::thread loader([&] {
    loadershape = shared->GetGlyphShape(u'A');
    for (int round = 0; round < 6; round++)
    {
      const std::u16string name = u"Loaded" + std::u16string(1, static_cast<char16_t>(u'0' + round));
      manager->LoadFont(Wide(TINYOTF).Get(), reinterpret_cast<const XCHAR*>(name.c_str()), &attributes);
      for (XCHAR character : {u'A', u'O', u' '})
        shared->GetGlyphElement(character);
    }
    loading = false;
  });
  GRPSHAPE* mainshape = shared->GetGlyphShape(u'A');
  int lookups = 0;
  while (loading || lookups < 10)
  {
    manager->GetFont(XT("Loaded0"));
    manager->GetFonts();
    for (XCHAR character : {u'O', u'A'})
      shared->GetGlyphElement(character);
    lookups++;
  }
  loader.join();
  ASSERT_NE(mainshape, nullptr);
  EXPECT_EQ(loadershape, mainshape);
  EXPECT_EQ(manager->GetFonts().GetSize(), 7u);
  EXPECT_NE(manager->GetFont(XT("Loaded5")), nullptr);
  EXPECT_NE(shared->GetGlyphElement(u'O'), nullptr);
  GRPOBJECTBUILDER::DelInstance();
}
