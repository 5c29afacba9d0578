#include "GRPSubject.h"

#include "GRPObserver.h"

#include <new>

namespace
{
// Publications to this many observers or fewer take their snapshot on the stack.
constexpr uint32_t GRPSUBJECT_SNAPSHOTSIZE = 16;
} // namespace

GRPSUBJECT::GRPSUBJECT()
{
  GRPSUBJECT::Clean();
}

GRPSUBJECT::~GRPSUBJECT()
{
  Publish(GRPMSG_DESTROYED);
  // An observer that subscribed while the destruction was being announced is still listed.
  while (!observers.IsEmpty())
  {
    GRPOBSERVER* observer = observers.Get(0);
    Unlist(observer);
    if (observer)
    {
      observer->UnlistSubject(this);
    }
  }
  observers.DeleteAll();
  GRPSUBJECT::Clean();
}

bool GRPSUBJECT::AddObserver(GRPOBSERVER* observer)
{
  if (!observer)
  {
    return false;
  }
  // Both sides list every link, so the shorter list tells whether this one exists (or the observer's,
  // when it keeps the places of its subjects): a node with thousands of children, or a scene with
  // thousands of nodes, is not searched for each new one. For the same reason the lists grow by half
  // their size at a time.
  const bool observerside = observer->places || observer->subjects.GetSize() < observers.GetSize();
  const bool linked = observerside ? observer->HoldsSubject(this) : observers.Find(observer) != -1;
  if (linked)
  {
    return true;
  }
  observers.SetStep(observers.GetSize() / 2 + 10);
  if (!observers.Add(observer))
  {
    return false;
  }
  if (!observer->ListSubject(this))
  {
    // No half link: the observer could not record this subject.
    Unlist(observer);
    return false;
  }
  observercount++;
  return true;
}

bool GRPSUBJECT::RemoveObserver(GRPOBSERVER* observer)
{
  if (observer && Unlist(observer))
  {
    observer->UnlistSubject(this);
  }
  return true;
}

bool GRPSUBJECT::RemoveAllObservers()
{
  while (!observers.IsEmpty())
  {
    GRPOBSERVER* observer = observers.Get(0);
    Unlist(observer);
    if (observer)
    {
      observer->UnlistSubject(this);
    }
  }
  return true;
}

bool GRPSUBJECT::PublishWithParam(int32_t code, GRPSUBJECT* subject)
{
  NotifyObservers(code, subject, false);
  return true;
}

bool GRPSUBJECT::Publish(int32_t code)
{
  NotifyObservers(code, this, code == GRPMSG_DESTROYED);
  return true;
}

void GRPSUBJECT::Clean()
{
  // AddObserver refuses a duplicate itself, with the shorter of the two lists.
  observers.SetIsMulti(true);
  observercount = 0;
}

void GRPSUBJECT::NotifyObservers(int32_t code, GRPSUBJECT* subject, bool unlink)
{
  // Notify may unlink, destroy or add observers, so the walk goes over a copy of the list as it is
  // now, and each entry is looked up in the live list before it is used.
  const uint32_t count = observers.GetSize();
  if (!count)
  {
    return;
  }
  GRPOBSERVER* local[GRPSUBJECT_SNAPSHOTSIZE];
  GRPOBSERVER** snapshot = local;
  if (count > GRPSUBJECT_SNAPSHOTSIZE)
  {
    snapshot = new (std::nothrow) GRPOBSERVER*[count];
    if (!snapshot)
    {
      return;
    }
  }
  for (uint32_t index = 0; index < count; index++)
  {
    snapshot[index] = observers.FastGet(index);
  }
  for (uint32_t index = 0; index < count; index++)
  {
    GRPOBSERVER* observer = snapshot[index];
    if (observer && observers.Find(observer) != -1)
    {
      observer->Notify(code, subject);
    }
  }
  if (unlink)
  {
    for (uint32_t index = 0; index < count; index++)
    {
      GRPOBSERVER* observer = snapshot[index];
      if (observer && observers.Find(observer) != -1)
      {
        observer->RemoveSubject(this);
      }
    }
  }
  if (snapshot != local)
  {
    delete[] snapshot;
  }
}

bool GRPSUBJECT::Unlist(GRPOBSERVER* observer)
{
  if (!observers.Delete(observer))
  {
    return false;
  }
  observercount--;
  return true;
}
