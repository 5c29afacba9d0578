// What a read does beyond restoring the fields: texture names that would leave the graphics folder,
// link records that would give a mesh two owners or name the root, the programs an element without a
// program link gets, what the format does not store, several objects in one file, and a reader used
// again.
#include "GRPAnimationTime.h"
#include "ZEFSceneFixture.h"
#include "ZEFSectionWalker.h"

#include "../foundation/TraceCapture.h"

#include <functional>

namespace
{
using zeftest::SCENEPARTS;
using zeftest::ZEFWALKER;

std::vector<ZEFPROPERTY> ReadLinks(const std::vector<uint8_t>& bytes, size_t at)
{
  uint32_t count;
  memcpy(&count, &bytes[at], 4);
  std::vector<ZEFPROPERTY> links(count);
  memcpy(links.data(), &bytes[at + 4], 20 * count);
  return links;
}

void WriteLink(std::vector<uint8_t>& bytes, size_t at, size_t index, const ZEFPROPERTY& link)
{
  memcpy(&bytes[at + 4 + 20 * index], &link, 20);
}

// The index of the first record of the owner and target types whose owner id is the id (any id for 0).
size_t FindLink(const std::vector<ZEFPROPERTY>& links, uint32_t ownertype, uint32_t targettype,
                uint32_t ownerid = 0)
{
  for (size_t index = 0; index < links.size(); index++)
    if (links[index].ownertype == ownertype && links[index].targettype == targettype &&
        (!ownerid || links[index].ownerid == ownerid))
      return index;
  return links.size();
}

// Offset just after the STR that starts at the offset.
size_t AfterString(const std::vector<uint8_t>& bytes, size_t at)
{
  return at + 2 + 2 * (bytes[at] | (bytes[at + 1] << 8));
}

// The id of the n-th section of the type (those with a 32-bit size field: after type and size).
uint32_t SectionID(const std::vector<uint8_t>& bytes, const ZEFWALKER& walker, uint8_t type, int nth = 0)
{
  uint32_t id;
  memcpy(&id, &bytes[walker.Find(type, nth) + 5], 4);
  return id;
}

class GRPFile3DZEFReadTest : public zeftest::ZEFSceneFixture
{
protected:
  void TearDown() override
  {
    loaded.reset();
    ZEFSceneFixture::TearDown();
  }

  GRPOBJECT* Read(const std::vector<uint8_t>& bytes)
  {
    loaded.reset(Load(bytes));
    return loaded.get();
  }

  // The built scene's bytes, the original then deleted and the material library emptied.
  std::vector<uint8_t> Fixture(const std::function<void(SCENEPARTS&)>& change = nullptr)
  {
    SCENEPARTS parts = BuildObject();
    if (change)
      change(parts);
    std::vector<uint8_t> bytes = Save(SceneWith(parts.object));
    scene.reset();
    ResetMaterials();
    return bytes;
  }

