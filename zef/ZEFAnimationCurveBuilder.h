// The keys of one animated channel: active flag, key times, key values, and the run-length key
// attributes (flags, data, reference counts). The curve's segments are built again from them.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFANIMATION_CURVE_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPANIMATIONCURVE with at most 65535 entries in each list.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPANIMATIONLAYER that owns the curve; the curve is compiled before it joins.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
