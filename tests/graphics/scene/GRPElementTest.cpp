// Drawable elements without a GL context: settings and notifications, program selection, draw order,
// shared meshes, boxes, merging and baking node transforms into vertices (glm as the reference).
#include "GRPElement.h"
#include "GRPDeformer.h"
#include "GRPMaterial.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPShaderLibrary.h"
#include "GRPTexture.h"

#include "../../foundation/TraceCapture.h"
#include "MeshLetGoTestSupport.h"
#include "ObserverTestSupport.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Allocations too large for the machine answer null here, as they do without the sanitizer.
extern "C" const char* __asan_default_options()
{
  return "allocator_may_return_null=1";
}

namespace
{
// A mesh of count vertices at (base + i, 2 base + i, -i), normals (0, 0, 1), indices 0 .. count - 1.
GRPMESH* MakeMesh(int count, float base)
{
  std::vector<float> positions;
  std::vector<float> normals;
  std::vector<float> texcoords(static_cast<size_t>(2 * count), 0.0f);
  for (int vertex = 0; vertex < count; vertex++)
  {
    const float i = static_cast<float>(vertex);
    positions.insert(positions.end(), {base + i, 2.0f * base + i, -i});
    normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
  }
  GRPMESH* mesh = new GRPMESH();
  EXPECT_TRUE(mesh->LoadModel(count, positions.data(), normals.data(), texcoords.data()));
  return mesh;
}

std::vector<float> Positions(const GRPMESH* mesh)
{
  std::vector<float> values;
  for (int vertex = 0; vertex < mesh->GetNumVertex(); vertex++)
    values.insert(values.end(), mesh->GetVertexData()[vertex].position,
                  mesh->GetVertexData()[vertex].position + 3);
  return values;
}

std::vector<uint16_t> Indices(const GRPMESH* mesh)
{
  return std::vector<uint16_t>(mesh->GetIndexData(), mesh->GetIndexData() + mesh->GetNumIndex());
}

// A fan of three triangles from point 0 over points (j, j squared, 0), j = 0 to 4, built face by face,
// so that the mesh has a face list beside its arrays (9 vertices).
GRPMESH* MakeFacedMesh()
{
  XVECTOR<double> positions;
  XVECTOR<double> normals;
  XVECTOR<int32_t> indices;
  for (int point = 0; point < 5; point++)
  {
    for (double value : {1.0 * point, 1.0 * point * point, 0.0})
      positions.Add(value);
    for (double value : {0.0, 0.0, 1.0})
      normals.Add(value);
  }
  for (int32_t face = 1; face < 4; face++)
    for (int32_t index : {0, face, face + 1})
      indices.Add(index);
  GRPMESH* mesh = new GRPMESH();
  EXPECT_TRUE(mesh->CreateFaces(&positions, &indices, &normals));
  return mesh;
}

// What an owner that lets go of its mesh is given in its place.
GRPMESH* MakeGivenMesh()
{
  return MakeMesh(4, 7.0f);
}

// Elements that share one mesh: element 0 owns it or shows it through a handle, each other one shares
// it from the element its source names, straight from the owner or through a sharer.
struct SHARING
{
  const char* what;
  std::vector<int> sources; // the element each shares from; -1 for the owner
  bool handle;              // the owner shows its mesh through a handle
};

// A sharing made, over a mesh of MakeFacedMesh.
struct SHARED
{
  // The sharing's elements, then those asked for beyond them, without a mesh.
  std::vector<std::unique_ptr<GRPELEMENT>> elements;
  GRPMESH* mesh;
  std::vector<float> positions;
  std::vector<uint16_t> indices;
};

SHARED Share(const SHARING& sharing, size_t more)
{
  SHARED shared;
  for (size_t index = 0; index < sharing.sources.size() + more; index++)
    shared.elements.push_back(std::make_unique<GRPELEMENT>());
  shared.mesh = MakeFacedMesh();
  shared.positions = Positions(shared.mesh);
  shared.indices = Indices(shared.mesh);
  if (sharing.handle)
    shared.elements[0]->SetMeshHandle(std::shared_ptr<GRPMESH>(shared.mesh));
  else
    shared.elements[0]->SetMesh(shared.mesh);
  for (size_t index = 1; index < sharing.sources.size(); index++)
  {
    GRPELEMENT* source = shared.elements[static_cast<size_t>(sharing.sources[index])].get();
    shared.elements[index]->ShareMesh(source);
    EXPECT_EQ(shared.elements[index]->GetMesh(), source->GetMesh());
  }
  return shared;
}

// Runs the test once for each order of the numbers 0 to count - 1, traced after what.
template <typename TEST> void ForEveryOrder(size_t count, const std::string& what, TEST test)
{
  std::vector<size_t> order(count);
  for (size_t index = 0; index < count; index++)
    order[index] = index;
  do
  {
    std::string trace = what;
    for (size_t index : order)
      trace += " " + std::to_string(index);
    SCOPED_TRACE(trace);
    test(order);
  } while (std::next_permutation(order.begin(), order.end()));
}

// A mesh that claims more vertices than memory holds: copying it fails for want of memory.
GRPMESH* MakeUncopyableMesh()
{
  GRPMESH* mesh = MakeMesh(3, 1.0f);
  mesh->SetNumVertex(2000000000);
  return mesh;
}
} // namespace

