// A sound file decoded by FFmpeg: a static load decodes the whole file into 16-bit samples and lets the
// decoder go; a stream load opens it and keeps the decoder for the stream pump.
#pragma once

#include "SNDFile.h"

class SNDCODECFFMPEG;
class SNDFACTORY;

class SNDFILEFFMPEG : public SNDFILE
{
public:
  // The front end makes the decoders' resamplers.
  explicit SNDFILEFFMPEG(SNDFACTORY* owner);
  // Deletes the decoder.
  ~SNDFILEFFMPEG() override;

  // False, with one trace line, when the file does not exist, is no mono or stereo sound the decoder
  // can read, or (static) decodes to no sample at all.
  bool LoadFile(const XCHAR* path, const XCHAR* name, bool stream) override;
  using SNDFILE::LoadFile;
  // Drops the decoder and opens the stored path again with a new one; false when that fails.
  bool Reset() override;

  // The stream's decoder; null after a static load.
  SNDCODECFFMPEG* GetCodec() const;
  const XSTRING& GetPath() const { return path; }

private:
  // A new decoder for the path, opened and set up; null when that fails.
  SNDCODECFFMPEG* OpenDecoder(const XCHAR* filepath);
  void DeleteDecoder();

  SNDFACTORY* owner;
  XSTRING path;
};
