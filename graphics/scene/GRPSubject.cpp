#include "GRPSubject.h"

#include "GRPObserver.h"
#include "GRPWatch.h"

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
  UnlinkAll();
  observers.Clear();
  GRPSUBJECT::Clean();
}

bool GRPSUBJECT::AddObserver(GRPOBSERVER* observer)
{
  if (!observer)
  {
    return false;
  }
  // Both sides list every link, so the shorter list tells whether this one exists, or a long one that
  // keeps the places of what it lists: a node with thousands of children, or a scene with thousands of
  // nodes, is not searched for each new one.
  const bool observerside = observer->places || observer->subjects.GetSize() < observers.GetCount();
  const bool linked = observerside ? observer->HoldsSubject(this) : observers.Holds(observer);
  if (linked)
  {
    return true;
  }
  if (!observers.Add(observer))
  {
    return false;
  }
  if (!observer->ListSubject(this))
  {
    // No half link: the observer could not record this subject.
    observers.Remove(observer);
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
  UnlinkAll();
  return true;
}

bool GRPSUBJECT::PublishWithParam(int32_t code, GRPSUBJECT* subject)
{
  return NotifyObservers(code, subject, false);
}

bool GRPSUBJECT::Publish(int32_t code)
{
  return NotifyObservers(code, this, code == GRPMSG_DESTROYED);
}

void GRPSUBJECT::Clean()
{
  observercount = 0;
}

bool GRPSUBJECT::NotifyObservers(int32_t code, GRPSUBJECT* subject, bool unlink)
{
  // Notify may unlink, destroy or add observers, so the walk goes over a copy of the list as it is
  // now. Once an observer has left the list, each entry is looked up in the live list before it is
  // used: by its address, and, since an observer deleted meanwhile may have left that address to one
  // made and subscribed since, by when it was made. Notify may also delete this subject, which the
  // watch tells.
  const uint32_t count = observers.GetCount();
  if (!count)
  {
    return true;
  }
  const uint64_t begun = GRPOBSERVER::NextSerial();
  const uint64_t removals = observers.GetRemovals();
  const auto listed = [&](GRPOBSERVER* observer) {
    return observers.GetRemovals() == removals || (observers.Holds(observer) && observer->MadeBefore(begun));
  };
  GRPOBSERVER* local[GRPSUBJECT_SNAPSHOTSIZE];
  GRPOBSERVER** snapshot = local;
  if (count > GRPSUBJECT_SNAPSHOTSIZE)
  {
    snapshot = new (std::nothrow) GRPOBSERVER*[count];
    if (!snapshot)
    {
      return true;
    }
  }
  observers.CopyTo(snapshot);
  bool kept = true;
  {
    GRPWATCH watch(this);
    for (uint32_t index = 0; index < count && kept; index++)
    {
      GRPOBSERVER* observer = snapshot[index];
      if (listed(observer))
      {
        observer->Notify(code, subject);
        kept = !watch.IsGone();
      }
    }
  }
  // Unlinking calls nobody.
  for (uint32_t index = 0; unlink && kept && index < count; index++)
  {
    GRPOBSERVER* observer = snapshot[index];
    if (listed(observer))
    {
      observer->RemoveSubject(this);
    }
  }
  if (snapshot != local)
  {
    delete[] snapshot;
  }
  return kept;
}

bool GRPSUBJECT::Unlist(const GRPOBSERVER* observer)
{
  if (!observers.Remove(observer))
  {
    return false;
  }
  observercount--;
  return true;
}

void GRPSUBJECT::UnlinkAll()
{
  // From the last observer, so that none moves.
  while (GRPOBSERVER* observer = observers.TakeLast())
  {
    observercount--;
    observer->UnlistSubject(this);
  }
}