TEST(GRPElementTest, Defaults)
{
  GRPELEMENT element;
  EXPECT_EQ(element.GetClassTag(), GRPNAMEDCLASSTAG_ELEMENT);
  EXPECT_EQ(element.GetSubjectType(), GRPSUBJECTTYPE_ELEMENT);
  EXPECT_EQ(element.GetPriority(), 100);
  EXPECT_EQ(element.GetRenderMode(), 4);
  EXPECT_EQ(element.GetFlags(), 31);
  EXPECT_EQ(element.GetBlendingMode(), GRPBLENDINGMODE_ADDITIVE);
  EXPECT_EQ(element.GetMesh(), nullptr);
  EXPECT_EQ(element.GetNode(), nullptr);
  EXPECT_EQ(element.GetProgram(), nullptr);
  EXPECT_TRUE(element.GetColor() == GRPCOLOR::WHITE);
  EXPECT_TRUE(element.GetCastsShadows());
  EXPECT_TRUE(element.IsLit());
  EXPECT_TRUE(element.GetFormatFlag1());
  EXPECT_FALSE(element.GetFormatFlag2());
  EXPECT_FALSE(element.IsMeshShared());
  EXPECT_FALSE(element.IsUploaded());
  const GRPBB* box = element.GetBoundingBox();
  EXPECT_EQ(box->minpoint.x, -1.0f);
  EXPECT_EQ(box->minpoint.y, -1.0f);
  EXPECT_EQ(box->minpoint.z, 0.0f);
  EXPECT_EQ(box->maxpoint.x, 1.0f);
  EXPECT_EQ(box->maxpoint.z, 1.0f);
  EXPECT_EQ(element.GetModelViewProjectionMatrix().GetData()[0], 1.0f);
  EXPECT_EQ(element.GetTextureMatrix().GetData()[15], 1.0f);
  EXPECT_EQ(GRPELEMENT::GetLightingQuality(), 5);
  EXPECT_FALSE(GRPELEMENT::GetLightsPresent());
}

TEST(GRPElementTest, ProgramAndPriorityChangesArePublished)
{
  GRPELEMENT element;
  RECORDER recorder;
  recorder.SubscribeTo(&element);
  GRPSHADERPROGRAM program;
  element.SetProgram(&program);
  element.SetProgram(&program);
  EXPECT_EQ(recorder.codes, std::vector<int32_t>{GRPMSG_DRAWABLECHANGED});
  element.SetPriority(100);
  EXPECT_EQ(recorder.codes.size(), 2u);
  EXPECT_EQ(element.GetProgram(), &program);
  recorder.UnsubscribeAll();
}

TEST(GRPElementTest, VisibilityTransparencyAndBlending)
{
  GRPELEMENT element;
  GRPNODE node;
  element.SetAlpha(1.0f);
  EXPECT_FALSE(element.IsVisible()); // no node
  element.SetNode(&node);
  for (auto [alpha, visible] : {std::pair{0.5f, false}, {0.51f, true}, {0.0f, false}})
  {
    element.SetAlpha(alpha);
    EXPECT_EQ(element.IsVisible(), visible) << alpha;
  }
  node.SetVisible(false);
  element.SetVisible(true);
  EXPECT_FALSE(element.IsVisible());

  EXPECT_FALSE(element.IsTransparent());
  GRPMATERIAL material;
  material.GetAttributes().SetOpacity(0.5f);
  node.SetMaterial(&material);
  EXPECT_TRUE(element.IsTransparent());
  node.SetMaterial(nullptr);
  element.SetTransparent(true);
  element.SetBlendingMode(GRPBLENDINGMODE_MULTIPLYADD);
  EXPECT_TRUE(element.IsTransparent());
  element.SetBlendingMode(GRPBLENDINGMODE_NONE);
  EXPECT_FALSE(element.IsTransparent());
  EXPECT_EQ(element.GetBlendingMode(), GRPBLENDINGMODE_NONE);
}

TEST(GRPElementTest, SetNodeOnlyDetachesOnceANodeIsSet)
{
  GRPELEMENT element;
  GRPNODE first;
  GRPNODE second;
  first.Update();
  EXPECT_FALSE(first.IsDirty());
  element.SetNode(&first);
  EXPECT_TRUE(first.IsDirty());
  ASSERT_TRUE(element.SetParent(&first));
  element.SetNode(&second);
  EXPECT_EQ(element.GetNode(), nullptr);
  EXPECT_EQ(element.GetParent(), nullptr);
  element.SetNode(&second);
  EXPECT_EQ(element.GetNode(), &second);
}

// A node deleted before its element, whether the element only names it as its node or also hangs on it:
// the element forgets it and behaves as an element without a node (nothing drawn, no program, no box
// work), instead of reading the freed node.
TEST(GRPElementTest, AnElementForgetsItsNodeWhenTheNodeIsDeleted)
{
  for (const bool attached : {false, true})
  {
    SCOPED_TRACE(attached ? "hanging on the node" : "naming the node only");
    GRPELEMENT element;
    element.SetMesh(MakeMesh(3, 1.0f));
    GRPNODE* node = new GRPNODE();
    element.SetNode(node);
    if (attached)
    {
      ASSERT_TRUE(element.SetParent(node));
    }
    ASSERT_TRUE(element.IsVisible());
    delete node;

    EXPECT_EQ(element.GetNode(), nullptr);
    EXPECT_EQ(element.GetParent(), nullptr);
    EXPECT_FALSE(element.IsVisible());
    EXPECT_FALSE(element.IsTransparent());
    EXPECT_EQ(element.SelectProgram(), nullptr);
    EXPECT_FALSE(element.BakeTransform(true));
    GRPMATRIX view;
    GRPMATRIX projection;
    EXPECT_TRUE(element.Draw(&view, &view, &projection));
    EXPECT_TRUE(element.GetSubjects().IsEmpty());
    // A new node is taken as by an element that never had one.
    GRPNODE next;
    element.SetNode(&next);
    EXPECT_EQ(element.GetNode(), &next);
  }
}

// Only the element's own node is forgotten: a node it named before and let go of may go at any time.
TEST(GRPElementTest, AnElementKeepsItsNodeWhenAFormerNodeIsDeleted)
{
  GRPELEMENT element;
  GRPNODE* former = new GRPNODE();
  GRPNODE current;
  element.SetNode(former);
  element.SetNode(nullptr);
  element.SetNode(&current);
  delete former;
  EXPECT_EQ(element.GetNode(), &current);
  EXPECT_TRUE(element.IsVisible());
}

