// A pass that draws wire debug geometry over the scene: the bounding boxes and vertex normals of the
// main pass's elements, and locators for the scene's lights and nodes. The lines parts in front of the
// scene draw plainly; the parts behind it brighten what hides them, so the wires show through.
#pragma once
#include "GRPPass.h"
#include "GRPPoint.h"
#include "XVector.h"

#include <vector>

class GRPCOLOR;
class GRPNODE;

// Property numbers of SetPropertyInt and SetPropertyDouble.
constexpr int32_t GRPDEBUGGERPASS_PROPERTY_FLAGS = 0;
constexpr int32_t GRPDEBUGGERPASS_PROPERTY_SIZE = 1;

class GRPDEBUGGERPASS : public GRPPASS
{
public:
  // Named "DebuggerPass"; the default flags and size 1 (see Clean).
  GRPDEBUGGERPASS();
  // Deletes the debug elements (with their meshes); their nodes are the scene's.
  ~GRPDEBUGGERPASS() override;

  // Flags GRPVISUALDEBUGGER_FLAG_BOUNDINGBOXES, _CAMERAS, _LIGHTS, _NORMALS and _NODES, and size 1.
  void Clean() override;
  // Iteration 0: no blending, GL_LESS. Iteration 1: the hidden parts, GL_GREATER, the colour below
  // times (1 + the line's colour).
  void SetupIteration() override;
  // Blending off and GL_LESS again.
  void Finish() override;
  // Two iterations; builds the debug elements from what the scene holds now, once per scene: attached
  // again to the same scene, the pass keeps the set it built. The pass stays enabled. True.
  bool Ini() override;
  // Property 0: the flags; others the base's.
  bool SetPropertyInt(int32_t id, int32_t value) override;
  // Property 1: the size; others the base's.
  bool SetPropertyDouble(int32_t id, double value) override;
  // A debug node destroyed (the scene ends, or the node goes) takes its element along; then the base's.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

  // ---- Builders: true when they added an element ----
  bool CreateBoundingBox(GRPELEMENT* element);
  bool CreateNormals(GRPELEMENT* element, float length);
  bool CreateLightLocator(GRPLIGHT* light, float scale);
  bool CreateLocator(GRPNODE* node, float halfaxis);
  // A line element of its own mesh, program "SDF"; null when it cannot be made.
  GRPELEMENT* CreateLineElement(const std::vector<GRPPOINT>& points, float scale);

  int32_t GetFlags() const { return flags; }
  float GetSize() const { return size; }
  // The elements the pass built, in the order built.
  XVECTOR<GRPELEMENT*>* GetDebugElements() { return &debugelements; }

protected:
  // Leaving its scene (its End, or the pass listed elsewhere) the pass deletes the elements it built
  // there.
  void LeaveScene() override;

private:
  // Lists the line element of the points, on a new scene node under the shown node, named when a name
  // is given, with the diffuse colour when one is given; the pass watches the node, which is the
  // scene's. Null when the element or node cannot be made.
  GRPNODE* AddDebugElement(const std::vector<GRPPOINT>& points, const GRPCOLOR& colour, GRPNODE* shown,
                           const XCHAR* prefix, const XCHAR* name, const GRPCOLOR* diffuse);
  // Unlists and deletes the built elements.
  void DeleteDebugElements();

  int32_t flags;
  float size;
  XVECTOR<GRPELEMENT*> debugelements;
  // The node of each debug element, at the same index.
  XVECTOR<GRPNODE*> debugnodes;
  // The scene the elements were built for.
  GRPSCENE* builtfor;
};