  std::unique_ptr<GRPOBJECT> loaded;
};

TEST_F(GRPFile3DZEFReadTest, TextureNamesNeverLeaveTheGraphicsFolder)
{
  // An image of another size outside the graphics folder, which no name may reach.
  filetest::WriteBytes(Native("secret.bmp"), Bmp(3, 3, 1));
  const std::string outside = (root / "secret.bmp").string();
  const struct
  {
    std::string name;
    bool loads;
  } cases[] = {
      {"wall.bmp", true},
      {"textures\\wall.bmp", true},
      {"C:\\art\\textures\\wall.bmp", true},
      {"../graphics/wall.bmp", true},
      {"../secret.bmp", false},
      {"..\\..\\secret.bmp", false},
      {outside, false},
      {"..", false},
      {"graphics/..", false},
      {"graphics\\..", false},
      {".", false},
      {"", false},
  };
  for (const auto& entry : cases)
  {
    SCOPED_TRACE(entry.name);
    const std::vector<uint8_t> bytes =
        Fixture([&entry](SCENEPARTS& parts)
                { parts.texture->SetFileName(XSTRING(zeftest::Wide(entry.name).c_str())); });
    tracecapture::StartCapture();
    ASSERT_NE(Read(bytes), nullptr);
    GRPTEXTURE* texture = GRPMATERIALLIBRARY::GetInstance()->FindTexture(XT("wall"));
    if (entry.loads)
    {
      ASSERT_NE(texture, nullptr);
      EXPECT_EQ(texture->GetWidth(), 4.0f);
      EXPECT_EQ(texture->GetFileName(), XSTRING(ImagePath(XT("wall.bmp")).Get()));
    }
    else
    {
      EXPECT_EQ(texture, nullptr);
      EXPECT_TRUE(tracecapture::Traced("Failed reading texture wall"));
      EXPECT_TRUE(tracecapture::Traced("texture not found"));
    }
    loaded.reset();
    ResetMaterials();
  }
}

TEST_F(GRPFile3DZEFReadTest, ALinkRecordCannotGiveAMeshASecondOwner)
{
  std::vector<uint8_t> bytes = Fixture();
  ZEFWALKER walker(bytes);
  ASSERT_TRUE(walker.Walk());
  const size_t at = walker.GetPropertyOffset();
  std::vector<ZEFPROPERTY> links = ReadLinks(bytes, at);
  // The prop, which owns its plate, is linked to the body's square as well.
  const uint32_t body = SectionID(bytes, walker, 10, 0);
  const uint32_t prop = SectionID(bytes, walker, 10, 2);
  const size_t square = FindLink(links, 10, 11, body);
  ASSERT_LT(square, links.size());
  ZEFPROPERTY second = links[square];
  second.ownerid = prop;
  const size_t plate = FindLink(links, 10, 43, prop);
  ASSERT_LT(plate, links.size());
  WriteLink(bytes, at, plate, second);
  tracecapture::StartCapture();
  GRPOBJECT* object = Read(bytes);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(tracecapture::Traced("element prop has a mesh of its own"));
  EXPECT_EQ(zeftest::Narrow(object->FindElement(XT("prop"))->GetMesh()->GetName()->Get()), "plate");
  EXPECT_FALSE(object->FindElement(XT("prop"))->IsMeshShared());
  // Deleting the object frees each mesh once (the sanitizer would tell).
}

TEST_F(GRPFile3DZEFReadTest, ALocatorRecordWithoutOwnerMeansTheRootNode)
{
  std::vector<uint8_t> bytes = Fixture();
  ZEFWALKER walker(bytes);
  ASSERT_TRUE(walker.Walk());
  const size_t at = walker.GetPropertyOffset();
  std::vector<ZEFPROPERTY> links = ReadLinks(bytes, at);
  // The body hangs on the hips; its record's owner becomes 0.
  const uint32_t body = SectionID(bytes, walker, 10, 0);
  size_t index = links.size();
  for (size_t entry = 0; entry < links.size(); entry++)
    if (links[entry].ownertype == 13 && links[entry].targettype == 10 && links[entry].targetid == body)
      index = entry;
  ASSERT_LT(index, links.size());
  links[index].ownerid = 0;
  WriteLink(bytes, at, index, links[index]);
  GRPOBJECT* object = Read(bytes);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->FindElement(XT("body"))->GetNode(), object->GetNode());
  EXPECT_EQ(zeftest::Narrow(object->GetNode()->GetName()->Get()), "root");
}

