// Graphics event record: the screen posts it when its size changes (0x2004), the viewport when its
// window size is set; it carries the new width and height.
#pragma once

#include "XEvent.h"

class GRPXEVENT : public XEVENT
{
public:
  // Family 0, width and height 0.
  GRPXEVENT(XSUBJECT* subject, uint32_t type);
  ~GRPXEVENT() override = default;

  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  void SetWidthHeight(int32_t newWidth, int32_t newHeight);

private:
  void Clean();

  int32_t width;
  int32_t height;
};
