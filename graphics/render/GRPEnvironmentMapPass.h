// Renders the elements it is given into the six faces of a cube map around a node and hands the cube
// map to its material ("EnvironmentMapping") as the reflection layer that the reflective programs read.
//
// The node is not owned and is watched, whoever deletes it: when it goes the pass forgets it and, as
// without a node, its camera stands in for it (one trace line while it is in a scene). A camera that
// stood in goes with the scene that made it, or that the pass leaves, and the pass then has no node.
// Set to another node, the pass hangs its camera below that one.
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
  // The node the cube map is taken around, watched until it goes; one that cannot be watched (no
  // memory) is not taken, with a trace line. A camera the pass set up moves below it (null: the camera
  // is unlinked and stands in).
  void SetTarget(GRPNODE* value);
  GRPNODE* GetNode() const { return node; }
  // GRPMSG_DESTROYED from the node forgets it; the rest as any pass.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;
  // The cube map, null before Ini.
  GRPTEXTURE* GetTexture() override { return texture; }

protected:
  bool Keeps(const GRPSUBJECT* subject) const override;
  void LeaveScene() override;

private:
  // Set only through SetTarget, which watches it, or to the camera, which the pass watches anyway.
  GRPNODE* node;
  GRPTEXTURE* texture;
  GRPMATERIAL* material;
};
