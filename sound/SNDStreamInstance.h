// The playing of a stream: besides the instance's flags it carries the pump that the stream thread runs
// every 10 ms, decoding the stream ahead of playback. Not deleted by the sound system: the caller that
// received it from PlaySound deletes it, before or after the front end is deleted.
#pragma once

#include "SNDInstance.h"

// Seconds of decoded packets queued before a stream starts to play.
constexpr float SNDSTREAMINSTANCE_PREROLL = 2.0f;

class SNDSTREAMINSTANCE : public SNDINSTANCE
{
public:
  SNDSTREAMINSTANCE(SNDFACTORY* owner, SNDSOURCE* source, SNDELEMENT* element);

  // One step of the stream (stream thread, under the sound mutex): lets go of what the source has
  // played, decodes one packet and queues it; the source starts once SNDSTREAMINSTANCE_PREROLL seconds
  // are queued, or at the end of a shorter file. A source that ran dry before the end (the pump held off
  // longer than what was queued) plays on from where it stopped, after a new pre-roll or at the end of
  // the file. A stream its caller writes starts with its first data and plays on as soon as more comes.
  // Either ends (playing cleared) once the source has played everything and nothing more will come (the
  // end of the file, or the caller's EndData), or once a caller stopped its source. True.
  bool Pump();

  // Seconds of packets queued since the stream began; it only grows. Any thread.
  float GetQueuedTime() const { return queuedtime; }
  // Any thread.
  bool IsStarted() const { return started; }

private:
  // Set by the pump, read by callers on their own threads.
  std::atomic<float> queuedtime;
  std::atomic<bool> started;
  // Ran dry, the source waits for a new pre-roll, counted from this queued time.
  bool refilling;
  float refillstart;
};
