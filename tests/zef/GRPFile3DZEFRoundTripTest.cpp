// Scenes built in code saved to a ZEF file and read back: everything the format stores comes back
// equal (floats bit for bit), and saving what was read gives the same bytes again.
#include "ZEFSceneFixture.h"

#include "../foundation/TraceCapture.h"

namespace
{
using zeftest::SCENEPARTS;

// Bit patterns, so that -0.0 and 0.0 or two NaNs are told apart.
uint32_t Bits(float value)
{
  // The copy through memcpy is the defined way to read a float's bits; a cast pointer would break
  // the aliasing rules. 0.0f gives 0x00000000 and -0.0f gives 0x80000000, though == takes them for
  // equal, and a NaN, which is unequal to itself under ==, matches itself here.
  uint32_t bits;
  memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// Compares component by component with EXPECT, so one failure does not hide the next. Callers pass
// withw as false where the fourth component is not part of what the test asks, and true for the
// offsets, pivots and the pre- and post-rotations of a node.
void ExpectVector(const GRPVECTOR& expected, const GRPVECTOR& actual, bool withw, const char* what)
{
  EXPECT_EQ(Bits(expected.x), Bits(actual.x)) << what;
  EXPECT_EQ(Bits(expected.y), Bits(actual.y)) << what;
  EXPECT_EQ(Bits(expected.z), Bits(actual.z)) << what;
  if (withw)
  {
    EXPECT_EQ(Bits(expected.w), Bits(actual.w)) << what;
  }
}

// Goes through GRPCOLOR's own equality instead of Bits, so what counts as the same colour is
// decided by that operator. A failure therefore prints the whole colour, not one channel.
void ExpectColor(const GRPCOLOR& expected, const GRPCOLOR& actual, const char* what)
{
  EXPECT_EQ(expected, actual) << what;
}

// Takes the matrix as a flat run of 16 floats. The index in the message tells which value differs,
// and the bit comparison fails on a difference in the last place of rounding.
void ExpectMatrix(const GRPMATRIX& expected, const GRPMATRIX& actual, const char* what)
{
  for (int index = 0; index < 16; index++)
    EXPECT_EQ(Bits(expected.GetData()[index]), Bits(actual.GetData()[index])) << what << " value " << index;
}

// Gives the name as a narrow string, or "(none)" for null. Two objects that both lack a parent,
// program or material thus compare equal, and one that lacks it on one side fails as a readable
// mismatch instead of a crash. The null check covers the object itself, not the name it returns.
std::string Name(GRPNAMED* named)
{
  return named ? zeftest::Narrow(named->GetName()->Get()) : std::string("(none)");
}

// Keeps the object that was read in a scene of its own, apart from the fixture's scene with the
// original, so that both can be alive and be compared side by side.
class GRPFile3DZEFRoundTripTest : public zeftest::ZEFSceneFixture
{
protected:
  // Saves the built object and reads the file back. Fresh: the original is deleted and the material
  // library and font manager emptied first, as a new process would have them (the parts are gone
  // then); otherwise the original stays for comparison and the reader adds its materials beside the
  // original ones and finds its font registered.
  GRPOBJECT* SaveAndLoad(SCENEPARTS& parts, std::vector<uint8_t>& bytes, bool fresh = false)
  {
    // The bytes go out to the caller as well, for tests that save a second time and compare. An
    // empty result means the save failed, and the trace lines then tell why.
    bytes = Save(SceneWith(parts.object));
    EXPECT_FALSE(bytes.empty()) << filetest::TraceLines();
    if (fresh)
    {
      // The scene goes before the materials and fonts, because its nodes and texts refer to them.
      // After this point the raw pointers in parts to things the scene owned must not be followed,
      // so a caller that asks for a fresh load copies its expected values beforehand.
      scene.reset();
      ResetMaterials();
      ResetFonts();
    }
    // Null when the read fails. It is passed on as it is, so a caller has to assert on the result
    // before using it.
    GRPOBJECT* loaded = Load(bytes);
    // Made even when nothing was read, so loadedscene can be used after the call either way. Once
    // added, the object belongs to this scene, and the pointer returned below is borrowed: it
    // holds until loadedscene is reset.
    loadedscene = std::make_unique<GRPSCENE>();
    if (loaded)
      loadedscene->GetObjects()->Add(loaded);
    return loaded;
  }

  // Drops the read scene while what the base fixture set up still stands. Left to the member's
  // destructor, it would go after the base TearDown, when the fixture object itself is destroyed.
  void TearDown() override
  {
    loadedscene.reset();
    ZEFSceneFixture::TearDown();
  }

  // Owner of what SaveAndLoad read. It stays null in the tests that call Load directly and hold
  // the result in a unique_ptr of their own.
  std::unique_ptr<GRPSCENE> loadedscene;
};

// Loads without the fresh option, so the original is still there, and pairs the nodes of both
// lists by index. Pointers into the two objects differ, so relations such as parent and material
// are compared by name.
TEST_F(GRPFile3DZEFRoundTripTest, NodesComeBackWithTheirHierarchyTransformsAndProperties)
{
  SCENEPARTS parts = BuildObject();
  std::vector<uint8_t> bytes;
  GRPOBJECT* loaded = SaveAndLoad(parts, bytes);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Name(loaded), "fighter");
  // Root, hips, arm, hand, eye (the camera), lamp: the order of the original's list.
  ASSERT_EQ(loaded->GetNodes()->GetSize(), parts.object->GetNodes()->GetSize());
  // The assertion on the two sizes above makes this index valid in both lists.
  for (uint32_t index = 0; index < loaded->GetNodes()->GetSize(); index++)
  {
    GRPNODE* original = parts.object->GetNodes()->Get(index);
    GRPNODE* node = loaded->GetNodes()->Get(index);
    SCOPED_TRACE(Name(original));
    EXPECT_EQ(Name(node), Name(original));
    // The root has no parent on either side, which Name turns into "(none)" twice.
    EXPECT_EQ(Name(node->GetParent()), Name(original->GetParent()));
    EXPECT_EQ(node->GetClassTag(), original->GetClassTag());
    // The id is not compared with the original's; what is asked is that its upper 32 bits are
    // clear. An id of 0x100000000 would give 1 here and fail.
    EXPECT_EQ(node->GetGUID() >> 32, 0u);
    // Position, rotation, scale and the geometric vectors are checked in x, y and z, with w left
    // out.
    ExpectVector(*original->GetPosition(), *node->GetPosition(), false, "position");
    ExpectVector(*original->GetRotation(), *node->GetRotation(), false, "rotation");
    ExpectVector(*original->GetScale(), *node->GetScale(), false, "scale");
    ExpectVector(*original->GetGeometricTranslation(), *node->GetGeometricTranslation(), false,
                 "geometric translation");
    ExpectVector(*original->GetGeometricRotation(), *node->GetGeometricRotation(), false,
                 "geometric rotation");
    ExpectVector(*original->GetGeometricScale(), *node->GetGeometricScale(), false, "geometric scaling");
    // From here to the post-rotation w is compared too, so a change in how these six vectors are
    // stored must keep the fourth component.
    ExpectVector(*original->GetRotationOffset(), *node->GetRotationOffset(), true, "rotation offset");
    ExpectVector(*original->GetRotationPivot(), *node->GetRotationPivot(), true, "rotation pivot");
    ExpectVector(*original->GetScalingOffset(), *node->GetScalingOffset(), true, "scaling offset");
    ExpectVector(*original->GetScalingPivot(), *node->GetScalingPivot(), true, "scaling pivot");
    ExpectVector(*original->GetPreRotation(), *node->GetPreRotation(), true, "pre-rotation");
    ExpectVector(*original->GetPostRotation(), *node->GetPostRotation(), true, "post-rotation");
    EXPECT_EQ(node->GetTransformMode(), original->GetTransformMode());
    EXPECT_EQ(node->GetUserValue(), original->GetUserValue());
    // The flags need checks of their own: a vector can hold the same values whether or not it was
    // given, so equal vectors above do not show that the flags came back.
    EXPECT_EQ(node->HasGeometricTransform(), original->HasGeometricTransform());
    EXPECT_EQ(node->HasGeometricTranslation(), original->HasGeometricTranslation());
    EXPECT_EQ(node->HasGeometricRotation(), original->HasGeometricRotation());
    EXPECT_EQ(node->HasGeometricScaling(), original->HasGeometricScaling());
    EXPECT_EQ(node->IsRotationOffsetGiven(), original->IsRotationOffsetGiven());
    EXPECT_EQ(node->IsRotationPivotGiven(), original->IsRotationPivotGiven());
    EXPECT_EQ(node->IsScalingOffsetGiven(), original->IsScalingOffsetGiven());
    EXPECT_EQ(node->IsScalingPivotGiven(), original->IsScalingPivotGiven());
    EXPECT_EQ(node->IsPreRotationEnabled(), original->IsPreRotationEnabled());
    EXPECT_EQ(node->IsPostRotationEnabled(), original->IsPostRotationEnabled());
    EXPECT_EQ(node->GetVisibility(), original->GetVisibility());
    EXPECT_EQ(node->GetInheritVisibility(), original->GetInheritVisibility());
    EXPECT_EQ(node->GetFormatFlag(), original->GetFormatFlag());
    EXPECT_EQ(node->GetInheritType(), original->GetInheritType());
    // By name, since this load puts its own materials beside the original ones and the two
    // pointers are not the same.
    EXPECT_EQ(Name(node->GetMaterial()), Name(original->GetMaterial()));
    ExpectMatrix(*original->GetLocalMatrix(), *node->GetLocalMatrix(), "local matrix");
    GRPUSERDATACONTAINER* userdata = node->GetUserDataContainer();
    // An assertion, because the loop below reads both containers up to the count of the one that
    // was read.
    ASSERT_EQ(userdata->GetCount(), original->GetUserDataContainer()->GetCount());
    for (uint32_t entry = 0; entry < userdata->GetCount(); entry++)
    {
      // Entries are compared by position, so their order in the map has to survive as well. Keys
      // and elements are pointers to strings and are dereferenced, to compare the texts and not
      // the addresses.
      XMAP<XSTRING*, XSTRING*>& expected = original->GetUserDataContainer()->GetUserDataMap();
      EXPECT_EQ(*userdata->GetUserDataMap().GetKey(entry), *expected.GetKey(entry));
      EXPECT_EQ(*userdata->GetUserDataMap().GetElement(entry), *expected.GetElement(entry));
    }
  }
  // The object's root pointer must be the first entry of its own node list, not a separate node of
  // the same name.
  EXPECT_EQ(loaded->GetNode(), loaded->GetNodes()->Get(0));
  // Checks the C++ type on top of the class tag compared above: a plain node that merely carries
  // the tag fails the cast. A node that is not found gives null, and dynamic_cast of null is null,
  // so that fails as well.
  EXPECT_NE(dynamic_cast<GRPSKINLIMB*>(loaded->FindNode(XT("arm"))), nullptr);
  EXPECT_NE(dynamic_cast<GRPSKINLIMB*>(loaded->FindNode(XT("hand"))), nullptr);
}

// In this scene the camera is an entry of the node list, while the light stands beside it and
// shares its name with an ordinary node. The two therefore have their place and position checked
// in different ways.
TEST_F(GRPFile3DZEFRoundTripTest, CamerasAndLightsComeBackWithEveryValue)
{
  SCENEPARTS parts = BuildObject();
  std::vector<uint8_t> bytes;
  GRPOBJECT* loaded = SaveAndLoad(parts, bytes);
  ASSERT_NE(loaded, nullptr);
  // Asserted, as the next line takes the first camera without a further check.
  ASSERT_EQ(loaded->GetCameras()->GetSize(), 1u);
  GRPCAMERA* camera = loaded->GetCameras()->Get(0);
  GRPCAMERA* original = parts.camera;
  // The camera took the place of the locator of its name.
  EXPECT_EQ(loaded->GetNodes()->Find(camera), parts.object->GetNodes()->Find(original));
  EXPECT_EQ(camera->GetMode(), GRPCAMERA_MODE_TARGETED);
  // The target must be a node of the name the original aimed at. The literal states which one, so
  // two missing targets, both "(none)", would not pass.
  EXPECT_EQ(Name(camera->GetTarget()), "hips");
  ExpectVector(*original->GetSpareVector(), *camera->GetSpareVector(), false, "position attribute");
  ExpectVector(original->GetUpVector(), camera->GetUpVector(), false, "up vector");
  ExpectVector(*original->GetInterestPosition(), *camera->GetInterestPosition(), false, "interest");
  // The single values go through ==, which allows no tolerance but, unlike the vector checks
  // above, does not tell -0.0 from 0.0.
  EXPECT_EQ(camera->GetAspectWidth(), original->GetAspectWidth());
  EXPECT_EQ(camera->GetAspectHeight(), original->GetAspectHeight());
  EXPECT_EQ(camera->GetNear(), original->GetNear());
  EXPECT_EQ(camera->GetFar(), original->GetFar());
  EXPECT_EQ(camera->GetFieldOfView(), original->GetFieldOfView());
  EXPECT_EQ(camera->GetSpareFloat(), original->GetSpareFloat());
  EXPECT_EQ(camera->GetFocalLength(), original->GetFocalLength());
  // An array of three stored with the camera; a mismatch in one does not stop the check of the
  // others.
  for (int index = 0; index < 3; index++)
    EXPECT_EQ(camera->GetSpareFloats()[index], original->GetSpareFloats()[index]);
  EXPECT_EQ(camera->GetSecondWidth(), original->GetSecondWidth());
  EXPECT_EQ(camera->GetSecondHeight(), original->GetSecondHeight());
  EXPECT_EQ(camera->IsFocalLengthGiven(), original->IsFocalLengthGiven());
  ExpectVector(*original->GetPosition(), *camera->GetPosition(), false, "camera position");

  ASSERT_EQ(loaded->GetLights()->GetSize(), 1u);
  // The light is taken from the object's list of lights, because a search of the nodes for its
  // name leads to the plain node.
  GRPLIGHT* light = loaded->GetLights()->Get(0);
  GRPLIGHT* lamp = parts.light;
  EXPECT_EQ(Name(light), "lamp");
  EXPECT_EQ(light->GetType(), lamp->GetType());
  EXPECT_EQ(light->GetDecayType(), lamp->GetDecayType());
  EXPECT_EQ(light->GetIntensity(), lamp->GetIntensity());
  EXPECT_EQ(light->GetMultiplier(), lamp->GetMultiplier());
  EXPECT_EQ(light->GetConstantAttenuation(), lamp->GetConstantAttenuation());
  EXPECT_EQ(light->GetLinearAttenuation(), lamp->GetLinearAttenuation());
  EXPECT_EQ(light->GetQuadraticAttenuation(), lamp->GetQuadraticAttenuation());
  EXPECT_EQ(light->GetCubicAttenuation(), lamp->GetCubicAttenuation());
  ExpectColor(lamp->GetDiffuseColor(), light->GetDiffuseColor(), "diffuse");
  ExpectColor(lamp->GetAmbientColor(), light->GetAmbientColor(), "ambient");
  ExpectColor(lamp->GetSpecularColor(), light->GetSpecularColor(), "specular");
  EXPECT_EQ(light->GetInnerAngle(), lamp->GetInnerAngle());
  EXPECT_EQ(light->GetOuterAngle(), lamp->GetOuterAngle());
  EXPECT_EQ(light->GetScaleFactor(), lamp->GetScaleFactor());
  EXPECT_EQ(light->GetViewportScale(), lamp->GetViewportScale());
  EXPECT_EQ(light->GetShadowBias(), lamp->GetShadowBias());
  // From the node of its name, which stays in the node list.
  ExpectVector(*parts.lampnode->GetPosition(), *light->GetPosition(), false, "light position");
  // Find gives -1 for something not in the list. Together with the next check it shows two things
  // under one name: the light outside the node list and the node inside it.
  EXPECT_EQ(loaded->GetNodes()->Find(light), -1);
  EXPECT_NE(loaded->FindNode(XT("lamp")), nullptr);
}

// Covers the arrangement the shared scene lacks, a light that is itself an entry of the node list
// with a parent and a child. The scene is built by hand, saved, read, and saved again from what
// was read, so the place in the list is checked both directly and through the bytes.
TEST_F(GRPFile3DZEFRoundTripTest, ALightAmongTheNodesKeepsItsPlaceAndACameraItsPostRotationFlag)
{
  // As a scene file reader leaves them: the light and the camera in the node list, below the root, the
  // light with a child; the camera's view not built yet.
  GRPOBJECT* object = new GRPOBJECT();
  object->SetName(XT("arena"));
  // CreateNode puts the node in the object's list, so root and flare are not passed to AddNode as
  // the light and the camera are. The list ends as root 0, sun 1, flare 2, eye 3.
  GRPNODE* root = object->CreateNode();
  root->SetName(XT("root"));
  object->SetNode(root);
  GRPLIGHT* light = object->CreateLight();
  light->SetName(XT("sun"));
  light->SetPosition(10.0f, 20.0f, 30.0f);
  light->SetIntensity(0.75f);
  // Puts the light between root and flare. The order of these calls is what the index check after
  // loading relies on.
  object->AddNode(light);
  light->LinkTo(root);
  GRPNODE* flare = object->CreateNode();
  flare->SetName(XT("flare"));
  // A child below the light shows that the light can be found as a parent when the links are made
  // again.
  flare->LinkTo(light);
  GRPCAMERA* camera = object->CreateCamera();
  camera->SetName(XT("eye"));
  object->AddNode(camera);
  camera->LinkTo(root);
  // A precondition of the last camera check: if a new camera did not start with this flag set,
  // finding it set after loading would say nothing about the default being kept.
  ASSERT_TRUE(camera->IsPostRotationEnabled());

  const std::vector<uint8_t> first = Save(SceneWith(object));
  ASSERT_FALSE(first.empty()) << filetest::TraceLines();
  // Deletes the original, so object, light, root, flare and camera dangle from here on. The checks
  // below use literals and the loaded object for that reason.
  scene.reset();
  ResetMaterials();
  // Held here and not in loadedscene, since this test calls Load itself. The pointer stays the
  // owner while the object is lent to a second scene further down.
  std::unique_ptr<GRPOBJECT> loaded(Load(first));
  ASSERT_NE(loaded, nullptr) << filetest::TraceLines();
  ASSERT_EQ(loaded->GetLights()->GetSize(), 1u);
  GRPLIGHT* sun = loaded->GetLights()->Get(0);
  // Index 1 is the place the light had when it was built, straight after the root.
  EXPECT_EQ(loaded->GetNodes()->Find(sun), 1);
  EXPECT_EQ(loaded->GetNodes()->GetSize(), 4u);
  // Parents are compared by address, within the loaded object: sun must hang below its root, and
  // flare below the very light taken from the list of lights.
  EXPECT_EQ(sun->GetParent(), loaded->GetNode());
  EXPECT_EQ(loaded->FindNode(XT("flare"))->GetParent(), sun);
  EXPECT_EQ(sun->GetIntensity(), 0.75f);
  EXPECT_EQ(sun->GetPosition()->y, 20.0f);
  ASSERT_EQ(loaded->GetCameras()->GetSize(), 1u);
  // The flag that was asserted before the save must still be set on the camera that was read.
  EXPECT_TRUE(loaded->GetCameras()->Get(0)->IsPostRotationEnabled());

  GRPSCENE again;
  // The scene gets the object for the time of the save while loaded still owns it.
  again.GetObjects()->Add(loaded.get());
  GRPFILE3DZEF writer;
  writer.SetScene(&again);
  ASSERT_TRUE(writer.Save(Path("again.zef").c_str()));
  // Taken out of the list before the scene goes out of scope. Left in, the object would be deleted
  // by the scene and then a second time by loaded.
  again.GetObjects()->Delete(loaded.get());
  EXPECT_TRUE(first == filetest::ReadBytes(Native("again.zef")));
}

// Finds the three elements by name and compares each with its original, first the element's own
// settings, then the mesh down to the components of the vertices.
TEST_F(GRPFile3DZEFRoundTripTest, ElementsComeBackWithTheirMeshesBitForBit)
{
  SCENEPARTS parts = BuildObject();
  std::vector<uint8_t> bytes;
  GRPOBJECT* loaded = SaveAndLoad(parts, bytes);
  ASSERT_NE(loaded, nullptr);
  // The texts of the locators are made again, not read.
  ASSERT_EQ(loaded->GetElements()->GetSize(), parts.object->GetElements()->GetSize());
  GRPELEMENT* body = loaded->FindElement(XT("body"));
  GRPELEMENT* copy = loaded->FindElement(XT("copy"));
  GRPELEMENT* prop = loaded->FindElement(XT("prop"));
  // The three must be there before the pairs are walked, since the loop follows the pointers
  // unchecked.
  ASSERT_TRUE(body && copy && prop);
  // The original comes first in the pair, the element that was read second.
  for (auto pair :
       {std::make_pair(parts.body, body), std::make_pair(parts.copy, copy), std::make_pair(parts.prop, prop)})
  {
    GRPELEMENT* original = pair.first;
    GRPELEMENT* element = pair.second;
    SCOPED_TRACE(Name(original));
    EXPECT_EQ(Name(element->GetNode()), Name(original->GetNode()));
    EXPECT_EQ(Name(element->GetProgram()), Name(original->GetProgram()));
    EXPECT_EQ(element->IsTransparent(), original->IsTransparent());
    EXPECT_EQ(element->GetBlendingMode(), original->GetBlendingMode());
    ExpectColor(original->GetColor(), element->GetColor(), "colour");
    EXPECT_EQ(element->GetRenderMode(), original->GetRenderMode());
    EXPECT_EQ(element->GetFlags(), original->GetFlags());
    EXPECT_EQ(element->GetCastsShadows(), original->GetCastsShadows());
    EXPECT_EQ(element->GetFormatFlag1(), original->GetFormatFlag1());
    EXPECT_EQ(element->IsReflective(), original->IsReflective());
    EXPECT_EQ(element->GetFormatFlag2(), original->GetFormatFlag2());
    EXPECT_EQ(element->GetPriority(), original->GetPriority());
    // Differs between the three: copy shows a mesh it does not own, as the checks after the loop
    // spell out.
    EXPECT_EQ(element->IsMeshShared(), original->IsMeshShared());

    GRPMESH* expected = original->GetMesh();
    GRPMESH* mesh = element->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(Name(mesh), Name(expected));
    // Asked of the read mesh alone, with no comparison to the original's setting.
    EXPECT_FALSE(mesh->GetChannelsKept());
    // The channels must match in number and in order, because they are compared by position.
    ASSERT_EQ(mesh->GetChannels().GetSize(), expected->GetChannels().GetSize());
    for (uint32_t index = 0; index < mesh->GetChannels().GetSize(); index++)
      EXPECT_EQ(mesh->GetChannels().Get(index), expected->GetChannels().Get(index));
    ASSERT_EQ(mesh->GetNumIndex(), expected->GetNumIndex());
    for (int32_t index = 0; index < mesh->GetNumIndex(); index++)
      EXPECT_EQ(mesh->GetIndexData()[index], expected->GetIndexData()[index]);
    // Faces are compared through their three vertex indices, apart from the index data checked
    // above, so a mesh where the two disagree with the original in either form fails.
    ASSERT_EQ(mesh->GetFaces().GetSize(), expected->GetFaces().GetSize());
    for (uint32_t face = 0; face < mesh->GetFaces().GetSize(); face++)
      for (int corner = 0; corner < 3; corner++)
        EXPECT_EQ(mesh->GetFaces().Get(face)->vertexindices[corner],
                  expected->GetFaces().Get(face)->vertexindices[corner]);
    ASSERT_EQ(mesh->GetNumVertex(), expected->GetNumVertex());
    // Channels the mesh lists come back bit for bit; the others are 0 in a read mesh.
    for (int32_t vertex = 0; vertex < mesh->GetNumVertex(); vertex++)
      for (uint32_t channel = 0; channel < GRPVERTEX_CHANNELS; channel++)
      {
        // Find gives the position in the original's channel list, or -1 when the mesh does not
        // list the channel.
        const bool listed = expected->GetChannels().Find(static_cast<GRPVERTEX_CHANNEL>(channel)) != -1;
        const GRPVERTEXATTRIBUTE& attribute = GRPVERTEX_ATTRIBUTES[channel];
        // The offset counts bytes, so it is added to a byte pointer before the cast back to float.
        // Added to a float pointer it would move four times as far.
        const float* want = reinterpret_cast<const float*>(
            reinterpret_cast<const uint8_t*>(&expected->GetVertexData()[vertex]) + attribute.offset);
        const float* got = reinterpret_cast<const float*>(
            reinterpret_cast<const uint8_t*>(&mesh->GetVertexData()[vertex]) + attribute.offset);
        // For a channel that is not listed the expected bits are 0, whatever the original held
        // there. A -0.0 in the read mesh would therefore fail too.
        for (int component = 0; component < attribute.components; component++)
          EXPECT_EQ(Bits(got[component]), listed ? Bits(want[component]) : 0u)
              << "vertex " << vertex << " channel " << channel << " component " << component;
      }
  }
  // One mesh for the two elements that share it, owned by the body.
  EXPECT_EQ(copy->GetMesh(), body->GetMesh());
  // The shared flag tells which of the two must not delete the mesh, so it has to be set on copy
  // and clear on body.
  EXPECT_TRUE(copy->IsMeshShared());
  EXPECT_FALSE(body->IsMeshShared());
}

// A mesh several elements show is written once, whatever owns it: under its owner wherever that stands
// among the elements, or, when none of them owns it (its owner went while the others showed it, or it
// came through a handle), under the first that shows it. Read back, every element shows that one mesh,
// which the element that carried it owns.
TEST_F(GRPFile3DZEFRoundTripTest, AMeshIsWrittenOnceUnderItsOwnerOrElseUnderTheFirstElementThatShowsIt)
{
  // The ways the mesh is held at the time of the save. The first two differ in where the owner
  // stands among the elements, the last two leave no element that owns it.
  enum HOLDING
  {
    OWNERFIRST,
    OWNERLAST,
    OWNERGONE,
    HANDLE,
  };
  struct CASE
  {
    const char* what;
    HOLDING holding;
    // Name of the element that must own the mesh after loading.
    const char16_t* carrier;
  };
  const CASE cases[] = {{"the owner listed first", OWNERFIRST, u"owner"},
                        {"the owner listed last", OWNERLAST, u"owner"},
                        {"the owner deleted", OWNERGONE, u"first"},
                        {"shown through a handle", HANDLE, u"first"}};
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(test.what);
    GRPOBJECT* object = new GRPOBJECT();
    object->SetName(XT("holder"));
    GRPNODE* node = object->CreateNode();
    node->SetName(XT("place"));
    // Makes an element on the common node without adding it to the object. The order of the list
    // is decided further down, separately for each case.
    auto make = [node](const XCHAR* name)
    {
      GRPELEMENT* element = new GRPELEMENT();
      element->SetName(name);
      element->SetNode(node);
      return element;
    };
    GRPELEMENT* owner = make(XT("owner"));
    GRPELEMENT* first = make(XT("first"));
    GRPELEMENT* second = make(XT("second"));
    if (test.holding == HANDLE)
    {
      // No element owns it: the two show it through a handle.
      delete owner;
      // Marks that there is no owner, which the code below tests before adding it and when it
      // works out the expected count.
      owner = nullptr;
      // This local handle ends with the block. The mesh has to live on through what the two
      // elements keep, as it is read through first just below.
      const std::shared_ptr<GRPMESH> handle(zeftest::detail::SquareMesh(XT("square")));
      first->SetMeshHandle(handle);
      second->SetMeshHandle(handle);
    }
    else
    {
      // The owner gets the mesh outright. second then shares from first, which is itself a sharer,
      // so the case also covers a chain: the mesh must still be traced to owner.
      owner->SetMesh(zeftest::detail::SquareMesh(XT("square")));
      first->ShareMesh(owner);
      second->ShareMesh(first);
    }
    // Copies the positions out while the owner still exists, so the later comparison does not
    // depend on the original mesh after the owner is deleted. Four vertices with three values each
    // make 12 floats.
    const std::vector<float> positions = [&]()
    {
      std::vector<float> values;
      for (int32_t vertex = 0; vertex < first->GetMesh()->GetNumVertex(); vertex++)
        values.insert(values.end(), first->GetMesh()->GetVertexData()[vertex].position,
                      first->GetMesh()->GetVertexData()[vertex].position + 3);
      return values;
    }();
    // With the owner first, the list is owner, first, second. In the OWNERLAST case this is
    // skipped and the owner is added after the other two.
    if (owner && test.holding != OWNERLAST)
      object->AddElement(owner);
    object->AddElement(first);
    object->AddElement(second);
    if (test.holding == OWNERLAST)
      object->AddElement(owner);
    if (test.holding == OWNERGONE)
    {
      // Deleted while it stands in the object's list and the others show its mesh. The element has
      // to leave the list and the mesh has to stay, since the save that follows expects two
      // elements that still show it.
      delete owner;
      owner = nullptr;
    }

    const std::vector<uint8_t> bytes = Save(SceneWith(object));
    ASSERT_FALSE(bytes.empty()) << filetest::TraceLines();
    const std::unique_ptr<GRPOBJECT> loaded(Load(bytes));
    ASSERT_NE(loaded, nullptr);
    GRPELEMENT* carrier = loaded->FindElement(test.carrier);
    ASSERT_NE(carrier, nullptr);
    ASSERT_NE(carrier->GetMesh(), nullptr);
    // The carrier owns the mesh after loading even where it merely showed it before, as first does
    // in the last two cases.
    EXPECT_FALSE(carrier->IsMeshShared());
    const GRPMESH* mesh = carrier->GetMesh();
    ASSERT_EQ(mesh->GetNumVertex(), 4);
    // The copied positions lie vertex after vertex, so vertex 2, axis 1 is value 3 * 2 + 1 = 7.
    for (int32_t vertex = 0; vertex < 4; vertex++)
      for (int axis = 0; axis < 3; axis++)
        EXPECT_EQ(mesh->GetVertexData()[vertex].position[axis],
                  positions[static_cast<size_t>(3 * vertex + axis)]);
    // Three elements where the owner was saved, two where it was deleted beforehand.
    ASSERT_EQ(loaded->GetElements()->GetSize(), owner ? 3u : 2u);
    for (uint32_t index = 0; index < loaded->GetElements()->GetSize(); index++)
    {
      GRPELEMENT* element = loaded->GetElements()->Get(index);
      SCOPED_TRACE(Name(element));
      // The same address in each element shows one mesh was made, not equal copies. The next check
      // then wants the shared flag clear on the carrier alone.
      EXPECT_EQ(element->GetMesh(), mesh);
      EXPECT_EQ(element->IsMeshShared(), element != carrier);
    }
  }
}

