// A ZEF file loaded through the 3D file front end, as the application and the loader tasks load scene
// files: the front end makes the ZEF reader for ".zef" paths (any case), relays its progress with the
// reader as subject, and deletes the object of a failed load only when it made that object.
#include "ZEFSceneFixture.h"

#include "../foundation/TraceCapture.h"
#include "GRPFile3D.h"
#include "GRPObserver.h"

namespace
{
using zeftest::SCENEPARTS;

// Records each notification's code, subject and the subject's progress.
class RECORDER : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    if (code != GRPMSG_PROGRESS)
      return true;
    subjects.push_back(subject);
    progress.push_back(static_cast<GRPFILE3D*>(subject)->GetProgress());
    return true;
  }
  std::vector<GRPSUBJECT*> subjects;
  std::vector<float> progress;
};

class GRPFile3DZEFFrontEndTest : public zeftest::ZEFSceneFixture
{
protected:
  // The built object saved under the name, the original then deleted and the libraries emptied.
  std::u16string SaveFixture(const std::string& name)
  {
    SCENEPARTS parts = BuildObject();
    EXPECT_FALSE(Save(SceneWith(parts.object), name).empty());
    scene.reset();
    ResetMaterials();
    ResetFonts();
    return Path(name);
  }
};

TEST_F(GRPFile3DZEFFrontEndTest, TheFrontEndLoadsAZEFFileThroughTheZEFReader)
{
  for (const char* name : {"fighter.zef", "FIGHTER.ZEF"})
  {
    SCOPED_TRACE(name);
    const std::u16string path = SaveFixture(name);
    GRPFILE3D front;
    RECORDER recorder;
    recorder.SubscribeTo(&front);
    std::unique_ptr<GRPOBJECT> object(front.Load(path.c_str()));
    ASSERT_NE(object, nullptr);
    GRPFILE3DZEF* reader = dynamic_cast<GRPFILE3DZEF*>(front.GetReader());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(front.GetObject(), object.get());
    EXPECT_EQ(zeftest::Narrow(object->GetName()->Get()), "fighter");
    EXPECT_EQ(object->GetElements()->GetSize(), 5u);
    ASSERT_NE(object->GetLogic(), nullptr);
    EXPECT_EQ(object->GetLogic()->GetControllers()->Get(0)->GetCurrentStateID(), 1u);
    EXPECT_NE(object->FindText(XT("sign")), nullptr);
    // Six groups of sections, each heard through the front end with the reader as subject.
    EXPECT_EQ(recorder.progress, (std::vector<float>{16, 32, 48, 64, 80, 96}));
    EXPECT_EQ(recorder.subjects, std::vector<GRPSUBJECT*>(6, reader));
    // The object is the caller's: the reader going with the front end leaves it.
    object.reset();
    ResetMaterials();
    ResetFonts();
  }
}

TEST_F(GRPFile3DZEFFrontEndTest, AFailedLoadDeletesOnlyTheObjectTheFrontEndMade)
{
  const std::u16string path = SaveFixture("broken.zef");
  std::vector<uint8_t> bytes = filetest::ReadBytes(Native("broken.zef"));
  bytes.resize(bytes.size() / 2);
  filetest::WriteBytes(Native("broken.zef"), bytes);

  GRPFILE3D front;
  tracecapture::StartCapture();
  // Made by the front end: deleted once (the sanitizer would see a second deletion or a leak).
  EXPECT_EQ(front.Load(path.c_str()), nullptr);
  EXPECT_EQ(front.GetObject(), nullptr);
  EXPECT_NE(dynamic_cast<GRPFILE3DZEF*>(front.GetReader()), nullptr);
  EXPECT_FALSE(tracecapture::Traced("no reader for this format"));
  ResetMaterials();
  ResetFonts();

  // Handed over: kept, with what the reader had added to it.
  GRPOBJECT supplied;
  GRPFILE3D other;
  other.SetObject(&supplied);
  EXPECT_EQ(other.Load(path.c_str()), nullptr);
  EXPECT_EQ(zeftest::Narrow(supplied.GetName()->Get()), "fighter");
}
} // namespace
