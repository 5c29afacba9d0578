// A sound decoder: a media decoder that can also decode its whole file at once.
#pragma once

#include "MEDIACodec.h"

class SNDCODEC : public MEDIACODEC
{
public:
  // Appends the whole file, decoded, to the output.
  virtual bool DecodeAll(XBUFFER*) { return true; }
};
