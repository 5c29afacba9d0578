// The ids of the file's objects with the section type of each, in the order they were registered.
// Nothing in loading consults it; it tells a reader of the bytes what each id is.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFDICTIONARY_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // Writes the file's dictionary.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // Fills the file's dictionary; an id listed already keeps its first type.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