TEST(GRPElementTest, SelectProgramByMaterialLightingAndDeformers)
{
  GRPSHADERLIBRARY::GetInstance()->Ini();
  GRPTEXTURE base;
  GRPTEXTURE reflection;
  GRPMATERIAL plain;
  GRPMATERIAL textured;
  GRPMATERIAL reflective;
  GRPMATERIAL both;
  textured.AddLayer(0, &base);
  reflective.AddLayer(10, &reflection);
  both.AddLayer(0, &base);
  both.AddLayer(10, &reflection);

  struct CASE
  {
    GRPMATERIAL* material;
    bool lit;
    bool lights;
    int32_t quality;
    const char16_t* expected; // null: no program
  };
  const CASE cases[] = {
      {nullptr, true, false, 5, u"Diffuse"},
      {nullptr, false, true, 5, u"Diffuse"},
      {nullptr, true, true, 1, u"DOTDiff"},
      {nullptr, true, true, 2, u"DOTDiff"},
      {nullptr, true, true, 3, u"DOTDiffPerFragment"},
      {nullptr, true, true, 5, u"DOTDiffPerFragment"},
      {nullptr, true, true, 6, nullptr},
      {&plain, true, true, 4, u"DOTDiffPerFragment"},
      {&textured, false, true, 5, u"Texture"},
      {&textured, true, true, 2, u"DOT3"},
      {&textured, true, true, 4, u"DOT3PerFragment"},
      {&textured, true, true, 0, nullptr},
      {&reflective, true, true, 0, u"ReflectiveDiffuse"},
      {&both, false, false, 5, u"ReflectiveTexture"},
  };
  GRPNODE node;
  GRPELEMENT element;
  EXPECT_EQ(element.SelectProgram(), nullptr);
  element.SetNode(&node);
  for (const CASE& test : cases)
  {
    node.SetMaterial(test.material);
    element.SetLit(test.lit);
    GRPELEMENT::SetLightsPresent(test.lights);
    GRPELEMENT::SetLightingQuality(test.quality);
    GRPSHADERPROGRAM* program = element.SelectProgram();
    const std::u16string name = program ? std::u16string(program->GetName()->Get()) : u"(none)";
    EXPECT_EQ(name, test.expected ? test.expected : u"(none)")
        << "lit " << test.lit << " lights " << test.lights << " quality " << test.quality;
  }
  // Deformers choose the morphing program whatever the material.
  GRPELEMENT sharer;
  GRPMESH mesh;
  sharer.SetSharedMesh(&mesh);
  sharer.SetNode(&node);
  GRPDEFORMER deformer;
  deformer.SetElement(&sharer);
  sharer.AddDeformer(&deformer);
  EXPECT_EQ(std::u16string(sharer.SelectProgram()->GetName()->Get()), u"Morph");
  GRPELEMENT::SetLightsPresent(false);
  GRPELEMENT::SetLightingQuality(5);
  GRPSHADERLIBRARY::DelInstance();
}

TEST(GRPElementTest, ComparatorOrdersByPriorityAndKeepsTiesInInsertionOrder)
{
  GRPELEMENT a;
  GRPELEMENT b;
  GRPELEMENT c;
  GRPELEMENT d;
  a.SetPriority(100);
  b.SetPriority(100);
  c.SetPriority(5);
  d.SetPriority(100);
  GRPELEMENT::COMPARATOR comparator;
  EXPECT_EQ(comparator.Compare(&a, &b), -1);
  EXPECT_EQ(comparator.Compare(&b, &a), -1);
  EXPECT_EQ(comparator.Compare(&c, &a), 1);

  XORDEREDLIST<GRPELEMENT*, GRPELEMENT::COMPARATOR> list;
  for (GRPELEMENT* element : {&a, &b, &c, &d})
    list.Add(element);
  std::vector<GRPELEMENT*> order;
  for (XLISTDATA<GRPELEMENT*>* entry = list.GetFirstNode(); entry; entry = entry->GetNext())
    order.push_back(entry->GetData());
  EXPECT_EQ(order, (std::vector<GRPELEMENT*>{&c, &a, &b, &d}));

  // Programs by their library index, then nodes with a material before those without.
  GRPSHADERPROGRAM first;
  GRPSHADERPROGRAM second;
  first.SetIndex(1);
  second.SetIndex(2);
  a.SetProgram(&second);
  b.SetProgram(&first);
  EXPECT_EQ(comparator.Compare(&b, &a), 1);
  EXPECT_EQ(comparator.Compare(&a, &b), -1);
  b.SetProgram(&second);
  GRPNODE plainnode;
  GRPNODE materialnode;
  GRPMATERIAL material;
  materialnode.SetMaterial(&material);
  a.SetNode(&plainnode);
  b.SetNode(&materialnode);
  EXPECT_EQ(comparator.Compare(&b, &a), 1);
  EXPECT_EQ(comparator.Compare(&a, &b), -1);
}

TEST(GRPElementTest, BoundingBoxFromTheVertices)
{
  GRPELEMENT element;
  const float same[] = {2, 3, 4, 2, 3, 4};
  const float zeros[] = {0, 0, 0, 0, 0, 0};
  GRPMESH* flat = new GRPMESH();
  ASSERT_TRUE(flat->LoadModel(2, same, zeros, zeros));
  element.SetMesh(flat);
  element.UpdateBoundingBox();
  const GRPBB* box = element.GetBoundingBox();
  EXPECT_EQ(box->minpoint.x, 2.0f);
  EXPECT_EQ(box->maxpoint.z, 4.0f);
  EXPECT_EQ(box->extents[0], 0.0f);

  element.SetMesh(MakeMesh(4, 1.0f)); // x 1..4, y 2..5, z -3..0
  element.UpdateBoundingBox();
  EXPECT_EQ(box->minpoint.x, 1.0f);
  EXPECT_EQ(box->maxpoint.x, 4.0f);
  EXPECT_EQ(box->minpoint.z, -3.0f);
  EXPECT_EQ(box->maxpoint.z, 0.0f);
  EXPECT_EQ(box->extents[1], 3.0f);

  element.GetBoundingBox()->fixed = true;
  element.SetMesh(MakeMesh(2, 50.0f));
  element.UpdateBoundingBox();
  EXPECT_EQ(box->maxpoint.x, 4.0f);
}

