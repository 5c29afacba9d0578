// A pass that draws one full-screen plane at the farthest depth where the scene left the depth buffer
// cleared, so a shader-drawn backdrop fills only the empty pixels.
#pragma once
#include "GRPPass.h"

class GRPBACKGROUNDPASS : public GRPPASS
{
public:
  // Priority GRPPASSPRIORITY_BACKGROUND, no clear, lights not uploaded, the plane drawn with
  // "PostProcessing".
  explicit GRPBACKGROUNDPASS(const XCHAR* name);
  // The plane leaves its node and the element list, and is deleted.
  ~GRPBACKGROUNDPASS() override;

  void Clean() override;
  // Depth test GL_EQUAL without depth writes, no stencil test, no blending.
  void Begin() override;
  // Depth writes and GL_LESS again for the passes that follow.
  void End() override;
  // Hangs the plane on a new node of the scene with the program and the material, makes the pass's
  // own camera and lists the plane. False without a plane or a scene.
  bool Ini() override;

  // The plane's program; the pass program is not changed. Null is ignored.
  void SetProgram(GRPSHADERPROGRAM* value) override;
  // The plane's surface: every layer of the material is bound when the plane is drawn.
  void SetMaterial(GRPMATERIAL* value) override;
  GRPMATERIAL* GetMaterial() override { return material; }

  GRPELEMENT* GetPlane() const { return plane; }
  GRPSHADERPROGRAM* GetPlaneProgram() const { return planeprogram; }

protected:
  // The plane on a new node of the scene, scaled by 100, with the plane program and the surface.
  bool HangPlane(GRPMATERIAL* surface);
  // Lists the plane once: a pass attached again keeps one entry for it.
  void AddPlane();

  GRPMATERIAL* material;
  GRPELEMENT* plane;
  GRPSHADERPROGRAM* planeprogram;
};
