// The material library without GL: loading image files and numbered sequences into textures and
// materials, lookups by name, the "%" pattern check, ownership, and a loading thread beside the main
// thread. Image fixtures are BMP files written byte by byte here.
#include "GRPMaterialLibrary.h"

#include "../../foundation/FileTestSupport.h"
#include "../../foundation/TraceCapture.h"
#include "BmpFixture.h"
#include "GRPMaterial.h"
#include "GRPTestGraphicsFactory.h"
#include "GRPTexture.h"
#include "XPathsManager.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Keeps the low byte of each unit, so the result is exact only for plain ASCII such as the test
// paths; it lets a wide path be looked for in the narrow trace text. A null pointer gives an empty
// string.
std::string Narrow(const XCHAR* text)
{
  std::string out;
  for (; text && *text; text++)
    out += char(*text);
  return out;
}

// Gives each test a library of its own. The library is one per process, so what a test stores
// would show up in the counts of the next if TearDown did not delete it.
class GRPMaterialLibraryTest : public filetest::FilesFixture
{
protected:
  void SetUp() override
  {
    // The base goes first: GetInstance answers null when no platform factory is set, as the last
    // test here shows.
    FilesFixture::SetUp();
    library = GRPMATERIALLIBRARY::GetInstance();
    ASSERT_NE(library, nullptr);
  }
  void TearDown() override
  {
    // Deleted before the base takes its set-up down, the reverse of the order in SetUp.
    GRPMATERIALLIBRARY::DelInstance();
    FilesFixture::TearDown();
  }

  // Writes the fixture and returns its wide path in one call, so that it can stand directly as an
  // argument. A folder within the name must exist already; the seed sets the pixel bytes apart
  // from those of other images.
  std::u16string Image(const std::string& name, uint32_t width = 3, uint32_t height = 2, uint8_t seed = 7)
  {
    filetest::WriteBytes(Native(name), Bmp(width, height, seed));
    return Path(name);
  }

  // Searches everything traced since the last clear, not just the last line. A test that expects a
  // line which an earlier step could also have written has to clear TraceLines() first.
  static bool Traced(const std::string& text)
  {
    return filetest::TraceLines().find(text) != std::string::npos;
  }

  // As a member it is there before SetUp makes the library, and it goes only after TearDown has
  // deleted it.
  GRPTESTGRAPHICSFACTORYSCOPE graphics;
  // Not owned. After a test calls DelInstance itself this pointer is stale, and the library has to
  // be fetched again with GetInstance.
  GRPMATERIALLIBRARY* library = nullptr;
};
} // namespace

// The first load stores a texture and a material, both under the name given; the second finds
// them, answers PRESENT and adds neither.
TEST_F(GRPMaterialLibraryTest, LoadingTheSamePathTwiceKeepsOneMaterialAndTexture)
{
  const std::u16string path = Image("wall.bmp", 3, 2);
  EXPECT_EQ(library->Load(path.c_str(), XT("wall"), 1, -1), GRPMATERIALLIBRARY_LOAD_LOADED);
  EXPECT_TRUE(Traced("Texture created: " + Narrow(path.c_str())));
  EXPECT_EQ(library->Load(path.c_str(), XT("wall"), 1, -1), GRPMATERIALLIBRARY_LOAD_PRESENT);
  EXPECT_EQ(library->GetMaterials().GetSize(), 1u);
  EXPECT_EQ(library->GetTextures().GetSize(), 1u);

  GRPMATERIAL* material = library->FindMaterial(XT("wall"));
  ASSERT_NE(material, nullptr);
  GRPTEXTURE* texture = material->GetLayer(GRPMATERIAL_LAYER_BASE);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(library->FindTexture(XT("wall")), texture);
  // The texture is found by its short name but remembers the full path it was read from.
  EXPECT_EQ(texture->GetFileName().Compare(path.c_str(), false), 0);
  EXPECT_EQ(texture->GetWidth(), 3.0f);
  EXPECT_EQ(texture->GetHeight(), 2.0f);
}