TEST_F(GRPFile3DZEFReadTest, TheDeformersOfAnElementThatSharesItsMeshGoWithTheObject)
{
  // An element that uses another's mesh does not delete its deformers; the object read from the file
  // deletes them with itself, once, whichever element goes first.
  for (bool ownerfirst : {true, false})
  {
    SCOPED_TRACE(ownerfirst ? "owner first" : "sharer first");
    SCENEPARTS parts = BuildObject();
    GRPDEFORMER* deformer = new GRPDEFORMER();
    deformer->SetName(XT("copyfaces"));
    deformer->SetElement(parts.copy);
    parts.copy->AddDeformer(deformer);
    if (!ownerfirst)
    {
      // The sharer before its owner in the element list.
      parts.object->GetElements()->Delete(parts.body);
      parts.object->GetElements()->Add(parts.body);
    }
    const std::vector<uint8_t> bytes = Save(SceneWith(parts.object));
    // The original is no file's: its sharer's deformer is deleted here.
    delete deformer;
    scene.reset();
    ResetMaterials();
    GRPOBJECT* object = Read(bytes);
    ASSERT_NE(object, nullptr);
    GRPELEMENT* copy = object->FindElement(XT("copy"));
    ASSERT_TRUE(copy->IsMeshShared());
    ASSERT_NE(copy->GetDeformer(), nullptr);
    EXPECT_EQ(zeftest::Narrow(copy->GetDeformer()->GetName()->Get()), "copyfaces");
    loaded.reset();
  }
}

TEST_F(GRPFile3DZEFReadTest, ElementsWithoutAProgramGetTheDefaultOnes)
{
  // An element on a node whose material has a texture layer gets "DOT3"; one on a node without a
  // material, or whose material has no layer, gets "DOTDiff".
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  ASSERT_TRUE(library->CreateMaterialFromFile(ImagePath(XT("wall.bmp")).Get(), XT("wall")));
  GRPMATERIAL* plain = library->CreateMaterial(XT("plain"));
  GRPOBJECT* object = new GRPOBJECT();
  GRPNODE* root = object->CreateNode();
  object->SetNode(root);
  const struct
  {
    const XCHAR* name;
    GRPMATERIAL* material;
  } nodes[] = {
      {XT("textured"), library->FindMaterial(XT("wall"))}, {XT("plain"), plain}, {XT("bare"), nullptr}};
  for (const auto& entry : nodes)
  {
    GRPNODE* node = object->CreateNode();
    node->SetName(entry.name);
    node->SetMaterial(entry.material);
    node->LinkTo(root);
    GRPELEMENT* element = new GRPELEMENT();
    element->SetName(entry.name);
    element->SetMesh(zeftest::detail::SquareMesh(XT("square")));
    element->SetNode(node);
    object->AddElement(element);
  }
  const std::vector<uint8_t> bytes = Save(SceneWith(object));
  scene.reset();
  ResetMaterials();
  GRPOBJECT* read = Read(bytes);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(zeftest::Narrow(read->FindElement(XT("textured"))->GetProgram()->GetName()->Get()), "DOT3");
  EXPECT_EQ(zeftest::Narrow(read->FindElement(XT("plain"))->GetProgram()->GetName()->Get()), "DOTDiff");
  EXPECT_EQ(zeftest::Narrow(read->FindElement(XT("bare"))->GetProgram()->GetName()->Get()), "DOTDiff");
}

// A milestone of a derived kind, as the sound listeners are.
class LISTENER : public GRPANIMATIONSTACKMILESTONE
{
public:
  int32_t GetSubjectType() override { return GRPSUBJECTTYPE_SOUNDLISTENER; }
};

