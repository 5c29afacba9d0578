/*
 * Keeps a sound's settings; each setter asks Refuses first, so a removed element leaves its values
 * as they were and traces the name of the method called.
 */
#include "SNDElement.h"

#include "XTrace.h"

SNDELEMENT::SNDELEMENT()
{
  // Clean zeroes volume and pitch and leaves removed alone, so the three lines below must follow
  // it.
  Clean();
  volume = 1.0f;
  pitch = 1.0f;
  removed = false;
}

void SNDELEMENT::SetLoop(bool flag)
{
  if (!Refuses(XT("SNDELEMENT::SetLoop")))
    loop = flag;
}

void SNDELEMENT::SetVolume(float value)
{
  if (!Refuses(XT("SNDELEMENT::SetVolume")))
    volume = value;
}

void SNDELEMENT::SetPitch(float value)
{
  if (!Refuses(XT("SNDELEMENT::SetPitch")))
    pitch = value;
}

void SNDELEMENT::SetPlayVolume(float value)
{
  if (!Refuses(XT("SNDELEMENT::SetPlayVolume")))
    volume = value;
}

bool SNDELEMENT::Refuses(const XCHAR* method) const
{
  if (!removed)
    return false;
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("%s : the sound %s was removed"), method, name.Get());
  return true;
}

void SNDELEMENT::Clean()
{
  file = nullptr;
  loop = false;
  volume = 0.0f;
  pitch = 0.0f;
  duration = 0.0f;
  samplecount = 0;
  stream = false;
}
