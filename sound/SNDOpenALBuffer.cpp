#include "SNDOpenALBuffer.h"

#include "XTrace.h"

#include <AL/al.h>

bool SNDOPENALBUFFER::Gen()
{
  alGetError();
  ALuint made = 0;
  alGenBuffers(1, &made);
  if (alGetError() != AL_NO_ERROR)
    return false;
  name = made;
  return name != 0;
}

void SNDOPENALBUFFER::Delete()
{
  if (!name)
    return;
  const ALuint deleted = name;
  alDeleteBuffers(1, &deleted);
  name = 0;
}

bool SNDOPENALBUFFER::SetData(uint16_t channels, const void* data, int32_t size, int32_t rate)
{
  // Anything but one or two channels labelled mono would play as garbage; the rate goes whole, so that
  // a 96 kHz sound plays at 96 kHz.
  if (channels != 1 && channels != 2)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDOPENALBUFFER::SetData : %d channels cannot be played"),
                       channels);
    return false;
  }
  if (!name || !data || size <= 0 || rate <= 0)
    return false;
  alGetError();
  alBufferData(name, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, data, size, rate);
  if (alGetError() != AL_NO_ERROR)
    return false;
  frames = static_cast<uint32_t>(size) / (2u * channels);
  return true;
}
