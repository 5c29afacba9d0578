// The bounding box as elements and outlines construct it: a GRPAABB with the unit corners by default,
// or corners and widget layout values from twelve floats.
#pragma once

#include "GRPAABB.h"

class GRPBB : public GRPAABB
{
public:
  // Corners (0, 0, 0) and (1, 1, 1).
  GRPBB();
  // Minimum x and y, maximum x and y, then extents[3] to extents[6], then firstfour[1], firstfour[2],
  // firstfour[0] and firstfour[3]. The z corners stay 0 and 1.
  GRPBB(float minx, float miny, float maxx, float maxy, float e3, float e4, float e5, float e6, float f1,
        float f2, float f0, float f3);
  GRPBB(const GRPBB& other) = default;
  GRPBB& operator=(const GRPBB& other) = default;
  ~GRPBB() override;

  // The unit corners and the value 0; the rest keeps what it holds.
  void Clean();

  // ---- Named views of the float groups, as the text layout reads them ----
  // The extents along x, y and z.
  float GetWidth() const { return extents[0]; }
  float GetHeight() const { return extents[1]; }
  float GetDepth() const { return extents[2]; }
  // Leading and trailing margins along x, y and z.
  float GetMarginLeft() const { return extents[3]; }
  void SetMarginLeft(float value) { extents[3] = value; }
  float GetMarginRight() const { return extents[4]; }
  void SetMarginRight(float value) { extents[4] = value; }
  float GetMarginTop() const { return extents[5]; }
  void SetMarginTop(float value) { extents[5] = value; }
  float GetMarginBottom() const { return extents[6]; }
  void SetMarginBottom(float value) { extents[6] = value; }
  float GetMarginFront() const { return extents[7]; }
  void SetMarginFront(float value) { extents[7] = value; }
  float GetMarginBack() const { return extents[8]; }
  void SetMarginBack(float value) { extents[8] = value; }
  // Glyph metrics; the vertical ones (ascent to kerning) follow a baked y scale.
  float GetBearing() const { return lastnine[2]; }
  void SetBearing(float value) { lastnine[2] = value; }
  float GetAdvance() const { return lastnine[3]; }
  void SetAdvance(float value) { lastnine[3] = value; }
  float GetAscent() const { return lastnine[4]; }
  void SetAscent(float value) { lastnine[4] = value; }
  float GetDescent() const { return lastnine[5]; }
  void SetDescent(float value) { lastnine[5] = value; }
  float GetLineHeight() const { return lastnine[6]; }
  void SetLineHeight(float value) { lastnine[6] = value; }
  float GetKerning() const { return lastnine[7]; }
  void SetKerning(float value) { lastnine[7] = value; }

  int32_t value;
};
