// A media file with the decoder that reads it.
#pragma once

#include "XBase.h"

class MEDIACODEC;

class MEDIAFILE
{
public:
  MEDIAFILE() = default;
  virtual ~MEDIAFILE() = default;
  MEDIAFILE(const MEDIAFILE&) = delete;
  MEDIAFILE& operator=(const MEDIAFILE&) = delete;

  // The decoder of an open stream; null once a whole file was decoded (or before a load).
  MEDIACODEC* GetDecoder() const { return decoder; }

protected:
  MEDIACODEC* decoder = nullptr;
};