// Uses the fresh load, with the library emptied in between, so a material or texture found
// afterwards was made by the reader. What the original held is copied out before that.
TEST_F(GRPFile3DZEFRoundTripTest, MaterialsTexturesDeformersAndSkinsComeBack)
{
  SCENEPARTS parts = BuildObject();
  // A copy, not a reference: the material it comes from is gone after the fresh load.
  const GRPMATERIALATTRIBUTES expected = parts.material->GetAttributes();
  // Two matrices per cluster, transform then link, so cluster 1 has its pair at 2 and 3. The
  // checks below read them as 2 * index and 2 * index + 1.
  std::vector<GRPMATRIX> matrices;
  for (const auto& cluster : parts.clusters)
  {
    matrices.push_back(cluster->GetTransform());
    matrices.push_back(cluster->GetLink());
  }
  // Held by value for the same reason as the attributes.
  const GRPMATRIX bind = parts.poses[0]->GetMatrix();
  std::vector<uint8_t> bytes;
  GRPOBJECT* loaded = SaveAndLoad(parts, bytes, true);
  ASSERT_NE(loaded, nullptr);
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  GRPMATERIAL* material = library->FindMaterial(XT("skin"));
  ASSERT_NE(material, nullptr);
  GRPMATERIALATTRIBUTES& attributes = material->GetAttributes();
  EXPECT_EQ(attributes.GetValueA(), expected.GetValueA());
  EXPECT_EQ(attributes.GetShininessExponent(), expected.GetShininessExponent());
  EXPECT_EQ(attributes.GetValueB(), expected.GetValueB());
  EXPECT_EQ(attributes.GetShininess(), expected.GetShininess());
  EXPECT_EQ(attributes.GetSpecularFactor(), expected.GetSpecularFactor());
  // The expected colours are written out here, so they must be kept in step with those the fixture
  // gives the material.
  ExpectColor(GRPCOLOR(0.1f, 0.2f, 0.3f, 1.0f), attributes.GetAmbient(), "ambient");
  ExpectColor(GRPCOLOR(0.9f, 0.8f, 0.7f, 0.5f), attributes.GetDiffuse(), "diffuse");
  ExpectColor(GRPCOLOR(1.0f, 0.5f, 0.25f, 1.0f), attributes.GetSpecular(), "specular");
  ExpectColor(GRPCOLOR(0.0f, 0.01f, 0.02f, 1.0f), attributes.GetEmissive(), "emissive");
  EXPECT_EQ(attributes.GetDiffuseFactor(), expected.GetDiffuseFactor());
  EXPECT_EQ(attributes.GetOpacity(), expected.GetOpacity());
  // The texture was loaded again from the graphics folder, on both units.
  GRPTEXTURE* texture = library->FindTexture(XT("wall"));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetType(), 5);
  EXPECT_EQ(texture->GetWidth(), 4.0f);
  ASSERT_EQ(material->GetLayers().GetSize(), 2u);
  // Both layers must point at the one texture in the library, not at two loaded from the same
  // picture.
  EXPECT_EQ(material->GetLayer(GRPMATERIAL_LAYER_BASE), texture);
  EXPECT_EQ(material->GetLayer(GRPMATERIAL_LAYER_REFLECTION), texture);
  GRPMATERIAL* wall = library->FindMaterial(XT("wall"));
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->GetLayer(GRPMATERIAL_LAYER_BASE), texture);
  // The count shows that nothing was added twice; it can be exact because the library was empty
  // before the load.
  EXPECT_EQ(library->GetMaterials().GetSize(), 2u);
  // The address can be compared here, unlike in the test of the nodes, as the library holds no
  // second material named skin.
  EXPECT_EQ(loaded->FindNode(XT("hips"))->GetMaterial(), material);

  GRPELEMENT* body = loaded->FindElement(XT("body"));
  ASSERT_NE(body, nullptr);
  GRPDEFORMER* deformer = body->GetDeformer();
  ASSERT_NE(deformer, nullptr);
  // The element has a deformer and a skin, and the one must not stand in for the other.
  EXPECT_NE(deformer, body->GetSkin());
  EXPECT_EQ(Name(deformer), "faces");
  EXPECT_EQ(deformer->GetElement(), body);
  ASSERT_EQ(deformer->GetSubDeformers().GetSize(), 2u);
  // The sub-deformers must keep their order, smile before frown, as they are reached by position.
  EXPECT_EQ(Name(deformer->GetSubDeformers().GetElement(0)), "smile");
  EXPECT_EQ(Name(deformer->GetSubDeformers().GetElement(1)), "frown");

  GRPSKIN* skin = body->GetSkin();
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(Name(skin), "skin");
  ASSERT_EQ(skin->GetClusters().GetSize(), 2u);
  // The bone expected for each cluster, in the order of the clusters.
  const XCHAR* bones[] = {XT("arm"), XT("hand")};
  for (uint32_t index = 0; index < 2; index++)
  {
    GRPSKINCLUSTER* cluster = skin->GetClusters().Get(index);
    // Still valid after the fresh load: parts holds the clusters through smart pointers of its
    // own, so they do not go with the scene.
    GRPSKINCLUSTER* original = parts.clusters[index].get();
    SCOPED_TRACE(Name(original));
    EXPECT_EQ(Name(cluster), Name(original));
    ASSERT_EQ(cluster->GetIndices().GetSize(), original->GetIndices().GetSize());
    // Indices and weights are two parallel lists read with one counter below, so both sizes are
    // asserted.
    ASSERT_EQ(cluster->GetWeights().GetSize(), original->GetWeights().GetSize());
    for (uint32_t entry = 0; entry < cluster->GetIndices().GetSize(); entry++)
    {
      EXPECT_EQ(cluster->GetIndices().Get(entry), original->GetIndices().Get(entry));
      EXPECT_EQ(cluster->GetWeights().Get(entry), original->GetWeights().Get(entry));
    }
    ExpectMatrix(matrices[2 * index], cluster->GetTransform(), "transform");
    ExpectMatrix(matrices[2 * index + 1], cluster->GetLink(), "link");
    ASSERT_EQ(cluster->GetLimbs().GetSize(), 1u);
    // The limb must be the node of the loaded object, found by name and compared by address, not a
    // new limb that happens to be called the same.
    EXPECT_EQ(cluster->GetLimbs().Get(0), loaded->FindNode(bones[index]));
  }
  ASSERT_EQ(skin->GetPoses().GetSize(), 1u);
  GRPSKINPOSE* pose = skin->GetPoses().Get(0);
  EXPECT_EQ(Name(pose), "bind");
  EXPECT_EQ(pose->GetNodeID(), 77u);
  ExpectMatrix(bind, pose->GetMatrix(), "bind matrix");
  // Beside the stored number of the node the pose also needs the pointer to it, which must lead
  // into the loaded object.
  EXPECT_EQ(pose->GetNode(), loaded->FindNode(XT("arm")));
}

