// Skin set-up without GL: the bones and weights written into the vertices, the bone limit, the checks
// on bone indices a mesh already carries, the program and node it prepares, and who deletes whom.
#include "GRPSkin.h"
#include "DeformerTestSupport.h"
#include "GRPMaterial.h"
#include "GRPObserver.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPSkinCluster.h"
#include "GRPSkinLimb.h"
#include "GRPSkinPose.h"

#include "../foundation/TraceCapture.h"
#include "../graphics/scene/ObserverTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace deformertest;

namespace
{
struct INFLUENCE
{
  std::array<float, 4> indices;
  std::array<float, 4> weights;
};

class GRPSkinTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    GRPSHADERLIBRARY::GetInstance()->Ini();
    element.SetNode(&node);
  }
  void TearDown() override
  {
    element.SetSkin(nullptr);
    XTRACE::SetSink(nullptr);
    GRPSHADERLIBRARY::DelInstance();
  }

  // A cluster over the control points with their weights; the test keeps it.
  GRPSKINCLUSTER* Cluster(std::vector<uint32_t> points, std::vector<double> weights)
  {
    clusters.push_back(std::make_unique<GRPSKINCLUSTER>());
    for (uint32_t point : points)
      clusters.back()->GetIndices().Add(point);
    for (double weight : weights)
      clusters.back()->GetWeights().Add(weight);
    return clusters.back().get();
  }

  INFLUENCE Influence(int32_t vertex)
  {
    const GRPVERTEX& v = element.GetMesh()->GetVertexData()[vertex];
    return {{v.boneindices[0], v.boneindices[1], v.boneindices[2], v.boneindices[3]},
            {v.boneweights[0], v.boneweights[1], v.boneweights[2], v.boneweights[3]}};
  }

  GRPNODE node;
  GRPELEMENT element;
  GRPSKIN skin;
  std::vector<std::unique_ptr<GRPSKINCLUSTER>> clusters;
};
} // namespace

TEST_F(GRPSkinTest, IniWritesTheFirstFourClustersOfEachControlPointWithTheirWeightsAsStored)
{
  // Control points 0 to 3 of one square (vertices 0, 1, 2 and 3, 4, 5 are corners a b c, a c d).
  element.SetMesh(MakeMesh(Square(0.0f, 0.0f, 1.0f, 0)));
  // Point 0: five clusters, the first four kept in cluster order, weights not renormalised.
  // Point 1: listed twice in cluster 1, the last listing counts. Point 2: cluster 4 alone.
  // Point 3: no cluster.
  for (GRPSKINCLUSTER* cluster :
       {Cluster({0}, {0.5}), Cluster({1, 0, 1}, {0.1, 0.25, 0.75}), Cluster({0}, {0.125}),
        Cluster({0, 5}, {0.375, 1.0}), Cluster({0, 2}, {0.0625, 0.9})})
    ASSERT_TRUE(skin.AddCluster(cluster));
  element.SetSkin(&skin);
  ASSERT_TRUE(skin.Ini());

  const INFLUENCE point0 = {{0, 1, 2, 3}, {0.5f, 0.25f, 0.125f, 0.375f}};
  const INFLUENCE point1 = {{1, 0, 0, 0}, {0.75f, 0, 0, 0}};
  const INFLUENCE point2 = {{4, 0, 0, 0}, {0.9f, 0, 0, 0}};
  const INFLUENCE point3 = {{0, 0, 0, 0}, {0, 0, 0, 0}};
  const INFLUENCE expected[6] = {point0, point1, point2, point0, point2, point3};
  for (int32_t vertex = 0; vertex < 6; vertex++)
  {
    const INFLUENCE influence = Influence(vertex);
    EXPECT_EQ(influence.indices, expected[vertex].indices) << "vertex " << vertex;
    EXPECT_EQ(influence.weights, expected[vertex].weights) << "vertex " << vertex;
  }
  XVECTOR<GRPVERTEX_CHANNEL>& channels = element.GetMesh()->GetChannels();
  ASSERT_EQ(channels.GetSize(), 2u);
  EXPECT_EQ(channels.Get(0), GRPVERTEX_CHANNEL_BONEINDICES);
  EXPECT_EQ(channels.Get(1), GRPVERTEX_CHANNEL_BONEWEIGHTS);

  // A second Ini (a later file loaded into the object) keeps the vertices and adds no channel.
  element.GetMesh()->GetVertexData()[3].boneweights[0] = 0.2f;
  ASSERT_TRUE(skin.Ini());
  EXPECT_EQ(channels.GetSize(), 2u);
  EXPECT_FLOAT_EQ(element.GetMesh()->GetVertexData()[3].boneweights[0], 0.2f);
}

