// The loaded object without GL: ownership and destruction of its parts, finders, the operations on
// every element, the element merge and its failures, and linking and starting animation stacks.
#include "GRPObject.h"

#include "../../foundation/FileTestSupport.h"
#include "AIController.h"
#include "AILogic.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPAnimationStackMilestone.h"
#include "GRPCamera.h"
#include "GRPElement.h"
#include "GRPLight.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPPass.h"
#include "GRPShaderProgram.h"
#include "ObserverTestSupport.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Counts how often each watched subject announces its destruction.
class DESTRUCTIONCOUNTER : public GRPOBSERVER
{
public:
  void Watch(GRPSUBJECT* subject) { subject->AddObserver(this); }
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    if (code == GRPMSG_DESTROYED)
      destroyed[subject]++;
    return true;
  }
  std::map<GRPSUBJECT*, int> destroyed;
};

// A mesh of count vertices at x = 0, 1, 2, ... with indices 0 .. count - 1 (the index array as long
// as the vertex array).
GRPMESH* MakeMesh(int32_t count)
{
  GRPMESH* mesh = new GRPMESH();
  std::unique_ptr<GRPVERTEX[]> vertices(new GRPVERTEX[static_cast<size_t>(count)]());
  std::unique_ptr<uint16_t[]> indices(new uint16_t[static_cast<size_t>(count)]);
  for (int32_t index = 0; index < count; index++)
  {
    vertices[index].position[0] = static_cast<float>(index);
    indices[index] = static_cast<uint16_t>(index);
  }
  mesh->SetNumVertex(count);
  mesh->SetVertexData(std::move(vertices));
  mesh->SetNumIndex(count);
  mesh->SetIndexData(std::move(indices));
  return mesh;
}

// An element with its own mesh on a new node of the object, named after the text.
GRPELEMENT* AddMeshElement(GRPOBJECT& object, const char16_t* name, int32_t vertices)
{
  GRPNODE* node = object.CreateNode();
  node->SetName(name);
  GRPELEMENT* element = new GRPELEMENT();
  element->SetName(name);
  element->SetMesh(MakeMesh(vertices));
  element->SetNode(node);
  element->SetParent(node);
  object.AddElement(element);
  return element;
}

class GRPObjectTest : public filetest::FilesFixture
{
protected:
  void TearDown() override
  {
    GRPMATERIALLIBRARY::DelInstance();
    FilesFixture::TearDown();
  }
  bool Traced(const char* text) const { return filetest::TraceLines().find(text) != std::string::npos; }
};

TEST_F(GRPObjectTest, FindersAnswerTheLastMatchAndNullForNone)
{
  GRPOBJECT object;
  GRPNODE* first = object.CreateNode();
  GRPNODE* second = object.CreateNode();
  first->SetName(XT("twin"));
  second->SetName(XT("twin"));
  GRPCAMERA* cameras[2] = {object.CreateCamera(), object.CreateCamera()};
  GRPLIGHT* lights[2] = {object.CreateLight(), object.CreateLight()};
  for (GRPCAMERA* camera : cameras)
    camera->SetName(XT("eye"));
  for (GRPLIGHT* light : lights)
    light->SetName(XT("lamp"));
  GRPELEMENT* a = AddMeshElement(object, XT("body"), 3);
  GRPELEMENT* b = AddMeshElement(object, XT("body"), 3);
  GRPELEMENT* nodeless = new GRPELEMENT();
  nodeless->SetName(XT("loose"));
  object.AddElement(nodeless);

  EXPECT_EQ(object.FindNode(XT("twin")), second);
  EXPECT_EQ(object.FindCamera(XT("eye")), cameras[1]);
  EXPECT_EQ(object.FindLight(XT("lamp")), lights[1]);
  EXPECT_EQ(object.FindElement(XT("body")), b);
  EXPECT_EQ(object.FindElementByNodeName(XT("body")), b);
  EXPECT_NE(object.FindElementByNodeName(XT("body")), a);
  EXPECT_EQ(object.FindElement(XT("loose")), nodeless);
  EXPECT_EQ(object.FindElementByNodeName(XT("loose")), nullptr);
  // Exact names: case counts.
  EXPECT_EQ(object.FindNode(XT("Twin")), nullptr);
  EXPECT_EQ(object.FindCamera(XT("lamp")), nullptr);
  EXPECT_EQ(object.FindLight(nullptr), nullptr);

  EXPECT_EQ(object.GetCurrentCamera(), cameras[0]);
  object.SetCurrentCamera(1);
  EXPECT_EQ(object.GetCurrentCamera(), cameras[1]);
  for (int32_t outside : {2, -1})
  {
    object.SetCurrentCamera(outside);
    EXPECT_EQ(object.GetCurrentCamera(), nullptr);
  }
  EXPECT_FALSE(object.AddCamera(nullptr));
  EXPECT_FALSE(object.AddLight(nullptr));
  EXPECT_EQ(object.GetSubjectType(), GRPSUBJECTTYPE_OBJECT);
  EXPECT_NE(object.GetAnimationControl(), nullptr);
  EXPECT_EQ(object.GetAnimationControl()->GetOwner(), &object);
}