TEST_F(GRPMaterialLibraryTest, LoadedPathUnderANewNameSharesTheTexture)
{
  const std::u16string path = Image("stone.bmp");
  ASSERT_EQ(library->Load(path.c_str(), XT("stone"), 1, -1), GRPMATERIALLIBRARY_LOAD_LOADED);
  // PRESENT speaks of the image, not of the material: "rock" is new and is still made, around the
  // texture that "stone" already uses.
  EXPECT_EQ(library->Load(path.c_str(), XT("rock"), 1, -1), GRPMATERIALLIBRARY_LOAD_PRESENT);
  GRPMATERIAL* stone = library->FindMaterial(XT("stone"));
  GRPMATERIAL* rock = library->FindMaterial(XT("rock"));
  ASSERT_NE(stone, nullptr);
  ASSERT_NE(rock, nullptr);
  EXPECT_EQ(rock->GetLayer(0), stone->GetLayer(0));
  EXPECT_EQ(library->GetTextures().GetSize(), 1u);

  // Without a name the path names the material.
  const std::u16string other = Image("sand.bmp");
  EXPECT_EQ(library->Load(other.c_str(), nullptr, 1, -1), GRPMATERIALLIBRARY_LOAD_LOADED);
  EXPECT_NE(library->FindMaterial(other.c_str()), nullptr);
  EXPECT_EQ(library->Load(other.c_str(), XT(""), 1, -1), GRPMATERIALLIBRARY_LOAD_PRESENT);
}

TEST_F(GRPMaterialLibraryTest, UnreadableFilesStoreNothing)
{
  // Starts with the two signature bytes of a BMP but stops after five bytes, so the file can be
  // opened and still holds no image. With the absent file and the text file it makes three ways to
  // fail that give the same result and the same trace line.
  filetest::WriteBytes(Native("broken.bmp"), {'B', 'M', 1, 2, 3});
  filetest::WriteBytes(Native("notes.txt"), {'h', 'i'});
  for (const std::string name : {"missing.bmp", "broken.bmp", "notes.txt"})
  {
    filetest::TraceLines().clear();
    EXPECT_EQ(library->Load(Path(name).c_str(), XT("bad"), 1, -1), GRPMATERIALLIBRARY_LOAD_FAILED) << name;
    EXPECT_TRUE(Traced("GRPMATERIALLIBRARY::Create : Unable to open file " + Native(name).string())) << name;
    // Create, called directly, reports by a null texture the failure that Load reports by its
    // code.
    EXPECT_EQ(library->Create(XT("bad"), Path(name).c_str()), nullptr);
  }
  EXPECT_EQ(library->Load(nullptr, XT("bad"), 1, -1), GRPMATERIALLIBRARY_LOAD_FAILED);
  // Counted after all the failures: no texture or material is left behind, not even an empty one
  // under the name "bad".
  EXPECT_EQ(library->GetMaterials().GetSize(), 0u);
  EXPECT_EQ(library->GetTextures().GetSize(), 0u);
}

