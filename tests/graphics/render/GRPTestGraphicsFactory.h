// Test double of the graphics factory: no screen or context, only the non-virtual bitmap operations.
#pragma once

#include "GRPFactory.h"

class GRPTESTGRAPHICSFACTORY : public GRPFACTORY
{
public:
  GRPSCREEN* CreateScreen() override { return nullptr; }
  bool DeleteScreen(GRPSCREEN*) override { return false; }
  GRPCONTEXT* CreateContext() override { return nullptr; }
  bool DeleteContext(GRPCONTEXT*) override { return false; }
  void CreateTextureFormats() override {}
};

// Installs the test factory as the global graphics factory for the life of a test.
class GRPTESTGRAPHICSFACTORYSCOPE
{
public:
  GRPTESTGRAPHICSFACTORYSCOPE() { GRPFACTORY::SetInstance(&factory); }
  ~GRPTESTGRAPHICSFACTORYSCOPE() { GRPFACTORY::SetInstance(nullptr); }
  GRPFACTORY& Get() { return factory; }

private:
  GRPTESTGRAPHICSFACTORY factory;
};

#include <ostream>

#include "GRPBufferColor.h"

// Readable colours in test failures.
inline void PrintTo(const GRPBUFFERCOLORRGBA8& c, std::ostream* out)
{
  *out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
