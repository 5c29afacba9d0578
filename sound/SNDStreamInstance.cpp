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

  // Started, the source is either stopped by a caller (no longer active: the stream ends), or it plays
  // (or is paused), or it stopped by itself: it ran dry, having played all it had.
  bool dry = false;
  if (started)
  {
    if (!source->IsActive())
    {
      SetPlaying(false);
      return true;
    }
    element->ReleasePlayed();
    dry = source->IsStopped();
  }

  SNDFILE* file = element->GetFile();
  if (!file)
  {
    // Written by its caller: it starts once data is there, plays on as soon as more comes after a gap,
    // and ends once the caller has no more and the source has played all.
    if (!started)
    {
      if (element->GetDuration() > 0.0f)
      {
        element->Play();
        started = true;
      }
      else if (element->IsDataEnded())
        SetPlaying(false);
    }
    else if (dry && !element->PlayOn() && element->IsDataEnded())
      SetPlaying(false);
    return true;
  }

  MEDIACODEC* decoder = file->GetDecoder();
  MEDIAFRAMEREADER* reader = decoder ? decoder->GetReader() : nullptr;
  if (!reader)
  {
    SetPlaying(false);
    return true;
  }

  // A file shorter than the pre-roll starts at its end. A source that ran dry plays on once a new
  // pre-roll is queued, so that it does not run dry again at once, or once the file has no more; with
  // nothing left to play there, the stream has ended.
  const bool eof = reader->IsEOF();
  if (!started && (eof || queuedtime >= SNDSTREAMINSTANCE_PREROLL))
  {
    element->Play();
    SetPlaying(true);
    started = true;
  }
  else if (dry)
  {
    if (!refilling)
    {
      refilling = true;
      refillstart = queuedtime;
    }
    if (eof || queuedtime - refillstart >= SNDSTREAMINSTANCE_PREROLL)
    {
      refilling = false;
      if (!element->PlayOn() && eof)
        SetPlaying(false);
    }
  }
  if (eof)
    return true;

  MEDIAPACKET packet;
  reader->ReadPacket(&packet);
  queuedtime.fetch_add(static_cast<float>(packet.duration));
  XBUFFER decoded;
  decoder->Decode(&decoded, &packet);
  element->AddData(decoded.GetSize(), decoded.Get());
  return true;
}