// CreateMaterial does not refuse a name in use, so two materials can share one. A lookup then
// gives the older, and the case of the letters counts.
TEST_F(GRPMaterialLibraryTest, LookupsByExactNameFirstInInsertionOrder)
{
  GRPMATERIAL* first = library->CreateMaterial(XT("Skin"));
  GRPMATERIAL* second = library->CreateMaterial(XT("Skin"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(library->GetMaterials().GetSize(), 2u);
  EXPECT_EQ(library->FindMaterial(XT("Skin")), first);
  EXPECT_EQ(library->FindMaterial(XT("skin")), nullptr);
  EXPECT_EQ(library->FindMaterial(nullptr), nullptr);

  // One object is held once: the library deletes it once.
  EXPECT_FALSE(library->AddMaterial(first));
  EXPECT_FALSE(library->AddMaterial(nullptr));
  EXPECT_EQ(library->GetMaterials().GetSize(), 2u);

  filetest::TraceLines().clear();
  // FindMaterial is the quiet lookup: a miss leaves no trace. GetMaterial, below, traces the name
  // it missed.
  EXPECT_EQ(library->FindMaterial(XT("Cloth")), nullptr);
  EXPECT_TRUE(filetest::TraceLines().empty());
  EXPECT_EQ(library->GetMaterial(XT("Cloth")), nullptr);
  EXPECT_TRUE(Traced("Material Not found : Cloth"));
  // A material without layers selects without GL.
  EXPECT_EQ(library->GetMaterial(XT("Skin")), first);
}

TEST_F(GRPMaterialLibraryTest, CreateMaterialFromFileAndFromACallersTexture)
{
  const std::u16string path = Image("logo.bmp");
  EXPECT_TRUE(library->CreateMaterialFromFile(path.c_str(), XT("logo")));
  GRPMATERIAL* logo = library->FindMaterial(XT("logo"));
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->GetLayer(0), library->FindTexture(XT("logo")));
  EXPECT_FALSE(library->CreateMaterialFromFile(Path("none.bmp").c_str(), XT("none")));
  EXPECT_EQ(library->FindMaterial(XT("none")), nullptr);

  // A render target's texture: the library takes it over and deletes it with itself; wrapping it
  // again, or wrapping a loaded texture, must not make the library delete it twice.
  GRPTEXTURE* target = new GRPTEXTURE();
  // Set before the wrapping, since the new material takes its name from the texture.
  target->SetName(XT("Ping"));
  GRPMATERIAL* ping = library->CreateMaterialFromTexture(target);
  ASSERT_NE(ping, nullptr);
  EXPECT_EQ(ping->GetName()->Compare(XT("Ping"), false), 0);
  EXPECT_EQ(ping->GetLayer(0), target);
  EXPECT_EQ(library->FindMaterial(XT("Ping")), ping);
  // Taken over for deletion only: the texture is reached through its material and is not listed
  // among the textures found by name.
  EXPECT_EQ(library->FindTexture(XT("Ping")), nullptr);
  EXPECT_NE(library->CreateMaterialFromTexture(target), nullptr);
  EXPECT_NE(library->CreateMaterialFromTexture(library->FindTexture(XT("logo"))), nullptr);
  // The four are "logo", the two made around the target, and the one made around the texture of
  // "logo". The failed "none" and the null texture add nothing.
  EXPECT_EQ(library->GetMaterials().GetSize(), 4u);
  EXPECT_EQ(library->CreateMaterialFromTexture(nullptr), nullptr);
}

// A path with "%" is a printf-style pattern into which the frame number goes. Load accepts it only
// with a single plain integer conversion, a width such as %02d allowed, in the file name itself.
TEST_F(GRPMaterialLibraryTest, SequencePatternIsCheckedBeforeUse)
{
  std::filesystem::create_directory(Native("fire"));
  Image("fire/f01.bmp", 2, 2, 1);
  Image("fire/f02.bmp", 2, 2, 2);
  Image("fire/f03.bmp", 2, 2, 3);
  // Shell metacharacters, a second conversion, pointers, lengths and precisions are refused.
  const char* refused[] = {"fire/f%s.bmp",  "fire/f%n.bmp",   "fire/f%d%d.bmp",  "fire/f%p.bmp",
                           "fire/f%*d.bmp", "fire/f%ld.bmp",  "fire/f%5.2f.bmp", "fire/f%",
                           "fire/f%%.bmp",  "fi%dre/f01.bmp", "fire%d/"};
  // Among the refused are a pattern cut off after its "%", one whose only "%%" is an escape and
  // leaves no place for a number, and two with the conversion in a folder name. The files f01 to
  // f03 exist, so a failure comes from the pattern check and not from an empty folder.
  for (const char* pattern : refused)
  {
    filetest::TraceLines().clear();
    const std::u16string path = Path(std::string(pattern));
    EXPECT_EQ(library->Load(path.c_str(), XT("fire"), 1, -1), GRPMATERIALLIBRARY_LOAD_FAILED) << pattern;
    EXPECT_TRUE(Traced("GRPMATERIALLIBRARY::Load : refused sequence pattern")) << pattern;
  }
  EXPECT_EQ(library->GetMaterials().GetSize(), 0u);

  struct CASE
  {
    const char* pattern;
    int32_t first;
    int32_t last;
    // Read only as zero or not: with 0 the load has to fail, with any other value it has to
    // succeed.
    uint32_t frames;
  };
  // The third row passes the pattern check, since "%%" stands for a literal percent sign beside
  // the one conversion, but no file has such a name. The fourth starts at 5 while the files end at
  // 3. Both fail for want of frames.
  for (const CASE& c : {CASE{"fire/f%02d.bmp", 1, -1, 3}, CASE{"fire/f%02d.bmp", 2, 3, 1},
                        CASE{"fire/100%%f%02d.bmp", 1, -1, 0}, CASE{"fire/f%02d.bmp", 5, -1, 0}})
  {
    filetest::TraceLines().clear();
    const std::u16string path = Path(c.pattern);
    const int32_t result = library->Load(path.c_str(), nullptr, c.first, c.last);
    if (!c.frames)
    {
      EXPECT_EQ(result, GRPMATERIALLIBRARY_LOAD_FAILED) << c.pattern;
      // Another line than the refusal above, which shows that the pattern was accepted and the
      // search for files failed. It quotes the pattern as written, with "%%" still doubled.
      EXPECT_TRUE(Traced("Error loading File Bitmap Sequence " + Native(c.pattern).string())) << c.pattern;
      continue;
    }
    EXPECT_EQ(result, GRPMATERIALLIBRARY_LOAD_LOADED) << c.pattern;
    EXPECT_TRUE(Traced("Sprite loaded: " + Native(c.pattern).string()));
  }

  // Sequences skip the presence tests: each load makes a material of its own, named after the path,
  // and their textures are not found by name.
  const std::u16string path = Path("fire/f%02d.bmp");
  // The name "fire" is passed but not used: the keys checked below are all the path.
  EXPECT_EQ(library->Load(path.c_str(), XT("fire"), 1, -1), GRPMATERIALLIBRARY_LOAD_LOADED);
  const XMAP<XFSTRING*, GRPMATERIAL*> materials = library->GetMaterials();
  // Two from the rows that loaded and one from the load just above, all from the same pattern.
  ASSERT_EQ(materials.GetSize(), 3u);
  for (uint32_t index = 0; index < materials.GetSize(); index++)
  {
    EXPECT_EQ(materials.GetKey(index)->Compare(path.c_str(), false), 0);
    GRPTEXTURE* texture = materials.GetElement(index)->GetLayer(0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 2.0f);
  }
  EXPECT_EQ(library->GetTextures().GetSize(), 0u);
  EXPECT_EQ(library->FindTexture(path.c_str()), nullptr);
}

TEST_F(GRPMaterialLibraryTest, SequenceFromAListOfFiles)
{
  // The vector gets pointers to these local strings, which stay the test's own and must outlive
  // the calls that read them.
  XSTRING first(Image("a.bmp", 4, 4, 1).c_str());
  XSTRING second(Image("b.bmp", 4, 4, 2).c_str());
  XSTRING missing(Path("c.bmp").c_str());
  XVECTOR<XSTRING*> files;
  files.Add(&first);
  files.Add(&second);
  EXPECT_TRUE(library->LoadSequenceFromFiles(files, XT("glow")));
  EXPECT_TRUE(Traced("Sequence loaded: glow"));
  GRPMATERIAL* glow = library->FindMaterial(XT("glow"));
  ASSERT_NE(glow, nullptr);
  // Unlike a sequence loaded from a pattern, one made from a list has its texture listed under the
  // name given.
  EXPECT_EQ(glow->GetLayer(0), library->FindTexture(XT("glow")));

  // This file was never written. One unreadable entry fails the whole list, even after two good
  // ones: no shorter sequence is kept as a material or a texture.
  files.Add(&missing);
  filetest::TraceLines().clear();
  EXPECT_FALSE(library->LoadSequenceFromFiles(files, XT("dim")));
  EXPECT_EQ(library->FindMaterial(XT("dim")), nullptr);
  EXPECT_EQ(library->FindTexture(XT("dim")), nullptr);

  // An empty list is a failure too, not a material without frames.
  XVECTOR<XSTRING*> none;
  EXPECT_FALSE(library->LoadSequenceFromFiles(none, XT("empty")));
  EXPECT_TRUE(Traced("Error loading File Bitmap Sequence empty"));
}

// The same kind of sequence from a list of paths.
TEST_F(GRPMaterialLibraryTest, SequenceFromAListOfPaths)
{
  XPATH first(Image("a.bmp", 4, 4, 1).c_str());
  XPATH second(Image("b.bmp", 4, 4, 2).c_str());
  XPATH missing(Path("c.bmp").c_str());
  XVECTOR<XPATH*> files;
  files.Add(&first);
  files.Add(&second);
  EXPECT_TRUE(library->LoadSequenceFromFiles(files, XT("spark")));
  EXPECT_TRUE(Traced("Sequence loaded: spark"));
  GRPMATERIAL* spark = library->FindMaterial(XT("spark"));
  ASSERT_NE(spark, nullptr);
  GRPTEXTURE* texture = spark->GetLayer(0);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture, library->FindTexture(XT("spark")));
  EXPECT_EQ(texture->GetWidth(), 4.0f);

  files.Add(&missing);
  EXPECT_FALSE(library->LoadSequenceFromFiles(files, XT("faint")));
  // No clear is needed before this: c.bmp is named in no earlier load of the test, so the line can
  // only come from the list that failed.
  EXPECT_TRUE(Traced("Unable to open file " + Native("c.bmp").string()));
  EXPECT_EQ(library->FindMaterial(XT("faint")), nullptr);
  EXPECT_EQ(library->FindTexture(XT("faint")), nullptr);
  EXPECT_EQ(library->GetMaterials().GetSize(), 1u);
}

