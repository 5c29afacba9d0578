// Something that raises numbered events: it registers each event type with the publisher before it
// posts it, and deregisters its types itself before it dies (the destructor does not).
#pragma once

#include "XBase.h"

class XEVENT;

class XSUBJECT
{
public:
  XSUBJECT() = default;
  virtual ~XSUBJECT() = default;

  // The publisher's operation of the same name, with this subject.
  bool RegisterEvent(uint32_t type);
  bool DeRegisterEvent(uint32_t type);
  // Delivers the event to every observer subscribed to its type from this subject, before returning;
  // false when nobody received it. A handler may deregister and delete this subject: nothing of it is
  // touched after (XPUBLISHER::PublishEvent says what else a handler may do).
  bool PostEvent(XEVENT* event);
};
