// The 11 bytes at the start of a file: the signature "ZEF", the version, and the counts of the
// sections that follow (fonts, objects, materials, textures, shader programs). No type byte, no size.
#pragma once

#include "ZEFSectionBuilder.h"

#include <cstdint>

class ZEFHEADER_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // Writes the file's counts and the version this builder read (0.0 when it read none).
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The signature must be "ZEF"; the counts go to the file, the version to this builder.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;

  uint8_t GetVersionMajor() const { return versionmajor; }
  uint8_t GetVersionMinor() const { return versionminor; }

private:
  uint8_t versionmajor = 0;
  uint8_t versionminor = 0;
};