// Keeps the original alive and walks both controls in parallel, from the control through stack,
// layer and curves to the nodes and milestones. Positions stand in for addresses where one part
// refers to another.
TEST_F(GRPFile3DZEFRoundTripTest, AnimationComesBackWithCurvesTargetsAndMilestones)
{
  SCENEPARTS parts = BuildObject();
  std::vector<uint8_t> bytes;
  GRPOBJECT* loaded = SaveAndLoad(parts, bytes);
  ASSERT_NE(loaded, nullptr);
  GRPANIMATIONCONTROL* expected = parts.object->GetAnimationControl();
  GRPANIMATIONCONTROL* control = loaded->GetAnimationControl();
  EXPECT_EQ(control->GetSpeed(), expected->GetSpeed());
  EXPECT_EQ(control->GetTimeMode(), expected->GetTimeMode());
  EXPECT_EQ(control->GetTimeProtocol(), expected->GetTimeProtocol());
  EXPECT_EQ(control->IsStarted(), expected->IsStarted());
  ASSERT_EQ(control->GetStacks()->GetSize(), 2u);
  // Stacks are kept under their ids, not their places: the first entry has key 7, the second key
  // 9.
  EXPECT_EQ(control->GetStacks()->GetKey(0), 7u);
  EXPECT_EQ(control->GetStacks()->GetKey(1), 9u);

  GRPANIMATIONSTACK* punch = control->GetStack(7);
  GRPANIMATIONSTACK* original = parts.punch;
  EXPECT_EQ(Name(punch), "punch");
  EXPECT_EQ(punch->GetID(), 7u);
  EXPECT_EQ(punch->GetStopTime(), original->GetStopTime());
  EXPECT_EQ(punch->GetTimeOffset(), original->GetTimeOffset());
  EXPECT_EQ(punch->GetMaxTime(), original->GetMaxTime());
  EXPECT_EQ(punch->GetMinTime(), original->GetMinTime());
  EXPECT_TRUE(punch->IsDefaultActive());
  EXPECT_TRUE(punch->IsActive());
  EXPECT_EQ(punch->GetSpeed(), original->GetSpeed());
  EXPECT_EQ(punch->GetAcceleration(), original->GetAcceleration());
  EXPECT_EQ(punch->GetDeceleration(), original->GetDeceleration());
  EXPECT_EQ(punch->GetLoopMode(), original->GetLoopMode());
  // The second stack is the inactive counterpart of punch, so a reader that set the flag for all
  // stacks would fail here.
  EXPECT_FALSE(control->GetStack(9)->IsActive());
  EXPECT_FALSE(control->GetStack(9)->GetLayer(0)->IsActive());

  ASSERT_EQ(punch->GetLayers()->GetSize(), 1u);
  GRPANIMATIONLAYER* layer = punch->GetLayer(0);
  GRPANIMATIONLAYER* expectedlayer = original->GetLayer(0);
  EXPECT_EQ(Name(layer), "base");
  EXPECT_TRUE(layer->IsActive());
  EXPECT_EQ(layer->GetLoopMode(), GRPANIMATIONLAYER_LOOP);
  EXPECT_EQ(layer->GetMaxTime(), expectedlayer->GetMaxTime());
  EXPECT_EQ(layer->GetMinTime(), expectedlayer->GetMinTime());
  // Asserted because the loop below runs to a fixed 3.
  ASSERT_EQ(layer->GetCurves()->GetSize(), 3u);
  for (uint32_t index = 0; index < 3; index++)
  {
    GRPANIMATIONCURVE* curve = layer->GetCurves()->Get(index);
    GRPANIMATIONCURVE* want = expectedlayer->GetCurves()->Get(index);
    SCOPED_TRACE(Name(want));
    EXPECT_EQ(Name(curve), Name(want));
    EXPECT_EQ(curve->IsEnabled(), want->IsEnabled());
    ASSERT_EQ(curve->GetKeyTimes().GetSize(), want->GetKeyTimes().GetSize());
    for (uint32_t key = 0; key < curve->GetKeyTimes().GetSize(); key++)
    {
      EXPECT_EQ(curve->GetKeyTimes().Get(key), want->GetKeyTimes().Get(key));
      EXPECT_EQ(curve->GetKeyValues().Get(key), want->GetKeyValues().Get(key));
    }
    ASSERT_EQ(curve->GetKeyAttrFlags().GetSize(), want->GetKeyAttrFlags().GetSize());
    // The key attributes are compared by first entry for the flags and reference counts, and in
    // full for the data, after the sizes are found equal.
    EXPECT_EQ(curve->GetKeyAttrFlags().Get(0), want->GetKeyAttrFlags().Get(0));
    ASSERT_EQ(curve->GetKeyAttrData().GetSize(), want->GetKeyAttrData().GetSize());
    for (uint32_t entry = 0; entry < curve->GetKeyAttrData().GetSize(); entry++)
      EXPECT_EQ(curve->GetKeyAttrData().Get(entry), want->GetKeyAttrData().Get(entry));
    ASSERT_EQ(curve->GetKeyAttrRefCount().GetSize(), want->GetKeyAttrRefCount().GetSize());
    EXPECT_EQ(curve->GetKeyAttrRefCount().Get(0), want->GetKeyAttrRefCount().Get(0));
    // Compiled again from the keys: the same curve at every time.
    for (int64_t ticks = 0; ticks <= zeftest::SECOND; ticks += zeftest::SECOND / 8)
    {
      curve->Update(ticks);
      want->Update(ticks);
      EXPECT_EQ(Bits(curve->GetValue()), Bits(want->GetValue())) << "at " << ticks;
    }
  }

  ASSERT_EQ(layer->GetNodes()->GetSize(), expectedlayer->GetNodes()->GetSize());
  // In the order in which the fixture adds its animation nodes to the layer. The loop below
  // indexes this array by the layer's size, so a node added there needs its target added here at
  // the same place.
  GRPINTERFACEANIMABLE* targets[] = {
      loaded->FindNode(XT("hips")),
      loaded->FindElement(XT("body"))->GetDeformer()->GetSubDeformers().GetElement(0),
      loaded->FindNode(XT("hips"))->GetMaterial(), loaded->GetCameras()->Get(0), loaded->GetLights()->Get(0)};
  for (uint32_t index = 0; index < layer->GetNodes()->GetSize(); index++)
  {
    GRPANIMATIONNODE* node = layer->GetNodes()->Get(index);
    GRPANIMATIONNODE* want = expectedlayer->GetNodes()->Get(index);
    SCOPED_TRACE(Name(want));
    EXPECT_EQ(Name(node), Name(want));
    EXPECT_EQ(*node->GetTargetName(), *want->GetTargetName());
    EXPECT_EQ(node->GetType(), want->GetType());
    // By address, since the original with the same names is still alive: a node bound to the
    // original's hips or camera would pass a comparison by name.
    EXPECT_EQ(node->GetTarget(), targets[index]);
    ASSERT_EQ(node->GetCurves()->GetSize(), want->GetCurves()->GetSize());
    for (uint32_t binding = 0; binding < node->GetCurves()->GetSize(); binding++)
    {
      EXPECT_EQ(node->GetCurves()->GetKey(binding), want->GetCurves()->GetKey(binding));
      // The curves of the two layers are different objects, so what is compared is the place of
      // the bound curve in its own layer's list.
      EXPECT_EQ(layer->GetCurves()->Find(node->GetCurves()->GetElement(binding)),
                expectedlayer->GetCurves()->Find(want->GetCurves()->GetElement(binding)));
    }
  }

  ASSERT_EQ(punch->GetMilestones()->GetSize(), 2u);
  for (uint32_t index = 0; index < 2; index++)
  {
    GRPANIMATIONSTACKMILESTONE* milestone = punch->GetMilestone(index);
    GRPANIMATIONSTACKMILESTONE* want = original->GetMilestone(index);
    SCOPED_TRACE(index);
    EXPECT_EQ(milestone->GetType(), want->GetType());
    EXPECT_EQ(milestone->IsDisabled(), want->IsDisabled());
    EXPECT_EQ(milestone->GetPasses(), want->GetPasses());
    EXPECT_EQ(milestone->GetStartFrame(), want->GetStartFrame());
    EXPECT_EQ(milestone->GetEndFrame(), want->GetEndFrame());
    EXPECT_EQ(milestone->GetParameter(), want->GetParameter());
    // The milestone must point back at the stack it was read into; the start and end times are
    // compared as the getters give them.
    EXPECT_EQ(milestone->GetStack(), punch);
    EXPECT_EQ(milestone->GetStartTime(), want->GetStartTime());
    EXPECT_EQ(milestone->GetEndTime(), want->GetEndTime());
  }
}