TEST_F(GRPFile3DZEFReadTest, WhatTheFormatDoesNotStoreIsLost)
{
  tracecapture::StartCapture();
  std::vector<uint8_t> bytes = Fixture(
      [this](SCENEPARTS& parts)
      {
        parts.copy->SetPriority(300);
        parts.hips->GetPosition()->w = 5.0f;
        parts.hips->SetFormatValue(12);
        parts.hips->GetMaterialAttributes()->SetShininess(99.0f);
        parts.camera->GetSpareVector()->w = 3.0f;
        parts.material->SetShadingModel(XSTRING(XT("phong")));
        parts.arm->SetSize(2.5f);
        parts.punch->GetLayer(0)->SetState(GRPANIMATIONSTATE_HELD);
        parts.punch->AddMilestone(new LISTENER());
        // A procedural mesh: made again by whoever made it, not saved.
        GRPELEMENT* shape = GRPELEMENT::CreateWithMesh();
        shape->SetName(XT("shape"));
        parts.object->AddElement(shape);
      });
  EXPECT_TRUE(tracecapture::Traced("element shape left out"));
  ZEFWALKER walker(bytes);
  ASSERT_TRUE(walker.Walk());
  // The texture's size in the file is not read: the image gives it.
  const size_t texture = walker.Find(42);
  const size_t size = AfterString(bytes, AfterString(bytes, texture + 7) + 2);
  const float width = 99.0f;
  memcpy(&bytes[size], &width, 4);

  GRPOBJECT* object = Read(bytes);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->FindElement(XT("copy"))->GetPriority(), 300 % 256);
  EXPECT_EQ(object->FindElement(XT("shape")), nullptr);
  GRPNODE* hips = object->FindNode(XT("hips"));
  EXPECT_EQ(hips->GetPosition()->w, 0.0f);
  EXPECT_EQ(hips->GetFormatValue(), 0);
  EXPECT_EQ(hips->GetMaterialAttributes()->GetShininess(),
            hips->GetMaterial()->GetAttributes().GetShininess());
  EXPECT_EQ(object->GetCameras()->Get(0)->GetSpareVector()->w, 0.0f);
  EXPECT_EQ(hips->GetMaterial()->GetShadingModel(), XSTRING(XT("lambert")));
  EXPECT_EQ(static_cast<GRPSKINLIMB*>(object->FindNode(XT("arm")))->GetSize(), 1.0f);
  GRPANIMATIONSTACK* punch = object->GetAnimationControl()->GetStack(7);
  EXPECT_EQ(punch->GetMilestones()->GetSize(), 2u);
  EXPECT_NE(punch->GetLayer(0)->GetState(), GRPANIMATIONSTATE_HELD);
  EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->FindTexture(XT("wall"))->GetWidth(), 4.0f);
}

TEST_F(GRPFile3DZEFReadTest, TheObjectsOfOneFileFillOneObject)
{
  SCENEPARTS parts = BuildObject();
  GRPSCENE* saved = SceneWith(parts.object);
  GRPOBJECT* second = new GRPOBJECT();
  second->SetName(XT("arena"));
  GRPNODE* floor = second->CreateNode();
  floor->SetName(XT("floor"));
  second->SetNode(floor);
  saved->GetObjects()->Add(second);
  const std::vector<uint8_t> bytes = Save(saved);
  scene.reset();
  ResetMaterials();
  GRPOBJECT* object = Read(bytes);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(zeftest::Narrow(object->GetName()->Get()), "arena");
  EXPECT_EQ(zeftest::Narrow(object->GetNode()->GetName()->Get()), "root");
  EXPECT_EQ(object->FindNode(XT("floor"))->GetParent(), object->GetNode());
  EXPECT_EQ(object->GetElements()->GetSize(), 3u);
}

TEST_F(GRPFile3DZEFReadTest, AReaderSavesAfterALoadAsAFreshWriterDoes)
{
  const std::vector<uint8_t> bytes = Fixture();
  GRPFILE3DZEF reader;
  loaded.reset(reader.Load(bytes.data(), bytes.size()));
  ASSERT_NE(loaded, nullptr);
  GRPSCENE* again = SceneWith(nullptr);
  again->GetObjects()->Add(loaded.release());
  reader.SetScene(again);
  ASSERT_TRUE(reader.Save(Path("reader.zef").c_str()));
  EXPECT_TRUE(filetest::ReadBytes(Native("reader.zef")) == Save(again, "writer.zef"));
  EXPECT_TRUE(filetest::ReadBytes(Native("reader.zef")) == bytes);
}
} // namespace