TEST(GRPElementTest, MakeMeshOwnCopiesTheArraysOnlyOfASharedMesh)
{
  GRPELEMENT owner;
  owner.SetMesh(MakeMesh(3, 1.0f));
  EXPECT_FALSE(owner.MakeMeshOwn());
  EXPECT_FALSE(owner.IsMeshShared());

  GRPELEMENT sharer;
  sharer.ShareMesh(&owner);
  EXPECT_TRUE(sharer.IsMeshShared());
  EXPECT_EQ(sharer.GetMesh(), owner.GetMesh());
  owner.GetMesh()->SetUploaded(true);
  ASSERT_TRUE(sharer.MakeMeshOwn());
  EXPECT_FALSE(sharer.IsMeshShared());
  EXPECT_NE(sharer.GetMesh(), owner.GetMesh());
  EXPECT_EQ(Positions(sharer.GetMesh()), Positions(owner.GetMesh()));
  EXPECT_EQ(Indices(sharer.GetMesh()), Indices(owner.GetMesh()));
  EXPECT_FALSE(sharer.GetMesh()->IsUploaded());
  EXPECT_EQ(sharer.GetMesh()->GetFaces().GetSize(), 0u);
}

// Sharers hold the owner's mesh: its deletion leaves them the very mesh, copied for none of them, which
// goes with the last of them.
TEST(GRPElementTest, DestroyingTheOwnerLeavesSharersItsMeshUntilTheLastOfThemGoes)
{
  auto owner = std::make_unique<GRPELEMENT>();
  owner->SetMesh(MakeMesh(5, 2.0f));
  const GRPMESH* mesh = owner->GetMesh();
  const std::vector<float> positions = Positions(mesh);
  const std::weak_ptr<GRPMESH> watch = owner->GetMeshHandle();
  GRPELEMENT first;
  auto second = std::make_unique<GRPELEMENT>();
  first.ShareMesh(owner.get());
  second->ShareMesh(owner.get());
  owner.reset();
  for (GRPELEMENT* sharer : {&first, second.get()})
  {
    EXPECT_EQ(sharer->GetMesh(), mesh);
    EXPECT_TRUE(sharer->IsMeshShared());
    EXPECT_EQ(Positions(sharer->GetMesh()), positions);
    EXPECT_EQ(Indices(sharer->GetMesh()), (std::vector<uint16_t>{0, 1, 2, 3, 4}));
  }
  second.reset();
  EXPECT_FALSE(watch.expired());
  first.SetMesh(nullptr);
  EXPECT_TRUE(watch.expired());
}

// A mesh shown through handles lives until the last element that shows it lets it go, whichever path
// lets it go: deletion, another mesh of its own, a private copy. Elements sharing an owner's handle
// need no copy when the owner goes. An element's handle is the share it holds its mesh by, its own
// mesh's too.
TEST(GRPElementTest, AMeshShownThroughHandlesGoesWithTheLastElementThatShowsIt)
{
  std::weak_ptr<GRPMESH> watch;
  auto owner = std::make_unique<GRPELEMENT>();
  GRPELEMENT shadow;
  GRPELEMENT replaced;
  GRPELEMENT copied;
  {
    std::shared_ptr<GRPMESH> handle(MakeMesh(4, 1.0f));
    watch = handle;
    owner->SetMeshHandle(handle);
    replaced.SetMeshHandle(handle);
    copied.SetMeshHandle(handle);
  }
  EXPECT_TRUE(owner->IsMeshShared());
  EXPECT_EQ(owner->GetMeshHandle().get(), owner->GetMesh());
  shadow.ShareMesh(owner.get());
  EXPECT_EQ(shadow.GetMeshHandle(), owner->GetMeshHandle());
  const GRPMESH* shown = owner->GetMesh();
  owner.reset();
  EXPECT_EQ(shadow.GetMesh(), shown);
  EXPECT_TRUE(shadow.IsMeshShared());
  EXPECT_EQ(watch.use_count(), 3);
  // A mesh of its own: the handle goes, the element owns the new mesh.
  replaced.SetMesh(MakeMesh(2, 5.0f));
  EXPECT_FALSE(replaced.IsMeshShared());
  EXPECT_EQ(replaced.GetMeshHandle().get(), replaced.GetMesh());
  ASSERT_TRUE(copied.MakeMeshOwn());
  EXPECT_EQ(copied.GetMeshHandle().get(), copied.GetMesh());
  EXPECT_NE(copied.GetMesh(), shown);
  EXPECT_EQ(Positions(copied.GetMesh()), Positions(shadow.GetMesh()));
  EXPECT_EQ(watch.use_count(), 1);
  // A plain shared mesh or none: the last handle goes, and the mesh with it.
  GRPMESH other;
  shadow.SetSharedMesh(&other);
  EXPECT_TRUE(watch.expired());
  // A mesh the element only points at has no handle.
  EXPECT_EQ(shadow.GetMeshHandle(), nullptr);
  shadow.SetMeshHandle(nullptr);
  EXPECT_EQ(shadow.GetMesh(), nullptr);
  EXPECT_FALSE(shadow.IsMeshShared());
}

