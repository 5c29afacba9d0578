// The object library without GL: meshes by name with replacement, items and the elements made from
// them, the singleton's life, and deleting objects whose elements share library meshes and use
// library materials and textures.
#include "GRPObjectLibrary.h"

#include "../../foundation/FileTestSupport.h"
#include "GRPElement.h"
#include "GRPLoader.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPObjectLibraryItem.h"
#include "GRPShaderProgram.h"
#include "GRPTexture.h"

#include <atomic>
#include <memory>
#include <thread>

namespace
{
// Vertex i sits at x = i and index i points at vertex i, so a count of 3 gives x = 0, 1, 2 with
// indices 0, 1, 2. Later checks read these values back to tell an untouched mesh from a changed
// one. The mesh comes back as a raw pointer that the caller must delete unless the library accepts
// it.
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

// Locals of a test body are destroyed before TearDown runs, so elements on the stack are gone
// before the library whose meshes they share. The library member dangles once a test calls
// DelInstance, and must be fetched again before further use.
class GRPObjectLibraryTest : public filetest::FilesFixture
{
protected:
  void SetUp() override
  {
    // The base set-up comes first because GetInstance answers null when no factory is installed.
    FilesFixture::SetUp();
    library = GRPOBJECTLIBRARY::GetInstance();
    ASSERT_NE(library, nullptr);
  }
  void TearDown() override
  {
    // A test may already have deleted the library; DelInstance then only returns false.
    GRPOBJECTLIBRARY::DelInstance();
    GRPMATERIALLIBRARY::DelInstance();
    FilesFixture::TearDown();
  }
  GRPOBJECTLIBRARY* library = nullptr;
};

TEST_F(GRPObjectLibraryTest, MeshesByNameWithReplacement)
{
  EXPECT_EQ(library->GetMesh(XT("cube")), nullptr);
  GRPMESH* first = MakeMesh(3);
  GRPMESH* second = MakeMesh(6);
  ASSERT_TRUE(library->AddMesh(XT("cube"), first));
  EXPECT_EQ(library->GetMesh(XT("cube")), first);
  // Lookup is case-sensitive: "Cube" does not find "cube".
  EXPECT_EQ(library->GetMesh(XT("Cube")), nullptr);

  // An element still sharing the replaced mesh keeps drawing it until the library goes.
  GRPELEMENT user;
  user.SetSharedMesh(first);
  ASSERT_TRUE(library->AddMesh(XT("cube"), second));
  EXPECT_EQ(library->GetMesh(XT("cube")), second);
  // A count of 3 rather than 6 shows that the element still reads the replaced mesh, which must
  // not be deleted on replacement.
  EXPECT_EQ(user.GetMesh()->GetNumVertex(), 3);
  // Storing the current mesh again changes nothing; the same mesh under two names is deleted once.
  EXPECT_TRUE(library->AddMesh(XT("cube"), second));
  EXPECT_TRUE(library->AddMesh(XT("box"), second));
  EXPECT_EQ(library->GetMesh(XT("box")), second);
  EXPECT_FALSE(library->AddMesh(XT("none"), nullptr));
  GRPMESH* unnamed = MakeMesh(1);
  EXPECT_FALSE(library->AddMesh(nullptr, unnamed));
  // A refused mesh stays with the caller, so it has to be deleted here.
  delete unnamed;
  EXPECT_EQ(library->GetSubjectType(), GRPSUBJECTTYPE_OBJECTLIBRARY);
}

TEST_F(GRPObjectLibraryTest, ItemsInstantiateElementsSharingTheMesh)
{
  GRPMESH* mesh = MakeMesh(3);
  ASSERT_TRUE(library->AddMesh(XT("cube"), mesh));
  GRPMATERIAL material;
  GRPSHADERPROGRAM shaderprogram;
  GRPSHADERPROGRAM* program = &shaderprogram;
  GRPNODE node;
  node.SetMaterial(&material);
  GRPELEMENT source;
  source.SetSharedMesh(mesh);
  source.SetNode(&node);
  source.SetProgram(program);
  ASSERT_TRUE(library->AddItem(XT("crate"), &source));
  // Clearing the source's program after AddItem proves that the item keeps its own record of it:
  // the checks below still expect the program on the item and on the elements made from it.
  source.SetProgram(nullptr);

  GRPOBJECTLIBRARYITEM* item = library->FindItem(XT("crate"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetName()->Compare(XT("crate")), 0);
  EXPECT_EQ(item->GetMesh(), mesh);
  EXPECT_EQ(item->GetMaterial(), &material);
  EXPECT_EQ(item->GetProgram(), program);
  EXPECT_EQ(library->FindItem(XT("barrel")), nullptr);
  EXPECT_EQ(library->CreateElement(XT("barrel")), nullptr);

  GRPELEMENT* first = library->CreateElement(XT("crate"));
  GRPELEMENT* second = library->CreateElement(XT("crate"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Elements of one item share the mesh but each get their own node, so one can be placed without
  // moving the other.
  EXPECT_NE(first->GetNode(), second->GetNode());
  EXPECT_EQ(first->GetMesh(), mesh);
  EXPECT_EQ(second->GetMesh(), mesh);
  EXPECT_TRUE(first->IsMeshShared());
  EXPECT_EQ(first->GetProgram(), program);
  EXPECT_EQ(first->GetNode()->GetMaterial(), &material);
  // The caller owns element and node; the mesh outlives them.
  GRPNODE* firstnode = first->GetNode();
  // The node pointer is fetched first, because deleting the element leaves its node alive and
  // nothing else here would reach it.
  delete first;
  delete firstnode;
  EXPECT_EQ(library->GetMesh(XT("cube")), mesh);
  EXPECT_EQ(second->GetMesh()->GetNumVertex(), 3);
  GRPNODE* secondnode = second->GetNode();
  delete second;
  delete secondnode;

  // A taken name adds a second entry that lookups do not reach.
  GRPELEMENT other;
  ASSERT_TRUE(library->AddItem(XT("crate"), &other));
  EXPECT_EQ(library->FindItem(XT("crate")), item);
}

TEST_F(GRPObjectLibraryTest, ItemOfAnElementWithoutNodeSetsNoMaterial)
{
  // This source has neither node nor mesh. CreateElement still supplies a node, so callers can
  // rely on one, but its material and the element's mesh stay null.
  GRPELEMENT source;
  ASSERT_TRUE(library->AddItem(XT("bare"), &source));
  EXPECT_FALSE(library->AddItem(XT("none"), nullptr));
  GRPELEMENT* element = library->CreateElement(XT("bare"));
  ASSERT_NE(element, nullptr);
  ASSERT_NE(element->GetNode(), nullptr);
  EXPECT_EQ(element->GetNode()->GetMaterial(), nullptr);
  EXPECT_EQ(element->GetMesh(), nullptr);
  GRPNODE* node = element->GetNode();
  delete element;
  delete node;
}

TEST_F(GRPObjectLibraryTest, DelInstanceThenGetInstanceGivesANewEmptyLibrary)
{
  ASSERT_TRUE(library->AddMesh(XT("cube"), MakeMesh(3)));
  EXPECT_TRUE(GRPOBJECTLIBRARY::DelInstance());
  EXPECT_FALSE(GRPOBJECTLIBRARY::DelInstance());
  library = GRPOBJECTLIBRARY::GetInstance();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->GetMesh(XT("cube")), nullptr);
  EXPECT_EQ(library->FindItem(XT("cube")), nullptr);
}

TEST_F(GRPObjectLibraryTest, NoLibraryWithoutTheLockItNeeds)
{
  // The instance made in SetUp has to go first, so that GetInstance must try to create one while
  // no factory is there.
  GRPOBJECTLIBRARY::DelInstance();
  XFACTORY::SetInstance(nullptr);
  EXPECT_EQ(GRPOBJECTLIBRARY::GetInstance(), nullptr);
  EXPECT_NE(filetest::TraceLines().find("GRPOBJECTLIBRARY::GetInstance : no mutex"), std::string::npos);
  // TearDown needs the factory back. The checks above are EXPECTs, which carry on after a failure,
  // so this line is still reached.
  XFACTORY::SetInstance(factory);
}

TEST_F(GRPObjectLibraryTest, ObjectsOfLibraryPartsDieBeforeTheLibrariesWithoutDoubleFrees)
{
  GRPMATERIALLIBRARY* materials = GRPMATERIALLIBRARY::GetInstance();
  ASSERT_NE(materials, nullptr);
  GRPMATERIAL* textured = materials->CreateMaterialFromTexture(new GRPTEXTURE());
  ASSERT_NE(textured, nullptr);
  GRPMATERIAL* plain = materials->CreateMaterial(XT("plain"));
  ASSERT_NE(plain, nullptr);

  GRPMESH* mesh = MakeMesh(3);
  ASSERT_TRUE(library->AddMesh(XT("cube"), mesh));
  GRPNODE node;
  node.SetMaterial(textured);
  GRPELEMENT source;
  source.SetSharedMesh(mesh);
  source.SetNode(&node);
  ASSERT_TRUE(library->AddItem(XT("crate"), &source));

  // The two rounds cover both ways for an object to end: after a merge, with baked geometry of its
  // own, and unmerged, with three elements still sharing the library mesh.
  for (int round = 0; round < 2; round++)
  {
    GRPOBJECT* object = new GRPOBJECT();
    for (int index = 0; index < 3; index++)
    {
      GRPELEMENT* element = library->CreateElement(XT("crate"));
      ASSERT_NE(element, nullptr);
      object->AddNode(element->GetNode());
      object->AddElement(element);
    }
    object->SetMaterial(plain);
    // The first round merges: baking takes private copies and the library mesh stays as it was.
    if (round == 0)
    {
      // Moving the second element's node makes a wrong bake visible: done in the library mesh
      // itself, it would shift vertex 2 from x = 2 to x = 5, and the check after the loop would
      // fail.
      object->GetNodes()->Get(1)->SetPosition(3.0f, 0.0f, 0.0f);
      ASSERT_TRUE(object->MergeElements());
    }
    delete object;
  }
  EXPECT_EQ(mesh->GetNumVertex(), 3);
  EXPECT_EQ(mesh->GetVertexData()[2].position[0], 2.0f);
  EXPECT_EQ(materials->FindMaterial(XT("plain")), plain);
}

TEST_F(GRPObjectLibraryTest, LoadingThreadAndMainThreadAddAtOnce)
{
  std::atomic<bool> go(false);
  std::thread other(
      [&]
      {
        // Waiting for the flag keeps this thread from running through its adds before the main
        // thread is ready, so the two loops are likely to overlap.
        while (!go)
          std::this_thread::yield();
        for (int index = 0; index < 200; index++)
          library->AddMesh(XT("loader"), MakeMesh(1));
      });
  go = true;
  for (int index = 0; index < 200; index++)
  {
    library->AddMesh(XT("main"), MakeMesh(1));
    // The result is ignored because the other thread may not have added its mesh yet; the call is
    // there to run a lookup alongside the adds.
    library->GetMesh(XT("loader"));
  }
  // Joining comes before the checks and before TearDown deletes the library the thread uses. No
  // ASSERT may stand between starting and joining, since returning early would destroy a joinable
  // thread and terminate the program.
  other.join();
  EXPECT_NE(library->GetMesh(XT("main")), nullptr);
  EXPECT_NE(library->GetMesh(XT("loader")), nullptr);
}
} // namespace

TEST_F(GRPObjectLibraryTest, OwnsOneLoaderQueueThatGoesWithItsTasks)
{
  GRPOBJECTLIBRARY* library = GRPOBJECTLIBRARY::GetInstance();
  ASSERT_NE(nullptr, library);
  GRPLOADER* loader = library->GetLoader();
  ASSERT_NE(nullptr, loader);
  EXPECT_EQ(loader, library->GetLoader());
  // A task never started is deleted with the library's loader.
  GRPLOADERTASK* task = loader->CreateTask(XT("model.fbx"));
  ASSERT_NE(nullptr, task);
  // Once added, the task belongs to the loader, so the test never deletes it.
  ASSERT_TRUE(loader->AddTask(task));
  ASSERT_TRUE(GRPOBJECTLIBRARY::DelInstance());
  library = GRPOBJECTLIBRARY::GetInstance();
  ASSERT_NE(nullptr, library->GetLoader());
  // The new library starts with an empty queue, so the task did not carry over.
  EXPECT_TRUE(library->GetLoader()->GetTasks()->IsEmpty());
  GRPOBJECTLIBRARY::DelInstance();
}
