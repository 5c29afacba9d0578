/*
 * Fills an event record with its subject, type and family; the constructor without a family leaves
 * it 0 from Clean.
 */
#include "XEvent.h"

XEVENT::XEVENT(XSUBJECT* subject, uint32_t type)
{
  Clean();
  this->subject = subject;
  this->type = type;
}

XEVENT::XEVENT(XSUBJECT* subject, uint32_t type, int32_t family)
{
  Clean();
  this->subject = subject;
  this->type = type;
  this->family = family;
}

XEVENT::~XEVENT()
{
  Clean();
}

void XEVENT::Clean()
{
  family = 0;
  type = 0;
  subject = nullptr;
}
