// Process-wide procedural-geometry service: flattens curved contours, bridges holes, runs geometry
// algorithms over shapes one contour at a time, and builds the contours of rectangles and curves.
#pragma once

#include "GRPPoint.h"
#include "GRPShape.h"
#include "GRPSpline.h"
#include "XVector.h"

#include <vector>

class GRPELEMENT;
class GRPFONTMANAGER;
class GRPMESH;
class GRPOBJECTBUILDERALGORITHM;
class XMUTEX;

// CreatePlane kinds: the plane the two triangles lie in; any other kind is XZ.
constexpr int GRPOBJECTBUILDER_PLANE_XZ = 0; // y = 0
constexpr int GRPOBJECTBUILDER_PLANE_XY = 1; // z = 0
constexpr int GRPOBJECTBUILDER_PLANE_YZ = 2; // x = 0

// One planned bridge into a hole, from a vertex of the contour that holds it or of a hole bridged
// before it ("outer" names the contour the bridge leaves from).
struct GRPSEAM
{
  GRPSPLINE* hole = nullptr;
  GRPSPLINE* outer = nullptr;
  GRPANCHORPOINT* holeanchor = nullptr;
  GRPANCHORPOINT* outeranchor = nullptr;
  int32_t holevertex = -1;
  int32_t holecontour = -1;
  int32_t outervertex = -1;
  int32_t outercontour = -1;
  // Counter-clockwise angle (radians) from the edge back to the vertex the bridge leaves from to
  // the bridge: bridges leaving one vertex are spliced in this order so that they do not cross.
  float angle = 0.0f;
  // The same at the hole's end, from its edge back to the bridge: a later bridge leaving the hole's
  // bridge vertex goes out before or after the hole's walk by this angle.
  float holeangle = 0.0f;
};

class GRPOBJECTBUILDER
{
public:
  // Created, with its mutex and font manager, on first use; safe when two threads ask first. Null while
  // the builder is being deleted.
  static GRPOBJECTBUILDER* GetInstance();
  // Deletes the font manager with its fonts, the shared meshes and the mutex.
  static void DelInstance();

  virtual ~GRPOBJECTBUILDER();

  // Creates the mutex and the font manager when they do not exist. A mutex that exists is kept:
  // another thread may hold it. True when both exist.
  bool Ini();
  // The registry of the fonts; null only when it could not be made.
  GRPFONTMANAGER* GetFontManager() const { return fontmanager; }

  // A new polyline contour with the curve runs sampled (steps per run, the contour's own when 0);
  // null when a quadratic or cubic run is cut short or memory runs out.
  GRPSPLINE* FlattenSpline(const GRPSPLINE& contour, int steps);
  // A new shape of the flattened contours; contours that cannot be flattened are left out.
  GRPSHAPE* FlattenShape(const GRPSHAPE& shape, int steps);
  // The four-anchor cubic run sampled into a new contour of plain points.
  GRPSPLINE* CreateCubicSpline(const GRPSPLINE& run, int steps);

  // Runs the algorithm on each contour alone, from the last to the first, under the mutex, and
  // merges the results into one new element; an empty element for a shape without anchors in
  // contour 0. Null when a merge fails.
  GRPELEMENT* ApplyAlgorithm(GRPSHAPE* shape, GRPOBJECTBUILDERALGORITHM* algorithm);

  // A new shape with one contour per outer contour that has anchors, each hole spliced in through a
  // bridge from the contour that holds it or from a hole bridged before it; null when memory runs
  // out.
  GRPSHAPE* MergeHoles(const GRPSHAPE& shape);
  // Index of the contour holding the given one as a hole, or -1 for an outer contour.
  int32_t GetContainingContour(int32_t contour, const GRPSHAPE& shape);
  // The hole anchor of the shortest bridge between the two contours; writes the outer anchor.
  GRPANCHORPOINT* GetNearestVertexPair(GRPSPLINE* hole, GRPSPLINE* outer, GRPANCHORPOINT** outeranchor);
  // The contour's anchor nearest to the point (x and y), or null for a missing or empty contour.
  GRPANCHORPOINT* GetNearestVertex(GRPSPLINE* contour, const GRPPOINT* point, float* distance);
  // dx * dx + dy * dy.
  static float GetDistanceSquared(const GRPPOINT& a, const GRPPOINT& b);

