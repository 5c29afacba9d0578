// A list of closed two-dimensional contours with a box: the input and output of the geometry
// algorithms and the form in which glyph outlines are kept. The shape owns its contours.
#pragma once

#include "GRPBB.h"
#include "GRPSpline.h"
#include "XVector.h"

class GRPSHAPE
{
public:
  GRPSHAPE();
  GRPSHAPE(const GRPSHAPE&) = delete;
  GRPSHAPE& operator=(const GRPSHAPE&) = delete;
  // Deletes every contour.
  ~GRPSHAPE();

  // Appends an anchor to the last contour, opening one first when the shape is empty.
  bool AddPoint(int32_t type, const GRPPOINT& point);
  // A new shape with copies of every contour's anchors (the contours' own settings keep their
  // defaults); null when memory runs out.
  GRPSHAPE* Copy() const;
  // Reverses the anchor order of every contour.
  void Reverse();
  // Reverses every contour when contour 0 runs counter-clockwise; the decision rests on contour 0.
  bool MakeClockwise();

  XVECTOR<GRPSPLINE*> contours;
  // (-1, -1)-(1, 1) from construction; nothing here updates it.
  GRPBB boundingbox;
};