// A handle is taken from the element that holds the mesh (GetMeshHandle), never made anew from its
// GetMesh(): given to another element, or back to the owner itself, it is one more share of the same
// mesh, which the owner then lets go of in every way, and goes, without freeing what the other shows.
TEST(GRPElementTest, AHandleTakenFromItsOwnerIsOneMoreShareOfTheMesh)
{
  const std::unique_ptr<GRPMESH> library(MakeGivenMesh());
  const std::vector<float> given = Positions(library.get());
  for (const bool rewrapped : {false, true})
    for (const MESHLETGO& way : MESHLETGOWAYS)
    {
      SCOPED_TRACE(std::string(way.what) + (rewrapped ? ", the owner showing its own handle" : ""));
      auto owner = std::make_unique<GRPELEMENT>();
      owner->SetMesh(MakeMesh(3, 1.0f));
      const GRPMESH* mesh = owner->GetMesh();
      const std::vector<float> positions = Positions(mesh);
      if (rewrapped)
      {
        owner->SetMeshHandle(owner->GetMeshHandle());
        EXPECT_EQ(owner->GetMesh(), mesh);
        EXPECT_TRUE(owner->IsMeshShared());
      }
      GRPELEMENT shower;
      shower.SetMeshHandle(owner->GetMeshHandle());
      ASSERT_EQ(shower.GetMesh(), mesh);
      GRPELEMENT other;
      other.SetMesh(MakeGivenMesh());
      way.letgo(*owner, MakeGivenMesh, other, library.get());
      if (way.shows)
      {
        EXPECT_EQ(Positions(owner->GetMesh()), given);
      }
      owner.reset();
      EXPECT_EQ(shower.GetMesh(), mesh);
      EXPECT_EQ(Positions(shower.GetMesh()), positions);
    }
}

// Each way of giving an element a mesh, given the same mesh again: the second call changes nothing,
// neither who owns the mesh nor how many hold it, and nothing is freed twice.
TEST(GRPElementTest, AMeshGivenTwiceChangesNothingTheSecondTime)
{
  struct GIVING
  {
    const char* what;
    void (*give)(GRPELEMENT& element, GRPELEMENT& owner, GRPMESH* library,
                 const std::shared_ptr<GRPMESH>& handle);
    bool shared;
  };
  const GIVING givings[] = {
      {"SetMesh",
       [](GRPELEMENT& element, GRPELEMENT&, GRPMESH*, const std::shared_ptr<GRPMESH>&)
       { element.SetMesh(element.GetMesh() ? element.GetMesh() : MakeMesh(3, 1.0f)); },
       false},
      {"ShareMesh",
       [](GRPELEMENT& element, GRPELEMENT& owner, GRPMESH*, const std::shared_ptr<GRPMESH>&)
       { element.ShareMesh(&owner); },
       true},
      {"SetSharedMesh",
       [](GRPELEMENT& element, GRPELEMENT&, GRPMESH* library, const std::shared_ptr<GRPMESH>&)
       { element.SetSharedMesh(library); },
       true},
      {"SetMeshHandle",
       [](GRPELEMENT& element, GRPELEMENT&, GRPMESH*, const std::shared_ptr<GRPMESH>& handle)
       { element.SetMeshHandle(handle); },
       true},
  };
  const std::unique_ptr<GRPMESH> library(MakeGivenMesh());
  for (const GIVING& giving : givings)
  {
    SCOPED_TRACE(giving.what);
    GRPELEMENT owner;
    owner.SetMesh(MakeMesh(2, 3.0f));
    const std::shared_ptr<GRPMESH> handle(MakeMesh(2, 4.0f));
    GRPELEMENT element;
    giving.give(element, owner, library.get(), handle);
    const GRPMESH* mesh = element.GetMesh();
    const long holders = element.GetMeshHandle().use_count();
    giving.give(element, owner, library.get(), handle);
    EXPECT_EQ(element.GetMesh(), mesh);
    EXPECT_EQ(element.IsMeshShared(), giving.shared);
    EXPECT_EQ(element.GetMeshHandle().use_count(), holders);
  }
}

// Elements that share one mesh, some through an element that shares it, deleted in every order: each
// shows the owner's very mesh, face list included, whether the owner lives or not. None ever reads a
// freed mesh.
TEST(GRPElementTest, MeshesSharedThroughSharersOutliveEveryDeletionOrder)
{
  const SHARING cases[] = {
      {"a sharer of a sharer", {-1, 0, 1}, false},
      {"a chain of five", {-1, 0, 1, 2, 3}, false},
      {"two sharers of one sharer", {-1, 0, 1, 1}, false},
      {"a sharer of a sharer of a handle", {-1, 0, 1}, true},
  };
  for (const SHARING& sharing : cases)
  {
    ForEveryOrder(sharing.sources.size(), sharing.what,
                  [&](const std::vector<size_t>& order)
                  {
                    SHARED shared = Share(sharing, 0);
                    for (size_t deleted : order)
                    {
                      shared.elements[deleted].reset();
                      for (const std::unique_ptr<GRPELEMENT>& element : shared.elements)
                      {
                        if (!element)
                          continue;
                        const GRPMESH* mesh = element->GetMesh();
                        ASSERT_NE(mesh, nullptr);
                        EXPECT_EQ(Positions(mesh), shared.positions);
                        EXPECT_EQ(Indices(mesh), shared.indices);
                        EXPECT_EQ(mesh->GetNumVertex(), 9);
                        EXPECT_EQ(mesh->GetNumFaces(), 3);
                        EXPECT_EQ(mesh, shared.mesh);
                        EXPECT_EQ(element->GetNumFaces(), 3);
                      }
                    }
                  });
  }
}

