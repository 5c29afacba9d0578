// Event record that a subject posts through the publisher; built on the stack of the posting code and
// alive only for the call that delivers it. Derived records carry their own payload.
#pragma once

#include "XBase.h"

class XSUBJECT;

class XEVENT
{
public:
  XEVENT(XSUBJECT* subject, uint32_t type);
  XEVENT(XSUBJECT* subject, uint32_t type, int32_t family);
  virtual ~XEVENT();

  int32_t GetFamily() const { return family; }
  // The number under which the event type was registered.
  uint32_t GetType() const { return type; }
  XSUBJECT* GetSubject() const { return subject; }

private:
  void Clean();

  int32_t family;
  uint32_t type;
  XSUBJECT* subject;
};