TEST_F(GRPObjectTest, DestructionDeletesEveryPartExactlyOnce)
{
  DESTRUCTIONCOUNTER counter;
  DESTRUCTIONCOUNTER controllercounter;
  GRPSUBJECT* watchedcontroller = nullptr;
  std::vector<GRPSUBJECT*> parts;
  {
    GRPOBJECT object;
    GRPNODE* root = object.CreateNode();
    object.SetNode(root);
    for (int index = 0; index < 2; index++)
    {
      GRPCAMERA* camera = object.CreateCamera();
      GRPNODE* up = object.CreateNode();
      camera->SetUpNode(up);
      // A camera listed as a node too, and a node listed twice.
      object.AddNode(camera);
      object.AddNode(up);
      GRPLIGHT* light = new GRPLIGHT();
      GRPNODE* target = object.CreateNode();
      light->SetTarget(target);
      object.AddLight(light);
      object.AddLight(light);
      parts.insert(parts.end(), {camera, up, light, target});
    }
    GRPELEMENT* element = AddMeshElement(object, XT("body"), 3);
    // A second element sharing the first one's mesh.
    GRPELEMENT* sharer = new GRPELEMENT();
    sharer->ShareMesh(element);
    sharer->SetNode(element->GetNode());
    sharer->SetParent(element->GetNode());
    object.AddElement(sharer);
    parts.insert(parts.end(), {root, element, sharer, element->GetNode()});
    // The character's logic goes too, after the control whose milestones its controller watches.
    AI::LOGIC* logic = new AI::LOGIC();
    AI::CONTROLLER* controller = new AI::CONTROLLER();
    controller->SetObject(&object);
    logic->AddController(controller);
    object.SetLogic(logic);
    GRPANIMATIONSTACK* stack = new GRPANIMATIONSTACK();
    object.GetAnimationControl()->AddStack(stack, 8);
    GRPANIMATIONSTACKMILESTONE* hit = new GRPANIMATIONSTACKMILESTONE();
    hit->SetType(GRPANIMATIONSTACKMILESTONE_NOTIFY);
    stack->AddMilestone(hit);
    ASSERT_TRUE(controller->ObserveMilestones());
    parts.push_back(logic);
    for (GRPSUBJECT* part : parts)
      counter.Watch(part);
    // Apart: the controller passes on what its milestones say, their destruction too.
    controllercounter.Watch(controller);
    watchedcontroller = controller;
  }
  ASSERT_EQ(counter.destroyed.size(), parts.size());
  for (GRPSUBJECT* part : parts)
    EXPECT_EQ(counter.destroyed[part], 1);
  EXPECT_EQ(controllercounter.destroyed[watchedcontroller], 1);
}

TEST_F(GRPObjectTest, PartsDestroyedElsewhereLeaveTheLists)
{
  GRPOBJECT object;
  object.CreateCamera();
  GRPCAMERA* camera = new GRPCAMERA();
  GRPNODE* up = new GRPNODE();
  camera->SetUpNode(up);
  object.AddNode(up);
  // The object observes the camera's up node from now on.
  ASSERT_TRUE(object.AddCamera(camera));
  object.AddNode(camera);
  GRPLIGHT* light = object.CreateLight();
  GRPELEMENT* kept = AddMeshElement(object, XT("kept"), 3);
  GRPELEMENT* gone = AddMeshElement(object, XT("gone"), 3);
  // A node the object made itself, and the node of an element, both deleted by someone else: the
  // object would otherwise find them by name, and delete them again.
  GRPNODE* made = object.CreateNode();
  made->SetName(XT("made"));
  GRPNODE* goneelementnode = gone->GetNode();

  delete made;
  EXPECT_EQ(object.GetNodes()->Find(made), -1);
  EXPECT_EQ(object.FindNode(XT("made")), nullptr);
  delete goneelementnode;
  EXPECT_EQ(object.GetNodes()->Find(goneelementnode), -1);
  EXPECT_EQ(object.FindElementByNodeName(XT("gone")), nullptr);
  delete up;
  EXPECT_EQ(object.GetNodes()->Find(up), -1);
  delete camera;
  EXPECT_EQ(object.GetCameras()->GetSize(), 1u);
  EXPECT_EQ(object.GetNodes()->Find(camera), -1);
  delete light;
  EXPECT_EQ(object.GetLights()->GetSize(), 0u);
  delete gone;
  ASSERT_EQ(object.GetElements()->GetSize(), 1u);
  EXPECT_EQ(object.GetElements()->Get(0), kept);

  // A removal message takes the element off the list and unlinks the object from it.
  kept->PublishWithParam(GRPMSG_REMOVED, kept);
  EXPECT_EQ(object.GetElements()->GetSize(), 0u);
  EXPECT_EQ(kept->GetObservers().Find(&object), -1);
  delete kept;

  // A pass a scene description attached, listed twice, goes before the object; another goes after it.
  GRPPASS* pass = new GRPPASS(XT("described"));
  ASSERT_TRUE(object.AddPass(pass));
  ASSERT_TRUE(object.AddPass(pass));
  delete pass;
  EXPECT_EQ(object.GetPasses()->GetSize(), 0u);
  GRPPASS* later = new GRPPASS(XT("later"));
  {
    GRPOBJECT shortlived;
    ASSERT_TRUE(shortlived.AddPass(later));
  }
  delete later;
}