TEST_F(GRPFile3DZEFRoundTripTest, StacksOfSeveralObjectsComeBackTogetherUnlessTwoShareAnId)
{
  // The objects of one file fill one object, whose animation control keeps one stack per id (the id
  // the logic's steps play): a scene whose objects share a stack id is refused by name, not written
  // as a file no reader takes.
  const struct
  {
    const char* what;
    uint32_t fighter;
    uint32_t arena;
    bool saved;
  } cases[] = {
      {"stacks of ids 0 and 1", 0, 1, true},
      {"two stacks of id 0", 0, 0, false},
      {"two stacks of id 7", 7, 7, false},
  };
  for (const auto& entry : cases)
  {
    SCOPED_TRACE(entry.what);
    // Starts with no object; the loop below adds the two itself. The returned pointer is then used
    // for adding and for saving.
    GRPSCENE* saved = SceneWith(nullptr);
    for (const auto& [name, id] : {std::pair<const XCHAR*, uint32_t>{XT("fighter"), entry.fighter},
                                   std::pair<const XCHAR*, uint32_t>{XT("arena"), entry.arena}})
    {
      GRPOBJECT* object = new GRPOBJECT();
      object->SetName(name);
      object->SetNode(object->CreateNode());
      GRPANIMATIONSTACK* stack = new GRPANIMATIONSTACK();
      stack->SetName(name);
      // Each object has its own control, so the same id is accepted twice at this point. The clash
      // appears first when the save brings the objects together.
      ASSERT_TRUE(object->GetAnimationControl()->AddStack(stack, id));
      saved->GetObjects()->Add(object);
    }
    // The first case writes a file of this name. Left in place, it would make the check for
    // existence succeed in the cases that must not write one.
    std::filesystem::remove(Native("objects.zef"));
    // Started again ahead of each save, as the message looked for below must come from this case.
    tracecapture::StartCapture();
    const std::vector<uint8_t> bytes = Save(saved, "objects.zef");
    EXPECT_EQ(std::filesystem::exists(Native("objects.zef")), entry.saved);
    if (!entry.saved)
    {
      EXPECT_TRUE(bytes.empty());
      // The message names the second object, since fighter has taken the id by then. With both ids
      // 7 it reads "object arena holds a stack of id 7".
      const std::string line = "object arena holds a stack of id " + std::to_string(entry.arena);
      EXPECT_TRUE(tracecapture::Traced(line.c_str())) << tracecapture::TracedText();
      continue;
    }
    std::unique_ptr<GRPOBJECT> loaded(Load(bytes));
    ASSERT_NE(loaded, nullptr) << tracecapture::TracedText();
    GRPANIMATIONCONTROL* control = loaded->GetAnimationControl();
    ASSERT_EQ(control->GetStacks()->GetSize(), 2u);
    // Looks the stacks up by id, which shows that each kept its own: with ids 0 and 1, stack 0 is
    // fighter and stack 1 is arena.
    EXPECT_EQ(Name(control->GetStack(entry.fighter)), "fighter");
    EXPECT_EQ(Name(control->GetStack(entry.arena)), "arena");
  }
}