// A material of named textures by texture unit: those the library holds, the others read from the
// graphics folder. A name taken already gives that material unchanged; a texture that cannot be read
// gives no material, and a trace line with its path.
TEST_F(GRPMaterialLibraryTest, MaterialFromTexturesByUnit)
{
  std::filesystem::create_directory(Native("graphics"));
  // Names without a folder, such as "bump.bmp", are looked for in this section when the library
  // does not hold a texture of that name.
  XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, Path("graphics").c_str());
  Image("graphics/bump.bmp", 5, 3, 9);
  // Stored in the library under "held" although no material is made for it; that is what lets a
  // layer refer to it by name.
  GRPTEXTURE* held = library->Create(XT("held"), Image("held.bmp", 2, 2).c_str());
  ASSERT_NE(held, nullptr);

  XSTRING heldname(XT("held"));
  XSTRING bumpname(XT("bump.bmp"));
  XSTRING missingname(XT("missing.bmp"));
  XMAP<uint32_t, XSTRING*> layers;
  layers.Add(0, &heldname);
  // Units may have gaps: with 0 and 3 filled the material has two layers, not four.
  layers.Add(3, &bumpname);
  GRPMATERIAL* layered = library->CreateMaterialFromTextures(XT("layered"), layers);
  ASSERT_NE(layered, nullptr);
  EXPECT_EQ(library->FindMaterial(XT("layered")), layered);
  EXPECT_EQ(layered->GetLayers().GetSize(), 2u);
  EXPECT_EQ(layered->GetLayer(0), held);
  GRPTEXTURE* bump = layered->GetLayer(3);
  ASSERT_NE(bump, nullptr);
  // Stored under the name as the layer gave it, while its file name is the full path in the
  // graphics folder.
  EXPECT_EQ(library->FindTexture(XT("bump.bmp")), bump);
  EXPECT_EQ(bump->GetFileName().Compare(Path("graphics/bump.bmp").c_str(), false), 0);
  EXPECT_EQ(bump->GetWidth(), 5.0f);
  EXPECT_EQ(library->GetTextures().GetSize(), 2u);

  // Taken now from the library, not read again; a name taken already keeps its material as it is.
  XMAP<uint32_t, XSTRING*> again;
  again.Add(1, &bumpname);
  GRPMATERIAL* second = library->CreateMaterialFromTextures(XT("second"), again);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetLayer(1), bump);
  EXPECT_EQ(library->GetTextures().GetSize(), 2u);
  // The map passed here asks for unit 1, but "layered" exists, so it comes back with units 0 and 3
  // as before and nothing at unit 1.
  EXPECT_EQ(library->CreateMaterialFromTextures(XT("layered"), again), layered);
  EXPECT_EQ(layered->GetLayer(1), nullptr);
  EXPECT_EQ(layered->GetLayer(3), bump);

  XMAP<uint32_t, XSTRING*> broken;
  // The first layer can be resolved and the second cannot, so the failure comes with one texture
  // already in hand. No material with only part of its layers may remain.
  broken.Add(0, &heldname);
  broken.Add(1, &missingname);
  filetest::TraceLines().clear();
  EXPECT_EQ(library->CreateMaterialFromTextures(XT("broken"), broken), nullptr);
  EXPECT_TRUE(Traced("Unable to load " + Native("graphics").string() + "/missing.bmp"));
  EXPECT_EQ(library->FindMaterial(XT("broken")), nullptr);
  EXPECT_EQ(library->CreateMaterialFromTextures(nullptr, layers), nullptr);
  // Still "layered" and "second": neither the failed call nor the one with a null name added a
  // material.
  EXPECT_EQ(library->GetMaterials().GetSize(), 2u);

  // No layers: an empty material of that name.
  GRPMATERIAL* bare = library->CreateMaterialFromTextures(XT("bare"), XMAP<uint32_t, XSTRING*>());
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetLayers().GetSize(), 0u);
  // The paths manager is one per process as well; left alone, it would keep a section that names
  // this test's folder.
  XPATHSMANAGER::DelInstance();
}