// A node its caller lists with AddNode (as the loaders list limbs, cameras and lights), once or twice,
// and deletes before the object: the object forgets it and its end deletes nothing twice. A node
// still there when the object goes is deleted with it.
TEST_F(GRPObjectTest, ANodeListedByItsCallerAndDeletedElsewhereLeavesTheList)
{
  for (const int listings : {1, 2})
  {
    GRPOBJECT* object = new GRPOBJECT();
    GRPNODE* given = new GRPNODE();
    given->SetName(XT("given"));
    GRPNODE* kept = new GRPNODE();
    for (int listing = 0; listing < listings; listing++)
      ASSERT_TRUE(object->AddNode(given));
    ASSERT_TRUE(object->AddNode(kept));

    delete given;
    EXPECT_EQ(object->GetNodes()->Find(given), -1) << listings;
    EXPECT_EQ(object->FindNode(XT("given")), nullptr) << listings;
    EXPECT_EQ(object->GetNodes()->Find(kept), 0) << listings;
    delete object;
  }
}

// The root node deleted before the object by its caller, whatever node it is and however the object
// was given it: the object forgets it, what used it (the material, the merge) goes on without it, and
// the object's end deletes nothing twice.
TEST_F(GRPObjectTest, ARootDeletedFirstIsForgottenByWhatUsesIt)
{
  const std::pair<const char*, std::function<GRPNODE*(GRPOBJECT&)>> roots[] = {
      {"a node it made", [](GRPOBJECT& object) { return object.CreateNode(); }},
      {"a node it lists unwatched",
       [](GRPOBJECT& object)
       {
         GRPNODE* node = new GRPNODE();
         object.AddNode(node);
         return node;
       }},
      {"a node it does not list", [](GRPOBJECT&) { return new GRPNODE(); }},
      {"a camera of its own", [](GRPOBJECT& object) -> GRPNODE* { return object.CreateCamera(); }},
  };
  const std::pair<const char*, std::function<void(GRPOBJECT&, GRPNODE*)>> ways[] = {
      {"once", [](GRPOBJECT& object, GRPNODE* root) { object.SetNode(root); }},
      {"twice",
       [](GRPOBJECT& object, GRPNODE* root)
       {
         object.SetNode(root);
         object.SetNode(root);
       }},
      {"after another",
       [](GRPOBJECT& object, GRPNODE* root)
       {
         object.SetNode(object.CreateNode());
         object.SetNode(root);
       }},
  };
  for (const auto& [rootname, make] : roots)
  {
    for (const auto& [wayname, give] : ways)
    {
      SCOPED_TRACE(std::string(rootname) + ", given " + wayname);
      GRPMATERIAL material;
      auto object = std::make_unique<GRPOBJECT>();
      GRPELEMENT* elements[2] = {AddMeshElement(*object, XT("a"), 3), AddMeshElement(*object, XT("b"), 3)};
      GRPNODE* root = make(*object);
      give(*object, root);
      ASSERT_EQ(object->GetNode(), root);

      delete root;
      EXPECT_EQ(object->GetNode(), nullptr);
      EXPECT_EQ(object->GetNodes()->Find(root), -1);
      object->SetMaterial(&material);
      EXPECT_EQ(object->GetMaterial(), &material);
      for (GRPELEMENT* element : elements)
        EXPECT_EQ(element->GetNode()->GetMaterial(), &material);
      ASSERT_TRUE(object->MergeElements());
      ASSERT_EQ(object->GetElements()->GetSize(), 1u);
      EXPECT_EQ(object->GetElements()->Get(0)->GetNode()->GetParent(), nullptr);
      object.reset();
    }
  }
}