// The fresh load empties the font manager first, so the font found afterwards was registered by
// the reader.
TEST_F(GRPFile3DZEFRoundTripTest, FontsComeBackFromTheFontsFolderAndTextsAreMadeAgain)
{
  SCENEPARTS parts = BuildObject();
  // Taken from the fixture's description and not from the original font, which is gone after the
  // load.
  const GRPFONTATTRIBUTES expected = FontAttributes();
  std::vector<uint8_t> bytes;
  GRPOBJECT* loaded = SaveAndLoad(parts, bytes, true);
  ASSERT_NE(loaded, nullptr);
  GRPFONT* font = Fonts()->GetFont(zeftest::FONTNAME);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(Fonts()->GetFonts().GetSize(), 1u);
  // The registered name is the full path of the font in the fixture's fonts folder, made wide to
  // match the manager's strings.
  EXPECT_EQ(font->GetFileName(), XSTRING(zeftest::Wide((root / "fonts" / "tiny.ttf").string()).c_str()));
  const GRPFONTATTRIBUTES& attributes = *font->GetAttributes();
  EXPECT_EQ(attributes.quality, expected.quality);
  // The float attributes are compared by bits, the others by ==.
  EXPECT_EQ(Bits(attributes.strokedepth), Bits(expected.strokedepth));
  EXPECT_EQ(Bits(attributes.strokeouterwidth), Bits(expected.strokeouterwidth));
  EXPECT_EQ(Bits(attributes.strokeinnerwidth), Bits(expected.strokeinnerwidth));
  EXPECT_EQ(attributes.strokejoin, expected.strokejoin);
  EXPECT_EQ(attributes.strokeoption, expected.strokeoption);
  EXPECT_EQ(attributes.front, expected.front);
  EXPECT_EQ(attributes.back, expected.back);
  EXPECT_EQ(Bits(attributes.extrude), Bits(expected.extrude));
  EXPECT_EQ(Bits(attributes.strokezoffset), Bits(expected.strokezoffset));
  EXPECT_EQ(attributes.spare1, expected.spare1);
  EXPECT_EQ(attributes.spare4, expected.spare4);
  EXPECT_EQ(attributes.spare5, expected.spare5);
  EXPECT_EQ(attributes.unifynormals, expected.unifynormals);
  EXPECT_EQ(attributes.reversenormals, expected.reversenormals);

  // Each text locator has its text in that font, on its node, in the program its node's material asks
  // for.
  ASSERT_EQ(loaded->GetTexts()->GetSize(), 2u);
  const struct
  {
    const XCHAR* node;
    const char* text;
    const char* program;
  } texts[] = {{XT("hips"), "", "DOT3"}, {XT("sign"), "AO", "DOTDiff"}};
  for (const auto& entry : texts)
  {
    SCOPED_TRACE(entry.text);
    // A text is looked up by the name of the node it belongs to.
    GRPTEXTELEMENT* text = loaded->FindText(entry.node);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetNode(), loaded->FindNode(entry.node));
    EXPECT_EQ(text->GetFont(), font);
    EXPECT_EQ(zeftest::Narrow(text->GetText().Get()), entry.text);
    EXPECT_EQ(Name(text->GetProgram()), entry.program);
    // A text also stands among the object's elements, which is why it counts in the size of that
    // list.
    EXPECT_NE(loaded->GetElements()->Find(text), -1);
  }
  // The two nodes ask for different alignments, so a fixed default could not satisfy both checks.
  EXPECT_EQ(loaded->FindText(XT("sign"))->GetAlign(), 2);
  EXPECT_EQ(loaded->FindText(XT("hips"))->GetAlign(), 1);
  // Shows that the text was turned into geometry, not just stored as a string.
  EXPECT_GT(loaded->FindText(XT("sign"))->GetMesh()->GetNumVertex(), 0);
}