// A removed material is no longer found nor listed; the first of its name goes first. What points to
// it (a node, a pass) may still use it: the library deletes it only with itself, once, also when it
// was added back.
TEST_F(GRPMaterialLibraryTest, RemovedMaterialsAreNoLongerFound)
{
  const std::u16string path = Image("wall.bmp");
  ASSERT_EQ(library->Load(path.c_str(), XT("Skin"), 1, -1), GRPMATERIALLIBRARY_LOAD_LOADED);
  GRPMATERIAL* first = library->FindMaterial(XT("Skin"));
  // Same name as the loaded material but no layers, so the two can be told apart after a removal.
  GRPMATERIAL* second = library->CreateMaterial(XT("Skin"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  GRPMATERIAL* other = library->CreateMaterial(XT("Cloth"));

  EXPECT_FALSE(library->RemoveMaterial(nullptr));
  EXPECT_FALSE(library->RemoveMaterial(XT("skin")));
  EXPECT_TRUE(library->RemoveMaterial(XT("Skin")));
  // With the first gone, the name leads to the next material that bears it.
  EXPECT_EQ(library->FindMaterial(XT("Skin")), second);
  const XMAP<XFSTRING*, GRPMATERIAL*> materials = library->GetMaterials();
  ASSERT_EQ(materials.GetSize(), 2u);
  EXPECT_EQ(materials.GetElement(0), second);
  EXPECT_EQ(materials.GetElement(1), other);
  // Still whole, its texture still the library's.
  EXPECT_EQ(first->GetName()->Compare(XT("Skin"), false), 0);
  EXPECT_EQ(first->GetLayer(0), library->FindTexture(XT("Skin")));

  EXPECT_TRUE(library->RemoveMaterial(XT("Skin")));
  EXPECT_FALSE(library->RemoveMaterial(XT("Skin")));
  EXPECT_EQ(library->FindMaterial(XT("Skin")), nullptr);
  EXPECT_EQ(library->GetMaterials().GetSize(), 1u);
  // Loading the same file under that name again finds its texture and makes a new material.
  EXPECT_EQ(library->Load(path.c_str(), XT("Skin"), 1, -1), GRPMATERIALLIBRARY_LOAD_PRESENT);
  GRPMATERIAL* third = library->FindMaterial(XT("Skin"));
  ASSERT_NE(third, nullptr);
  // A sound comparison only because the removed material has not been deleted: its address cannot
  // have been given to the new one.
  EXPECT_NE(third, first);
  EXPECT_EQ(third->GetLayer(0), first->GetLayer(0));

  // Added back, it is listed again, once, and still deleted once.
  EXPECT_TRUE(library->AddMaterial(first));
  EXPECT_FALSE(library->AddMaterial(first));
  // "Cloth", the material made by the second load, and the one added back, in that order.
  EXPECT_EQ(library->GetMaterials().GetSize(), 3u);
  // Takes the material of the second load, not the one added back: adding puts a material at the
  // end of the list, behind others of its name.
  EXPECT_TRUE(library->RemoveMaterial(XT("Skin")));
  EXPECT_EQ(library->FindMaterial(XT("Skin")), first);
  // A second round of removing and adding the same object, so that the library's deletion at the
  // end meets one that has changed lists more than once.
  EXPECT_TRUE(library->RemoveMaterial(XT("Skin")));
  EXPECT_TRUE(library->AddMaterial(first));
  EXPECT_EQ(library->FindMaterial(XT("Skin")), first);
}

TEST_F(GRPMaterialLibraryTest, ResourcePathIsOnlyStored)
{
  // The path passed is a temporary, gone before the next line reads it back, so the library must
  // keep a copy of its own.
  library->SetResourcePath(XPATH(XT("/opt/game/graphics/")));
  EXPECT_EQ(library->GetPath().Compare(XT("/opt/game/graphics/"), false), 0);
}

// A loading thread fills the library, and builds materials of the textures it loaded, while the main
// thread looks materials up, walks the maps, and makes and removes materials; both threads also load
// the same file, which must end up stored once.
TEST_F(GRPMaterialLibraryTest, LoadingThreadAndMainThreadAtOnce)
{
  // One letter names each file's material, from "mA" to "mX" with 24 files; more than 26 would run
  // past the capital letters.
  constexpr int FILES = 24;
  std::vector<std::u16string> paths;
  for (int i = 0; i < FILES; i++)
    paths.push_back(Image("tex" + std::to_string(i) + ".bmp", 5, 3, uint8_t(i)));
  const std::u16string shared = Image("shared.bmp");
  // Both threads write trace lines.
  tracecapture::StartCapture();

  std::atomic<bool> done(false);
  std::atomic<int> loaded(0);
  std::atomic<int> sharedloaded(0);
  std::atomic<int> layered(0);
  std::thread loader(
      [&]
      {
        for (int i = 0; i < FILES; i++)
        {
          const std::u16string name = u"m" + std::u16string(1, char16_t(u'A' + i));
          if (library->Load(paths[size_t(i)].c_str(), name.c_str(), 1, -1) == GRPMATERIALLIBRARY_LOAD_LOADED)
            loaded++;
          XSTRING texture(name.c_str());
          XMAP<uint32_t, XSTRING*> layers;
          // Names the texture that the load just stored, so the material with "L" is built from
          // the library's own texture. No graphics section is registered in this test to read it
          // from.
          layers.Add(0, &texture);
          if (library->CreateMaterialFromTextures((name + XT("L")).c_str(), layers))
            layered++;
          // Tried halfway, at index 12, while the main thread tries on its first pass. Whichever
          // comes first gets LOADED and the other PRESENT, so the two counts add up to 1 in either
          // order.
          if (i == FILES / 2 &&
              library->Load(shared.c_str(), XT("shared"), 1, -1) == GRPMATERIALLIBRARY_LOAD_LOADED)
            sharedloaded++;
        }
        done = true;
      });

  bool sharedtried = false;
  int found = 0;
  int created = 0;
  int removed = 0;
  // The second condition makes the main thread try the shared file even when the loader has
  // finished before this loop begins.
  while (!done || !sharedtried)
  {
    if (!sharedtried)
    {
      if (library->Load(shared.c_str(), XT("shared"), 1, -1) == GRPMATERIALLIBRARY_LOAD_LOADED)
        sharedloaded++;
      sharedtried = true;
    }
    // Walks a copy of the map, so what the loader adds meanwhile does not change the size or the
    // entries under this loop.
    const XMAP<XFSTRING*, GRPMATERIAL*> materials = library->GetMaterials();
    for (uint32_t index = 0; index < materials.GetSize(); index++)
      if (materials.GetElement(index)->GetLayer(0))
        found++;
    library->FindTexture(XT("mC"));
    library->FindMaterial(XT("mX"));
    if (created < 50 && library->CreateMaterial(XT("main")))
      created++;
    // Removes after each odd count: creating the 1st removes one, the 2nd stays, the 3rd removes
    // one. At 50, an even count, both stop, with 25 removed and 25 left. The first pass already
    // removes one, so the count below is above 0 however soon the loader ends.
    if (created % 2 == 1 && library->RemoveMaterial(XT("main")))
      removed++;
  }
  loader.join();

  EXPECT_EQ(loaded.load(), FILES);
  EXPECT_EQ(sharedloaded.load(), 1);
  EXPECT_TRUE(tracecapture::Traced("Texture created: "));
  // Holds however the threads interleave: the main thread has loaded or found "shared", which has
  // a layer, before it first walks the map.
  EXPECT_GT(found, 0);
  int shareds = 0;
  int mains = 0;
  const XMAP<XFSTRING*, GRPMATERIAL*> materials = library->GetMaterials();
  for (uint32_t index = 0; index < materials.GetSize(); index++)
  {
    if (materials.GetKey(index)->Compare(XT("shared"), false) == 0)
      shareds++;
    if (materials.GetKey(index)->Compare(XT("main"), false) == 0)
      mains++;
  }
  EXPECT_EQ(shareds, 1);
  EXPECT_GT(removed, 0);
  EXPECT_EQ(mains, created - removed);
  EXPECT_EQ(layered.load(), FILES);
  // One for each numbered file and one for the shared file, 25 in all. The materials with "L"
  // share textures, and those named "main" have none.
  EXPECT_EQ(library->GetTextures().GetSize(), uint32_t(FILES + 1));
  for (int i = 0; i < FILES; i++)
  {
    const std::u16string name = u"m" + std::u16string(1, char16_t(u'A' + i));
    GRPMATERIAL* material = library->FindMaterial(name.c_str());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetLayer(0), library->FindTexture(name.c_str()));
    GRPMATERIAL* built = library->FindMaterial((name + XT("L")).c_str());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetLayer(0), material->GetLayer(0));
  }
}

