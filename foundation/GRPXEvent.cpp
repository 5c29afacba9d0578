/*
 * Builds an event whose size reads 0 by 0 until SetWidthHeight fills it.
 */
#include "GRPXEvent.h"

GRPXEVENT::GRPXEVENT(XSUBJECT* subject, uint32_t type) : XEVENT(subject, type)
{
  Clean();
}

void GRPXEVENT::SetWidthHeight(int32_t newWidth, int32_t newHeight)
{
  width = newWidth;
  height = newHeight;
}

void GRPXEVENT::Clean()
{
  width = 0;
  height = 0;
}
