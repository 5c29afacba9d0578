// What the pass tests that draw a scene share: a scene with a perspective viewport over the whole
// window, squares hung on nodes of one object, cameras and lights aimed at the origin, and cube faces
// and depth read back from the GL.
#pragma once

#include "GRPCamera.h"
#include "GRPElement.h"
#include "GRPLight.h"
#include "GRPMaterialLibrary.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPOpenGLState.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPViewport.h"

#include "PassSceneTestSupport.h"

#include <GL/glew.h>

#include <array>
#include <vector>

namespace scenetest
{
constexpr int SIZE = 64;

// One face of a cube map, read without a framebuffer: RGBA bytes or depth values, bottom row first.
inline std::vector<uint8_t> ReadCubeFace(GLuint texture, int face, int side)
{
  std::vector<uint8_t> bytes(static_cast<size_t>(side) * side * 4, 0xEE);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTextureSubImage(texture, 0, 0, 0, face, side, side, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                       static_cast<GLsizei>(bytes.size()), bytes.data());
  return bytes;
}

inline std::vector<float> ReadCubeDepth(GLuint texture, int face, int side)
{
  std::vector<float> depth(static_cast<size_t>(side) * side, -1.0f);
  glGetTextureSubImage(texture, 0, 0, 0, face, side, side, 1, GL_DEPTH_COMPONENT, GL_FLOAT,
                       static_cast<GLsizei>(depth.size() * sizeof(float)), depth.data());
  return depth;
}

// The window depth of a point at distance d in front of a perspective camera with these planes.
inline double WindowDepth(double nearplane, double farplane, double d)
{
  const double ndc = (farplane + nearplane) / (farplane - nearplane) -
                     2.0 * farplane * nearplane / ((farplane - nearplane) * d);
  return ndc * 0.5 + 0.5;
}
} // namespace scenetest

// A scene with its main pass over a 64 x 64 viewport; the pass manager and the material library are
// emptied after each test.
class ScenePassGLTest : public RenderGLProgramsTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(RenderGLProgramsTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(NewScene());
  }
  void TearDown() override
  {
    // Without a window nothing was made, and no GL call may be made.
    if (!opened)
      return;
    DeleteScene();
    GRPMATERIALLIBRARY::DelInstance();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  void NewScene()
  {
    DeleteScene();
    GRPOPENGLSTATE::ResetState();
    ASSERT_NO_FATAL_FAILURE(CreateScene(scene, scenetest::SIZE, scenetest::SIZE));
    object = new GRPOBJECT();
    GRPPASS* main = scene->GetMainPass();
    main->SetClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    main->SetClearColor(GRPCOLOR(0.0f, 0.0f, 0.0f, 1.0f));
  }
  void DeleteScene()
  {
    // An object the test never handed to the scene is still the test's.
    if (scene && object && scene->GetObjects()->Find(object) == -1)
      delete object;
    object = nullptr;
    ::DeleteScene(scene);
  }

  // A square of side 0.5 x scale on a node of the object, drawn with the library program of the key.
  GRPELEMENT* AddSquare(float x, float y, float z, float scale, const GRPCOLOR& colour, const char* key)
  {
    GRPNODE* node = object->CreateNode();
    node->SetPosition(x, y, z);
    node->SetScale(scale);
    GRPELEMENT* element = MakeElement(MakeSquare(), node, colour, key);
    EXPECT_TRUE(object->AddElement(element));
    return element;
  }

  // A camera at (0, 0, z) looking at the origin, selected.
  void AddCamera(float z)
  {
    GRPCAMERA* camera = CreateCamera(scene, 0.0f, 0.0f, z);
    ASSERT_NE(camera, nullptr);
    SelectCamera(scene, camera);
  }

  // A white light at (0, 0, z) without attenuation; aimed at the origin unless it is a point light.
  GRPLIGHT* AddLight(int32_t type, float z)
  {
    GRPLIGHT* light = scene->CreateLight();
    EXPECT_NE(light, nullptr);
    light->SetType(type);
    light->SetAttenuation(0.0f, 0.0f, 0.0f, 0.0f);
    light->SetPosition(0.0f, 0.0f, z);
    if (type != GRPLIGHT_TYPE_POINT)
      light->SetTarget(scene->CreateNode(0.0f, 0.0f, 0.0f));
    return light;
  }

  GRPSCENE* scene = nullptr;
  GRPOBJECT* object = nullptr;
};
