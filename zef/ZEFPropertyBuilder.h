// The link records: a count, then five 32-bit values per record. No type byte, no size field.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFPROPERTY_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // Writes the records the file collected while the other sections were written.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // Replaces the file's records by those read.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