TEST_F(GRPSkinTest, IniPicksTheProgramAndTakesTheNodeOutOfItsScaleAndGeometricTransform)
{
  element.SetMesh(MakeMesh(Square(0.0f, 0.0f, 1.0f, 0)));
  element.SetSkin(&skin);
  node.SetPosition(1.0f, 2.0f, 3.0f);
  node.SetRotation(0.0f, 0.0f, 90.0f);
  node.SetScale(4.0f);
  node.SetHasGeometricTransform(true);
  ASSERT_TRUE(skin.Ini());
  ASSERT_NE(element.GetProgram(), nullptr);
  EXPECT_STREQ(element.GetProgram()->GetKey(), "SKD");
  EXPECT_FALSE(node.HasGeometricTransform());
  const GRPVECTOR* scale = node.GetScale();
  EXPECT_EQ((std::array<float, 3>{scale->x, scale->y, scale->z}), (std::array<float, 3>{1, 1, 1}));
  // The root matrix: the node's rotation and position without the scale.
  const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  for (int i = 0; i < 16; i++)
    EXPECT_NEAR(skin.GetRootMatrix().GetData()[i], expected[i], 1e-6f) << i;

  GRPMATERIAL material;
  node.SetMaterial(&material);
  ASSERT_TRUE(skin.Ini());
  EXPECT_STREQ(element.GetProgram()->GetKey(), "SKN");
  node.SetMaterial(nullptr);
}

TEST_F(GRPSkinTest, ASkinTakesNoMoreBonesThanTheProgramsHold)
{
  tracecapture::StartCapture();
  for (int32_t bone = 0; bone < GRPSKIN_MAXBONES; bone++)
    ASSERT_TRUE(skin.AddCluster(Cluster({static_cast<uint32_t>(bone)}, {1.0})));
  EXPECT_FALSE(skin.AddCluster(Cluster({0}, {1.0})));
  EXPECT_TRUE(tracecapture::Traced("GRPSKIN::AddCluster"));
  EXPECT_EQ(skin.GetClusters().GetSize(), static_cast<uint32_t>(GRPSKIN_MAXBONES));
  EXPECT_FALSE(skin.AddCluster(nullptr));

  // The 32 bones a mesh then gets stay inside the programs' arrays.
  std::vector<TRIANGLE> triangles;
  for (int32_t point = 0; point < GRPSKIN_MAXBONES; point += 4)
  {
    const std::vector<TRIANGLE> square = Square(0.0f, 0.0f, 1.0f, point);
    triangles.insert(triangles.end(), square.begin(), square.end());
  }
  element.SetMesh(MakeMesh(triangles));
  element.SetSkin(&skin);
  ASSERT_TRUE(skin.Ini());
  for (int32_t vertex = 0; vertex < element.GetMesh()->GetNumVertex(); vertex++)
  {
    const INFLUENCE influence = Influence(vertex);
    EXPECT_GE(influence.indices[0], 0.0f);
    EXPECT_LT(influence.indices[0], static_cast<float>(GRPSKIN_MAXBONES));
    EXPECT_EQ(influence.weights[0], 1.0f);
  }
}

