// Something that receives numbered events of particular subjects through the publisher; it
// unsubscribes itself before it dies (the destructor does not).
#pragma once

#include "XBase.h"

class XEVENT;
class XSUBJECT;

class XOBSERVER
{
public:
  XOBSERVER() = default;
  virtual ~XOBSERVER() = default;

  // Called in the posting thread, with no lock of the publisher held. It may unsubscribe and delete this
  // observer, or any other, the subject or the publisher (XPUBLISHER::PublishEvent).
  virtual void HandleEvent(XEVENT* event) = 0;

  // The publisher's operation of the same name, with this observer, any thread. An unsubscription
  // returns once no other thread is calling this observer through that subscription: the observer may
  // then be deleted, whatever thread publishes.
  bool SubscribeEvent(uint32_t type, XSUBJECT* subject);
  bool UnSubscribeEvent(uint32_t type, XSUBJECT* subject);
};