// The other orders of a root and its object: the object going first, a former root going while the
// object keeps its new one, and observers deleting the root or the object from their notifications.
TEST_F(GRPObjectTest, ARootAndItsObjectGoInEveryOrder)
{
  // The object first: the root it did not own no longer names it, given once or twice.
  {
    GRPNODE root;
    {
      GRPOBJECT object;
      object.SetNode(&root);
      object.SetNode(&root);
    }
    EXPECT_EQ(root.GetObserverCount(), 0);
  }
  // A former root goes, listed by the object or not: the new root stays, and so does the list's other
  // node.
  for (const bool listed : {true, false})
  {
    SCOPED_TRACE(listed ? "former root listed" : "former root not listed");
    GRPOBJECT object;
    GRPNODE* former = listed ? object.CreateNode() : new GRPNODE();
    GRPNODE* root = object.CreateNode();
    object.SetNode(former);
    object.SetNode(root);
    delete former;
    EXPECT_EQ(object.GetNode(), root);
    EXPECT_EQ(object.GetNodes()->Find(former), -1);
    EXPECT_NE(object.GetNodes()->Find(root), -1);
  }
  // An observer of the root deletes the object as the root goes, told before the object or after it.
  for (const bool first : {true, false})
  {
    SCOPED_TRACE(first ? "observer first" : "observer last");
    GRPNODE* root = new GRPNODE();
    GRPOBJECT* object = new GRPOBJECT();
    ONNOTIFY deleter(GRPMSG_DESTROYED, [&object]() { delete object; });
    if (first)
      deleter.SubscribeTo(root);
    object->SetNode(root);
    if (!first)
      deleter.SubscribeTo(root);
    delete root;
    EXPECT_TRUE(deleter.Ran());
  }
  // An observer of the object deletes the root as the object goes: a root the object made, which its
  // end would delete, or one it does not list.
  for (const bool made : {true, false})
  {
    SCOPED_TRACE(made ? "root made by the object" : "root of no list");
    GRPOBJECT* object = new GRPOBJECT();
    GRPNODE* root = made ? object->CreateNode() : new GRPNODE();
    object->SetNode(root);
    ONNOTIFY deleter(GRPMSG_DESTROYED, [root]() { delete root; });
    deleter.SubscribeTo(object);
    delete object;
    EXPECT_TRUE(deleter.Ran());
  }
  // An observer of an element the merge replaces deletes the root as the element goes: the merge goes
  // on without it.
  {
    GRPOBJECT object;
    AddMeshElement(object, XT("a"), 3);
    GRPELEMENT* replaced = AddMeshElement(object, XT("b"), 3);
    GRPNODE* root = new GRPNODE();
    object.SetNode(root);
    ONNOTIFY deleter(GRPMSG_DESTROYED, [root]() { delete root; });
    deleter.SubscribeTo(replaced);
    ASSERT_TRUE(object.MergeElements());
    EXPECT_TRUE(deleter.Ran());
    EXPECT_EQ(object.GetNode(), nullptr);
    ASSERT_EQ(object.GetElements()->GetSize(), 1u);
    EXPECT_EQ(object.GetElements()->Get(0)->GetNode()->GetParent(), nullptr);
  }
}

TEST_F(GRPObjectTest, WholeObjectOperationsReachEveryElement)
{
  GRPMATERIAL material;
  GRPOBJECT object;
  object.SetGUID(0x55);
  const uint64_t ownguid = object.GetGUID();
  GRPNODE* root = object.CreateNode();
  object.SetNode(root);
  GRPELEMENT* elements[3] = {AddMeshElement(object, XT("a"), 3), AddMeshElement(object, XT("b"), 3),
                             AddMeshElement(object, XT("c"), 3)};
  GRPELEMENT* nodeless = new GRPELEMENT();
  object.AddElement(nodeless);

  object.SetGUID(0x1234567890ull);
  object.SetMaterial(&material);
  object.SetRenderMode(1);
  object.SetVisible(false);
  EXPECT_EQ(object.GetGUID(), ownguid);
  EXPECT_EQ(root->GetMaterial(), &material);
  EXPECT_EQ(object.GetMaterial(), &material);
  for (GRPELEMENT* element : elements)
  {
    EXPECT_EQ(element->GetGUID(), 0x1234567890ull);
    EXPECT_EQ(element->GetNode()->GetMaterial(), &material);
    EXPECT_EQ(element->GetRenderMode(), 1);
    EXPECT_EQ(element->GetAlpha(), 0.0f);
  }
  EXPECT_EQ(nodeless->GetGUID(), 0x1234567890ull);
}

