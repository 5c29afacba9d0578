/*
 * Ties one playing to its source, its element and the front end's registry. The constructor
 * registers it, an ended event clears its playing flag and may queue it for deletion, and Detach
 * undoes the ties under the sound mutex.
 */
#include "SNDInstance.h"

#include "SNDElement.h"
#include "SNDEvent.h"
#include "SNDFactory.h"
#include "SNDSource.h"
#include "XMutexLock.h"

SNDINSTANCE::SNDINSTANCE(SNDFACTORY* newowner, SNDSOURCE* newsource, std::shared_ptr<SNDELEMENT> newelement)
    : element(std::move(newelement))
{
  owner = newowner;
  source = newsource;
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
  // Only if still bound: a source that already serves another instance keeps it.
  if (source && source->GetInstance() == this)
    source->SetInstance(nullptr);
  // ForgetInstance takes the same mutex again, so this relies on a lock its own thread can
  // re-enter.
  owner->ForgetInstance(this);
  // Null from here, so a second Detach from the base destructor returns at once.
  owner = nullptr;
}

void SNDINSTANCE::SetDeleteWhenEnded(bool flag)
{
  XMUTEXLOCK lock(owner ? owner->GetMutex() : nullptr);
  deletewhenended = flag;
}

void SNDINSTANCE::ForgetPlaying()
{
  source = nullptr;
  element.reset();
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
