// The glyph-mesh parameters of a font: curve quality, which faces to build, extrusion and stroke. Handed
// to the font manager with each font and copied into the font.
#pragma once

#include <cstdint>

class GRPFONTATTRIBUTES
{
public:
  GRPFONTATTRIBUTES();
  virtual ~GRPFONTATTRIBUTES();

  // Every field to its default.
  void Reset();
  void CopyFrom(const GRPFONTATTRIBUTES& other);

  // Segments per curve run when outlines are flattened; 0 keeps each contour's own count.
  int32_t quality;
  // The stroke's side-wall depth and band widths (a stroke is built when a width is not 0), join type,
  // and a setting the stroke does not read.
  float strokedepth;
  float strokeouterwidth;
  float strokeinnerwidth;
  int32_t strokejoin;
  int32_t strokeoption;
  bool front;
  bool back;
  // Extrusion depth and z of the back face; 0 builds no side walls.
  float extrude;
  // Raise of the stroke band's outer edge.
  float strokezoffset;
  // Carried and stored by the scene format; glyphs do not use them.
  uint8_t spare1;
  int32_t spare2;
  int32_t spare3;
  int32_t spare4;
  uint8_t spare5;
  // The extrusion's smooth and reversed wall normals.
  bool unifynormals;
  bool reversenormals;
};
