// Something a call on the stack can watch while it calls out (GRPWATCH): its end marks the watches
// this thread holds on it. Subjects are watchable, since an observer they notify may delete them; so is
// any class whose calls reach code that may delete it (an animation stack checking its milestones).
#pragma once

class GRPWATCHABLE
{
public:
  GRPWATCHABLE(const GRPWATCHABLE&) = delete;
  GRPWATCHABLE& operator=(const GRPWATCHABLE&) = delete;

protected:
  GRPWATCHABLE() = default;
  // Marks every watch this thread holds on the object gone.
  ~GRPWATCHABLE();
};
