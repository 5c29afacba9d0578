// Hole bridging: which contours of a shape are holes and of which contour, and through which bridge
// each hole is spliced into the contour that holds it. A hole takes the shortest bridge to its outer
// contour when nothing is in the way; a hole meeting other contours is joined to them where they
// meet, by a bridge of no length; any other is bridged, holes furthest left first, to the nearest
// vertex it can see on the outer contour or on a hole already bridged. So many holes, and holes
// touching the outer contour, each other or themselves, are all spliced in.
#pragma once

#include "GRPObjectBuilder.h"
#include "GRPPointGrid.h"

#include <cstdint>
#include <vector>

class GRPHOLEBRIDGER
{
public:
  // For each contour of the shape, the index of the contour holding it as a hole, or -1 for an
  // outer contour: one inside an odd number of others is a hole of the innermost of them. A contour
  // crossing a larger one that runs the other way counts as inside it, one crossing a contour that
  // runs the same way does not.
  static std::vector<int32_t> GetContainers(const GRPSHAPE& shape);
  // The same for one contour.
  static int32_t GetContainer(const GRPSHAPE& shape, int32_t contour);

  // Appends one seam for each of the holes (contour indices) of the outer contour: the bridge from
  // a vertex of the outer contour or of an earlier hole to a vertex of the hole, with the angles
  // that order bridges meeting at one vertex. False when memory runs out.
  bool Plan(GRPOBJECTBUILDER& builder, const GRPSHAPE& shape, int32_t outer, const std::vector<int32_t>& holes,
            XVECTOR<GRPSEAM*>& seams);

private:
  static constexpr uint32_t NONE = UINT32_MAX;

  // One contour of the outer contour's family (the outer contour first, then its holes).
  struct RING
  {
    int32_t contour;
    uint32_t first;
    uint32_t size;
    // A ring of no area gives every direction room: any side of it is filled.
    bool flat;
    // Its own bridge vertex, once bridged.
    uint32_t bridgevertex;
  };

  bool Accept(uint32_t hole, uint32_t holevertex, uint32_t target, XVECTOR<GRPSEAM*>& seams);
  // A vertex of a contour bridged already at a place the hole meets it, writing the hole's vertex
  // there; NONE when the hole meets none.
  uint32_t FindMeetingTarget(uint32_t hole, uint32_t* holevertex) const;
  // The nearest vertex of a contour bridged already that the hole's vertex sees, or NONE.
  uint32_t FindVisibleTarget(uint32_t vertex) const;
  // The vertex a bridge to the target starts from, among the vertices at the target's place.
  uint32_t Normalise(uint32_t target) const;
  void GetNearestPair(GRPOBJECTBUILDER& builder, uint32_t hole, uint32_t* outervertex, uint32_t* holevertex) const;
  bool IsBridge(uint32_t target, uint32_t holevertex) const;
  bool IsClear(uint32_t a, uint32_t b) const;
  // Whether the direction from the vertex towards (x, y) runs into a contour that passes through
  // the vertex's place too (but for the ring skipped): into another hole, or out of the outline.
  bool IsBlockedAtPlace(uint32_t vertex, double x, double y, uint32_t skipring) const;
  bool IsLocallyInside(uint32_t vertex, double x, double y) const;
  void GetBridgeDirection(uint32_t from, uint32_t to, double* dx, double* dy) const;
  double GetAngle(uint32_t vertex, double dx, double dy) const;
  uint32_t DistinctPrevious(uint32_t vertex) const;
  uint32_t DistinctNext(uint32_t vertex) const;
  uint32_t Previous(uint32_t vertex) const;
  uint32_t Next(uint32_t vertex) const;

  const GRPSHAPE* shape = nullptr;
  std::vector<RING> rings;
  // Every vertex of the family by number: its place (y mirrored when the outer contour runs
  // counter-clockwise, so that every test may take it for clockwise) and its ring.
  std::vector<GRPPOINT> points;
  std::vector<float> xs, ys;
  std::vector<uint32_t> ringof;
  // Vertices a bridge may start from: the outer contour's and those of the holes bridged so far.
  std::vector<uint8_t> targets;
  // Vertices at a place where another contour passes too.
  std::vector<uint8_t> touching;
  GRPPOINTGRID grid;
  // Edges longer than this are tested one by one; shorter ones are found through the grid by their
  // first vertex.
  double shortedge = 0.0;
  std::vector<uint32_t> longedges;
  // Planned bridges, as pairs of vertex numbers.
  std::vector<uint32_t> bridges;
};
