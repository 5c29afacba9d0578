// Turns what a scene holds into wire geometry for inspection: boxes and normals of its objects,
// locators for its nodes, lights and cameras, and the bones of skins. Each piece is an object of line
// elements hung under what it shows, drawn with a flat colour program and listed among the scene's
// objects and debug objects, which own it. Also the line shapes the debugger pass draws.
#pragma once
#include "GRPPoint.h"
#include "XBase.h"
#include "XVector.h"

#include <cstdint>
#include <vector>

class GRPCAMERA;
class GRPELEMENT;
class GRPLIGHT;
class GRPNODE;
class GRPOBJECT;
class GRPSCENE;

// What CreateDebugObjects builds (the debugger pass reads the same bits but 0x04 and 0x10).
enum GRPVISUALDEBUGGER_FLAG : int32_t
{
  GRPVISUALDEBUGGER_FLAG_BOUNDINGBOXES = 0x02,
  GRPVISUALDEBUGGER_FLAG_CAMERAS = 0x04,
  GRPVISUALDEBUGGER_FLAG_LIGHTS = 0x08,
  GRPVISUALDEBUGGER_FLAG_SKINS = 0x10,
  GRPVISUALDEBUGGER_FLAG_NORMALS = 0x20,
  GRPVISUALDEBUGGER_FLAG_NODES = 0x80,
};

class GRPVISUALDEBUGGER
{
public:
  // Serves the scene, which it does not own.
  explicit GRPVISUALDEBUGGER(GRPSCENE* scene);
  virtual ~GRPVISUALDEBUGGER();
  GRPVISUALDEBUGGER(const GRPVISUALDEBUGGER&) = delete;
  GRPVISUALDEBUGGER& operator=(const GRPVISUALDEBUGGER&) = delete;

  // Builds what the flags ask for (objects first, then lights, cameras and the nodes that were there
  // before), then shows the scene's objects and hides the debug objects. A failed piece is skipped.
  void CreateDebugObjects(int32_t flags);

  // ---- One debug object each, added to the scene; null when an element of it cannot be made ----
  GRPOBJECT* CreateBoundingBoxes(GRPOBJECT* object);
  GRPOBJECT* CreateNormalViewer(GRPOBJECT* object);
  GRPOBJECT* CreateLocator(GRPNODE* node);
  GRPOBJECT* CreateLightLocator(GRPLIGHT* light);
  GRPOBJECT* CreateCamera(GRPCAMERA* camera);
  GRPOBJECT* CreateSkin(GRPELEMENT* element);

  // ---- Line elements, program "BAS", white; null when their arrays cannot be made ----
  // One GL_LINES segment per pair of points, scaled; an odd last point is left out.
  GRPELEMENT* CreateLineElement(const std::vector<GRPPOINT>& points, float scale);
  GRPELEMENT* CreateLineBetween(const GRPPOINT& a, const GRPPOINT& b);
  // The edges of the cube from (-1, -1, -1) to (1, 1, 1), scaled.
  GRPELEMENT* CreateCubeElement(float scale = 1.0f);
  // Axes from -size to +size.
  GRPELEMENT* CreateCrossElement();
  GRPELEMENT* CreateOctahedronElement();
  // Null without a mesh or with fewer than 3 vertices (traced).
  GRPELEMENT* CreateNormalsElement(GRPELEMENT* element);
  // The element's box, brought up to date; null without a mesh.
  GRPELEMENT* CreateBoundingBoxElement(GRPELEMENT* element);

  double GetSize() const { return size; }
  void SetSize(double value) { size = value; }

  // ---- Shapes shared with the debugger pass ----
  // A line element of its own mesh with the library program of the key, white, GL_LINES. Null, traced
  // "Not enought memory", when the arrays cannot be made or need more than 16-bit indices.
  static GRPELEMENT* MakeLineElement(const std::vector<GRPPOINT>& points, float scale,
                                     const char* programkey);
  static void AddLine(std::vector<GRPPOINT>& points, float x1, float y1, float z1, float x2, float y2,
                      float z2);
  // The twelve edges of the box between the corners.
  static void AddBoxEdges(std::vector<GRPPOINT>& points, const GRPPOINT& minimum, const GRPPOINT& maximum);
  // Apexes (0, +-1.5, 0) and corners (+-1, 0, +-1), scaled: twelve edges.
  static void AddOctahedronEdges(std::vector<GRPPOINT>& points, float scale);
  // Three axes from -size to +size.
  static void AddCross(std::vector<GRPPOINT>& points, float size);
  // From each vertex position along its normal by length. False, nothing added, without a mesh, or
  // with fewer than 3 vertices (traced).
  static bool AddNormals(std::vector<GRPPOINT>& points, GRPELEMENT* element, float length);

private:
  void Clean();
  // Hangs the element on the node, flagged changed, and adds it to the object.
  static void Attach(GRPOBJECT* object, GRPELEMENT* element, GRPNODE* node);
  // Gives the object its named root node (linked under the shown node when there is one), the program
  // of the key (none: the elements keep theirs) and adds it to the scene and its debug objects. The
  // object is deleted, null, when no root node can be made.
  GRPOBJECT* Finish(GRPOBJECT* object, const XCHAR* mask, const XCHAR* shownname, GRPNODE* shown,
                    const char* programkey);

  double size;
  GRPSCENE* scene;
};
