// A texture of the material library, by its image file: the image is loaded again from the graphics
// folder by its file name alone.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFTEXTURE_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPTEXTURE.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // A texture of that name in the library already serves; otherwise the image of the stored file name
  // (its folders dropped, "/" and "\" both separators) is loaded from the graphics folder. A name that
  // would leave the folder, or an image that cannot be loaded, is reported and the read goes on
  // without the texture. The library gets a material of the texture's name with the texture as its
  // base layer, unless it holds a material of that name already.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
