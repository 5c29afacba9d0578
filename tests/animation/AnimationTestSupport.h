// Test doubles for the animation tests: an animation target that records what it receives, one that
// deletes what a test says from within a value it is given, a platform factory whose timers advance
// only when a test says so, curve builders, and the fixture of a control with one stack, layer and node.
#pragma once

#include "GRPAnimationControl.h"
#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPInterfaceAnimable.h"
#include "GRPNode.h"
#include "XFactory.h"
#include "XTimer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace animationtest
{
constexpr int64_t SECOND = 46186158000LL;

struct RECEIVED
{
  int32_t type;
  int32_t channel;
  double value;
  double base;
};

// Records every value; refuses the channels it is told to.
class RECORDINGANIMABLE : public GRPINTERFACEANIMABLE
{
public:
  bool SetAnimationValue(int32_t type, int32_t channel, double value, double base) override
  {
    received.push_back({type, channel, value, base});
    for (int32_t refused : refusedChannels)
    {
      if (refused == channel)
      {
        return false;
      }
    }
    return true;
  }

  // The last value received on the channel (NaN when none).
  double Last(int32_t channel) const
  {
    for (auto entry = received.rbegin(); entry != received.rend(); ++entry)
    {
      if (entry->channel == channel)
      {
        return entry->value;
      }
    }
    return __builtin_nan("");
  }

  std::vector<RECEIVED> received;
  std::vector<int32_t> refusedChannels;
};

// An animable that may delete anything from within a value it is given, as an engine animable's
// observer may: the animables that share one count run the count's action inside the nth value any
// of them receives, after passing it on to the animable they stand in for (if any). The action is
// given the animable being set and may delete it: nothing of it is touched afterwards.
class CALLINGANIMABLE : public GRPINTERFACEANIMABLE
{
public:
  struct COUNT
  {
    int values = 0;
    int nth = 0;
    std::function<void(CALLINGANIMABLE*)> action;
    bool acted = false;
  };

  explicit CALLINGANIMABLE(COUNT* count, GRPINTERFACEANIMABLE* relay = nullptr) : count(count), relay(relay) {}

  bool SetAnimationValue(int32_t type, int32_t channel, double value, double base) override
  {
    received++;
    if (relay)
    {
      relay->SetAnimationValue(type, channel, value, base);
    }
    if (++count->values != count->nth || !count->action)
    {
      return true;
    }
    // Moved out first: the action may delete what holds it.
    const std::function<void(CALLINGANIMABLE*)> action = std::move(count->action);
    count->action = nullptr;
    count->acted = true;
    action(this);
    return true;
  }

  // Values received.
  int received = 0;
  // What a test knows drives it: the node that has it as its target or as a further one.
  GRPANIMATIONNODE* driver = nullptr;

private:
  COUNT* count;
  GRPINTERFACEANIMABLE* relay;
};

// A timer whose clock is the microsecond count a test sets.
class MANUALTIMER : public XTIMER
{
public:
  uint64_t GetMicroSecondsTickCounter() const override { return now; }
  uint64_t now = 0;
};

// Makes manual timers and stands in as the global factory while it lives.
class MANUALTIMERFACTORY : public XFACTORY
{
public:
  MANUALTIMERFACTORY() : previous(XFACTORY::GetInstance()) { XFACTORY::SetInstance(this); }
  ~MANUALTIMERFACTORY() override { XFACTORY::SetInstance(previous); }

  XTIMER* CreateTimer() override { return new MANUALTIMER; }
  bool DeleteTimer(XTIMER* timer) override
  {
    delete timer;
    return true;
  }

private:
  XFACTORY* previous;
};

// A curve of linear keys (time, value), compiled.
inline GRPANIMATIONCURVE* MakeLinearCurve(const std::vector<std::pair<int64_t, double>>& keys)
{
  GRPANIMATIONCURVE* curve = new GRPANIMATIONCURVE;
  for (const auto& key : keys)
  {
    curve->GetKeyTimes().Add(key.first);
    curve->GetKeyValues().Add(key.second);
  }
  curve->GetKeyAttrFlags().Add(GRPANIMATIONCURVE_LINEAR);
  for (int word = 0; word < 4; word++)
  {
    curve->GetKeyAttrData().Add(0);
  }
  curve->GetKeyAttrRefCount().Add(static_cast<uint32_t>(keys.size()));
  curve->Compile();
  curve->SetFirstKeyTime(keys.front().first);
  curve->SetLastKeyTime(keys.back().first);
  return curve;
}

// A control owning one stack of one layer of one node, and a target that records what it receives; a
// fixture links them in its SetUp.
class CHAINTEST : public ::testing::Test
{
protected:
  // The stack under the id, the layer on it, a translation node on the layer.
  void Link(uint32_t stackid)
  {
    control.AddStack(stack, stackid);
    stack->AddLayer(layer);
    layer->AddNode(node);
    node->SetType(GRPNODE_ANIMATION_TRANSLATION);
  }

  GRPANIMATIONCONTROL control;
  GRPANIMATIONSTACK* stack = new GRPANIMATIONSTACK;
  GRPANIMATIONLAYER* layer = new GRPANIMATIONLAYER;
  GRPANIMATIONNODE* node = new GRPANIMATIONNODE;
  RECORDINGANIMABLE target;
};
} // namespace animationtest
