#include "GRPPassManager.h"

#include "GRPBlendingPass.h"
#include "GRPEnvironmentMapPass.h"
#include "GRPPass.h"
#include "GRPReflectionPass.h"
#include "GRPShadowPass.h"
#include "GRPShadowPointLightPass.h"
#include "XString.h"

#include <new>

namespace
{
template <class PASS> GRPPASS* Make()
{
  return new (std::nothrow) PASS();
}

// A pass class by its type name.
struct PASSROW
{
  const XCHAR* type;
  GRPPASS* (*make)();
};

// Tried in this order; the first name that matches without case makes the pass.
const PASSROW PASSROWS[] = {
    {XT("blending"), Make<GRPBLENDINGPASS>},
    {XT("reflection"), Make<GRPREFLECTIONPASS>},
    {XT("environment"), Make<GRPENVIRONMENTMAPPASS>},
    {XT("shadows"), Make<GRPSHADOWPASS>},
    {XT("pointshadows"), Make<GRPSHADOWPOINTLIGHTPASS>},
};
} // namespace

GRPPASSMANAGER* GRPPASSMANAGER::instance = nullptr;

GRPPASSMANAGER* GRPPASSMANAGER::GetInstance()
{
  if (!instance)
    instance = new (std::nothrow) GRPPASSMANAGER();
  return instance;
}

void GRPPASSMANAGER::DelInstance()
{
  delete instance;
  instance = nullptr;
}

GRPPASSMANAGER::~GRPPASSMANAGER()
{
  for (uint32_t i = 0; i < passes.GetSize(); i++)
    delete passes.Get(i);
  passes.DeleteAll();
}

GRPPASS* GRPPASSMANAGER::Create(const XCHAR* type, int32_t priority)
{
  GRPPASS* pass = nullptr;
  for (const PASSROW& row : PASSROWS)
    if (type && XSTRING::Compare(type, row.type, true) == 0)
    {
      pass = row.make();
      break;
    }
  // A type name of no known pass class gives a plain pass.
  if (!pass)
    pass = new (std::nothrow) GRPPASS(XT("pass"));
  if (!pass)
    return nullptr;
  pass->SetPriority(priority);
  if (!passes.Add(pass))
  {
    delete pass;
    return nullptr;
  }
  return pass;
}

GRPPASS* GRPPASSMANAGER::FindPass(const XCHAR* name)
{
  if (!name)
    return nullptr;
  for (uint32_t i = 0; i < passes.GetSize(); i++)
    if (passes.Get(i)->GetName()->Compare(name) == 0)
      return passes.Get(i);
  return nullptr;
}
