/*
 * Fills the event; element and instance are stored as plain pointers, so it owns neither.
 */
#include "SNDEvent.h"

SNDEVENT::SNDEVENT(XSUBJECT* subject, int32_t newsubtype, SNDELEMENT* newelement, SNDINSTANCE* newinstance)
    : XEVENT(subject, SNDEVENT_TYPE, static_cast<int32_t>(SNDEVENT_TYPE))
{
  subtype = newsubtype;
  element = newelement;
  instance = newinstance;
}
