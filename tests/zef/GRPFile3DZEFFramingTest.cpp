// The framing of ZEF files: the empty scene's 24 bytes, every section's size field against the
// layout's formula (checked by an independent walk over the bytes), sections longer than their fields,
// the header's signature and count of counts, the progress a read reports, and the writer's refusal of
// what its size and count fields cannot hold.
#include "ZEFSceneFixture.h"
#include "ZEFSectionWalker.h"

#include "../foundation/TraceCapture.h"
#include "GRPObserver.h"

#include <functional>
#include <map>
#include <memory>

namespace
{
using zeftest::SCENEPARTS;
using zeftest::ZEFWALKER;

class GRPFile3DZEFFramingTest : public zeftest::ZEFSceneFixture
{
protected:
  void TearDown() override
  {
    loaded.reset();
    ZEFSceneFixture::TearDown();
  }

  // Reads the bytes; the object, when there is one, is deleted with the test.
  GRPOBJECT* Read(const std::vector<uint8_t>& bytes)
  {
    GRPOBJECT* object = Load(bytes);
    loaded.reset(object);
    return object;
  }

  std::unique_ptr<GRPOBJECT> loaded;
};

TEST_F(GRPFile3DZEFFramingTest, AnEmptySceneWithEmptyLibrariesIs24Bytes)
{
  GRPSHADERLIBRARY::DelInstance();
  const std::vector<uint8_t> bytes = Save(SceneWith(nullptr));
  const std::vector<uint8_t> expected = {'Z', 'E', 'F', 0, 0, 5, 0, 0, 0, 0, 0, 3,
                                         9,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
  // It reads, into an object handed over; alone it gives no object.
  GRPOBJECT object;
  GRPFILE3DZEF reader;
  reader.SetObject(&object);
  EXPECT_EQ(reader.Load(bytes.data(), bytes.size()), &object);
  EXPECT_EQ(Read(bytes), nullptr);
}

TEST_F(GRPFile3DZEFFramingTest, EverySectionSizeIsTheLayoutsFormula)
{
  SCENEPARTS parts = BuildObject();
  const std::vector<uint8_t> bytes = Save(SceneWith(parts.object));
  ZEFWALKER walker(bytes);
  ASSERT_TRUE(walker.Walk());
  // Section type, the layout's formula in words: every type the writer makes is in the scene.
  const std::map<uint8_t, std::string> formulas = {
      {3, "9 + 12 entries"},
      {9, "21 + 2 name"},
      {10, "40 + 2 name"},
      {11, "no size field"},
      {12, "14 + 2 name + 4 components vertices"},
      {13, "233 + 2 name"},
      {14, "110 + 2 name + 2 target name"},
      {15, "105 + 2 name"},
      {16, "9 + 2 name"},
      {17, "8 + 2 name"},
      {18, "12 + 2 name"},
      {19, "147 + 2 name + 4 indices + 8 weights"},
      {20, "80 + 2 name"},
      {21, "18"},
      {23, "65 + 2 name"},
      {24, "33 + 2 name"},
      {25, "22 + 2 name + 8 (times + values + flags + data) + 4 counts"},
      {26, "16 + 2 name + 2 target name + 6 bindings"},
      {29, "28"},
      {30, "12 + 2 name"},
      {31, "27 + 2 name + (16 + 8 overlay statuses) per command"},
      {32, "39 + 2 name"},
      {33, "23 + 2 name + 4 accepted states"},
      {34, "32 + 2 name + 4 (valid + accepted + rejected) + 8 linked overlays"},
      {41, "101 + 2 name"},
      {42, "21 + 2 name + 2 file name"},
      {43, "9 + 2 name"},
      {53, "9 + entries"},
      {54, "43 + 2 (name + path)"},
  };
  std::map<uint8_t, int> seen;
  for (const zeftest::WALKEDSECTION& section : walker.GetSections())
  {
    seen[section.type]++;
    ASSERT_TRUE(formulas.count(section.type)) << "section type " << int(section.type);
    EXPECT_EQ(section.size, section.formula)
        << "section " << int(section.type) << " (" << formulas.at(section.type) << ") at " << section.offset;
  }
  for (const auto& formula : formulas)
    EXPECT_GT(seen[formula.first], 0) << "no section of type " << int(formula.first);
  // The camera's target name counts only where it is written.
  const size_t camera = walker.Find(14);
  EXPECT_EQ(bytes[camera + 11 + 2 * 3 + 98], 4) << "the target \"hips\"";
  // Sizes worked by hand: the controller "calm" without commands, states or overlays (27 + 2 x 4); the
  // controller "moves" with four commands, one of two overlay statuses (27 + 2 x 5 + 3 x 16 + 32).
  const zeftest::WALKEDSECTION* controllers[2] = {};
  for (const zeftest::WALKEDSECTION& section : walker.GetSections())
    if (section.type == 31)
      controllers[controllers[0] ? 1 : 0] = &section;
  ASSERT_TRUE(controllers[0] && controllers[1]);
  EXPECT_EQ(controllers[0]->size, 27u + 10 + 48 + 32);
  EXPECT_EQ(controllers[1]->size, 27u + 8);
}

TEST_F(GRPFile3DZEFFramingTest, SectionsLongerThanTheirFieldsAreReadPastTheExtraBytes)
{
  SCENEPARTS parts = BuildObject();
  const std::vector<uint8_t> bytes = Save(SceneWith(parts.object));
  ZEFWALKER walker(bytes);
  ASSERT_TRUE(walker.Walk());
  // Four bytes more in one section of each sized type with a 32-bit size field: the size grows, the
  // bytes go at its end, and the file reads as before.
  for (uint8_t type : {9, 10, 12, 13, 14, 15, 19, 21, 23, 24, 25, 26, 29, 30, 31, 32, 33, 34, 54})
  {
    SCOPED_TRACE(int(type));
    std::vector<uint8_t> padded = bytes;
    const size_t offset = walker.Find(type);
    ASSERT_LT(offset, bytes.size());
    uint32_t size = 0;
    memcpy(&size, &padded[offset + 1], 4);
    const uint32_t grown = size + 4;
    memcpy(&padded[offset + 1], &grown, 4);
    padded.insert(padded.begin() + offset + size, {0xAB, 0xCD, 0xEF, 0x01});
    GRPOBJECT* object = Read(padded);
    ASSERT_NE(object, nullptr);
    // The three elements of the file and the texts of the two text locators.
    EXPECT_EQ(object->GetElements()->GetSize(), 5u);
    EXPECT_EQ(object->GetAnimationControl()->GetStacks()->GetSize(), 2u);
    ASSERT_NE(object->GetLogic(), nullptr);
    EXPECT_EQ(object->GetLogic()->GetControllers()->GetSize(), 2u);
    EXPECT_EQ(object->GetLogic()->GetControllers()->Get(0)->GetStates()->GetSize(), 3u);
    loaded.reset();
  }
}

TEST_F(GRPFile3DZEFFramingTest, TheHeaderNeedsItsSignatureButNotItsCountOfCounts)
{
  SCENEPARTS parts = BuildObject();
  std::vector<uint8_t> bytes = Save(SceneWith(parts.object));
  bytes[5] = 7;
  EXPECT_NE(Read(bytes), nullptr);
  loaded.reset();
  bytes[2] = 'X';
  tracecapture::StartCapture();
  EXPECT_EQ(Read(bytes), nullptr);
  EXPECT_TRUE(tracecapture::Traced("File mark failed reading file"));
}

// Records the progress of a reader at each notification.
class PROGRESSRECORDER : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    if (code == GRPMSG_PROGRESS)
      values.push_back(static_cast<GRPFILE3DZEF*>(subject)->GetProgress());
    return true;
  }
  std::vector<float> values;
};

