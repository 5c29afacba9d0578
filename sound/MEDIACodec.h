// A decoder of one media stream: it owns the frame reader that demuxes its file and turns the reader's
// packets into decoded data. This base decodes nothing.
#pragma once

#include "MEDIAPacket.h"
#include "XString.h"

class MEDIAFRAMEREADER;
class XBUFFER;

// Calls out to nothing: the media library's decoding.
class MEDIACODEC
{
public:
  MEDIACODEC();
  virtual ~MEDIACODEC() = default;
  MEDIACODEC(const MEDIACODEC&) = delete;
  MEDIACODEC& operator=(const MEDIACODEC&) = delete;

  // The frame reader, or null once a failed open deleted it.
  virtual MEDIAFRAMEREADER* GetReader() = 0;
  bool Open(const XSTRING* path) { return path && Open(path->Get()); }
  // Opens the file through the reader.
  virtual bool Open(const XCHAR*) { return true; }
  // Prepares the decoding of the opened file.
  virtual bool Ini() { return true; }
  // Appends what the packet decodes to and frees the packet's payload.
  virtual bool Decode(XBUFFER*, MEDIAPACKET*) { return true; }

protected:
  MEDIAFRAMEREADER* reader;
};