  // Triangle predicates of the ear clipping.
  // Fills the first points of greatest y, least x, least y and greatest x; an empty list leaves
  // them alone.
  static void GetExtremePoints(const XVECTOR<GRPPOINT*>& points, GRPPOINT** maxy, GRPPOINT** minx,
                               GRPPOINT** miny, GRPPOINT** maxx);
  // The point's cyclic neighbours in the list (found by identity).
  static void GetNeighbours(const XVECTOR<GRPPOINT*>& points, const GRPPOINT* point, GRPPOINT** next,
                            GRPPOINT** previous, uint32_t* count, uint32_t* nextindex,
                            uint32_t* previousindex);
  static bool IsPointOnSegment(const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& p);
  // True when p lies inside the triangle (c, n, r) or on one of its edges; its corners are outside.
  static bool IsPointInTriangle(const GRPPOINT& p, const GRPPOINT& c, const GRPPOINT& n, const GRPPOINT& r);

  // Two triangles spanning -1 to 1 in the plane of the kind (GRPOBJECTBUILDER_PLANE_*); double-sided
  // adds the two facing the other way. Null on failure.
  GRPELEMENT* CreatePlane(int kind, bool doubleSided);
  // Two triangles over (-1,-1)-(1,1) at z 0 with texture coordinates 0 to 1, priority
  // GRPELEMENTPRIORITY_QUAD. The unit cube centred on the origin, built once and shared through the object
  // library under "GRPOBJECTBUILDER::cube"; null when it cannot be made or stored.
  GRPMESH* CreateCube();
  GRPELEMENT* CreateQuad();
  GRPELEMENT* CreateLine(GRPPOINT from, GRPPOINT to);
  // steps + 1 vertices along the quadratic curve at z 0; null on failure.
  GRPELEMENT* CreateQuadraticBezier(GRPPOINT start, GRPPOINT end, GRPPOINT control, unsigned steps);
  // Closed line strip of steps + 1 vertices, clockwise from the top; null on failure.
  GRPELEMENT* CreateCircle(GRPPOINT centre, float radius, unsigned steps);
  GRPELEMENT* CreateEllipse(GRPPOINT centre, float radius, float xScale, unsigned steps);
  // One vertex at the origin.
  GRPELEMENT* CreatePoint();
  // count vertices from the arrays (3, 3 and 2 floats a vertex), drawn with the current shader
  // program; null on failure.
  GRPELEMENT* CreateElement(unsigned count, const float* positions, const float* normals, const float* uvs);

  // Widget geometry in the z = 0 plane. A vertex at (x, y) gets the texture coordinate
  // (ux + x / w * uw, uy + y / h * uh).
  GRPELEMENT* CreateSimpleRectangle(float w, float h, float uw, float uh, float ux, float uy);
  // Rounded corners when radius > 0; null on failure.
  GRPELEMENT* CreateRectangle(float w, float h, float radius, float uw, float uh, float ux, float uy);
  // A band of the width outside the selected sides, textured by the mapping; null on failure.
  GRPELEMENT* CreateBorder(float w, float h, float radius, float width, int mask, float uw, float uh,
                           float ux, float uy);
  // The same band with the stroke's own texture coordinates.
  GRPELEMENT* CreateOutline(float w, float h, float radius, float width, int mask);

  // Outline of the selected sides of a rectangle (side mask: 1 y1, 2 x1, 8 y0, 4 x0), corners
  // rounded with the radius where two selected sides meet, flattened; null on failure.
  GRPSPLINE* CreateRectangleContour(GRPPOINT p0, GRPPOINT p1, float radius, int mask);
  // Two plain anchors at z 1.
  GRPSPLINE* CreateLineContour(GRPPOINT a, GRPPOINT b);
  // steps + 1 plain anchors along the quadratic curve.
  GRPSPLINE* CreateBezierContour(GRPPOINT start, GRPPOINT end, GRPPOINT control, unsigned steps);

  // Held around every algorithm run.
  XMUTEX* GetMutex() { return mutex; }

private:
  GRPOBJECTBUILDER();
  GRPOBJECTBUILDER(const GRPOBJECTBUILDER&) = delete;
  GRPOBJECTBUILDER& operator=(const GRPOBJECTBUILDER&) = delete;

  void Clean();
  // Stroke of the selected sides of the rectangle, as borders and outlines are built.
  GRPELEMENT* StrokeRectangle(float w, float h, float radius, float width, int mask);
  // Appends the walk round the outer contour and, through their bridges, its holes.
  bool WalkBridges(const GRPSHAPE& shape, int32_t outer, const std::vector<GRPSEAM*>& sorted, GRPSPLINE* result);

  XMUTEX* mutex;
  GRPFONTMANAGER* fontmanager;
};