// Copies a list into a std::vector so that a single EXPECT_EQ compares length and order and prints
// the ids on failure. The list must not be null; an empty one gives an empty vector.
std::vector<uint32_t> IDs(XVECTOR<uint32_t>* list)
{
  std::vector<uint32_t> ids;
  for (uint32_t index = 0; index < list->GetSize(); index++)
    ids.push_back(list->Get(index));
  return ids;
}

// Compares the general data of both controllers, then goes through the commands, states and
// overlays of the first in detail, with parts.moves as the expected side.
TEST_F(GRPFile3DZEFRoundTripTest, TheLogicComesBackWithItsControllersStatesStepsCommandsAndOverlays)
{
  SCENEPARTS parts = BuildObject();
  std::vector<uint8_t> bytes;
  GRPOBJECT* loaded = SaveAndLoad(parts, bytes);
  ASSERT_NE(loaded, nullptr);
  AI::LOGIC* logic = loaded->GetLogic();
  ASSERT_NE(logic, nullptr);
  EXPECT_EQ(Name(logic), "brain");
  ASSERT_EQ(logic->GetControllers()->GetSize(), 2u);
  for (uint32_t index = 0; index < 2; index++)
  {
    AI::CONTROLLER* controller = logic->GetControllers()->Get(index);
    AI::CONTROLLER* original = parts.logic->GetControllers()->Get(index);
    SCOPED_TRACE(Name(original));
    EXPECT_EQ(Name(controller), Name(original));
    // The controller must be tied to the object that was read, not to the original of the same
    // name.
    EXPECT_EQ(controller->GetObject(), loaded);
    EXPECT_EQ(controller->GetDefaultStateID(), original->GetDefaultStateID());
    EXPECT_EQ(controller->GetStates()->GetSize(), original->GetStates()->GetSize());
    EXPECT_EQ(controller->GetOverlays()->GetSize(), original->GetOverlays()->GetSize());
    EXPECT_EQ(controller->GetKeyCommands()->GetSize(), original->GetKeyCommands()->GetSize());
  }
  AI::CONTROLLER* moves = logic->GetControllers()->Get(0);
  // The first controller went to its default state as the file was finished.
  EXPECT_EQ(moves->GetCurrentStateID(), 1u);
  EXPECT_EQ(logic->GetControllers()->Get(1)->GetCurrentStateID(), 0u);

  XMAP<uint32_t, AI::COMMAND*>* commands = moves->GetKeyCommands();
  XMAP<uint32_t, AI::COMMAND*>* expectedcommands = parts.moves->GetKeyCommands();
  for (uint32_t index = 0; index < commands->GetSize(); index++)
  {
    AI::COMMAND* command = commands->GetElement(index);
    AI::COMMAND* want = expectedcommands->GetElement(index);
    SCOPED_TRACE(want->GetID());
    // Commands are walked by position in the map, so the order of the keys is checked along with
    // the keys themselves.
    EXPECT_EQ(commands->GetKey(index), expectedcommands->GetKey(index));
    EXPECT_EQ(command->GetID(), want->GetID());
    EXPECT_EQ(command->GetType(), want->GetType());
    EXPECT_EQ(command->GetTarget(), want->GetTarget());
    ASSERT_EQ(command->GetOverlayStatuses()->GetSize(), want->GetOverlayStatuses()->GetSize());
    for (uint32_t pair = 0; pair < command->GetOverlayStatuses()->GetSize(); pair++)
    {
      EXPECT_EQ(command->GetOverlayStatuses()->GetKey(pair), want->GetOverlayStatuses()->GetKey(pair));
      EXPECT_EQ(command->GetOverlayStatuses()->GetElement(pair),
                want->GetOverlayStatuses()->GetElement(pair));
    }
  }

  XMAP<uint32_t, AI::STATE*>* states = moves->GetStates();
  XMAP<uint32_t, AI::STATE*>* expectedstates = parts.moves->GetStates();
  for (uint32_t index = 0; index < states->GetSize(); index++)
  {
    AI::STATE* state = states->GetElement(index);
    AI::STATE* want = expectedstates->GetElement(index);
    SCOPED_TRACE(Name(want));
    EXPECT_EQ(states->GetKey(index), expectedstates->GetKey(index));
    EXPECT_EQ(Name(state), Name(want));
    EXPECT_EQ(state->GetID(), want->GetID());
    EXPECT_EQ(state->GetController(), moves);
    EXPECT_EQ(IDs(state->GetAcceptList()), IDs(want->GetAcceptList()));
    ASSERT_EQ(state->GetTracks()->GetSize(), want->GetTracks()->GetSize());
    // A state without tracks has no steps to compare. The sizes were just found equal, so the read
    // state has none either.
    if (want->GetTracks()->IsEmpty())
      continue;
    // The steps compared are those of the first track.
    XVECTOR<AI::ANIMATION*>* steps = state->GetTracks()->Get(0)->GetAnimations();
    XVECTOR<AI::ANIMATION*>* expectedsteps = want->GetTracks()->Get(0)->GetAnimations();
    ASSERT_EQ(steps->GetSize(), expectedsteps->GetSize());
    for (uint32_t entry = 0; entry < steps->GetSize(); entry++)
    {
      AI::ANIMATION* step = steps->Get(entry);
      AI::ANIMATION* expectedstep = expectedsteps->Get(entry);
      SCOPED_TRACE(Name(expectedstep));
      EXPECT_EQ(Name(step), Name(expectedstep));
      EXPECT_EQ(step->GetStackID(), expectedstep->GetStackID());
      EXPECT_EQ(step->GetLoops(), expectedstep->GetLoops());
      EXPECT_EQ(step->GetMilestone(), expectedstep->GetMilestone());
      EXPECT_EQ(step->IsDone(), expectedstep->IsDone());
      EXPECT_EQ(step->GetStartFlags(), expectedstep->GetStartFlags());
      EXPECT_EQ(step->GetEndFlags(), expectedstep->GetEndFlags());
      EXPECT_EQ(step->GetAcceptance(), expectedstep->GetAcceptance());
      // Every step must name the loaded state it sits in as its owner.
      EXPECT_EQ(step->GetOwnerState(), state);
      XVECTOR<AI::ANIMATION*>* attached = step->GetAttachedAnimations();
      ASSERT_EQ(attached->GetSize(), expectedstep->GetAttachedAnimations()->GetSize());
      // Attached animations are compared by the id of the stack they play, in order.
      for (uint32_t other = 0; other < attached->GetSize(); other++)
        EXPECT_EQ(attached->Get(other)->GetStackID(),
                  expectedstep->GetAttachedAnimations()->Get(other)->GetStackID());
    }
  }
  // Here Get takes the state id, not a position: state 1 has guard as its current step.
  EXPECT_EQ(Name(moves->GetStates()->Get(1)->GetCurrentAnimation()), "guard");
  // The second step of state 2 plays milestone 1, while the first step of state 1 has none. The
  // pair shows that a real milestone number and the marker for none are kept apart.
  EXPECT_EQ(moves->GetStates()->Get(2)->GetTracks()->Get(0)->GetAnimations()->Get(1)->GetMilestone(), 1);
  EXPECT_EQ(moves->GetStates()->Get(1)->GetTracks()->Get(0)->GetAnimations()->Get(0)->GetMilestone(),
            AI::ANIMATION_NOMILESTONE);

  XMAP<uint32_t, AI::OVERLAY*>* overlays = moves->GetOverlays();
  XMAP<uint32_t, AI::OVERLAY*>* expectedoverlays = parts.moves->GetOverlays();
  for (uint32_t index = 0; index < overlays->GetSize(); index++)
  {
    AI::OVERLAY* overlay = overlays->GetElement(index);
    AI::OVERLAY* want = expectedoverlays->GetElement(index);
    SCOPED_TRACE(Name(want));
    EXPECT_EQ(overlays->GetKey(index), expectedoverlays->GetKey(index));
    EXPECT_EQ(Name(overlay), Name(want));
    EXPECT_EQ(overlay->GetAnimationID(), want->GetAnimationID());
    EXPECT_EQ(overlay->GetStatus(), want->GetStatus());
    EXPECT_EQ(overlay->GetController(), moves);
    // The overlay must have an id, and one that fits in 32 bits. As with the nodes, it is not
    // compared with the original's.
    EXPECT_NE(overlay->GetGUID(), 0u);
    EXPECT_EQ(overlay->GetGUID() >> 32, 0u);
    // The three lists hold plain ids and are compared in order.
    EXPECT_EQ(IDs(overlay->GetValidStates()), IDs(want->GetValidStates()));
    EXPECT_EQ(IDs(overlay->GetAcceptList()), IDs(want->GetAcceptList()));
    EXPECT_EQ(IDs(overlay->GetRejectList()), IDs(want->GetRejectList()));
    XMAP<uint32_t, uint32_t>* links = overlay->GetLinkedOverlays();
    ASSERT_EQ(links->GetSize(), want->GetLinkedOverlays()->GetSize());
    for (uint32_t link = 0; link < links->GetSize(); link++)
    {
      // Links are pairs of numbers, so key and element are both compared at each place.
      EXPECT_EQ(links->GetKey(link), want->GetLinkedOverlays()->GetKey(link));
      EXPECT_EQ(links->GetElement(link), want->GetLinkedOverlays()->GetElement(link));
    }
  }
}

