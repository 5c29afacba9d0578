// Renders the elements it is given into the six faces of a cube map around a node and hands the cube
// map to its material ("EnvironmentMapping") as the reflection layer that the reflective programs read.
#pragma once
#include "GRPPass.h"

class GRPMATERIAL;
class GRPNODE;
class GRPTEXTURE;

class GRPENVIRONMENTMAPPASS : public GRPPASS
{
public:
  // Named "EnvironmentMapping": priority GRPPASSPRIORITY_DEPTHMAPS, six iterations, colour, depth and stencil
  // cleared before each face; its material is made in the material library under the pass's name.
  GRPENVIRONMENTMAPPASS();

  // No node, camera, texture or material.
  void Clean() override;
  // Makes the pass's own 90-degree viewport ("EnvView") and a free camera at the node (linked under it;
  // without a node the camera is the node), the camera's 512 x 512 cube colour target, and puts the
  // target's texture on the material's reflection layer. True.
  bool Ini() override;
  // Turns the camera to the iteration's cube face.
  void SetupIteration() override;
  // Draws into the iteration's face of the cube map.
  void Begin() override;
  // Drawing goes back to the window.
  void End() override;
  using GRPPASS::SetTarget;
  // The node the cube map is taken around.
  void SetTarget(GRPNODE* value) { node = value; }
  GRPNODE* GetNode() const { return node; }
  // The cube map, null before Ini.
  GRPTEXTURE* GetTexture() override { return texture; }

private:
  GRPNODE* node;
  GRPTEXTURE* texture;
  GRPMATERIAL* material;
};
