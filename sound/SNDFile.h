// A sound file: its 16-bit interleaved samples after a static load, or an open decoder that a stream
// reads packet by packet, with the sound's channels, rate and length. Made through the sound front end.
#pragma once

#include "MEDIAFile.h"
#include "XPath.h"
#include "XString.h"

class XBUFFER;

class SNDFILE : public MEDIAFILE
{
public:
  SNDFILE();
  // Deletes the sample buffer.
  ~SNDFILE() override;

  // Decodes the whole file (stream false) or opens it for streaming (stream true); the name is the file
  // name without its folder. The base loads nothing.
  virtual bool LoadFile(const XPATH& path, const XCHAR* name, bool stream);
  virtual bool LoadFile(const XCHAR* path, const XCHAR* name, bool stream);
  // Opens the stream again at its first packet.
  virtual bool Reset() { return true; }

  // Samples of all channels together (sample frames x channels).
  int32_t GetTotalSamples() const { return totalsamples; }
  // The samples of a static load; null for a stream.
  XBUFFER* GetPCM() const { return pcm; }
  float GetDuration() const { return duration; }
  uint16_t GetChannels() const { return channels; }
  int32_t GetSampleRate() const { return samplerate; }
  const XSTRING& GetName() const { return name; }

protected:
  void Clean();

  int32_t totalsamples;
  XBUFFER* pcm;
  float duration;
  uint16_t channels;
  int32_t samplerate;
  XSTRING name;
};