TEST_F(GRPFile3DZEFFramingTest, AReadReportsItsProgressAfterEachGroupOfSections)
{
  SCENEPARTS parts = BuildObject();
  const std::vector<uint8_t> bytes = Save(SceneWith(parts.object));
  GRPFILE3DZEF reader;
  PROGRESSRECORDER recorder;
  recorder.SubscribeTo(&reader);
  tracecapture::StartCapture();
  loaded.reset(reader.Load(Path("scene.zef").c_str()));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(recorder.values, (std::vector<float>{16, 32, 48, 64, 80, 96}));
  EXPECT_TRUE(tracecapture::Traced(" font time: "));
  EXPECT_TRUE(tracecapture::Traced(" animation time: 0"));
  EXPECT_TRUE(tracecapture::Traced("ZEF::Load : "));
}

// What a writer cannot put in a field: the save fails and leaves no file, instead of writing sizes or
// counts cut to their field.
struct REFUSAL
{
  const char* what;
  std::function<void(SCENEPARTS&)> change;
  bool saved;
};

XSTRING Letters(int count)
{
  XSTRING text;
  text.AdjustSize(count, false, XT("a"));
  return text;
}

TEST_F(GRPFile3DZEFFramingTest, TheWriterRefusesWhatItsFieldsCannotHold)
{
  const REFUSAL cases[] = {
      {"a material name of 77 characters", [](SCENEPARTS& p) { p.material->SetName(Letters(77).Get()); },
       true},
      {"a material name of 78 characters", [](SCENEPARTS& p) { p.material->SetName(Letters(78).Get()); },
       false},
      {"a deformer name of 123 characters", [](SCENEPARTS& p) { p.deformer->SetName(Letters(123).Get()); },
       true},
      {"a deformer name of 124 characters", [](SCENEPARTS& p) { p.deformer->SetName(Letters(124).Get()); },
       false},
      {"a morph target name of 124 characters",
       [](SCENEPARTS& p) { p.deformer->GetSubDeformers().GetElement(0)->SetName(Letters(124).Get()); },
       false},
      {"a skin name of 122 characters", [](SCENEPARTS& p) { p.skin->SetName(Letters(122).Get()); }, false},
      {"a pose name of 88 characters", [](SCENEPARTS& p) { p.poses[0]->SetName(Letters(88).Get()); }, false},
      {"a node name of 65536 characters", [](SCENEPARTS& p) { p.hips->SetName(Letters(65536).Get()); },
       false},
      {"a camera target name of 256 characters", [](SCENEPARTS& p) { p.hips->SetName(Letters(256).Get()); },
       false},
      // 21 + 2 x 4 for the name "wall" + 2 x file name.
      {"a texture section of 65535 bytes", [](SCENEPARTS& p) { p.texture->SetFileName(Letters(32753)); },
       true},
      {"a texture section of 65537 bytes", [](SCENEPARTS& p) { p.texture->SetFileName(Letters(32754)); },
       false},
      {"user properties past 65535 bytes",
       [](SCENEPARTS& p) { p.hips->GetUserDataContainer()->Add(Letters(32767).Get(), Letters(100).Get()); },
       false},
      {"256 materials in the library",
       [](SCENEPARTS&)
       {
         for (int index = 0; index < 254; index++)
           GRPMATERIALLIBRARY::GetInstance()->CreateMaterial(XT("more"));
       },
       false},
      {"255 materials in the library",
       [](SCENEPARTS&)
       {
         for (int index = 0; index < 253; index++)
           GRPMATERIALLIBRARY::GetInstance()->CreateMaterial(XT("more"));
       },
       true},
      {"a mesh of 65536 vertices",
       [](SCENEPARTS& p)
       {
         GRPMESH* mesh = p.prop->GetMesh();
         mesh->SetVertexData(std::unique_ptr<GRPVERTEX[]>(new GRPVERTEX[65536]()));
         mesh->SetNumVertex(65536);
       },
       false},
      {"a channel listed twice",
       [](SCENEPARTS& p) { p.prop->GetMesh()->GetChannels().Add(GRPVERTEX_CHANNEL_POSITION); }, false},
      {"a face vertex index past 16 bits",
       [](SCENEPARTS& p) { p.body->GetMesh()->GetFaces().Get(0)->vertexindices[1] = 65536; }, false},
      {"255 controllers in a logic",
       [](SCENEPARTS& p)
       {
         for (int index = 0; index < 253; index++)
           p.logic->AddController(new AI::CONTROLLER());
       },
       true},
      {"256 controllers in a logic",
       [](SCENEPARTS& p)
       {
         for (int index = 0; index < 254; index++)
           p.logic->AddController(new AI::CONTROLLER());
       },
       false},
      {"256 fonts in the font manager",
       [this](SCENEPARTS&)
       {
         const std::u16string file = zeftest::Wide((root / "fonts" / "tiny.ttf").string());
         for (int index = 0; index < 255; index++)
           ASSERT_TRUE(
               Fonts()->LoadFont(file.c_str(), zeftest::Wide(std::to_string(index)).c_str(), nullptr));
       },
       false},
      {"a font name of 65536 characters",
       [this](SCENEPARTS&)
       {
         const std::u16string file = zeftest::Wide((root / "fonts" / "tiny.ttf").string());
         ASSERT_TRUE(Fonts()->LoadFont(file.c_str(), Letters(65536).Get(), nullptr));
       },
       false},
      {"a curve of 65536 keys",
       [](SCENEPARTS& p)
       {
         GRPANIMATIONCURVE* curve = p.punch->GetLayer(0)->GetCurves()->Get(0);
         curve->GetKeyTimes().SetStep(65536);
         while (curve->GetKeyTimes().GetSize() < 65536)
           curve->GetKeyTimes().Add(0);
       },
       false},
  };
  for (const REFUSAL& refusal : cases)
  {
    SCOPED_TRACE(refusal.what);
    SCENEPARTS parts = BuildObject();
    refusal.change(parts);
    std::filesystem::remove(Native("refused.zef"));
    const std::vector<uint8_t> bytes = Save(SceneWith(parts.object), "refused.zef");
    EXPECT_EQ(!bytes.empty(), refusal.saved);
    EXPECT_EQ(std::filesystem::exists(Native("refused.zef")), refusal.saved);
    if (refusal.saved)
    {
      ZEFWALKER walker(bytes);
      EXPECT_TRUE(walker.Walk());
    }
    scene.reset();
    ResetMaterials();
    ResetFonts();
  }
}
} // namespace
