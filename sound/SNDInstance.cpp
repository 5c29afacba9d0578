#include "SNDInstance.h"

#include "SNDEvent.h"
#include "SNDFactory.h"
#include "SNDSource.h"
#include "XMutexLock.h"

SNDINSTANCE::SNDINSTANCE(SNDFACTORY* newowner, SNDSOURCE* newsource, SNDELEMENT* newelement)
{
  owner = newowner;
  source = newsource;
  element = newelement;
  playing = true;
  paused = false;
  deletewhenended = true;
  if (owner)
    owner->RegisterInstance(this);
}

SNDINSTANCE::~SNDINSTANCE()
{
  Detach();
}

void SNDINSTANCE::Detach()
{
  if (!owner)
    return;
  // A source left pointing at a deleted instance would hand it the next ended event.
  XMUTEXLOCK lock(owner->GetMutex());
  if (source && source->GetInstance() == this)
    source->SetInstance(nullptr);
  owner->ForgetInstance(this);
  owner = nullptr;
}

void SNDINSTANCE::ForgetPlaying()
{
  source = nullptr;
  element = nullptr;
  playing = false;
  paused = false;
}

void SNDINSTANCE::HandleEvent(XEVENT* event)
{
  if (!event || event->GetType() != SNDEVENT_TYPE)
    return;
  if (static_cast<SNDEVENT*>(event)->GetSubType() == SNDEVENT_STARTED)
    return;
  playing = false;
  paused = source && source->IsPaused();
  if (!playing && deletewhenended && owner)
    owner->QueueForDeletion(this);
}
