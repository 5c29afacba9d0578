// The playing of a stream: besides the instance's flags it carries the pump that the stream thread runs
// every 10 ms, decoding the stream ahead of playback. Not deleted by the sound system: the caller that
// received it from PlaySound deletes it, before or after the front end is deleted.
#pragma once

#include "SNDInstance.h"

// Seconds of decoded sound a stream keeps queued ahead of what its source has played: it starts once
// that much is queued, and the stream thread would have to be held off that long for it to run dry.
constexpr float SNDSTREAMINSTANCE_PREROLL = 2.0f;

// Final: the stream thread pumps it as this very class, so nothing may be destroyed before its own
// destructor has taken it off its source.
class SNDSTREAMINSTANCE final : public SNDINSTANCE
{
public:
  SNDSTREAMINSTANCE(SNDFACTORY* owner, SNDSOURCE* source, std::shared_ptr<SNDELEMENT> element);
  // Detaches before any of it goes: the stream thread, which finds it through its source, either pumps
  // it whole before that or no longer finds it.
  ~SNDSTREAMINSTANCE() override;

  // One step of the stream (stream thread, under the sound mutex): lets go of what the source has
  // played, then decodes packets until SNDSTREAMINSTANCE_PREROLL seconds are queued ahead of what it
  // plays, and no more (one packet past it at most), so that a fast stream keeps up and a slow one does
  // not read far ahead. The source starts once the pre-roll is queued, or at the end of a shorter file.
  // A source that ran dry before the end (the pump held off longer than what was queued) plays on from
  // where it stopped once the pre-roll is queued again, or at the end of the file. A stream its caller
  // writes starts with its first data and plays on as soon as more comes. A paused stream decodes on,
  // but neither starts nor plays on until it is resumed. Either ends (playing cleared) once the source
  // has played everything and nothing more will come (the end of the file, or the caller's EndData),
  // paused or not, or once a caller stopped its source. True.
  bool Pump();

  // Seconds queued ahead of what the source has played, as the last pump left them. Any thread.
  float GetQueuedTime() const { return queuedtime; }
  // Any thread.
  bool IsStarted() const { return started; }

private:
  // Decodes packets of the file into the element until the pre-roll is queued ahead, or the file has no
  // more.
  void Fill();
  // The source ran dry: it plays on with what was queued since, unless paused, or the stream ends when
  // nothing was and nothing more will come.
  void PlayOnOrEnd(bool paused, bool nomore);

  // Set by the pump, read by callers on their own threads.
  std::atomic<float> queuedtime;
  std::atomic<bool> started;
};