// Sharing from an element that shows this element's own mesh changes nothing: the mesh keeps its owner.
TEST(GRPElementTest, AnOwnerSharingFromItsOwnSharerKeepsItsMesh)
{
  auto owner = std::make_unique<GRPELEMENT>();
  owner->SetMesh(MakeMesh(3, 1.0f));
  GRPMESH* mesh = owner->GetMesh();
  GRPELEMENT sharer;
  sharer.ShareMesh(owner.get());
  GRPELEMENT further;
  further.ShareMesh(&sharer);
  owner->ShareMesh(&further);
  EXPECT_FALSE(owner->IsMeshShared());
  EXPECT_EQ(owner->GetMesh(), mesh);
  owner.reset();
  EXPECT_TRUE(sharer.IsMeshShared());
  EXPECT_EQ(sharer.GetMesh(), mesh);
  EXPECT_EQ(further.GetMesh(), mesh);
}

// An owner lets go of its mesh, in each way, while elements share it, straight or through a sharer:
// each sharer keeps showing the very mesh it showed, copied for none, and the owner shows what it was
// given. Then the elements go in every order, the other owner among them; none ever reads a freed mesh.
TEST(GRPElementTest, AnOwnerLettingGoOfItsMeshLeavesEachSharerWhatItShowedInEveryDeletionOrder)
{
  const SHARING cases[] = {
      {"one sharer", {-1, 0}, false},
      {"three sharers", {-1, 0, 0, 0}, false},
      {"a sharer of a sharer", {-1, 0, 1}, false},
      {"two sharers of one sharer", {-1, 0, 1, 1}, false},
      {"a chain of five", {-1, 0, 1, 2, 3}, false},
      {"a sharer of a sharer of a handle", {-1, 0, 1}, true},
  };
  const std::unique_ptr<GRPMESH> library(MakeGivenMesh());
  const std::vector<float> given = Positions(library.get());
  for (const SHARING& sharing : cases)
  {
    for (const MESHLETGO& way : MESHLETGOWAYS)
    {
      // The owner, its sharers, and last the other owner.
      const size_t other = sharing.sources.size();
      ForEveryOrder(other + 1, std::string(sharing.what) + ", " + way.what + ", deleted",
                    [&](const std::vector<size_t>& order)
                    {
                      SHARED shared = Share(sharing, 1);
                      std::vector<std::unique_ptr<GRPELEMENT>>& elements = shared.elements;
                      elements[other]->SetMesh(MakeGivenMesh());
                      way.letgo(*elements[0], MakeGivenMesh, *elements[other], library.get());
                      const auto check = [&]()
                      {
                        for (size_t index = 0; index <= other; index++)
                        {
                          const GRPELEMENT* element = elements[index].get();
                          if (!element)
                            continue;
                          const GRPMESH* mesh = element->GetMesh();
                          if (index == 0 && !way.shows)
                          {
                            EXPECT_EQ(mesh, nullptr);
                            continue;
                          }
                          ASSERT_NE(mesh, nullptr) << "element " << index;
                          if (index == 0 || index == other)
                          {
                            EXPECT_EQ(Positions(mesh), given) << "element " << index;
                            continue;
                          }
                          EXPECT_EQ(Positions(mesh), shared.positions) << "element " << index;
                          EXPECT_EQ(Indices(mesh), shared.indices) << "element " << index;
                          EXPECT_EQ(mesh, shared.mesh) << "element " << index;
                          EXPECT_TRUE(element->IsMeshShared()) << "element " << index;
                        }
                      };
                      check();
                      for (size_t deleted : order)
                      {
                        elements[deleted].reset();
                        check();
                      }
                    });
    }
  }
}

// An owner lets go, in whatever way, deletion included, of a mesh no memory could hold a copy of: its
// sharers, which need no copy, keep showing it, and can show another later.
TEST(GRPElementTest, SharersNeedNoMemoryWhenTheOwnerLetsGoOfTheMesh)
{
  const std::unique_ptr<GRPMESH> library(MakeGivenMesh());
  std::vector<MESHLETGO> ways(std::begin(MESHLETGOWAYS), std::end(MESHLETGOWAYS));
  ways.push_back({"deleted", nullptr, false});
  for (const MESHLETGO& way : ways)
  {
    SCOPED_TRACE(way.what);
    GRPELEMENT other;
    other.SetMesh(MakeGivenMesh());
    auto owner = std::make_unique<GRPELEMENT>();
    owner->SetMesh(MakeUncopyableMesh());
    GRPMESH* mesh = owner->GetMesh();
    GRPELEMENT sharer;
    GRPELEMENT further;
    sharer.ShareMesh(owner.get());
    further.ShareMesh(&sharer);
    tracecapture::StartCapture();
    if (way.letgo)
      way.letgo(*owner, MakeGivenMesh, other, library.get());
    else
      owner.reset();
    XTRACE::SetSink(nullptr);
    EXPECT_FALSE(tracecapture::Traced("GRPELEMENT::MakeMeshOwn"));
    for (GRPELEMENT* element : {&sharer, &further})
    {
      EXPECT_EQ(element->GetMesh(), mesh);
      EXPECT_TRUE(element->IsMeshShared());
      element->ShareMesh(&other);
      EXPECT_EQ(element->GetMesh(), other.GetMesh());
    }
  }
}