TEST_F(GRPSkinTest, BoneIndicesAMeshAlreadyCarriesMustLieWithinTheProgramsArrays)
{
  element.SetMesh(MakeMesh(Square(0.0f, 0.0f, 1.0f, 0)));
  element.SetSkin(&skin);
  GRPMESH* mesh = element.GetMesh();
  mesh->GetChannels().Add(GRPVERTEX_CHANNEL_BONEINDICES);
  mesh->GetChannels().Add(GRPVERTEX_CHANNEL_BONEWEIGHTS);
  ASSERT_TRUE(skin.AddCluster(Cluster({0}, {1.0})));

  // In range: the records stay as they are (the cluster would have written bone 0 there).
  mesh->GetVertexData()[2].boneindices[3] = 31.0f;
  mesh->GetVertexData()[2].boneweights[3] = 0.5f;
  ASSERT_TRUE(skin.Ini());
  EXPECT_STREQ(element.GetProgram()->GetKey(), "SKD");
  EXPECT_EQ(Influence(2).indices, (std::array<float, 4>{0, 0, 0, 31}));
  EXPECT_EQ(Influence(0).weights, (std::array<float, 4>{0, 0, 0, 0}));

  for (float bad : {32.0f, -1.0f, -0.5f, 1e30f, std::nanf("")})
  {
    tracecapture::StartCapture();
    element.SetProgram(nullptr);
    mesh->GetVertexData()[4].boneindices[1] = bad;
    EXPECT_FALSE(skin.Ini()) << bad;
    EXPECT_TRUE(tracecapture::Traced("GRPSKIN::Ini")) << bad;
    EXPECT_EQ(element.GetProgram(), nullptr) << bad;
  }
}

TEST_F(GRPSkinTest, IniRefusesWhatItCannotSkinAndChangesNothing)
{
  ASSERT_TRUE(skin.AddCluster(Cluster({0, 1, 2}, {1.0, 1.0, 1.0})));

  // No element.
  tracecapture::StartCapture();
  EXPECT_FALSE(skin.Ini());
  EXPECT_TRUE(tracecapture::Traced("GRPSKIN::Ini"));

  // No mesh, or a mesh without vertices: accepted, nothing done.
  element.SetSkin(&skin);
  EXPECT_TRUE(skin.Ini());
  element.SetMesh(new GRPMESH());
  EXPECT_TRUE(skin.Ini());
  EXPECT_EQ(element.GetProgram(), nullptr);

  // Vertices that are not one per face corner: the corners would name vertices past the array.
  const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  const float texcoords[] = {0, 0, 1, 0, 0, 1};
  GRPMESH* flat = new GRPMESH();
  ASSERT_TRUE(flat->LoadModel(3, positions, normals, texcoords));
  element.SetMesh(flat);
  tracecapture::StartCapture();
  EXPECT_FALSE(skin.Ini());
  EXPECT_TRUE(tracecapture::Traced("GRPSKIN::Ini"));
  EXPECT_EQ(flat->GetChannels().GetSize(), 0u);
  EXPECT_EQ(element.GetProgram(), nullptr);

  // Faces added to a mesh after it was expanded.
  GRPMESH* grown = MakeMesh(Square(0.0f, 0.0f, 1.0f, 0));
  grown->GetFaces().Add(new GRPFACE());
  element.SetMesh(grown);
  EXPECT_FALSE(skin.Ini());
  EXPECT_EQ(grown->GetVertexData()[0].boneweights[0], 0.0f);

  // A skinned element always hangs on a node.
  element.SetMesh(MakeMesh(Square(0.0f, 0.0f, 1.0f, 0)));
  GRPELEMENT orphan;
  orphan.SetMesh(MakeMesh(Square(0.0f, 0.0f, 1.0f, 0)));
  GRPSKIN lonely;
  orphan.SetSkin(&lonely);
  tracecapture::StartCapture();
  EXPECT_FALSE(lonely.Ini());
  EXPECT_TRUE(tracecapture::Traced("GRPSKIN::Ini"));
  orphan.SetSkin(nullptr);
}