TEST_F(GRPObjectTest, MergeJoinsGeometryOnTheFirstNode)
{
  GRPMATERIAL material;
  DESTRUCTIONCOUNTER watcher;
  GRPOBJECT object;
  GRPNODE* root = object.CreateNode();
  object.SetNode(root);
  GRPELEMENT* first = AddMeshElement(object, XT("first"), 3);
  GRPELEMENT* second = AddMeshElement(object, XT("second"), 6);
  GRPNODE* firstnode = first->GetNode();
  GRPNODE* secondnode = second->GetNode();
  firstnode->SetMaterial(&material);
  firstnode->SetPosition(10.0f, 0.0f, 0.0f);
  secondnode->SetPosition(0.0f, 5.0f, 0.0f);
  second->GetBoundingBox()->lastnine[3] = 7.0f;
  second->GetBoundingBox()->extents[0] = 2.0f;
  watcher.Watch(second);
  watcher.Watch(secondnode);

  ASSERT_TRUE(object.MergeElements());

  ASSERT_EQ(object.GetElements()->GetSize(), 1u);
  GRPELEMENT* merged = object.GetElements()->Get(0);
  EXPECT_EQ(merged->GetNode(), firstnode);
  EXPECT_EQ(merged->GetParent(), firstnode);
  EXPECT_EQ(firstnode->GetParent(), root);
  EXPECT_EQ(watcher.destroyed[secondnode], 1);
  EXPECT_EQ(object.GetNodes()->Find(secondnode), -1);
  EXPECT_EQ(object.GetNodes()->GetSize(), 2u);
  EXPECT_EQ(firstnode->GetMaterial(), &material);
  EXPECT_EQ(root->GetMaterial(), &material);
  // The merged element is still watched by who watched the old ones (the object among them).
  EXPECT_NE(merged->GetObservers().Find(&watcher), -1);
  EXPECT_NE(merged->GetObservers().Find(&object), -1);
  EXPECT_EQ(merged->GetBoundingBox()->extents[4], 5.0f);

  GRPMESH* mesh = merged->GetMesh();
  ASSERT_EQ(mesh->GetNumVertex(), 9);
  ASSERT_EQ(mesh->GetNumIndex(), 9);
  EXPECT_FALSE(mesh->IsUploaded());
  const uint16_t expected[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  for (int index = 0; index < 9; index++)
    EXPECT_EQ(mesh->GetIndexData()[index], expected[index]) << index;
  // Each element's node position was baked in.
  EXPECT_EQ(mesh->GetVertexData()[0].position[0], 10.0f);
  EXPECT_EQ(mesh->GetVertexData()[2].position[0], 12.0f);
  EXPECT_EQ(mesh->GetVertexData()[3].position[0], 0.0f);
  EXPECT_EQ(mesh->GetVertexData()[3].position[1], 5.0f);
  EXPECT_EQ(mesh->GetVertexData()[8].position[0], 5.0f);
  EXPECT_EQ(firstnode->GetPosition()->x, 0.0f);
}

// Observers of an element the merge replaces may delete themselves, or another of them, as the element
// goes: the merged element is watched by those that stay, and by no observer that went.
TEST_F(GRPObjectTest, ObserversThatGoWithAMergedElementAreNotCarriedOver)
{
  GRPOBJECT object;
  AddMeshElement(object, XT("first"), 3);
  GRPELEMENT* second = AddMeshElement(object, XT("second"), 3);
  RECORDER kept;
  RECORDER* other = new RECORDER();
  ONNOTIFY* self = nullptr;
  self = new ONNOTIFY(GRPMSG_DESTROYED,
                      [&self, &other]()
                      {
                        delete other;
                        delete self;
                      });
  for (GRPOBSERVER* observer : std::initializer_list<GRPOBSERVER*>{self, other, &kept})
    ASSERT_TRUE(second->AddObserver(observer));

  ASSERT_TRUE(object.MergeElements());
  ASSERT_EQ(object.GetElements()->GetSize(), 1u);
  GRPELEMENT* merged = object.GetElements()->Get(0);
  EXPECT_NE(merged->GetObservers().Find(&kept), -1);
  EXPECT_NE(merged->GetObservers().Find(&object), -1);
  EXPECT_EQ(merged->GetObserverCount(), 2);
}

TEST_F(GRPObjectTest, MergeOfSharedMeshesLeavesTheSharedMeshAlone)
{
  GRPMESH* shared = MakeMesh(3);
  {
    GRPOBJECT object;
    for (int index = 0; index < 2; index++)
    {
      GRPELEMENT* element = AddMeshElement(object, XT("copy"), 3);
      element->SetSharedMesh(shared);
      element->GetNode()->SetPosition(1.0f, 0.0f, 0.0f);
    }
    ASSERT_TRUE(object.MergeElements());
    EXPECT_EQ(object.GetElements()->Get(0)->GetMesh()->GetNumVertex(), 6);
  }
  EXPECT_EQ(shared->GetVertexData()[1].position[0], 1.0f);
  delete shared;
}

TEST_F(GRPObjectTest, FailedMergeKeepsEveryElement)
{
  struct CASE
  {
    const char* name;
    int32_t firstvertices;
    int32_t secondvertices;
    bool firstnodeless;
    const char* trace;
  };
  const CASE cases[] = {
      {"first element without node", 3, 3, true, "GRPOBJECT::MergeElements: an element without node or mesh"},
      {"no geometry", 0, 0, false, nullptr},
      {"more vertices than 16 bits index", 40000, 30000, false, "more vertices than 16-bit indices address"},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    filetest::TraceLines().clear();
    GRPOBJECT object;
    GRPELEMENT* first = AddMeshElement(object, XT("first"), c.firstvertices);
    GRPELEMENT* second = AddMeshElement(object, XT("second"), c.secondvertices);
    first->GetNode()->SetPosition(4.0f, 0.0f, 0.0f);
    if (c.firstnodeless)
      first->SetNode(nullptr);
    EXPECT_FALSE(object.MergeElements());
    ASSERT_EQ(object.GetElements()->GetSize(), 2u);
    EXPECT_EQ(object.GetElements()->Get(0), first);
    EXPECT_EQ(object.GetElements()->Get(1), second);
    EXPECT_EQ(object.GetNodes()->GetSize(), 2u);
    // Nothing was baked.
    EXPECT_EQ(object.GetNodes()->Get(0)->GetPosition()->x, 4.0f);
    if (c.trace)
    {
      EXPECT_TRUE(Traced(c.trace)) << filetest::TraceLines();
    }
  }
  GRPOBJECT empty;
  EXPECT_FALSE(empty.MergeElements());
}

// An animation node aimed at the name, with one curve unless told otherwise.
GRPANIMATIONNODE* AddAnimationNode(GRPANIMATIONLAYER* layer, const char16_t* target, bool curve = true,
                                   int64_t id = 7)
{
  GRPANIMATIONNODE* node = new GRPANIMATIONNODE();
  layer->AddNode(node);
  node->SetTargetName(target);
  node->SetTargetID(id);
  if (curve)
    node->AddCurve(0, new GRPANIMATIONCURVE());
  return node;
}

TEST_F(GRPObjectTest, LinkAnimationsBindsNodesThenMaterialsThenLightsThenCameras)
{
  GRPOBJECT object;
  GRPNODE* node = object.CreateNode();
  node->SetName(XT("shared name"));
  GRPLIGHT* light = object.CreateLight();
  light->SetName(XT("shared name"));
  GRPLIGHT* lamp = object.CreateLight();
  lamp->SetName(XT("lamp"));
  GRPCAMERA* camera = object.CreateCamera();
  camera->SetName(XT("lamp"));
  GRPCAMERA* eye = object.CreateCamera();
  eye->SetName(XT("eye"));
  GRPMATERIAL* skin = GRPMATERIALLIBRARY::GetInstance()->CreateMaterial(XT("skin"));
  GRPLIGHT* skinlight = object.CreateLight();
  skinlight->SetName(XT("skin"));

  GRPANIMATIONSTACK* stack = new GRPANIMATIONSTACK();
  stack->SetName(XT("walk"));
  GRPANIMATIONLAYER* layer = new GRPANIMATIONLAYER();
  stack->AddLayer(layer);
  ASSERT_TRUE(object.GetAnimationControl()->AddStack(stack, 5));
  GRPANIMATIONNODE* tonode = AddAnimationNode(layer, XT("shared name"));
  GRPANIMATIONNODE* tomaterial = AddAnimationNode(layer, XT("skin"));
  GRPANIMATIONNODE* tolight = AddAnimationNode(layer, XT("lamp"));
  GRPANIMATIONNODE* tocamera = AddAnimationNode(layer, XT("eye"));
  GRPANIMATIONNODE* nocurve = AddAnimationNode(layer, XT("absent without curve"), false);
  GRPANIMATIONNODE* noid = AddAnimationNode(layer, XT("eye"), true, 0);
  GRPANIMATIONNODE* missing = AddAnimationNode(layer, XT("nobody"));
  GRPANIMATIONNODE* bound = AddAnimationNode(layer, XT("eye"));
  bound->SetTarget(light);

  EXPECT_TRUE(object.LinkAnimations());
  EXPECT_EQ(tonode->GetTarget(), static_cast<GRPINTERFACEANIMABLE*>(node));
  EXPECT_EQ(tomaterial->GetTarget(), static_cast<GRPINTERFACEANIMABLE*>(skin));
  EXPECT_EQ(tolight->GetTarget(), static_cast<GRPINTERFACEANIMABLE*>(lamp));
  EXPECT_EQ(tocamera->GetTarget(), static_cast<GRPINTERFACEANIMABLE*>(eye));
  EXPECT_EQ(nocurve->GetTarget(), nullptr);
  EXPECT_EQ(noid->GetTarget(), nullptr);
  EXPECT_EQ(missing->GetTarget(), nullptr);
  EXPECT_EQ(bound->GetTarget(), static_cast<GRPINTERFACEANIMABLE*>(light));
  EXPECT_TRUE(Traced("Linking [5] stack ---- 0 walk")) << filetest::TraceLines();
  EXPECT_TRUE(Traced("Animation target not found!  nobody"));
  EXPECT_FALSE(Traced("absent without curve"));
}

TEST_F(GRPObjectTest, LinkAnimationsWithoutStacksOrControlReportsNothing)
{
  GRPOBJECT object;
  EXPECT_TRUE(object.LinkAnimations());
  object.SetAnimationControl(nullptr);
  EXPECT_TRUE(object.LinkAnimations());
  object.StartAnimations();
  EXPECT_EQ(filetest::TraceLines(), "");
}

TEST_F(GRPObjectTest, StartAnimationsLeavesEveryLayerActiveAndLooping)
{
  GRPOBJECT object;
  GRPANIMATIONCONTROL* control = new GRPANIMATIONCONTROL();
  object.SetAnimationControl(control);
  EXPECT_EQ(control->GetOwner(), &object);
  std::vector<GRPANIMATIONLAYER*> layers;
  for (uint32_t id = 1; id <= 2; id++)
  {
    GRPANIMATIONSTACK* stack = new GRPANIMATIONSTACK();
    for (int index = 0; index < 2; index++)
    {
      GRPANIMATIONLAYER* layer = new GRPANIMATIONLAYER();
      layer->SetActive(false);
      layer->SetLoopMode(0);
      stack->AddLayer(layer);
      layers.push_back(layer);
    }
    ASSERT_TRUE(control->AddStack(stack, id));
  }
  object.StartAnimations();
  for (GRPANIMATIONLAYER* layer : layers)
  {
    EXPECT_TRUE(layer->IsActive());
    EXPECT_EQ(layer->GetLoopMode(), 1);
  }
  EXPECT_EQ(control->IsStarted(), 1);
  EXPECT_FALSE(control->IsStopped());
}

// The object deletes its parts, and each part's end reaches the observers of that part, which may
// delete another part first: whichever list it stands in and however often, each part goes once. (The
// object itself is going, and the part told of is the one going: what an observer may delete is any
// other part, of the list being walked or of one walked later.)
TEST_F(GRPObjectTest, AnObserverOfAPartThatGoesWithTheObjectMayDeleteAnyOtherPart)
{
  struct PARTS
  {
    GRPNODE* root;
    GRPELEMENT* first;
    GRPELEMENT* second;
    GRPCAMERA* camera;
    GRPLIGHT* light;
  };
  const struct
  {
    const char* what;
    // Whose end the observer waits for, and what it deletes then.
    std::function<GRPSUBJECT*(const PARTS&)> told;
    std::function<void(const PARTS&)> act;
  } cases[] = {
      {"the next element", [](const PARTS& p) { return p.first; }, [](const PARTS& p) { delete p.second; }},
      {"the node of the next element", [](const PARTS& p) { return p.first; },
       [](const PARTS& p) { delete p.second->GetNode(); }},
      {"a camera listed as a node too", [](const PARTS& p) { return p.first; },
       [](const PARTS& p) { delete p.camera; }},
      {"a light listed twice", [](const PARTS& p) { return p.first; }, [](const PARTS& p) { delete p.light; }},
      {"the root, from the camera's end", [](const PARTS& p) { return p.camera; },
       [](const PARTS& p) { delete p.root; }},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.what);
    DESTRUCTIONCOUNTER counter;
    GRPOBJECT* object = new GRPOBJECT();
    PARTS parts;
    parts.root = object->CreateNode();
    object->SetNode(parts.root);
    parts.first = AddMeshElement(*object, XT("first"), 3);
    parts.second = AddMeshElement(*object, XT("second"), 3);
    parts.camera = object->CreateCamera();
    object->AddNode(parts.camera);
    parts.light = object->CreateLight();
    object->AddLight(parts.light);
    std::vector<GRPSUBJECT*> watched = {parts.root,          parts.first,  parts.second,
                                        parts.first->GetNode(), parts.second->GetNode(), parts.camera,
                                        parts.light};
    for (GRPSUBJECT* part : watched)
      counter.Watch(part);
    ONNOTIFY deleter(GRPMSG_DESTROYED, [&]() { test.act(parts); });
    deleter.SubscribeTo(test.told(parts));

    delete object;

    EXPECT_TRUE(deleter.Ran());
    for (GRPSUBJECT* part : watched)
      EXPECT_EQ(counter.destroyed[part], 1);
  }
}

