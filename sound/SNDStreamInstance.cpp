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
  if (!reader || reader->IsEOF())
  {
    // A file shorter than the pre-roll starts here; otherwise the end is watched for.
    if (!started && reader)
    {
      element->Play();
      started = true;
    }
    else
      SetPlaying(source->Update());
    return true;
  }

  if (!started && queuedtime >= SNDSTREAMINSTANCE_PREROLL)
  {
    element->Play();
    SetPlaying(true);
    started = true;
  }

  MEDIAPACKET packet;
  reader->ReadPacket(&packet);
  queuedtime += static_cast<float>(packet.duration);
  XBUFFER decoded;
  decoder->Decode(&decoded, &packet);
  element->AddData(decoded.GetSize(), decoded.Get());

  // A source that ran dry before the end of the file plays on once more data is queued, instead of
  // leaving the rest of the stream unheard.
  if (started && !reader->IsEOF() && source->IsActive() && source->IsStopped())
    source->Play();
  return true;
}
