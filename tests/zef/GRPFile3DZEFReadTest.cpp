// What a read does beyond restoring the fields: texture and font names that would leave their
// folders, link records that would give a mesh two owners, name the root or name an id that several
// objects were read with, the programs an element without a program link gets, the material a texture
// brings, what the format does not store, a logic read over another, several objects in one file, and
// a reader used again.
#include "GRPAnimationTime.h"
#include "XVariant.h"
#include "ZEFSceneFixture.h"
#include "ZEFSectionWalker.h"

#include "../foundation/TraceCapture.h"
#include "../graphics/scene/ObserverTestSupport.h"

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

// Deletes the reader it watches when the reader tells of its progress for the nth time.
class READERDELETER : public GRPOBSERVER
{
public:
  READERDELETER(GRPFILE3DZEF*& reader, int nth) : reader(reader), nth(nth) { reader->AddObserver(this); }
  bool Notify(int32_t code, GRPSUBJECT*) override
  {
    if (code == GRPMSG_PROGRESS && ++heard == nth)
      delete std::exchange(reader, nullptr);
    return true;
  }

private:
  GRPFILE3DZEF*& reader;
  const int nth;
  int heard = 0;
};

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

  // The built scene's bytes, the original then deleted and the material library and font manager
  // emptied.
  std::vector<uint8_t> Fixture(const std::function<void(SCENEPARTS&)>& change = nullptr)
  {
    SCENEPARTS parts = BuildObject();
    if (change)
      change(parts);
    std::vector<uint8_t> bytes = Save(SceneWith(parts.object));
    scene.reset();
    ResetMaterials();
    ResetFonts();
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

// The bytes with the path of the font section replaced, its size following.
std::vector<uint8_t> WithFontPath(const std::vector<uint8_t>& bytes, const std::string& path)
{
  ZEFWALKER walker(bytes);
  EXPECT_TRUE(walker.Walk());
  const size_t font = walker.Find(54);
  const size_t at = AfterString(bytes, font + 9);
  const size_t end = AfterString(bytes, at);
  std::vector<uint8_t> stored = {static_cast<uint8_t>(path.size()), static_cast<uint8_t>(path.size() >> 8)};
  for (char character : path)
    stored.insert(stored.end(), {static_cast<uint8_t>(character), 0});
  std::vector<uint8_t> changed(bytes.begin(), bytes.begin() + at);
  changed.insert(changed.end(), stored.begin(), stored.end());
  changed.insert(changed.end(), bytes.begin() + end, bytes.end());
  uint32_t size;
  memcpy(&size, &changed[font + 1], 4);
  size = static_cast<uint32_t>(size + stored.size() - (end - at));
  memcpy(&changed[font + 1], &size, 4);
  return changed;
}

TEST_F(GRPFile3DZEFReadTest, FontNamesNeverLeaveTheFontsFolder)
{
  // A font outside the fonts folder, which no name may reach.
  std::filesystem::copy_file(root / "fonts" / "tiny.ttf", root / "secret.ttf");
  const std::vector<uint8_t> bytes = Fixture();
  const std::string outside = (root / "secret.ttf").string();
  const struct
  {
    std::string path;
    bool loads;
  } cases[] = {
      {"tiny.ttf", true},
      {"fonts\\tiny.ttf", true},
      {"C:\\Windows\\Fonts\\tiny.ttf", true},
      {"/usr/share/fonts/tiny.ttf", true},
      {"../fonts/tiny.ttf", true},
      {"../secret.ttf", false},
      {"..\\..\\secret.ttf", false},
      {outside, false},
      {"..", false},
      {"fonts/..", false},
      {"fonts\\..", false},
      {".", false},
      {"", false},
  };
  for (const auto& entry : cases)
  {
    SCOPED_TRACE(entry.path);
    tracecapture::StartCapture();
    GRPOBJECT* object = Read(WithFontPath(bytes, entry.path));
    EXPECT_EQ(object != nullptr, entry.loads);
    GRPFONT* font = Fonts()->GetFont(zeftest::FONTNAME);
    if (entry.loads)
    {
      ASSERT_NE(font, nullptr);
      EXPECT_EQ(font->GetFileName(), XSTRING(zeftest::Wide((root / "fonts" / "tiny.ttf").string()).c_str()));
    }
    else
    {
      EXPECT_EQ(font, nullptr);
      EXPECT_TRUE(tracecapture::Traced(("Error loading Font: " + entry.path).c_str()));
    }
    loaded.reset();
    ResetMaterials();
    ResetFonts();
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

TEST_F(GRPFile3DZEFReadTest, ElementLinksGoToTheLastElementOfAnId)
{
  // Two elements on the root, the first with a program of its own; the second is given the first's
  // id, so that the first's records (its program, its mesh) name both.
  GRPOBJECT* object = new GRPOBJECT();
  GRPNODE* root = object->CreateNode();
  object->SetNode(root);
  for (const XCHAR* name : {XT("first"), XT("second")})
  {
    GRPELEMENT* element = new GRPELEMENT();
    element->SetName(name);
    element->SetMesh(zeftest::detail::SquareMesh(name));
    element->SetNode(root);
    object->AddElement(element);
  }
  object->FindElement(XT("first"))->SetProgram(GRPSHADERLIBRARY::GetInstance()->GetProgramByName(XT("DOT3")));
  std::vector<uint8_t> bytes = Save(SceneWith(object));
  scene.reset();
  ResetMaterials();
  ZEFWALKER walker(bytes);
  ASSERT_TRUE(walker.Walk());
  const uint32_t first = SectionID(bytes, walker, 10, 0);
  memcpy(&bytes[walker.Find(10, 1) + 5], &first, 4);
  GRPOBJECT* read = Read(bytes);
  ASSERT_NE(read, nullptr);
  // The later element takes the program; the earlier one gets the default of a node without material.
  EXPECT_EQ(zeftest::Narrow(read->FindElement(XT("second"))->GetProgram()->GetName()->Get()), "DOT3");
  EXPECT_EQ(zeftest::Narrow(read->FindElement(XT("first"))->GetProgram()->GetName()->Get()), "DOTDiff");
  EXPECT_EQ(zeftest::Narrow(read->FindElement(XT("first"))->GetMesh()->GetName()->Get()), "first");
  EXPECT_EQ(zeftest::Narrow(read->FindElement(XT("second"))->GetMesh()->GetName()->Get()), "second");
}

TEST_F(GRPFile3DZEFReadTest, MaterialLinksGoToTheLastMaterialAndTextureOfAnId)
{
  // "skin" holds "wall" as its base layer; "plain" is given the id of "skin" and "brick" that of
  // "wall", so that the layer's record names two materials and two textures.
  filetest::WriteBytes(root / "graphics" / "brick.bmp", Bmp(2, 2, 3));
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  GRPTEXTURE* wall = library->Create(XT("wall"), ImagePath(XT("wall.bmp")).Get());
  ASSERT_NE(wall, nullptr);
  ASSERT_NE(library->Create(XT("brick"), ImagePath(XT("brick.bmp")).Get()), nullptr);
  ASSERT_TRUE(library->CreateMaterial(XT("skin"))->AddLayer(GRPMATERIAL_LAYER_BASE, wall));
  ASSERT_NE(library->CreateMaterial(XT("plain")), nullptr);
  GRPOBJECT* object = new GRPOBJECT();
  object->SetNode(object->CreateNode());
  std::vector<uint8_t> bytes = Save(SceneWith(object));
  scene.reset();
  ResetMaterials();
  ZEFWALKER walker(bytes);
  ASSERT_TRUE(walker.Walk());
  ASSERT_EQ(walker.Find(41, 2), bytes.size()) << "two materials";
  ASSERT_EQ(walker.Find(42, 2), bytes.size()) << "two textures";
  memcpy(&bytes[walker.Find(41, 1) + 2], &bytes[walker.Find(41) + 2], 4);
  memcpy(&bytes[walker.Find(42, 1) + 3], &bytes[walker.Find(42) + 3], 4);
  ASSERT_NE(Read(bytes), nullptr);
  library = GRPMATERIALLIBRARY::GetInstance();
  EXPECT_EQ(library->FindMaterial(XT("skin"))->GetLayers().GetSize(), 0u);
  GRPTEXTURE* brick = library->FindTexture(XT("brick"));
  ASSERT_NE(brick, nullptr);
  EXPECT_EQ(library->FindMaterial(XT("plain"))->GetLayer(GRPMATERIAL_LAYER_BASE), brick);
}

TEST_F(GRPFile3DZEFReadTest, ABoundAnimationNodeLeavesItsListSoTheNextRecordOfItsIdBindsTheNext)
{
  // "smile", the animation node after "move", is given the id of "move" in its section and its
  // record: the two records of that id bind the two nodes in turn.
  std::vector<uint8_t> bytes = Fixture();
  ZEFWALKER walker(bytes);
  ASSERT_TRUE(walker.Walk());
  const size_t at = walker.GetPropertyOffset();
  std::vector<ZEFPROPERTY> links = ReadLinks(bytes, at);
  const uint32_t move = SectionID(bytes, walker, 26, 0);
  const uint32_t smile = SectionID(bytes, walker, 26, 1);
  const size_t record = FindLink(links, 26, 17, smile);
  ASSERT_LT(record, links.size());
  ASSERT_LT(FindLink(links, 26, 13, move), record);
  links[record].ownerid = move;
  WriteLink(bytes, at, record, links[record]);
  memcpy(&bytes[walker.Find(26, 1) + 5], &move, 4);
  GRPOBJECT* object = Read(bytes);
  ASSERT_NE(object, nullptr);
  XVECTOR<GRPANIMATIONNODE*>* nodes = object->GetAnimationControl()->GetStack(7)->GetLayer(0)->GetNodes();
  ASSERT_GE(nodes->GetSize(), 2u);
  EXPECT_EQ(zeftest::Narrow(nodes->Get(1)->GetName()->Get()), "smile");
  const GRPINTERFACEANIMABLE* hips = object->FindNode(XT("hips"));
  const GRPINTERFACEANIMABLE* target =
      object->FindElement(XT("body"))->GetDeformer()->GetSubDeformers().GetElement(0);
  EXPECT_EQ(nodes->Get(0)->GetTarget(), hips);
  EXPECT_EQ(nodes->Get(1)->GetTarget(), target);
}

TEST_F(GRPFile3DZEFReadTest, ATextureReadGivesTheLibraryAMaterialOfItsNameUnlessOneIsThere)
{
  // As an image loaded into the library comes: with a material of its name whose base layer it is. A
  // material of that name read from the file is not made twice.
  for (bool named : {false, true})
  {
    SCOPED_TRACE(named ? "the file holds a material of the texture's name" : "the file holds none");
    GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
    if (named)
      ASSERT_TRUE(library->CreateMaterialFromFile(ImagePath(XT("wall.bmp")).Get(), XT("wall")));
    else
      ASSERT_NE(library->Create(XT("wall"), ImagePath(XT("wall.bmp")).Get()), nullptr);
    GRPOBJECT* object = new GRPOBJECT();
    object->SetNode(object->CreateNode());
    const std::vector<uint8_t> bytes = Save(SceneWith(object));
    scene.reset();
    ResetMaterials();
    ASSERT_NE(Read(bytes), nullptr);
    library = GRPMATERIALLIBRARY::GetInstance();
    XMAP<XFSTRING*, GRPMATERIAL*> materials = library->GetMaterials();
    uint32_t walls = 0;
    for (uint32_t index = 0; index < materials.GetSize(); index++)
      if (zeftest::Narrow(materials.GetElement(index)->GetName()->Get()) == "wall")
        walls++;
    EXPECT_EQ(walls, 1u);
    GRPMATERIAL* material = library->FindMaterial(XT("wall"));
    ASSERT_NE(material, nullptr);
    ASSERT_NE(library->FindTexture(XT("wall")), nullptr);
    EXPECT_EQ(material->GetLayer(GRPMATERIAL_LAYER_BASE), library->FindTexture(XT("wall")));
    loaded.reset();
    ResetMaterials();
  }
}

TEST_F(GRPFile3DZEFReadTest, TheDeformersOfAnElementThatSharesItsMeshGoWithTheObject)
{
  // An element that uses another's mesh does not delete its deformers; the object read from the file
  // deletes them, once, with itself or with the element when that goes first, whichever element the file
  // lists first, also after the element made the mesh its own (an owner deletes its deformers).
  enum GOING
  {
    WITHTHEOBJECT,
    SHARERFIRST,
    OWNEDFIRST,
  };
  for (bool ownerfirst : {true, false})
    for (GOING going : {WITHTHEOBJECT, SHARERFIRST, OWNEDFIRST})
    {
      SCOPED_TRACE(testing::Message()
                   << (ownerfirst ? "owner first" : "sharer first") << ", going " << going);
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
      if (going == OWNEDFIRST)
      {
        ASSERT_TRUE(copy->MakeMeshOwn());
      }
      if (going != WITHTHEOBJECT)
        delete copy;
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
        GRPFONTATTRIBUTES* font = parts.font->GetAttributes();
        font->quality = 300;
        font->spare2 = 7;
        font->spare3 = 8;
        // The logic: the ids of what it holds, a state's reject list and tracks after its first,
        // variable values, the controller's verbose flag, and the values of attached steps.
        parts.moves->SetVerbose(true);
        parts.moves->GetVariables()->Add(1, new XVARIANT());
        AI::COMMAND* alter = parts.moves->GetKeyCommands()->Get(4);
        alter->GetVariableValues()->Add(1, new XVARIANT());
        AI::STATE* jab = parts.moves->GetStates()->Get(2);
        jab->GetRejectList()->Add(3);
        AI::TRACK* track = new AI::TRACK();
        jab->AddTrack(track);
        track->AddAnimation(new AI::ANIMATION(9, 1, 0));
        AI::ANIMATION* recover = jab->GetTracks()->Get(0)->GetAnimations()->Get(1);
        recover->GetAttachedAnimations()->Get(0)->SetLoops(3);
        recover->GetAttachedAnimations()->Get(0)->SetMilestone(AI::ANIMATION_NOMILESTONE);
        // Attached to the second step that plays stack 7: the file names steps by their stack.
        jab->GetTracks()->Get(0)->GetAnimations()->Get(0)->AddAnimation(new AI::ANIMATION(11, 0, 0));
        parts.logic->SetGUID(5);
        parts.moves->SetGUID(6);
        jab->SetGUID(7);
        recover->SetGUID(8);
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

  const GRPFONTATTRIBUTES* font = Fonts()->GetFont(zeftest::FONTNAME)->GetAttributes();
  EXPECT_EQ(font->quality, 300 % 256);
  EXPECT_EQ(font->spare2, 0);
  EXPECT_EQ(font->spare3, 0);

  AI::LOGIC* logic = object->GetLogic();
  ASSERT_NE(logic, nullptr);
  AI::CONTROLLER* moves = logic->GetControllers()->Get(0);
  EXPECT_FALSE(moves->IsVerbose());
  EXPECT_EQ(moves->GetVariables()->GetSize(), 0u);
  EXPECT_EQ(moves->GetKeyCommands()->Get(4)->GetVariableValues()->GetSize(), 0u);
  AI::STATE* jab = moves->GetStates()->Get(2);
  EXPECT_EQ(jab->GetRejectList()->GetSize(), 0u);
  ASSERT_EQ(jab->GetTracks()->GetSize(), 1u);
  XVECTOR<AI::ANIMATION*>* steps = jab->GetTracks()->Get(0)->GetAnimations();
  ASSERT_EQ(steps->GetSize(), 2u);
  AI::ANIMATION* attached = steps->Get(1)->GetAttachedAnimations()->Get(0);
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(attached->GetLoops(), 0u);
  EXPECT_EQ(attached->GetMilestone(), 0);
  // The second step of stack 7 lost its attached step to the first ("guard" of the state "stand").
  EXPECT_EQ(steps->Get(0)->GetAttachedAnimations()->GetSize(), 0u);
  XVECTOR<AI::ANIMATION*>* guard =
      moves->GetStates()->Get(1)->GetTracks()->Get(0)->GetAnimations()->Get(0)->GetAttachedAnimations();
  ASSERT_EQ(guard->GetSize(), 1u);
  EXPECT_EQ(guard->Get(0)->GetStackID(), 11u);
  EXPECT_EQ(logic->GetGUID(), 0u);
  EXPECT_EQ(moves->GetGUID(), 0u);
  EXPECT_EQ(jab->GetGUID(), 0u);
  EXPECT_EQ(steps->Get(1)->GetGUID(), 0u);
}

TEST_F(GRPFile3DZEFReadTest, ALogicReadIntoAnObjectReplacesItsLogic)
{
  const std::vector<uint8_t> bytes = Fixture();
  GRPOBJECT object;
  AI::LOGIC* old = new AI::LOGIC();
  old->AddController(new AI::CONTROLLER());
  object.SetLogic(old);
  GRPFILE3DZEF reader;
  reader.SetObject(&object);
  ASSERT_EQ(reader.Load(bytes.data(), bytes.size()), &object);
  ASSERT_NE(object.GetLogic(), nullptr);
  EXPECT_EQ(zeftest::Narrow(object.GetLogic()->GetName()->Get()), "brain");
  EXPECT_EQ(object.GetLogic()->GetControllers()->GetSize(), 2u);
  // The old logic is deleted (the sanitizer would tell of a leak or a second deletion).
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
  // The elements of the fighter and the texts of its locators.
  EXPECT_EQ(object->GetElements()->GetSize(), 5u);
  EXPECT_EQ(object->GetLogic()->GetControllers()->GetSize(), 2u);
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

// An observer of the reader's progress may delete the reader, at any of the six steps: the read stops
// there, touching nothing of it, and answers null. An object the reader made goes with it; one its
// caller gave stays the caller's.
TEST_F(GRPFile3DZEFReadTest, AReaderDeletedByAnObserverOfItsProgressStopsThere)
{
  const std::vector<uint8_t> bytes = Fixture();
  for (const bool given : {false, true})
    for (const int nth : {1, 3, 6})
    {
      SCOPED_TRACE(::testing::Message() << (given ? "an object given" : "an object of its own") << ", step "
                                        << nth);
      std::unique_ptr<GRPOBJECT> object(given ? new GRPOBJECT() : nullptr);
      GRPFILE3DZEF* reader = new GRPFILE3DZEF();
      reader->SetObject(object.get());
      READERDELETER deleter(reader, nth);
      EXPECT_EQ(reader->Load(bytes.data(), bytes.size()), nullptr);
      EXPECT_EQ(reader, nullptr);
    }
}

// A read into an object that holds elements of its caller gives every element without a program the
// default one, and each publishes it: an observer may delete the element told of, the next or the
// previous, or take the element to another object. Every element the object still lists has a
// program. (The object itself is its caller's through the read.)
TEST_F(GRPFile3DZEFReadTest, EveryElementTheObjectStillListsGetsAProgram)
{
  const std::vector<uint8_t> bytes = Fixture();
  struct HELD
  {
    GRPOBJECT object;
    GRPOBJECT other;
    GRPELEMENT* elements[3] = {};
  };
  const struct
  {
    const char* what;
    std::function<void(HELD&)> act;
  } cases[] = {
      {"the element told of", [](HELD& h) { delete h.elements[1]; }},
      {"the next element", [](HELD& h) { delete h.elements[2]; }},
      {"the previous element", [](HELD& h) { delete h.elements[0]; }},
      {"the element told of, taken to another object",
       [](HELD& h)
       {
         h.object.GetElements()->Delete(h.elements[1]);
         h.elements[1]->RemoveObserver(&h.object);
         h.other.AddElement(h.elements[1]);
       }},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.what);
    HELD held;
    for (GRPELEMENT*& element : held.elements)
    {
      element = new GRPELEMENT();
      held.object.AddElement(element);
    }
    ONNOTIFY deleter(GRPMSG_DRAWABLECHANGED, [&]() { test.act(held); });
    deleter.SubscribeTo(held.elements[1]);
    GRPFILE3DZEF reader;
    reader.SetObject(&held.object);
    ASSERT_EQ(reader.Load(bytes.data(), bytes.size()), &held.object);
    EXPECT_TRUE(deleter.Ran());
    XVECTOR<GRPELEMENT*>* elements = held.object.GetElements();
    for (uint32_t index = 0; index < elements->GetSize(); index++)
      EXPECT_NE(elements->Get(index)->GetProgram(), nullptr) << index;
  }
}
} // namespace
