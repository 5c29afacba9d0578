// What the tests that draw a scene share: a scene with its main pass over a perspective viewport of the
// whole window, cameras looking at the origin, flat-coloured elements, and the scene's release; and for
// the specialised passes a 64 x 64 scene with a camera on +z, square objects and projected points.
#pragma once

#include "GRPCamera.h"
#include "GRPElement.h"
#include "GRPFrameStatistics.h"
#include "GRPMaterialLibrary.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPOpenGLState.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPViewport.h"

#include "../scene/MeshTestSupport.h"
#include "GRPTestGraphicsFactory.h"
#include "RenderGLTestSupport.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

// A new scene with a perspective viewport over the whole window of the size.
inline void CreateScene(GRPSCENE*& scene, int width, int height)
{
  scene = new GRPSCENE();
  ASSERT_TRUE(scene->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_VIEWPORT));
  GRPVIEWPORT* viewport = scene->GetCurrentViewport();
  ASSERT_NE(viewport, nullptr);
  viewport->SetWindowSize(static_cast<float>(width), static_cast<float>(height));
  viewport->SetSize(1.0f, 1.0f);
  viewport->UpdateProjection();
}

// The scene goes before the pass manager, which owns its main pass; then nothing drawn stays bound.
inline void DeleteScene(GRPSCENE*& scene)
{
  delete scene;
  scene = nullptr;
  GRPPASSMANAGER::DelInstance();
  GRPSHADERPROGRAM::ResetCurrent();
  glUseProgram(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// A camera of the scene at the position looking at the origin; the current camera stays.
inline GRPCAMERA* CreateCamera(GRPSCENE* scene, float x, float y, float z)
{
  GRPCAMERA* camera = scene->CreateCamera();
  EXPECT_NE(camera, nullptr);
  if (!camera)
    return nullptr;
  camera->SetTarget(scene->CreateNode(0.0f, 0.0f, 0.0f));
  camera->SetPosition(x, y, z);
  return camera;
}

inline void SelectCamera(GRPSCENE* scene, GRPCAMERA* camera)
{
  scene->SelectCamera(static_cast<uint32_t>(scene->GetCameras()->Find(camera)));
}

// An element of the mesh on the node in the colour, drawn with the library program of the key.
inline GRPELEMENT* MakeElement(GRPMESH* mesh, GRPNODE* node, const GRPCOLOR& colour, const char* key)
{
  GRPELEMENT* element = new GRPELEMENT();
  element->SetMesh(mesh);
  element->SetNode(node);
  element->SetColor(colour);
  element->SetProgram(GRPSHADERLIBRARY::GetInstance()->GetProgramByKey(key));
  return element;
}

// What the frame starts with: the colour, depth 1 and stencil 0, cleared through the state cache as the
// renderer clears them.
inline void ClearFrame(float r, float g, float b)
{
  GRPOPENGLSTATE::SetColorMask(true, true, true, true, true);
  GRPOPENGLSTATE::SetDepthWrite(true);
  GRPOPENGLSTATE::SetStencilMask(0xFF);
  GRPOPENGLSTATE::SetClearColor(r, g, b, 1.0f);
  GRPOPENGLSTATE::SetClearDepth(1.0f);
  GRPOPENGLSTATE::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// A scene of the test window, 64 x 64, started as a frame; deleted after each test with no GL error left.
class SceneGLTest : public RenderGLProgramsTest
{
protected:
  static constexpr int SIZE = 64;

  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(RenderGLProgramsTest::SetUp());
    GRPFRAMESTATISTICS::StartFrame();
    ASSERT_NO_FATAL_FAILURE(CreateScene(scene, SIZE, SIZE));
  }
  void TearDown() override
  {
    DeleteScene(scene);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // A camera at the position looking at the origin, selected.
  GRPCAMERA* AddCamera(float x, float y, float z)
  {
    GRPCAMERA* camera = CreateCamera(scene, x, y, z);
    if (camera)
      SelectCamera(scene, camera);
    return camera;
  }

  // An object whose root node holds one element of the mesh in the colour, drawn by "SDF" (the
  // colour itself), scaled around the origin and moved along z.
  static GRPOBJECT* MakeObject(const GRPCOLOR& colour, GRPMESH* mesh, float scale = 4.0f, float z = 0.0f)
  {
    GRPOBJECT* object = new GRPOBJECT();
    GRPNODE* node = object->CreateNode();
    node->SetScale(scale);
    node->SetPosition(0.0f, 0.0f, z);
    object->SetNode(node);
    EXPECT_TRUE(object->AddElement(MakeElement(mesh, node, colour, "SDF")));
    return object;
  }

  // An object of one flat-coloured square, scaled, at the height z, added to the scene: its element
  // goes to the main pass.
  GRPELEMENT* AddSquare(const GRPCOLOR& colour, float scale, float z = 0.0f)
  {
    GRPOBJECT* object = MakeObject(colour, MakeSquare(), scale, z);
    EXPECT_TRUE(scene->Add(object));
    return object->GetElements()->Get(0);
  }

  GRPSCENE* scene = nullptr;
};

class PassSceneTest : public SceneGLTest
{
protected:
  static constexpr float CAMERAZ = 5.0f;

  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(SceneGLTest::SetUp());
    camera = AddCamera(0.0f, 0.0f, CAMERAZ);
    ASSERT_NE(camera, nullptr);
    GRPPASS* main = scene->GetMainPass();
    main->SetClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    main->SetClearColor(GRPCOLOR(0.0f, 0.0f, 0.0f, 1.0f));
  }
  void TearDown() override
  {
    SceneGLTest::TearDown();
    // Textures wrapped by passes are the library's: deleted here, once, with the context current.
    GRPMATERIALLIBRARY::DelInstance();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // Where a world point lands in the window, from glm's own frustum and look-at with the camera's
  // horizontal field of view (the viewport's perspective) and its near and far planes.
  glm::vec2 Project(float x, float y, float z) const
  {
    float nearplane = 0.0f;
    float farplane = 0.0f;
    scene->GetCurrentViewport()->GetNearFar(nearplane, farplane);
    const float c = std::tan(glm::radians(camera->GetFieldOfView()) / 2.0f) * nearplane;
    const glm::mat4 projection = glm::frustum(-c, c, -c, c, nearplane, farplane);
    const glm::mat4 view =
        glm::lookAt(glm::vec3(0.0f, 0.0f, CAMERAZ), glm::vec3(0.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::vec4 clip = projection * view * glm::vec4(x, y, z, 1.0f);
    return glm::vec2((clip.x / clip.w * 0.5f + 0.5f) * SIZE, (clip.y / clip.w * 0.5f + 0.5f) * SIZE);
  }

  GRPTESTGRAPHICSFACTORYSCOPE graphics;
  GRPCAMERA* camera = nullptr;
};