// An element that stops showing its owner's mesh, in whatever way, straight from the owner or through a
// sharer: the owner's deletion leaves what it shows as it is. No element watches another for its mesh.
TEST(GRPElementTest, AnElementNoLongerSharingAnOwnersMeshIsNotToldOfTheOwnersDeletion)
{
  struct LEAVING
  {
    const char* what;
    void (*leave)(GRPELEMENT& sharer, GRPELEMENT& other, GRPMESH* library);
  };
  const LEAVING leavings[] = {
      {"ShareMesh", [](GRPELEMENT& sharer, GRPELEMENT& other, GRPMESH*) { sharer.ShareMesh(&other); }},
      {"SetSharedMesh",
       [](GRPELEMENT& sharer, GRPELEMENT&, GRPMESH* library) { sharer.SetSharedMesh(library); }},
      // A sharer holds its mesh by a share, as the holder of a handle does: it owns the mesh it is given.
      {"SetMesh", [](GRPELEMENT& sharer, GRPELEMENT&, GRPMESH*) { sharer.SetMesh(MakeGivenMesh()); }},
      {"SetMeshHandle", [](GRPELEMENT& sharer, GRPELEMENT&, GRPMESH*)
       { sharer.SetMeshHandle(std::shared_ptr<GRPMESH>(MakeGivenMesh())); }},
      {"MakeMeshOwn", [](GRPELEMENT& sharer, GRPELEMENT&, GRPMESH*) { EXPECT_TRUE(sharer.MakeMeshOwn()); }},
  };
  const std::unique_ptr<GRPMESH> library(MakeGivenMesh());
  for (const LEAVING& leaving : leavings)
  {
    for (const bool through : {false, true})
    {
      SCOPED_TRACE(std::string(leaving.what) + (through ? " through a sharer" : " straight"));
      GRPELEMENT other;
      other.SetMesh(MakeGivenMesh());
      auto owner = std::make_unique<GRPELEMENT>();
      owner->SetMesh(MakeMesh(3, 1.0f));
      const std::vector<float> owned = Positions(owner->GetMesh());
      GRPELEMENT sharer;
      GRPELEMENT leaver;
      sharer.ShareMesh(owner.get());
      leaver.ShareMesh(through ? &sharer : owner.get());
      leaving.leave(leaver, other, library.get());
      EXPECT_EQ(owner->GetObserverCount(), 0);
      const GRPMESH* shown = leaver.GetMesh();
      const std::vector<float> positions = Positions(shown);
      const bool shared = leaver.IsMeshShared();
      owner.reset();
      EXPECT_EQ(leaver.GetMesh(), shown);
      EXPECT_EQ(leaver.IsMeshShared(), shared);
      EXPECT_EQ(Positions(leaver.GetMesh()), positions);
      EXPECT_EQ(Positions(sharer.GetMesh()), owned);
    }
  }
}

TEST(GRPElementTest, MergeAppendsVerticesAndOffsetsIndices)
{
  GRPELEMENT target;
  GRPMESH* four = MakeMesh(4, 0.0f);
  four->SetIndexData(std::unique_ptr<uint16_t[]>(new uint16_t[6]{0, 1, 2, 0, 2, 3}));
  four->SetNumIndex(6);
  target.SetMesh(four);
  target.GetMesh()->SetUploaded(true);
  GRPELEMENT other;
  other.SetMesh(MakeMesh(3, 10.0f));

  ASSERT_TRUE(target.Merge(&other));
  EXPECT_EQ(target.GetMesh()->GetNumVertex(), 7);
  EXPECT_EQ(Indices(target.GetMesh()), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
  EXPECT_EQ(target.GetMesh()->GetVertexData()[4].position[0], 10.0f);
  EXPECT_FALSE(target.GetMesh()->IsUploaded());
  EXPECT_EQ(other.GetMesh()->GetNumVertex(), 3);
  EXPECT_FALSE(target.Merge(nullptr));
  EXPECT_FALSE(target.Merge(&target));
}

TEST(GRPElementTest, MergeBeyondSixteenBitIndicesIsRefusedAndLosesNothing)
{
  tracecapture::StartCapture();
  GRPELEMENT target;
  target.SetMesh(MakeMesh(40000, 0.0f));
  GRPELEMENT other;
  other.SetMesh(MakeMesh(30000, 1.0f));
  const std::vector<float> before = Positions(target.GetMesh());
  EXPECT_FALSE(target.Merge(&other));
  EXPECT_TRUE(tracecapture::Traced("GRPELEMENT::Merge"));
  EXPECT_EQ(Positions(target.GetMesh()), before);
  EXPECT_EQ(other.GetMesh()->GetNumVertex(), 30000);
  XTRACE::SetSink(nullptr);
}

TEST(GRPElementTest, MergeOfASharedMeshBakesACopyAndLeavesTheSharedOneAlone)
{
  GRPNODE othernode;
  othernode.SetPosition(100.0f, 0.0f, 0.0f);
  GRPELEMENT owner;
  owner.SetMesh(MakeMesh(3, 1.0f));
  const std::vector<float> shared = Positions(owner.GetMesh());
  GRPELEMENT other;
  other.ShareMesh(&owner);
  other.SetNode(&othernode);

  GRPELEMENT target;
  target.SetMesh(MakeMesh(2, 0.0f));
  ASSERT_TRUE(target.Merge(&other));
  EXPECT_EQ(Positions(owner.GetMesh()), shared);
  ASSERT_EQ(target.GetMesh()->GetNumVertex(), 5);
  EXPECT_FLOAT_EQ(target.GetMesh()->GetVertexData()[2].position[0], 101.0f);
  EXPECT_EQ(Indices(target.GetMesh()), (std::vector<uint16_t>{0, 1, 2, 3, 4}));
}

TEST(GRPElementTest, BakePositionMovesTheVerticesAndDropsTheScale)
{
  GRPNODE node;
  node.SetPosition(1.0f, 0.0f, 0.0f);
  node.SetScale(2.0f);
  GRPELEMENT element;
  element.SetMesh(MakeMesh(3, 0.0f));
  element.SetNode(&node);
  element.GetMesh()->SetUploaded(true);
  ASSERT_TRUE(element.BakeTransform(true));
  EXPECT_EQ(Positions(element.GetMesh()), (std::vector<float>{1, 0, 0, 2, 1, -1, 3, 2, -2}));
  EXPECT_EQ(node.GetPosition()->x, 0.0f);
  EXPECT_EQ(node.GetScale()->x, 1.0f);
  EXPECT_FALSE(element.GetMesh()->IsUploaded());
}

TEST(GRPElementTest, BakeFullTransformAppliesTheNodeMatrix)
{
  GRPNODE node;
  node.SetPosition(1.0f, 2.0f, 3.0f);
  node.SetRotation(10.0f, 20.0f, 30.0f);
  node.SetScale(2.0f, 3.0f, 4.0f);
  node.GetGeometricMatrix()->BuildTranslation(0.5f, 0.0f, -0.5f);
  node.SetHasGeometricTransform(true);
  GRPELEMENT element;
  element.SetMesh(MakeMesh(4, 1.0f));
  element.SetNode(&node);
  element.GetBoundingBox()->lastnine[5] = 2.0f;
  const std::vector<float> before = Positions(element.GetMesh());
  ASSERT_TRUE(element.BakeTransform(false));

  glm::mat4 rotation(1.0f);
  rotation = glm::rotate(rotation, glm::radians(30.0f), glm::vec3(0, 0, 1));
  rotation = glm::rotate(rotation, glm::radians(20.0f), glm::vec3(0, 1, 0));
  rotation = glm::rotate(rotation, glm::radians(10.0f), glm::vec3(1, 0, 0));
  const glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) * rotation *
                          glm::scale(glm::mat4(1.0f), glm::vec3(2, 3, 4)) *
                          glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.0f, -0.5f));
  const glm::vec3 normal = glm::vec3(rotation * glm::vec4(0, 0, 1, 0));
  glm::vec3 low(1e9f);
  glm::vec3 high(-1e9f);
  for (int vertex = 0; vertex < 4; vertex++)
  {
    const size_t first = static_cast<size_t>(3 * vertex);
    const glm::vec3 expected =
        glm::vec3(model * glm::vec4(before[first], before[first + 1], before[first + 2], 1));
    const GRPVERTEX& record = element.GetMesh()->GetVertexData()[vertex];
    for (int axis = 0; axis < 3; axis++)
    {
      EXPECT_NEAR(record.position[axis], expected[axis], 1e-4f) << "vertex " << vertex << " axis " << axis;
      EXPECT_NEAR(record.normal[axis], normal[axis], 1e-5f);
    }
    low = glm::min(low, expected);
    high = glm::max(high, expected);
  }
  const GRPBB* box = element.GetBoundingBox();
  EXPECT_NEAR(box->minpoint.y, low.y, 1e-4f);
  EXPECT_NEAR(box->maxpoint.z, high.z, 1e-4f);
  EXPECT_NEAR(box->extents[0], high.x - low.x, 1e-4f);
  EXPECT_EQ(box->lastnine[5], 6.0f); // times the scale's y

  EXPECT_EQ(node.GetPosition()->z, 0.0f);
  EXPECT_EQ(node.GetRotation()->y, 0.0f);
  EXPECT_EQ(node.GetScale()->y, 1.0f);
  EXPECT_FALSE(node.HasGeometricTransform());
  EXPECT_EQ(node.GetGeometricMatrix()->GetData()[12], 0.0f);
  EXPECT_TRUE(node.IsPositionChanged());
}

