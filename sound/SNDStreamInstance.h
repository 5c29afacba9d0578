// The playing of a stream: besides the instance's flags it carries the pump that the stream thread runs
// every 10 ms, decoding the stream ahead of playback. Not deleted by the sound system: the caller that
// received it from PlaySound deletes it.
#pragma once

#include "SNDInstance.h"

// Seconds of decoded packets queued before a stream starts to play.
constexpr float SNDSTREAMINSTANCE_PREROLL = 2.0f;

class SNDSTREAMINSTANCE : public SNDINSTANCE
{
public:
  SNDSTREAMINSTANCE(SNDFACTORY* owner, SNDSOURCE* source, SNDELEMENT* element);

  // One step of the stream (stream thread, under the sound mutex): decodes one packet and queues it; the
  // source starts once SNDSTREAMINSTANCE_PREROLL seconds are queued, or at the end of a shorter file.
  // At the end of the file it only watches the source until it has played everything. True.
  bool Pump();

  float GetQueuedTime() const { return queuedtime; }
  bool IsStarted() const { return started; }

private:
  float queuedtime;
  bool started;
};
