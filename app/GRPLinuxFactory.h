// Graphics factory on Linux: the one place that names the Linux screen and context classes; it also
// fills the table of texture formats with the OpenGL internal formats.
#pragma once

#include "GRPFactory.h"

class GRPLINUXFACTORY : public GRPFACTORY
{
public:
  // DPI 96.
  GRPLINUXFACTORY();

  // A Linux screen carrying the factory's DPI value; null when the allocation fails.
  GRPSCREEN* CreateScreen() override;
  // False for null.
  bool DeleteScreen(GRPSCREEN* screen) override;
  // A Linux context; null when the allocation fails.
  GRPCONTEXT* CreateContext() override;
  // True also for null.
  bool DeleteContext(GRPCONTEXT* context) override;
  // Adds the 93 formats in key order; meant to run once.
  void CreateTextureFormats() override;
};
