/*
 * Starts a decoder without a frame reader; this base deletes none.
 */
#include "MEDIACodec.h"

MEDIACODEC::MEDIACODEC()
{
  reader = nullptr;
}
