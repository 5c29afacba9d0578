// The sound system's event: family and type SNDEVENT_TYPE from the OpenAL back end, with a sub-type (ended or
// stopped, started), the element and the instance concerned when known. Only ended events reach the
// publisher, with no lock of the sound system held; the others go to an instance directly. The element
// lives through the publication; the instance is there for its caller, who may delete it (a caller that
// deletes it on another thread may do so while the event is published: other subscribers compare it).
#pragma once

#include "XEvent.h"

class SNDELEMENT;
class SNDINSTANCE;

constexpr uint32_t SNDEVENT_TYPE = 0xE000;

enum SNDEVENTSUBTYPE : int32_t
{
  SNDEVENT_ENDED = 1, // ended or stopped
  SNDEVENT_STARTED = 2,
  SNDEVENT_NONE = 3,
};

class SNDEVENT : public XEVENT
{
public:
  SNDEVENT(XSUBJECT* subject, int32_t subtype, SNDELEMENT* element = nullptr,
           SNDINSTANCE* instance = nullptr);

  int32_t GetSubType() const { return subtype; }
  SNDELEMENT* GetElement() const { return element; }
  SNDINSTANCE* GetInstance() const { return instance; }

private:
  int32_t subtype;
  SNDELEMENT* element;
  SNDINSTANCE* instance;
};
