#include "GRPXEvent.h"

GRPXEVENT::GRPXEVENT(XSUBJECT* subject, uint32_t type) : XEVENT(subject, type)
{
  Clean();
}

void GRPXEVENT::SetWidthHeight(int32_t width, int32_t height)
{
  this->width = width;
  this->height = height;
}

void GRPXEVENT::Clean()
{
  width = 0;
  height = 0;
}
