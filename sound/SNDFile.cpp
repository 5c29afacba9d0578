/*
 * Gives a sound file its empty state and leaves the loading to derived classes.
 */
#include "SNDFile.h"

#include "XBuffer.h"

SNDFILE::SNDFILE()
{
  Clean();
}

SNDFILE::~SNDFILE()
{
  // Before Clean, which only nulls the pointer.
  delete pcm;
  Clean();
}

bool SNDFILE::LoadFile(const XPATH& path, const XCHAR* newname, bool stream)
{
  return LoadFile(path.Get(), newname, stream);
}

bool SNDFILE::LoadFile(const XCHAR*, const XCHAR*, bool)
{
  return false;
}

void SNDFILE::Clean()
{
  totalsamples = 0;
  pcm = nullptr;
  duration = 0.0f;
  channels = 0;
  samplerate = 0;
}
