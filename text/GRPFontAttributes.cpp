/*
 * Gives a font's glyph-mesh settings their defaults, at construction through Reset, and copies
 * them from one object to another.
 */
#include "GRPFontAttributes.h"

GRPFONTATTRIBUTES::GRPFONTATTRIBUTES()
{
  Reset();
}

GRPFONTATTRIBUTES::~GRPFONTATTRIBUTES()
{
  Reset();
}

void GRPFONTATTRIBUTES::Reset()
{
  // With these defaults a glyph gets a front face and side walls, but no back and, both widths
  // being 0, no stroke.
  quality = 4;
  strokedepth = 0.0f;
  strokeouterwidth = 0.0f;
  strokeinnerwidth = 0.0f;
  strokejoin = 3;
  strokeoption = 0;
  front = true;
  back = false;
  extrude = -0.5f;
  strokezoffset = 0.0f;
  spare1 = 0;
  spare2 = 0;
  spare3 = 0;
  spare4 = 0;
  spare5 = 0;
  unifynormals = false;
  reversenormals = false;
}

// Goes field by field: a field added to the class must be added here and in Reset too.
void GRPFONTATTRIBUTES::CopyFrom(const GRPFONTATTRIBUTES& other)
{
  quality = other.quality;
  strokedepth = other.strokedepth;
  strokeouterwidth = other.strokeouterwidth;
  strokeinnerwidth = other.strokeinnerwidth;
  strokejoin = other.strokejoin;
  strokeoption = other.strokeoption;
  front = other.front;
  back = other.back;
  extrude = other.extrude;
  strokezoffset = other.strokezoffset;
  spare1 = other.spare1;
  spare2 = other.spare2;
  spare3 = other.spare3;
  spare4 = other.spare4;
  spare5 = other.spare5;
  unifynormals = other.unifynormals;
  reversenormals = other.reversenormals;
}
