// A font of the font manager: the name it is registered under, the file it was loaded from and its
// glyph-mesh attributes. The reader registers the font again, loading the file of that name from the
// fonts folder.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFFONT_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPFONT; its name is the key it is registered under. The attributes' spare2 and
  // spare3 are not written, and the integers go as their low byte.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // Registers the font with the object builder's font manager (the parent is not used). Only the file
  // name of the stored path is taken ("/" and "\" both separators) and loaded from the fonts folder. A
  // name registered already keeps its font and attributes. A file that does not load, a path without a
  // file name, or an attribute that is not a finite number fails the section.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