TEST_F(GRPMaterialLibraryTest, FirstUseFromTwoThreadsMakesOneLibrary)
{
  // SetUp has already made a library; without deleting it both threads would merely find that one,
  // and no first use would be tested.
  GRPMATERIALLIBRARY::DelInstance();
  GRPMATERIALLIBRARY* seen[2] = {nullptr, nullptr};
  std::atomic<bool> go(false);
  std::thread other(
      [&]
      {
        // Holds the second thread until the main thread is ready to call too, so that the two
        // first uses fall as close together as possible.
        while (!go)
          std::this_thread::yield();
        // Each thread writes a slot of its own, and the main thread reads this one only after the
        // join, so the array needs no lock.
        seen[1] = GRPMATERIALLIBRARY::GetInstance();
      });
  go = true;
  seen[0] = GRPMATERIALLIBRARY::GetInstance();
  other.join();
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[0], seen[1]);
}

TEST_F(GRPMaterialLibraryTest, NoLibraryWithoutTheLockItNeeds)
{
  // An existing library would simply be returned; it has to go first for GetInstance to try to
  // make one.
  GRPMATERIALLIBRARY::DelInstance();
  XFACTORY::SetInstance(nullptr);
  // Without a factory there is no mutex, and GetInstance gives null and a trace line instead of a
  // library that could not lock. An EXPECT and not an ASSERT, so that a failure here still reaches
  // the line that restores the factory.
  EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance(), nullptr);
  EXPECT_TRUE(Traced("GRPMATERIALLIBRARY::GetInstance : no mutex"));
  // The factory is set for the whole process; it is put back before TearDown and later code run.
  XFACTORY::SetInstance(factory);
}
