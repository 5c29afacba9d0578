// Tells a call whether what it works on was deleted while it called out. A subject's publication holds
// one on its subject, so that an observer may delete the subject it is told of; a caller that goes on
// after a call that may reach such an observer holds one on its own object, and stops, without
// touching the object, once the watch says it is gone.
//
// A watch lives on the stack of the call that holds it (watches are ended in the reverse order they
// began) and sees the deletions made by its own thread, which is where the calls it guards run.
#pragma once

#include <cstdint>

class GRPWATCHABLE;

class GRPWATCH
{
public:
  // A watch on null never sees an end.
  explicit GRPWATCH(const GRPWATCHABLE* watched);
  ~GRPWATCH();
  GRPWATCH(const GRPWATCH&) = delete;
  GRPWATCH& operator=(const GRPWATCH&) = delete;

  // True once what it watches has been deleted on this thread since the watch began.
  bool IsGone() const { return gone; }

  // Deletes, one at a time, what `take` hands out, at most `count` of them: `take` takes each off
  // every list of the owner's first, so that an end may reach an observer that deletes more of them
  // (which leave those lists themselves) or the owner. Ends once `take` hands out null, true then, or
  // once the owner went, false then; so at most `count` deletions whatever the ends add or delete.
  template <class TAKE> static bool DeleteEach(const GRPWATCHABLE* owner, uint32_t count, TAKE take)
  {
    const GRPWATCH watch(owner);
    for (; count > 0; count--)
    {
      auto* going = take();
      if (!going)
        return true;
      delete going;
      if (watch.IsGone())
        return false;
    }
    return true;
  }

private:
  friend class GRPWATCHABLE;

  // Marks every watch of this thread on the object; each watchable's end calls it.
  static void End(const GRPWATCHABLE* ended);

  const GRPWATCHABLE* watched;
  bool gone;
  // The watch that began before this one on the same thread.
  GRPWATCH* outer;
};