// Limbs are nodes, which may be deleted at any time: a cluster watches its limbs and forgets one that
// goes, so that the skin no longer reads it (its bone keeps the last matrix it had), a limb given twice
// or named by two clusters included; a pose forgets its node the same way. A cluster or pose deleted
// first is no longer told of its limb's or node's going.
TEST_F(GRPSkinTest, ALimbOrAPoseNodeDeletedFirstIsForgottenByWhatNamesIt)
{
  GRPSKINLIMB* limb = new GRPSKINLIMB();
  limb->SetPosition(1.0f, 2.0f, 3.0f);
  limb->Update();
  limb->UpdateWorldMatrix();
  GRPSKINCLUSTER* twice = Cluster({0}, {1.0});
  GRPSKINCLUSTER* other = Cluster({1}, {1.0});
  ASSERT_TRUE(twice->AddLimb(limb));
  ASSERT_TRUE(twice->AddLimb(limb));
  ASSERT_TRUE(other->AddLimb(limb));
  ASSERT_TRUE(skin.AddCluster(twice));
  ASSERT_TRUE(skin.AddCluster(other));
  GRPNODE* bound = new GRPNODE();
  GRPSKINPOSE pose;
  pose.SetNode(bound);
  pose.SetNode(bound);
  ASSERT_TRUE(skin.AddPose(&pose));
  element.SetSkin(&skin);
  GRPSHADERPROGRAM program;
  ASSERT_TRUE(skin.Update(&program));
  const auto translation = [this](int32_t bone)
  {
    const float* matrix = skin.GetBoneMatrices() + bone * 16;
    return std::array<float, 3>{matrix[12], matrix[13], matrix[14]};
  };
  EXPECT_EQ(translation(1), (std::array<float, 3>{1, 2, 3}));

  delete limb;
  EXPECT_TRUE(twice->GetLimbs().IsEmpty());
  EXPECT_TRUE(other->GetLimbs().IsEmpty());
  ASSERT_TRUE(skin.Update(&program));
  EXPECT_EQ(translation(0), (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(translation(1), (std::array<float, 3>{1, 2, 3}));
  delete bound;
  EXPECT_EQ(pose.GetNode(), nullptr);

  // A pose keeps only its current node; a cluster or pose that goes first leaves its limb or node alone.
  GRPNODE* former = new GRPNODE();
  GRPNODE current;
  pose.SetNode(former);
  pose.SetNode(&current);
  delete former;
  EXPECT_EQ(pose.GetNode(), &current);
  GRPSKINLIMB* kept = new GRPSKINLIMB();
  auto* early = new GRPSKINCLUSTER();
  ASSERT_TRUE(early->AddLimb(kept));
  auto* gone = new GRPSKINPOSE();
  gone->SetNode(kept);
  delete early;
  delete gone;
  EXPECT_TRUE(kept->GetObservers().IsEmpty());
  delete kept;
}

TEST(GRPSkinOwnershipTest, TheElementThatOwnsItsMeshDeletesItsSkinAndADeletedSkinLeavesTheElement)
{
  // Deleted by the element (LeakSanitizer and AddressSanitizer watch both ways).
  {
    GRPNODE node;
    GRPELEMENT* element = new GRPELEMENT();
    element->SetNode(&node);
    element->SetMesh(MakeMesh(Square(0.0f, 0.0f, 1.0f, 0)));
    GRPSKIN* skin = new GRPSKIN();
    element->SetSkin(skin);
    EXPECT_EQ(element->GetSkin(), skin);
    EXPECT_EQ(skin->GetElement(), element);
    EXPECT_EQ(element->GetDeformers().GetSize(), 1u);
    delete element;
  }
  // Deleted first: the element forgets it and draws on without it.
  GRPELEMENT element;
  GRPSKIN* skin = new GRPSKIN();
  element.SetSkin(skin);
  delete skin;
  EXPECT_EQ(element.GetSkin(), nullptr);
  EXPECT_TRUE(element.GetDeformers().IsEmpty());

  // A skin replaced by another leaves the deformer list.
  GRPSKIN first;
  GRPSKIN second;
  element.SetSkin(&first);
  element.SetSkin(&second);
  EXPECT_EQ(first.GetElement(), nullptr);
  ASSERT_EQ(element.GetDeformers().GetSize(), 1u);
  EXPECT_EQ(element.GetDeformers().Get(0), &second);
  element.SetSkin(nullptr);
}

// Every element tells its skin and morph deformer that it goes, whatever its mesh. One that owns its mesh
// deletes them with itself; one that shares its mesh leaves them to their owner, unlinked, so that the
// owner may delete them afterwards. Deleted first, a deformer leaves its element, which deletes nothing
// twice. A deformer given twice is listed, and deleted, once; one that an observer of the element's
// going deletes is not touched again.
TEST(GRPSkinOwnershipTest, EveryElementUnlinksItsDeformersWhenItGoesAndDeletesThemOnlyWhenItOwnsItsMesh)
{
  enum ORDER
  {
    ELEMENTFIRST,
    DEFORMERFIRST,
    DELETEDWHENTOLD, // an observer of the element's going deletes the deformer then
  };
  class DELETER : public GRPOBSERVER
  {
  public:
    bool Notify(int32_t code, GRPSUBJECT*) override
    {
      if (code == GRPMSG_DESTROYED)
      {
        delete doomed;
        doomed = nullptr;
      }
      return true;
    }
    GRPDEFORMER* doomed = nullptr;
  };
  for (const bool skinned : {false, true})
    for (const bool owner : {true, false})
      for (const bool twice : {false, true})
        for (const ORDER order : {ELEMENTFIRST, DEFORMERFIRST, DELETEDWHENTOLD})
        {
          SCOPED_TRACE(testing::Message()
                       << (skinned ? "skin" : "morph deformer") << (owner ? ", owner" : ", sharer")
                       << (twice ? ", given twice" : "") << ", order " << order);
          GRPNODE node;
          GRPELEMENT meshowner;
          meshowner.SetMesh(MakeMesh(Square(0.0f, 0.0f, 1.0f, 0)));
          GRPELEMENT* element = new GRPELEMENT();
          element->SetNode(&node);
          if (owner)
            element->SetMesh(MakeMesh(Square(0.0f, 0.0f, 1.0f, 0)));
          else
            element->ShareMesh(&meshowner);
          GRPDEFORMER* deformer = skinned ? new GRPSKIN() : new GRPDEFORMER();
          for (int given = 0; given < (twice ? 2 : 1); given++)
          {
            if (skinned)
              element->SetSkin(static_cast<GRPSKIN*>(deformer));
            else
            {
              deformer->SetElement(element);
              element->AddDeformer(deformer);
            }
          }
          ASSERT_EQ(element->GetDeformers().GetSize(), 1u);
          DELETER deleter;
          if (order == DELETEDWHENTOLD)
          {
            deleter.doomed = deformer;
            deleter.SubscribeTo(element);
          }
          if (order == DEFORMERFIRST)
          {
            delete deformer;
            EXPECT_TRUE(element->GetDeformers().IsEmpty());
            EXPECT_EQ(element->GetDeformer(), nullptr);
            EXPECT_EQ(element->GetSkin(), nullptr);
            delete element;
            continue;
          }
          delete element;
          if (owner || order == DELETEDWHENTOLD)
            continue;
          // Left to its owner, which may still use it and delete it.
          EXPECT_EQ(deformer->GetElement(), nullptr);
          tracecapture::StartCapture();
          EXPECT_FALSE(deformer->Ini());
          XTRACE::SetSink(nullptr);
          delete deformer;
        }
}

// Set-up gives the element its program, which the element publishes; an observer may delete what it is
// told of: the element (with its skin or morph deformer, since it owns its mesh), the deformer alone, or
// the element's node. The set-up touches nothing of what went.
TEST(GRPSkinOwnershipTest, WhatAnObserverOfTheElementDeletesDuringTheSetUpIsNotTouched)
{
  enum DOOMED
  {
    ELEMENT,
    DEFORMER,
    NODE,
  };
  GRPSHADERLIBRARY::GetInstance()->Ini();
  for (const bool skinned : {false, true})
    for (const DOOMED doomed : {ELEMENT, DEFORMER, NODE})
    {
      SCOPED_TRACE(testing::Message() << (skinned ? "skin" : "morph deformer") << ", deleting " << doomed);
      GRPNODE* node = new GRPNODE();
      GRPELEMENT* element = new GRPELEMENT();
      element->SetNode(node);
      element->SetMesh(MakeMesh(Square(0.0f, 0.0f, 1.0f, 0)));
      GRPDEFORMER* deformer = skinned ? new GRPSKIN() : new GRPDEFORMER();
      if (skinned)
        element->SetSkin(static_cast<GRPSKIN*>(deformer));
      else
      {
        deformer->SetElement(element);
        element->AddDeformer(deformer);
      }
      ONNOTIFY deleter(GRPMSG_DRAWABLECHANGED,
                       [&]()
                       {
                         if (doomed == ELEMENT)
                         {
                           delete element;
                           element = nullptr;
                         }
                         else if (doomed == DEFORMER)
                           delete deformer;
                         else
                         {
                           delete node;
                           node = nullptr;
                         }
                       });
      deleter.SubscribeTo(element);
      deformer->Ini();
      EXPECT_TRUE(deleter.Ran());
      if (element)
      {
        EXPECT_EQ(element->GetNode(), node);
        EXPECT_NE(element->GetProgram(), nullptr);
      }
      delete element;
      delete node;
    }
  GRPSHADERLIBRARY::DelInstance();
}

TEST(GRPSkinTypesTest, TypesTagsAndDefaults)
{
  GRPSKIN skin;
  GRPSKINCLUSTER cluster;
  GRPSKINPOSE pose;
  GRPSKINLIMB limb;
  GRPDEFORMER deformer;
  EXPECT_EQ(skin.GetClassTag(), GRPNAMEDCLASSTAG_SKIN);
  EXPECT_EQ(skin.GetType(), 12);
  EXPECT_EQ(deformer.GetType(), 6);
  EXPECT_EQ(cluster.GetClassTag(), GRPNAMEDCLASSTAG_SKINCLUSTER);
  EXPECT_EQ(cluster.GetType(), 11);
  EXPECT_EQ(pose.GetClassTag(), GRPNAMEDCLASSTAG_SKINPOSE);
  EXPECT_EQ(pose.GetType(), 12);
  EXPECT_EQ(limb.GetType(), 24);
  EXPECT_EQ(limb.GetSubjectType(), GRPSUBJECTTYPE_NODE);
  EXPECT_FLOAT_EQ(limb.GetSize(), 1.0f);
  // Before any limb or link is known every bone and bind matrix is the identity.
  for (int32_t bone = 0; bone < GRPSKIN_MAXBONES; bone++)
    for (int i = 0; i < 16; i++)
    {
      const float identity = (i % 5 == 0) ? 1.0f : 0.0f;
      ASSERT_EQ(skin.GetBoneMatrices()[bone * 16 + i], identity);
      ASSERT_EQ(skin.GetPoseMatrices()[bone * 16 + i], identity);
    }
}
