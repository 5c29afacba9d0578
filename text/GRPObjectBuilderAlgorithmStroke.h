// Turns one closed contour into a band of constant width that follows it (outer edge to the left of
// the direction of travel, inner edge to the right), with a choice of joins between segments,
// optional back faces and optional side walls.
#pragma once

#include "GRPObjectBuilderAlgorithm.h"
#include "GRPPoint.h"
#include "GRPSpline.h"
#include "XVector.h"

class GRPOBJECTBUILDERALGORITHMSTROKE : public GRPOBJECTBUILDERALGORITHM
{
public:
  explicit GRPOBJECTBUILDERALGORITHMSTROKE(GRPOBJECTBUILDER* builder);
  // A new element with the band's faces (and back faces and side walls when asked for); null
  // without a builder. The band closes onto its first pair only when the contour is closed (its
  // last anchor on its first): the band of an open run of sides does not cross the gap.
  GRPELEMENT* Execute(GRPSHAPE* shape) override;

  void SetOuterWidth(float width) { outerwidth = width; }
  void SetInnerWidth(float width) { innerwidth = width; }
  // 0 straight, 2 miter (or wedge past the threshold), 3 bevel; any other adds nothing after the
  // first segment.
  void SetJoinType(int type) { jointype = type; }
  void SetDepth(float value) { depth = value; }
  void SetZOffset(float value) { zoffset = value; }
  // Join type 2: squared distance between the miter points above which a wedge is laid instead.
  void SetJoinThreshold(float value) { jointhreshold = value; }
  void SetBackFaces(float value) { backfaces = value; }
  void SetSections(int value) { sections = value; }

  // Appends the band's point pairs (outer, inner) along the contour to band (the caller deletes
  // them), numbering them from counter on. Zero-length segments are passed over, and segments
  // running on in the same line are joined without a miter, so no band point is thrown off the
  // contour.
  bool BuildBand(const GRPSPLINE& contour, XVECTOR<GRPPOINT*>& band, int32_t& counter);

protected:
  float depth;
  float zoffset;
  float outerwidth;
  float innerwidth;
  float backfaces;
  int sections;
  int jointype;
  float jointhreshold;

private:
  void Clean();
  // Join type 3 of the segment's points p0 to p3 onto the last four band points.
  bool Bevel(XVECTOR<GRPPOINT*>& band, GRPPOINT* p[4], int32_t& counter);
};
