// The 3D file front end: the reader picked by the path, the formats without a reader yet, who deletes
// the object of a failed load, the progress mean, and the reader's notifications relayed.
#include "LoaderTestSupport.h"

#include "GRPFile3DFBX.h"
#include "GRPFile3DOBJ.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace loadertest;

namespace
{
class RECORDER : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    codes.push_back(code);
    subjects.push_back(subject);
    if (code == GRPMSG_PROGRESS)
      if (GRPFILE3D* reader = dynamic_cast<GRPFILE3D*>(subject))
        progress.push_back(reader->GetProgress());
    return true;
  }
  std::vector<int32_t> codes;
  std::vector<GRPSUBJECT*> subjects;
  std::vector<float> progress;
};

class GRPFile3DTest : public LoaderFixture
{
};
} // namespace

TEST_F(GRPFile3DTest, ReaderIsChosenByTheFirstExtensionFoundAnywhereInThePath)
{
  const std::string fbx = "; FBX\nFBXHeaderExtension:  {\n\tP: \"Original|ApplicationName\", \"KString\", \"\", \"\", \"T\"\n}\n"
                          "Objects:  {\n\tModel: 5, \"Model::N\", \"Null\" {\n\t}\n}\nConnections:  {\n\tC: \"OO\",5,0\n}\n";
  const std::string obj = "# object N\n";
  struct CASE
  {
    const char* file;
    const std::string* text;
    bool fbx;
    bool obj;
  };
  const CASE cases[] = {{"arena.FBX", &fbx, true, false},
                        {"model.obj.fbx", &obj, false, true},
                        {"folder.fbx/scene.obj", &obj, false, true},
                        {"folder.fbx/notes.txt", &fbx, true, false},
                        {"plain.Obj", &obj, false, true}};
  for (const CASE& item : cases)
  {
    GRPFILE3D front;
    std::unique_ptr<GRPOBJECT> object(front.Load(WriteText(item.file, *item.text).c_str()));
    EXPECT_TRUE(object) << item.file;
    EXPECT_EQ(item.fbx, dynamic_cast<GRPFILE3DFBX*>(front.GetReader()) != nullptr) << item.file;
    EXPECT_EQ(item.obj, dynamic_cast<GRPFILE3DOBJ*>(front.GetReader()) != nullptr) << item.file;
    EXPECT_EQ(object.get(), front.GetObject());
  }

  // No reader: nothing is made and the object field stays as it was.
  struct REFUSED
  {
    const char* file;
    const char* trace;
  };
  const REFUSED refused[] = {{"notes.txt", "unknown format"}, {"scene.ZEF", "no reader for this format yet"}};
  for (const REFUSED& item : refused)
  {
    GRPOBJECT supplied;
    GRPFILE3D front;
    front.SetObject(&supplied);
    filetest::TraceLines().clear();
    EXPECT_EQ(nullptr, front.Load(WriteText(item.file, obj).c_str())) << item.file;
    EXPECT_EQ(nullptr, front.GetReader());
    EXPECT_EQ(&supplied, front.GetObject());
    EXPECT_TRUE(Traced(item.trace)) << item.file;
  }
}

TEST_F(GRPFile3DTest, FailedLoadDeletesOnlyTheObjectTheFrontEndMade)
{
  const std::u16string broken = WriteText("broken.fbx", "; FBX\nObjects:  {\n}\n");
  GRPFILE3D front;
  // Made by the front end: deleted once (the sanitizers see a second delete), the field cleared.
  EXPECT_EQ(nullptr, front.Load(broken.c_str()));
  EXPECT_EQ(nullptr, front.GetObject());
  // A second load on the same front end makes a fresh object.
  const std::u16string good = WriteText("good.obj", "# object N\n");
  std::unique_ptr<GRPOBJECT> object(front.Load(good.c_str()));
  EXPECT_TRUE(object);

  // Supplied: never deleted by the front end or the reader, whichever reader fails.
  for (const std::u16string& path : {broken, Path("missing.obj"), Path("missing.fbx")})
  {
    GRPOBJECT* supplied = new GRPOBJECT();
    GRPFILE3D other;
    other.SetObject(supplied);
    EXPECT_EQ(nullptr, other.Load(path.c_str()));
    delete supplied;
  }
}

TEST_F(GRPFile3DTest, ProgressIsTheMeanOfItsPartsAndNeverAbove100)
{
  struct CASE
  {
    float own;
    std::vector<float> parts;
    float expected;
  };
  const std::vector<CASE> cases = {{50, {}, 50}, {50, {20, 40}, 110.0f / 3.0f}, {100, {100, 100}, 100},
                                   {150, {}, 100}, {-5, {}, 0}};
  for (const CASE& item : cases)
  {
    GRPFILE3D front;
    front.SetProgress(item.own);
    for (float part : item.parts)
      front.GetPartialProgress()->Add(part);
    EXPECT_FLOAT_EQ(item.expected, front.GetProgress()) << item.own;
  }
}

TEST_F(GRPFile3DTest, ReaderProgressReachesTheFrontEndsObserversWithTheReaderAsSubject)
{
  RECORDER recorder;
  GRPFILE3D front;
  front.AddObserver(&recorder);
  std::unique_ptr<GRPOBJECT> object(front.Load(filetest::Wide(DataFile("loaders/layers.fbx").string()).c_str()));
  ASSERT_TRUE(object);
  ASSERT_FALSE(recorder.codes.empty());
  for (size_t index = 0; index < recorder.codes.size(); index++)
  {
    EXPECT_EQ(GRPMSG_PROGRESS, recorder.codes[index]);
    EXPECT_EQ(static_cast<GRPSUBJECT*>(front.GetReader()), recorder.subjects[index]);
  }
  // Rising to the whole of the build, never past it.
  for (size_t index = 1; index < recorder.progress.size(); index++)
    EXPECT_LE(recorder.progress[index - 1], recorder.progress[index]);
  EXPECT_NEAR(100.0f, recorder.progress.back(), 0.01f);
  EXPECT_LE(recorder.progress.back(), 100.0f);
}
