/*
 * Sets up a stream element and takes name, channels and rate from its file; null leaves those
 * unchanged.
 */
#include "SNDStreamElement.h"

#include "SNDFile.h"

SNDSTREAMELEMENT::SNDSTREAMELEMENT()
{
  SetStream(true);
  channels = 0;
  samplerate = 0;
  dataended = false;
}

void SNDSTREAMELEMENT::SetFile(SNDFILE* newfile)
{
  file = newfile;
  if (!newfile)
    return;
  name.Set(newfile->GetName());
  channels = newfile->GetChannels();
  samplerate = newfile->GetSampleRate();
}
