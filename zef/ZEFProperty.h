// One link record of a ZEF file: the owner that receives a link to a target, each named by its
// section type and its id in the file. The records are resolved once every section has been read.
#pragma once

#include <cstdint>

struct ZEFPROPERTY
{
  // The link kind as the writer names it; a material-to-texture link keeps the texture unit here.
  uint32_t kind = 0;
  uint32_t ownertype = 0;
  uint32_t ownerid = 0;
  uint32_t targettype = 0;
  // 0 on a locator record means the loaded object's root node.
  uint32_t targetid = 0;
};

// Bytes of one record in the file: five 32-bit values.
constexpr uint64_t ZEFPROPERTY_SIZE = 20;
