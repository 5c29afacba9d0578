#include "GRPObserver.h"

#include "GRPSubject.h"

GRPOBSERVER::~GRPOBSERVER()
{
  UnsubscribeAll();
}

bool GRPOBSERVER::SubscribeTo(GRPSUBJECT* subject)
{
  if (!subject)
  {
    return false;
  }
  return subject->AddObserver(this);
}

void GRPOBSERVER::RemoveSubject(GRPSUBJECT* subject)
{
  for (uint32_t index = subjects.GetSize(); index > 0; index--)
  {
    if (subjects.FastGet(index - 1) != subject)
    {
      continue;
    }
    if (subject)
    {
      subject->Unlist(this);
    }
    subjects.DeleteIndex(index - 1);
  }
}

void GRPOBSERVER::UnsubscribeAll()
{
  // From the last subject, so that no entry is moved: an observer of many subjects (a controller of
  // many states) leaves them all in a time that grows with their number, not with its square.
  while (!subjects.IsEmpty())
  {
    const uint32_t last = subjects.GetSize() - 1;
    GRPSUBJECT* subject = subjects.Get(last);
    // A subject lists each observer once.
    if (subject)
    {
      subject->Unlist(this);
    }
    subjects.DeleteIndex(last);
  }
  subjects.DeleteAll();
}
