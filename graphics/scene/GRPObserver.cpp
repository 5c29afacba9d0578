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
  while (!subjects.IsEmpty())
  {
    GRPSUBJECT* subject = subjects.Get(0);
    // A subject lists each observer once.
    if (subject)
    {
      subject->Unlist(this);
    }
    subjects.DeleteIndex(0);
  }
  subjects.DeleteAll();
}
