// One drawable element: its rendering settings, then its mesh (unless another element's section holds
// it: GRPFILE3DZEF::CarriesMesh), its morph deformer and its skin. Its node, its mesh and its program are
// link records.
#pragma once

#include "ZEFSectionBuilder.h"

class GRPELEMENT;

class ZEFELEMENT_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPELEMENT whose mesh came from a scene file.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPOBJECT the element joins once its mesh, deformer and skin were read.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;

  // Whether the element is written: its mesh came from a scene file. Meshes no scene file gave
  // (procedural shapes, glyphs) are made again by whoever made them.
  static bool ShowsFileMesh(const GRPELEMENT* element);
};
