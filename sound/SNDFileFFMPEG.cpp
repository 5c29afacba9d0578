/*
 * Turns a path into either a whole buffer of 16-bit samples or an open decoder. Both loads open a
 * codec and copy its format first; a static load then decodes everything and deletes the codec,
 * while a stream keeps it in decoder for GetCodec. Reset depends on the path that LoadFile stored.
 */
#include "SNDFileFFMPEG.h"

#include "SNDCodecFFMPEG.h"
#include "XBuffer.h"
#include "XFactory.h"
#include "XFile.h"
#include "XTrace.h"

#include <new> // Required for: std::nothrow

SNDFILEFFMPEG::SNDFILEFFMPEG(SNDFACTORY* newowner)
{
  owner = newowner;
}

SNDFILEFFMPEG::~SNDFILEFFMPEG()
{
  DeleteDecoder();
}

bool SNDFILEFFMPEG::LoadFile(const XCHAR* filepath, const XCHAR* newname, bool stream)
{
  name.Set(newname);
  DeleteDecoder();

  XFACTORY* factory = XFACTORY::GetInstance();
  XFILE* file = factory ? factory->CreateFile() : nullptr;
  if (!file)
    return false;
  const bool exists = file->Open(filepath, true);
  // The file object only tests that the path opens; the codec opens the path itself.
  factory->DeleteFile(file);
  if (!exists)
    return false;

  path.Set(filepath);
  SNDCODECFFMPEG* codec = OpenDecoder(filepath);
  if (!codec)
    return false;
  duration = codec->GetDuration();
  channels = static_cast<uint16_t>(codec->GetChannels());
  samplerate = codec->GetSampleRate();
  totalsamples = codec->GetTotalSamples();

  if (stream)
  {
    decoder = codec;
    return true;
  }

  XBUFFER* decoded = new (std::nothrow) XBUFFER();
  const bool result = decoded && codec->DecodeAll(decoded) && decoded->GetSize() > 0;
  delete codec;
  if (!result)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDFILEFFMPEG::LoadFile : %s decodes to no sound"), filepath);
    delete decoded;
    return false;
  }
  delete pcm;
  pcm = decoded;
  // The count of what was decoded, not what the container claims: the two differ by the encoder's
  // padding, and offsets into the samples must stay inside them.
  totalsamples = static_cast<int32_t>(decoded->GetSize() / 2);
  // A codec that gives no length has it worked out from the samples: 88200 samples in 2 channels
  // at 44100 Hz are 44100 frames, so 1 second.
  if (duration <= 0.0f)
    duration = static_cast<float>(totalsamples / channels) / static_cast<float>(samplerate);
  return true;
}

bool SNDFILEFFMPEG::Reset()
{
  DeleteDecoder();
  decoder = OpenDecoder(path.Get());
  return decoder != nullptr;
}

SNDCODECFFMPEG* SNDFILEFFMPEG::GetCodec() const
{
  // The cast holds because this class stores only codecs from OpenDecoder in decoder.
  return static_cast<SNDCODECFFMPEG*>(decoder);
}

SNDCODECFFMPEG* SNDFILEFFMPEG::OpenDecoder(const XCHAR* filepath)
{
  SNDCODECFFMPEG* codec = new (std::nothrow) SNDCODECFFMPEG(owner);
  if (!codec)
    return nullptr;
  if (!codec->Open(filepath) || !codec->Ini())
  {
    delete codec;
    return nullptr;
  }
  return codec;
}

void SNDFILEFFMPEG::DeleteDecoder()
{
  delete decoder;
  decoder = nullptr;
}