// A merge deletes the elements it replaced and their nodes, and an observer of one of them may delete,
// as it goes, the object, another old element or node, or the merged element, which it watches by then:
// the merge goes on over what is left, or stops, touching nothing, once the object or the merged element
// went. Merges asked again afterwards find what the first one left.
TEST_F(GRPObjectTest, AMergeGoesOnOverWhatAnObserverOfAReplacedElementLeaves)
{
  struct OLD
  {
    GRPOBJECT* object;
    GRPELEMENT* elements[3];
    GRPNODE* nodes[3];
    ONNOTIFY* deleter;
  };
  // The merged element: the one the observer watches that is no old element.
  const auto merged = [](OLD& o) -> GRPSUBJECT*
  {
    XVECTOR<GRPSUBJECT*>& subjects = o.deleter->GetSubjects();
    for (uint32_t index = 0; index < subjects.GetSize(); index++)
    {
      GRPSUBJECT* subject = subjects.Get(index);
      if (std::find(std::begin(o.elements), std::end(o.elements), subject) == std::end(o.elements))
        return subject;
    }
    return nullptr;
  };
  const struct
  {
    const char* what;
    std::function<void(OLD&)> act;
    bool merges;
  } cases[] = {
      {"the object", [](OLD& o) { delete std::exchange(o.object, nullptr); }, false},
      {"the next old element", [](OLD& o) { delete o.elements[2]; }, true},
      {"the node of the next old element", [](OLD& o) { delete o.nodes[2]; }, true},
      {"the first node, which the merged element takes", [](OLD& o) { delete o.nodes[0]; }, true},
      {"the merged element", [merged](OLD& o) { delete merged(o); }, false},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.what);
    OLD old;
    old.object = new GRPOBJECT();
    old.object->SetNode(old.object->CreateNode());
    const char16_t* names[3] = {XT("a"), XT("b"), XT("c")};
    for (int index = 0; index < 3; index++)
    {
      old.elements[index] = AddMeshElement(*old.object, names[index], 3);
      old.nodes[index] = old.elements[index]->GetNode();
    }
    ONNOTIFY deleter(GRPMSG_DESTROYED, [&]() { test.act(old); });
    old.deleter = &deleter;
    deleter.SubscribeTo(old.elements[1]);

    EXPECT_EQ(old.object && old.object->MergeElements(), test.merges);
    EXPECT_TRUE(deleter.Ran());
    if (!old.object)
      continue;
    if (test.merges)
    {
      ASSERT_EQ(old.object->GetElements()->GetSize(), 1u);
      EXPECT_EQ(old.object->GetElements()->Get(0)->GetMesh()->GetNumVertex(), 9);
    }
    else
      EXPECT_EQ(old.object->GetElements()->GetSize(), 0u);
    // Two more: on what the first merge left (an element whose node went refuses).
    old.object->MergeElements();
    old.object->MergeElements();
    delete old.object;
  }
}

