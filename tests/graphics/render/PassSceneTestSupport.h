// What the tests of the specialised passes share: a scene with its main pass and a 64 x 64 perspective
// viewport, a camera on +z looking at the origin, square objects, pixel reads and projected points.
#pragma once

#include "GRPCamera.h"
#include "GRPElement.h"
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

#include <array>

class PassSceneTest : public RenderGLProgramsTest
{
protected:
  static constexpr int SIZE = 64;
  static constexpr float CAMERAZ = 5.0f;

  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(RenderGLProgramsTest::SetUp());
    GRPOPENGLSTATE::StartFrame();
    scene = new GRPSCENE();
    ASSERT_TRUE(scene->CreateViewport(1 | 4));
    GRPVIEWPORT* viewport = scene->GetCurrentViewport();
    ASSERT_NE(viewport, nullptr);
    viewport->SetWindowSize(SIZE, SIZE);
    viewport->SetSize(1.0f, 1.0f);
    viewport->UpdateProjection();
    camera = scene->CreateCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetTarget(scene->CreateNode(0.0f, 0.0f, 0.0f));
    camera->SetPosition(0.0f, 0.0f, CAMERAZ);
    scene->SelectCamera(static_cast<uint32_t>(scene->GetCameras()->Find(camera)));
    GRPPASS* main = scene->GetMainPass();
    main->SetClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    main->SetClearColor(GRPCOLOR(0.0f, 0.0f, 0.0f, 1.0f));
  }
  void TearDown() override
  {
    delete scene;
    GRPPASSMANAGER::DelInstance();
    // Textures wrapped by passes are the library's: deleted here, once, with the context current.
    GRPMATERIALLIBRARY::DelInstance();
    GRPSHADERPROGRAM::ResetCurrent();
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // An object whose root node holds one element of the mesh in the colour, drawn by "SDF" (the
  // colour itself), scaled around the origin and moved along z.
  GRPOBJECT* MakeObject(const GRPCOLOR& colour, GRPMESH* mesh, float scale = 4.0f, float z = 0.0f)
  {
    GRPOBJECT* object = new GRPOBJECT();
    GRPNODE* node = object->CreateNode();
    node->SetScale(scale);
    node->SetPosition(0.0f, 0.0f, z);
    object->SetNode(node);
    GRPELEMENT* element = new GRPELEMENT();
    element->SetMesh(mesh);
    element->SetNode(node);
    element->SetColor(colour);
    element->SetProgram(GRPSHADERLIBRARY::GetInstance()->GetProgramByKey("SDF"));
    EXPECT_TRUE(object->AddElement(element));
    return object;
  }

  // The window pixel of the bound framebuffer, RGBA bytes.
  static std::array<int, 4> Pixel(int x, int y)
  {
    uint8_t rgba[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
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
  GRPSCENE* scene = nullptr;
  GRPCAMERA* camera = nullptr;
};
