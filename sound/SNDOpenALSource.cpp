/*
 * Drives one OpenAL source name and keeps active and paused flags of its own beside the state
 * OpenAL reports. PlayBuffer starts a whole sound and PlayIfIdle what is already queued; both set
 * active. Update clears it once OpenAL neither plays nor pauses an unreserved source, and sends
 * the ended event to the bound instance. Stop clears both flags without an event.
 */
#include "SNDOpenALSource.h"

#include "SNDElement.h"
#include "SNDEvent.h"
#include "SNDInstance.h"
#include "SNDOpenAL.h"
#include "SNDOpenALBuffer.h"

#include <AL/al.h>

SNDOPENALSOURCE::SNDOPENALSOURCE(SNDOPENAL* newowner)
{
  name = 0;
  owner = newowner;
  active = false;
  reserved = false;
  paused = false;

  // Reading the error also clears it, so an older one is not taken for a failure of alGenSources.
  alGetError();
  ALuint made = 0;
  alGenSources(1, &made);
  if (alGetError() != AL_NO_ERROR)
    return;
  name = made;
  alSourcef(name, AL_PITCH, 1.0f);
  alSourcef(name, AL_GAIN, 1.0f);
  alSource3f(name, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSource3f(name, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  alSourcei(name, AL_LOOPING, AL_FALSE);
}

SNDOPENALSOURCE::~SNDOPENALSOURCE()
{
  if (name)
  {
    const ALuint deleted = name;
    alDeleteSources(1, &deleted);
  }
  name = 0;
  Clean();
}

void SNDOPENALSOURCE::Stop()
{
  alSourceStop(name);
  active = false;
  paused = false;
}

void SNDOPENALSOURCE::Pause()
{
  // OpenAL pauses only a source that plays; one it holds stopped is paused by the flag alone.
  alSourcePause(name);
  paused = true;
  if (GetInstance())
    GetInstance()->SetPaused(true);
}

void SNDOPENALSOURCE::Play()
{
  // Played from the start of its queue, a source paused while stopped would be heard twice.
  if (paused)
  {
    paused = false;
    if (GetInstance())
      GetInstance()->SetPaused(false);
    if (GetState() != AL_PAUSED)
      return;
  }
  alSourcePlay(name);
}

void SNDOPENALSOURCE::SetLoop(bool loop)
{
  alSourcei(name, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

int32_t SNDOPENALSOURCE::GetState()
{
  ALint state = AL_INITIAL;
  alGetSourcei(name, AL_SOURCE_STATE, &state);
  return state;
}

bool SNDOPENALSOURCE::Update()
{
  if (!active || reserved)
    return active;
  const int32_t state = GetState();
  active = state == AL_PLAYING || state == AL_PAUSED;
  // Ended by itself, it is paused no more (it may have ended just before a pause).
  if (!active)
    paused = false;
  // Reached only on the change from active to inactive, since the early return above catches later
  // calls; one ending is thus reported once.
  if (!active && GetInstance())
  {
    SNDEVENT event(owner, SNDEVENT_ENDED);
    GetInstance()->HandleEvent(&event);
  }
  return active;
}

bool SNDOPENALSOURCE::IsStopped()
{
  const int32_t state = GetState();
  return state == AL_STOPPED || state == AL_INITIAL;
}

void SNDOPENALSOURCE::SetVolume(float volume)
{
  alSourcef(name, AL_GAIN, owner->GetMasterVolume() * volume);
}

float SNDOPENALSOURCE::GetVolume()
{
  // Dividing undoes the scaling of SetVolume: with master 0.5, volume 0.8 is stored as gain 0.4,
  // and 0.4 / 0.5 gives 0.8 again. A master of 0 would divide by zero, so it reads as 0.
  const float master = owner->GetMasterVolume();
  if (master == 0.0f)
    return 0.0f;
  ALfloat gain = 0.0f;
  alGetSourcef(name, AL_GAIN, &gain);
  return gain / master;
}

void SNDOPENALSOURCE::SetPitch(float pitch)
{
  alSourcef(name, AL_PITCH, pitch);
}

float SNDOPENALSOURCE::GetPitch()
{
  ALfloat pitch = 0.0f;
  alGetSourcef(name, AL_PITCH, &pitch);
  return pitch;
}

void SNDOPENALSOURCE::SetSecondOffset(float seconds)
{
  if (!GetElement() || seconds > GetElement()->GetDuration())
    return;
  alSourcef(name, AL_SEC_OFFSET, seconds);
}

void SNDOPENALSOURCE::SetSampleOffset(int32_t sample)
{
  if (!GetElement())
    return;
  if (sample > GetElement()->GetSampleCount())
    sample = GetElement()->GetSampleCount();
  alSourcei(name, AL_SAMPLE_OFFSET, sample);
}

void SNDOPENALSOURCE::PlayIfIdle()
{
  if (Update())
    return;
  alSourcePlay(name);
  active = true;
  paused = false;
}

void SNDOPENALSOURCE::PlayBuffer(SNDOPENALBUFFER* buffer)
{
  // Update refreshes the flag first, so a sound that has just ended sends its event and frees the
  // source for this one. OpenAL refuses to change the buffer of a playing or paused source.
  if (Update())
    return;
  alSourcei(name, AL_BUFFER, buffer ? static_cast<ALint>(buffer->GetName()) : 0);
  alSourcePlay(name);
  active = true;
  paused = false;
}

void SNDOPENALSOURCE::QueueBuffer(SNDOPENALBUFFER* buffer)
{
  if (!buffer)
    return;
  const ALuint queued = buffer->GetName();
  alSourceQueueBuffers(name, 1, &queued);
}

bool SNDOPENALSOURCE::UnqueueBuffer(SNDOPENALBUFFER* buffer)
{
  alGetError();
  ALuint unqueued = 0;
  alSourceUnqueueBuffers(name, 1, &unqueued);
  return alGetError() == AL_NO_ERROR && buffer && unqueued == buffer->GetName();
}

void SNDOPENALSOURCE::ClearBuffer()
{
  // Buffer 0 detaches the whole queue; OpenAL refuses this while the source plays or is paused, so
  // Stop has to come first.
  alSourcei(name, AL_BUFFER, 0);
}

int32_t SNDOPENALSOURCE::GetBuffersQueued()
{
  ALint count = 0;
  alGetSourcei(name, AL_BUFFERS_QUEUED, &count);
  return count;
}

int32_t SNDOPENALSOURCE::GetBuffersProcessed()
{
  ALint count = 0;
  alGetSourcei(name, AL_BUFFERS_PROCESSED, &count);
  return count;
}

int32_t SNDOPENALSOURCE::GetSampleOffset()
{
  ALint offset = 0;
  // Taking buffers off the front shifts this count: 1500 frames into two buffers of 1000,
  // unqueueing the first leaves 500.
  alGetSourcei(name, AL_SAMPLE_OFFSET, &offset);
  return offset;
}
