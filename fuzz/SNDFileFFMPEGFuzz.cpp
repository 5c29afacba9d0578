// Fuzz target of the media reader and the audio decoder: any input, loaded whole or as a stream read
// packet by packet and reset, gives a sound or a refusal, never a fault.
#include "FuzzFile.h"
#include "MEDIAFrameReader.h"
#include "SNDCodecFFMPEG.h"
#include "SNDFactory.h"
#include "SNDFileFFMPEG.h"
#include "SNDLinuxResampler.h"
#include "XBuffer.h"

namespace
{
// A front end that only makes files and resamplers: the decoding needs no audio device.
class FUZZSOUNDFACTORY : public SNDFACTORY
{
public:
  SNDRESAMPLER* CreateResampler() override { return new SNDLINUXRESAMPLER(); }
  SNDFILE* CreateFile() override { return new SNDFILEFFMPEG(this); }
  void DeleteFile(SNDFILE* file) override { delete file; }
};

// Reads a stream to its end the way the stream pump does; a bound on the packets keeps a hostile file
// that never ends from ending the run.
void ReadStream(SNDFILEFFMPEG& file)
{
  SNDCODECFFMPEG* codec = file.GetCodec();
  for (int packets = 0; codec && packets < 100000 && !codec->GetReader()->IsEOF(); packets++)
  {
    MEDIAPACKET packet;
    codec->GetReader()->ReadPacket(&packet);
    XBUFFER decoded;
    codec->Decode(&decoded, &packet);
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool started = false;
  static FUZZSOUNDFACTORY frontend;
  if (!started)
  {
    fuzzfile::Start("input");
    started = true;
  }
  fuzzfile::WriteFile(data, size);
  const XPATH path = fuzzfile::Path();

  SNDFILEFFMPEG whole(&frontend);
  if (whole.LoadFile(path, XT("input"), false))
  {
    XBUFFER* pcm = whole.GetPCM();
    // Every sample frame is whole.
    if (!pcm || pcm->GetSize() % (2u * whole.GetChannels()) != 0)
      __builtin_trap();
  }

  SNDFILEFFMPEG stream(&frontend);
  if (stream.LoadFile(path, XT("input"), true))
  {
    ReadStream(stream);
    if (stream.Reset())
      ReadStream(stream);
  }
  return 0;
}
