#include "SNDStreamInstance.h"

#include "MEDIACodec.h"
#include "MEDIAFrameReader.h"
#include "SNDFile.h"
#include "SNDSource.h"
#include "SNDStreamElement.h"
#include "XBuffer.h"

SNDSTREAMINSTANCE::SNDSTREAMINSTANCE(SNDFACTORY* newowner, SNDSOURCE* newsource, SNDELEMENT* newelement)
    : SNDINSTANCE(newowner, newsource, newelement)
{
  queuedtime = 0.0f;
  started = false;
  refilling = false;
  refillstart = 0.0f;
  SetPlaying(true);
}

bool SNDSTREAMINSTANCE::Pump()
{
  // Only stream elements get stream instances.
  SNDSTREAMELEMENT* element = static_cast<SNDSTREAMELEMENT*>(GetElement());
  SNDSOURCE* source = GetSource();
  if (!element || !source)
    return true;

  SNDFILE* file = element->GetFile();
  if (!file)
  {
    // Fed by its caller: it starts once data is there, then runs until the source has played it.
    if (element->GetDuration() <= 0.0f)
      return true;
    if (!started)
    {
      element->Play();
      started = true;
    }
    else
      SetPlaying(source->Update());
    return true;
  }

  MEDIACODEC* decoder = file->GetDecoder();
  MEDIAFRAMEREADER* reader = decoder ? decoder->GetReader() : nullptr;
  if (!reader)
  {
    SetPlaying(source->Update());
    return true;
  }

  // Started, then stopped by itself (not paused, not stopped by a caller): the source ran dry, the pump
  // having been held off for longer than what was queued. It plays on from where it stopped once a new
  // pre-roll is queued, so that it does not run dry again at once, or the file has no more.
  const bool dry = started && source->IsActive() && source->IsStopped();
  if (reader->IsEOF())
  {
    // A file shorter than the pre-roll starts here. Otherwise the rest of a stream that ran dry plays
    // on, and once there is none, the end is watched for.
    if (!started)
    {
      element->Play();
      started = true;
    }
    else if (!dry || !element->PlayOn())
      SetPlaying(source->Update());
    refilling = false;
    return true;
  }
  if (!dry)
    refilling = false;
  else if (!refilling)
  {
    refilling = true;
    refillstart = queuedtime;
  }

  if (!started && queuedtime >= SNDSTREAMINSTANCE_PREROLL)
  {
    element->Play();
    SetPlaying(true);
    started = true;
  }
  else if (refilling && queuedtime - refillstart >= SNDSTREAMINSTANCE_PREROLL)
  {
    element->PlayOn();
    refilling = false;
  }

  MEDIAPACKET packet;
  reader->ReadPacket(&packet);
  queuedtime += static_cast<float>(packet.duration);
  XBUFFER decoded;
  decoder->Decode(&decoded, &packet);
  element->AddData(decoded.GetSize(), decoded.Get());
  return true;
}