// Setting the object's program publishes a change of each element, and an observer may delete the
// object, the element told of, the next or the previous, or take the element to another object: every
// element the object still lists has the program, and the calls that follow reach what is left.
TEST_F(GRPObjectTest, SettingTheProgramReachesEveryElementStillListed)
{
  GRPSHADERPROGRAM programs[3];
  struct LISTED
  {
    GRPOBJECT* object;
    GRPELEMENT* elements[4];
    GRPOBJECT other;
  };
  const struct
  {
    const char* what;
    std::function<void(LISTED&)> act;
  } cases[] = {
      {"the object", [](LISTED& l) { delete std::exchange(l.object, nullptr); }},
      {"the element told of", [](LISTED& l) { delete l.elements[1]; }},
      {"the next element", [](LISTED& l) { delete l.elements[2]; }},
      {"the previous element", [](LISTED& l) { delete l.elements[0]; }},
      {"the element told of, taken to another object",
       [](LISTED& l)
       {
         l.object->GetElements()->Delete(l.elements[1]);
         l.elements[1]->RemoveObserver(l.object);
         l.other.AddElement(l.elements[1]);
       }},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.what);
    LISTED listed;
    listed.object = new GRPOBJECT();
    for (GRPELEMENT*& element : listed.elements)
    {
      element = new GRPELEMENT();
      listed.object->AddElement(element);
    }
    ONNOTIFY deleter(GRPMSG_DRAWABLECHANGED, [&]() { test.act(listed); });
    deleter.SubscribeTo(listed.elements[1]);

    for (GRPSHADERPROGRAM& program : programs)
    {
      if (!listed.object)
        break;
      listed.object->SetProgram(&program);
      if (!listed.object)
        break;
      XVECTOR<GRPELEMENT*>* elements = listed.object->GetElements();
      for (uint32_t index = 0; index < elements->GetSize(); index++)
        EXPECT_EQ(elements->Get(index)->GetProgram(), &program) << index;
    }
    EXPECT_TRUE(deleter.Ran());
    delete listed.object;
  }
}
} // namespace