TEST(GRPElementTest, BakingASharedMeshNeverWritesIntoIt)
{
  GRPNODE node;
  node.SetPosition(5.0f, 0.0f, 0.0f);
  GRPELEMENT owner;
  owner.SetMesh(MakeMesh(3, 1.0f));
  const std::vector<float> shared = Positions(owner.GetMesh());
  for (bool translationonly : {true, false})
  {
    GRPELEMENT sharer;
    sharer.ShareMesh(&owner);
    sharer.SetNode(&node);
    node.SetPosition(5.0f, 0.0f, 0.0f);
    ASSERT_TRUE(sharer.BakeTransform(translationonly));
    EXPECT_FALSE(sharer.IsMeshShared());
    EXPECT_NE(sharer.GetMesh(), owner.GetMesh());
    EXPECT_FLOAT_EQ(sharer.GetMesh()->GetVertexData()[0].position[0], 6.0f);
    EXPECT_EQ(Positions(owner.GetMesh()), shared);
  }
}

TEST(GRPElementTest, ASharedMeshThatCannotBeCopiedIsNeitherBakedNorReplaced)
{
  tracecapture::StartCapture();
  GRPNODE node;
  node.SetPosition(5.0f, 0.0f, 0.0f);
  GRPELEMENT owner;
  owner.SetMesh(MakeUncopyableMesh());
  const float x = owner.GetMesh()->GetVertexData()[0].position[0];
  GRPELEMENT sharer;
  sharer.ShareMesh(&owner);
  sharer.SetNode(&node);

  EXPECT_FALSE(sharer.MakeMeshOwn());
  EXPECT_TRUE(tracecapture::Traced("GRPELEMENT::MakeMeshOwn"));
  EXPECT_TRUE(sharer.IsMeshShared());
  EXPECT_EQ(sharer.GetMesh(), owner.GetMesh());
  for (bool translationonly : {true, false})
  {
    EXPECT_FALSE(sharer.BakeTransform(translationonly));
    EXPECT_EQ(owner.GetMesh()->GetVertexData()[0].position[0], x);
    EXPECT_EQ(node.GetPosition()->x, 5.0f);
  }
  EXPECT_TRUE(tracecapture::Traced("GRPELEMENT::BakeFullTransform"));
  // Back to its true size before the owner deletes it.
  owner.GetMesh()->SetNumVertex(3);
  XTRACE::SetSink(nullptr);
}

TEST(GRPElementTest, ElementsWithoutAMeshOrNodeRefuseGeometryWork)
{
  GRPELEMENT element;
  EXPECT_FALSE(element.BakeTransform(true));
  EXPECT_FALSE(element.BakeTransform(false));
  EXPECT_FALSE(element.SetFaceBuffers());
  EXPECT_EQ(element.GetNumFaces(), 0);
  EXPECT_FALSE(element.UploadBuffers());
  element.UpdateBoundingBox();
  EXPECT_EQ(element.GetBoundingBox()->maxpoint.x, 1.0f);
}
