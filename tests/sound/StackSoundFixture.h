// A sound front end with the sound folder of the test data and a one-second animation stack of one
// layer, for the tests of what milestone sound listeners and their elements do as the stack runs.
#pragma once

#include "GRPAnimationControl.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationStack.h"
#include "SoundTestSupport.h"
#include "XPathsManager.h"

namespace soundtest
{
// Ticks of one second, and a step of 2^30 of them: 44 steps pass the second.
constexpr int64_t SECOND = 46186158000LL;
constexpr int64_t STEP = 1LL << 30;

class STACKSOUNDFIXTURE : public SOUNDFIXTURE
{
protected:
  void SetUp() override
  {
    SOUNDFIXTURE::SetUp();
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, XT(OSTREL_TEST_DATA));
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_SOUNDS, XT("sound"));
    control.AddStack(stack, 8);
    stack->AddLayer(layer);
    stack->SetMaxTime(SECOND);
    stack->SetLoopMode(0);
    layer->SetMaxTime(SECOND);
  }

  void TearDown() override
  {
    XPATHSMANAGER::DelInstance();
    SOUNDFIXTURE::TearDown();
  }

  GRPANIMATIONCONTROL control;
  GRPANIMATIONSTACK* stack = new GRPANIMATIONSTACK;
  GRPANIMATIONLAYER* layer = new GRPANIMATIONLAYER;
};
} // namespace soundtest