// Uses the fresh load, so the second save sees just what the reader made and cannot draw on
// leftovers of the original. Anything the reader drops or reorders that the writer would store
// shows up as a difference in the bytes.
TEST_F(GRPFile3DZEFRoundTripTest, SavingWhatWasReadGivesTheSameBytes)
{
  SCENEPARTS parts = BuildObject();
  std::vector<uint8_t> first;
  ASSERT_NE(SaveAndLoad(parts, first, true), nullptr);
  const std::vector<uint8_t> second = Save(loadedscene.get(), "again.zef");
  // Two failed saves would both be empty and compare equal, so an empty result is ruled out first.
  ASSERT_FALSE(second.empty());
  // A difference in length is reported with both numbers, while the comparison below tells just
  // that the bytes differ.
  EXPECT_EQ(first.size(), second.size());
  EXPECT_TRUE(first == second);
}

TEST_F(GRPFile3DZEFRoundTripTest, TheSameSceneBuiltTwiceSavesTheSameBytes)
{
  SCENEPARTS parts = BuildObject();
  const std::vector<uint8_t> first = Save(SceneWith(parts.object));
  // Puts the scene, materials and fonts back to the start, so that the second build does not meet
  // anything the first one left.
  scene.reset();
  ResetMaterials();
  ResetFonts();
  // Other addresses for every object of the second build: ids must not come from them.
  std::vector<std::unique_ptr<GRPNODE>> shifted(37);
  for (auto& node : shifted)
    node = std::make_unique<GRPNODE>();
  SCENEPARTS again = BuildObject();
  // Saved under another name than the first, so the two results come from separate files.
  const std::vector<uint8_t> second = Save(SceneWith(again.object), "second.zef");
  // Guards the comparison below: without it, two saves that both fail would pass as equal.
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second);
}
} // namespace
