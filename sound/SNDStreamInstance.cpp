#include "SNDStreamInstance.h"

#include "MEDIACodec.h"
#include "MEDIAFrameReader.h"
#include "SNDFile.h"
#include "SNDSource.h"
#include "SNDStreamElement.h"
#include "XBuffer.h"

#include <cmath>
#include <utility>

SNDSTREAMINSTANCE::SNDSTREAMINSTANCE(SNDFACTORY* newowner, SNDSOURCE* newsource,
                                     std::shared_ptr<SNDELEMENT> newelement)
    : SNDINSTANCE(newowner, newsource, std::move(newelement))
{
  queuedtime = 0.0f;
  started = false;
  SetPlaying(true);
}

SNDSTREAMINSTANCE::~SNDSTREAMINSTANCE()
{
  Detach();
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
  // Paused, a stream decodes on but its source is neither started nor played on until it is resumed.
  const bool paused = source->IsPaused();

  SNDFILE* file = element->GetFile();
  if (!file)
  {
    // Written by its caller: it starts once data is there, plays on as soon as more comes after a gap,
    // and ends once the caller has no more and the source has played all.
    if (!started)
    {
      if (element->GetDuration() > 0.0f)
      {
        if (!paused)
        {
          element->Play();
          started = true;
        }
      }
      else if (element->IsDataEnded())
        SetPlaying(false);
    }
    else if (dry)
      PlayOnOrEnd(paused, element->IsDataEnded());
    return true;
  }

  MEDIACODEC* decoder = file->GetDecoder();
  MEDIAFRAMEREADER* reader = decoder ? decoder->GetReader() : nullptr;
  if (!reader || element->GetSampleRate() <= 0)
  {
    SetPlaying(false);
    return true;
  }

  Fill();
  // A file shorter than the pre-roll starts at its end. A source that ran dry plays on with the pre-roll
  // queued again, or with what the file had left; with nothing left to play there, the stream has ended.
  const bool eof = reader->IsEOF();
  if (!started)
  {
    if (!paused && (eof || queuedtime >= SNDSTREAMINSTANCE_PREROLL))
    {
      element->Play();
      SetPlaying(true);
      started = true;
    }
  }
  else if (dry)
    PlayOnOrEnd(paused, eof);
  return true;
}

void SNDSTREAMINSTANCE::PlayOnOrEnd(bool paused, bool nomore)
{
  SNDSTREAMELEMENT* element = static_cast<SNDSTREAMELEMENT*>(GetElement());
  if (!paused && element->PlayOn())
    return;
  // Having played all it had with nothing more to come, it has ended, paused or not.
  if (nomore && element->GetFramesAhead() == 0)
    SetPlaying(false);
}

void SNDSTREAMINSTANCE::Fill()
{
  SNDSTREAMELEMENT* element = static_cast<SNDSTREAMELEMENT*>(GetElement());
  MEDIACODEC* decoder = element->GetFile()->GetDecoder();
  MEDIAFRAMEREADER* reader = decoder->GetReader();
  const int64_t rate = element->GetSampleRate();
  const int64_t frame = 2 * static_cast<int64_t>(std::max<uint16_t>(element->GetChannels(), 1));
  const int64_t preroll =
      static_cast<int64_t>(std::ceil(SNDSTREAMINSTANCE_PREROLL * static_cast<double>(rate)));
  int64_t ahead = element->GetFramesAhead();
  // Packets that decode to nothing (a broken file) must not turn one pump into a read of the whole file:
  // a pump reads at most twice the pre-roll of packets.
  double read = 0.0;
  while (ahead < preroll && !reader->IsEOF() && read < 2.0 * SNDSTREAMINSTANCE_PREROLL)
  {
    MEDIAPACKET packet;
    reader->ReadPacket(&packet);
    read += packet.duration;
    XBUFFER decoded;
    decoder->Decode(&decoded, &packet);
    element->AddData(decoded.GetSize(), decoded.Get());
    ahead += decoded.GetSize() / frame;
  }
  queuedtime = static_cast<float>(static_cast<double>(ahead) / static_cast<double>(rate));
}
