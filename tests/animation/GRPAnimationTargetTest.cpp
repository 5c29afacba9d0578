// Animation targets that go before the animation driving them: each kind of target a loaded object's
// animation is bound to (its nodes, cameras and lights, a library material, a morph target, a further
// target) deleted first, also from within an update, while the rest of the animation plays on; and the
// animation going first, before its targets.
#include "AnimationTestSupport.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPAnimationStackMilestone.h"
#include "GRPCamera.h"
#include "GRPLight.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPObserver.h"
#include "GRPSubDeformer.h"
#include "GRPTextElement.h"
#include "GRPWatch.h"
#include "XLinuxFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace animationtest;

namespace
{
// The platform factory (timers, and mutexes for the material library) while it lives.
class PLATFORMSCOPE
{
public:
  PLATFORMSCOPE() { XFACTORY::SetInstance(&platform); }
  ~PLATFORMSCOPE() { XFACTORY::SetInstance(nullptr); }
  PLATFORMSCOPE(const PLATFORMSCOPE&) = delete;
  PLATFORMSCOPE& operator=(const PLATFORMSCOPE&) = delete;

private:
  XLINUXFACTORY platform;
};

// An object whose animation (one stack of one layer) moves a node of its own, "survivor", to x = 4;
// tests aim further animation nodes at what they delete. Its frames do not move time, so the timer's
// clock does not matter.
class ANIMATEDOBJECT
{
public:
  ANIMATEDOBJECT()
  {
    stack->SetMaxTime(SECOND);
    layer->SetMaxTime(SECOND);
    stack->AddLayer(layer);
    object->GetAnimationControl()->AddStack(stack, 1);
    survivor = object->CreateNode();
    survivor->SetName(XT("survivor"));
    survivornode = Aim(XT("survivor"), GRPNODE_ANIMATION_TRANSLATION, GRPANIMATIONCHANNEL_X, 4.0);
  }
  ~ANIMATEDOBJECT()
  {
    delete object;
    GRPMATERIALLIBRARY::DelInstance();
  }
  ANIMATEDOBJECT(const ANIMATEDOBJECT&) = delete;
  ANIMATEDOBJECT& operator=(const ANIMATEDOBJECT&) = delete;

  // An animation node of the layer aimed at the name, giving the value on the channel of the property
  // type (as its default and as a flat curve).
  GRPANIMATIONNODE* Aim(const XCHAR* name, int32_t type, int32_t channel, double value)
  {
    GRPANIMATIONNODE* node = new GRPANIMATIONNODE();
    layer->AddNode(node);
    node->SetTargetName(name);
    node->SetTargetID(1);
    node->SetType(type);
    node->GetDefaultValues()->Add(static_cast<uint32_t>(channel), static_cast<float>(value));
    GRPANIMATIONCURVE* curve = MakeLinearCurve({{0, value}, {SECOND, value}});
    curve->SetName(XT("d|X"));
    node->AddCurve(static_cast<uint32_t>(channel), curve);
    return node;
  }

  void Start()
  {
    object->LinkAnimations();
    object->StartAnimations();
  }

  // One frame of the object's animation that does not move time: every node gives its values again.
  void Frame() { object->GetAnimationControl()->Hold(); }

  // Whether the survivor was moved by the last frame (it is put back to 0 before each).
  bool SurvivorMoved() const { return survivor->GetPosition()->x == 4.0f; }

  PLATFORMSCOPE platform;
  GRPOBJECT* object = new GRPOBJECT();
  GRPANIMATIONSTACK* stack = new GRPANIMATIONSTACK();
  GRPANIMATIONLAYER* layer = new GRPANIMATIONLAYER();
  GRPNODE* survivor = nullptr;
  GRPANIMATIONNODE* survivornode = nullptr;
};

// What a kind of target is: how it is made for the object (bound by LinkAnimations by its name
// "doomed", or bound by hand as the readers bind morph targets), the property it takes and the value it
// shows, and how it goes.
struct TARGETKIND
{
  const char* name;
  std::function<GRPINTERFACEANIMABLE*(GRPOBJECT*)> make;
  bool boundbyname;
  int32_t type;
  int32_t channel;
  std::function<double(GRPINTERFACEANIMABLE*)> shown;
  std::function<void(GRPINTERFACEANIMABLE*)> remove;
};

double NodeX(GRPINTERFACEANIMABLE* target)
{
  return dynamic_cast<GRPNODE*>(target)->GetPosition()->x;
}

const TARGETKIND TARGETKINDS[] = {
    {"a node of the object", [](GRPOBJECT* object) -> GRPINTERFACEANIMABLE* { return object->CreateNode(); },
     true, GRPNODE_ANIMATION_TRANSLATION, GRPANIMATIONCHANNEL_X, NodeX,
     [](GRPINTERFACEANIMABLE* target) { delete target; }},
    {"a camera of the object",
     [](GRPOBJECT* object) -> GRPINTERFACEANIMABLE* { return object->CreateCamera(); }, true,
     GRPNODE_ANIMATION_TRANSLATION, GRPANIMATIONCHANNEL_X, NodeX,
     [](GRPINTERFACEANIMABLE* target) { delete target; }},
    {"a light of the object",
     [](GRPOBJECT* object) -> GRPINTERFACEANIMABLE* { return object->CreateLight(); }, true,
     GRPNODE_ANIMATION_TRANSLATION, GRPANIMATIONCHANNEL_X, NodeX,
     [](GRPINTERFACEANIMABLE* target) { delete target; }},
    {"a library material",
     [](GRPOBJECT*) -> GRPINTERFACEANIMABLE*
     { return GRPMATERIALLIBRARY::GetInstance()->CreateMaterial(XT("doomed")); },
     true, GRPMATERIAL_ANIMATION_DIFFUSEFACTOR, GRPANIMATIONCHANNEL_DIFFUSEFACTOR,
     [](GRPINTERFACEANIMABLE* target)
     { return static_cast<double>(dynamic_cast<GRPMATERIAL*>(target)->GetAttributes().GetDiffuseFactor()); },
     [](GRPINTERFACEANIMABLE*) { GRPMATERIALLIBRARY::DelInstance(); }},
    {"a morph target", [](GRPOBJECT*) -> GRPINTERFACEANIMABLE* { return new GRPSUBDEFORMER(); }, false,
     GRPSUBDEFORMER_ANIMATION_DEFORMPERCENT, GRPSUBDEFORMER_CHANNEL_DEFORMPERCENT,
     [](GRPINTERFACEANIMABLE* target)
     { return static_cast<double>(dynamic_cast<GRPSUBDEFORMER*>(target)->GetWeight()); },
     [](GRPINTERFACEANIMABLE* target) { delete target; }},
    {"a text", [](GRPOBJECT*) -> GRPINTERFACEANIMABLE* { return new GRPTEXTELEMENT(); }, false,
     GRPTEXTCONTAINER_USERVALUE, GRPANIMATIONCHANNEL_USERVALUE,
     [](GRPINTERFACEANIMABLE* target)
     {
       const XSTRING& shown = dynamic_cast<GRPTEXTELEMENT*>(target)->GetText();
       return std::stod(std::string(shown.Get(), shown.Get() + shown.GetSize()));
     },
     [](GRPINTERFACEANIMABLE* target) { delete target; }},
};

// Deletes the node it is given when the milestone it watches is entered.
class DELETER : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT*) override
  {
    if (code == GRPMSG_STARTED && doomed)
    {
      delete doomed;
      doomed = nullptr;
    }
    return true;
  }
  GRPNODE* doomed = nullptr;
};

// Deletes the node it is given at the first publication it hears, its own subject's end aside (an
// engine animable publishes as it takes a value). It lets go of the node before deleting it, so that a
// publication the deletion causes deletes nothing more.
class DELETEONCE : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT*) override
  {
    if (code != GRPMSG_DESTROYED && doomed)
    {
      GRPNODE* going = doomed;
      doomed = nullptr;
      delete going;
    }
    return true;
  }
  GRPNODE* doomed = nullptr;
};
} // namespace

TEST(GRPAnimationTargetTest, ATargetThatGoesIsUnboundAndTheAnimationPlaysOn)
{
  for (const TARGETKIND& kind : TARGETKINDS)
  {
    SCOPED_TRACE(kind.name);
    ANIMATEDOBJECT animated;
    GRPINTERFACEANIMABLE* target = kind.make(animated.object);
    target->SetName(XT("doomed"));
    // Two nodes drive it, as two stacks would.
    GRPANIMATIONNODE* driver = animated.Aim(XT("doomed"), kind.type, kind.channel, 7.0);
    GRPANIMATIONNODE* other = animated.Aim(XT("doomed"), kind.type, kind.channel, 7.0);
    if (!kind.boundbyname)
    {
      driver->SetTarget(target);
      other->SetTarget(target);
    }
    animated.Start();
    ASSERT_EQ(driver->GetTarget(), target);
    ASSERT_EQ(other->GetTarget(), target);
    animated.Frame();
    EXPECT_EQ(kind.shown(target), 7.0);

    kind.remove(target);
    EXPECT_EQ(driver->GetTarget(), nullptr);
    EXPECT_EQ(other->GetTarget(), nullptr);
    animated.survivor->SetPosition(0.0f, 0.0f, 0.0f);
    animated.Frame();
    EXPECT_TRUE(animated.SurvivorMoved());
    // Binding again finds nothing of that name.
    animated.object->LinkAnimations();
    EXPECT_EQ(driver->GetTarget(), nullptr);
  }
}

TEST(GRPAnimationTargetTest, ATargetDeletedByAnObserverDuringTheUpdateIsNotDrivenAfterIt)
{
  ANIMATEDOBJECT animated;
  GRPNODE* doomed = animated.object->CreateNode();
  doomed->SetName(XT("doomed"));
  GRPANIMATIONNODE* driver =
      animated.Aim(XT("doomed"), GRPNODE_ANIMATION_TRANSLATION, GRPANIMATIONCHANNEL_X, 7.0);
  // Entered at the first check, before the layers give their values.
  GRPANIMATIONSTACKMILESTONE* milestone = new GRPANIMATIONSTACKMILESTONE();
  milestone->SetType(GRPANIMATIONSTACKMILESTONE_NOTIFY);
  milestone->SetStartFrame(0.0f);
  milestone->SetEndFrame(20.0f);
  animated.stack->AddMilestone(milestone);
  milestone->SetActive(true);
  DELETER deleter;
  deleter.doomed = doomed;
  deleter.SubscribeTo(milestone);
  animated.Start();

  animated.Frame();
  EXPECT_EQ(deleter.doomed, nullptr);
  EXPECT_EQ(driver->GetTarget(), nullptr);
  EXPECT_TRUE(animated.SurvivorMoved());
}

TEST(GRPAnimationTargetTest, AFurtherTargetThatGoesLeavesTheNodeAndItsControl)
{
  ANIMATEDOBJECT animated;
  animated.Start();
  GRPANIMATIONNODE* node = animated.survivornode;
  RECORDINGANIMABLE* first = new RECORDINGANIMABLE();
  RECORDINGANIMABLE* second = new RECORDINGANIMABLE();
  ASSERT_TRUE(node->AddTarget(XT("d|X"), first));
  ASSERT_TRUE(node->AddTarget(XT("d|X"), second));
  // Given twice, and as the node's own target too: every hold of it goes with it.
  ASSERT_TRUE(node->AddTarget(XT("d|X"), first));
  node->SetTarget(first);
  animated.Frame();
  EXPECT_EQ(second->Last(GRPANIMATIONCHANNEL_X), 4.0);

  delete first;
  EXPECT_EQ(node->GetTarget(), nullptr);
  // A node without a target gives nothing, to its further targets neither, until it is bound again.
  node->SetTarget(animated.survivor);
  second->received.clear();
  animated.Frame();
  EXPECT_EQ(second->Last(GRPANIMATIONCHANNEL_X), 4.0);
  delete second;
  animated.survivor->SetPosition(0.0f, 0.0f, 0.0f);
  animated.Frame();
  EXPECT_TRUE(animated.SurvivorMoved());
}

TEST(GRPAnimationTargetTest, AnAnimationThatGoesFirstLeavesItsTargetsAlone)
{
  // Every way the animation nodes go before the targets they were bound to, and whether the control
  // stays.
  struct ORDER
  {
    const char* name;
    std::function<void(ANIMATEDOBJECT&)> run;
    bool controlstays;
  };
  const ORDER orders[] = {
      {"the control replaced",
       [](ANIMATEDOBJECT& animated) { animated.object->SetAnimationControl(nullptr); }, false},
      {"the stack deleted",
       [](ANIMATEDOBJECT& animated)
       {
         animated.object->GetAnimationControl()->GetStacks()->Delete(1);
         delete animated.stack;
       },
       true},
      {"the nodes unbound, given twice, then the control replaced",
       [](ANIMATEDOBJECT& animated)
       {
         XVECTOR<GRPANIMATIONNODE*>* nodes = animated.layer->GetNodes();
         for (uint32_t index = 0; index < nodes->GetSize(); index++)
         {
           nodes->Get(index)->SetTarget(nullptr);
           nodes->Get(index)->SetTarget(nullptr);
         }
         animated.object->SetAnimationControl(nullptr);
       },
       false},
  };
  for (const ORDER& order : orders)
  {
    SCOPED_TRACE(order.name);
    ANIMATEDOBJECT animated;
    GRPMATERIAL* material = GRPMATERIALLIBRARY::GetInstance()->CreateMaterial(XT("skin"));
    animated.Aim(XT("skin"), GRPMATERIAL_ANIMATION_DIFFUSEFACTOR, GRPANIMATIONCHANNEL_DIFFUSEFACTOR, 0.5);
    GRPSUBDEFORMER* morph = new GRPSUBDEFORMER();
    GRPANIMATIONNODE* morphnode = animated.Aim(XT("morph"), GRPSUBDEFORMER_ANIMATION_DEFORMPERCENT,
                                               GRPSUBDEFORMER_CHANNEL_DEFORMPERCENT, 50.0);
    morphnode->SetTarget(morph);
    morphnode->SetTarget(morph);
    // A node as a further target: the control's map clears the target of the node it pairs it with.
    GRPNODE* further = new GRPNODE();
    ASSERT_TRUE(animated.survivornode->AddTarget(XT("d|X"), further));
    animated.Start();
    animated.Frame();
    ASSERT_EQ(material->GetAttributes().GetDiffuseFactor(), 0.5f);
    ASSERT_EQ(further->GetPosition()->x, 4.0f);

    order.run(animated);
    // The control's map no longer pairs the further target with the node that went.
    if (order.controlstays)
    {
      EXPECT_TRUE(animated.object->GetAnimationControl()->RemoveTarget(further));
    }
    // The targets go after the nodes that drove them: none of them reaches back.
    delete morph;
    delete further;
    GRPMATERIALLIBRARY::DelInstance();
    delete animated.survivor;
  }
}

// What a value set deletes, whoever deletes it (an observer of an animable that publishes as it takes a
// value, or the animable itself): the node stops driving a target that went, and what went is driven
// no more, while the rest of the update goes on over what is left.
TEST(GRPAnimationTargetTest, WhatAValueSetDeletesIsNotDrivenAfterIt)
{
  // The node drives its target with a default on x and curves on x and y, and gives each curve's value
  // to its further target first: the target's default is value 1, the further target's x value 2, the
  // target's x value 3, the further target's y value 4 and the target's y value 5. A further target
  // listed twice takes each curve's value twice: its x values are then 2 and 3.
  struct SHAPE
  {
    const char* what;
    bool listedtwice;
    int nth;
    std::function<void(ANIMATEDOBJECT&, CALLINGANIMABLE*&, CALLINGANIMABLE*&)> act;
    // Whether the survivor, on the same layer, is still driven by the frame.
    bool layergoeson;
  };
  const auto deletetarget = [](ANIMATEDOBJECT&, CALLINGANIMABLE*& target, CALLINGANIMABLE*&)
  {
    delete target;
    target = nullptr;
  };
  const auto deletefurther = [](ANIMATEDOBJECT&, CALLINGANIMABLE*&, CALLINGANIMABLE*& further)
  {
    delete further;
    further = nullptr;
  };
  const SHAPE shapes[] = {
      {"a further target deletes the target", false, 2, deletetarget, true},
      {"the target deletes itself with a curve to go", false, 3, deletetarget, true},
      {"a further target deletes itself", false, 2, deletefurther, true},
      {"a further target listed twice deletes itself at its first value", true, 2, deletefurther, true},
      {"a further target deletes the whole object", false, 2,
       [](ANIMATEDOBJECT& animated, CALLINGANIMABLE*&, CALLINGANIMABLE*&)
       {
         delete animated.object;
         animated.object = nullptr;
       },
       false},
      {"a further target deletes the layer, taken off its stack", false, 2,
       [](ANIMATEDOBJECT& animated, CALLINGANIMABLE*&, CALLINGANIMABLE*&)
       {
         animated.stack->GetLayers()->Delete(animated.layer);
         delete animated.layer;
       },
       false},
      {"a further target deletes the stack, taken off its control", false, 2,
       [](ANIMATEDOBJECT& animated, CALLINGANIMABLE*&, CALLINGANIMABLE*&)
       {
         animated.object->GetAnimationControl()->GetStacks()->Delete(1);
         delete animated.stack;
       },
       false},
      {"a further target deletes the animation control", false, 2,
       [](ANIMATEDOBJECT& animated, CALLINGANIMABLE*&, CALLINGANIMABLE*&)
       { animated.object->SetAnimationControl(nullptr); },
       false},
  };
  for (const SHAPE& shape : shapes)
  {
    SCOPED_TRACE(shape.what);
    ANIMATEDOBJECT animated;
    CALLINGANIMABLE::COUNT count;
    CALLINGANIMABLE* target = new CALLINGANIMABLE(&count);
    CALLINGANIMABLE* further = new CALLINGANIMABLE(&count);
    GRPANIMATIONNODE* driver =
        animated.Aim(XT("unnamed"), GRPNODE_ANIMATION_TRANSLATION, GRPANIMATIONCHANNEL_X, 7.0);
    GRPANIMATIONCURVE* y = MakeLinearCurve({{0, 8.0}, {SECOND, 8.0}});
    y->SetName(XT("d|Y"));
    driver->AddCurve(GRPANIMATIONCHANNEL_Y, y);
    driver->SetTarget(target);
    // Listed once for each curve whose name holds the text.
    ASSERT_TRUE(driver->AddTarget(shape.listedtwice ? XT("d|") : XT("d|X"), further));
    animated.Start();
    animated.survivor->SetPosition(0.0f, 0.0f, 0.0f);
    count.nth = shape.nth;
    count.action = [&](CALLINGANIMABLE*) { shape.act(animated, target, further); };

    animated.Frame();
    EXPECT_TRUE(count.acted);
    if (shape.layergoeson)
    {
      EXPECT_TRUE(animated.SurvivorMoved());
      EXPECT_EQ(driver->GetTarget(), target);
      // The node drives what is left of its targets; without its target, none of them.
      const int before[] = {target ? target->received : 0, further ? further->received : 0};
      animated.Frame();
      if (target)
      {
        EXPECT_EQ(target->received, before[0] + 3);
      }
      if (further)
      {
        EXPECT_EQ(further->received, before[1]);
      }
    }
    else if (animated.object && animated.object->GetAnimationControl())
    {
      // What is left plays on.
      animated.Frame();
    }
    delete target;
    delete further;
  }
}

// An engine animable publishes as it takes a value (a text, whose new value remakes its mesh), and an
// observer may delete what it is told of: here, the node's target, told of by a further target.
TEST(GRPAnimationTargetTest, AnObserverOfAFurtherTargetDeletesTheTargetDuringTheUpdate)
{
  DELETEONCE observer;
  GRPTEXTELEMENT* text = new GRPTEXTELEMENT();
  {
    ANIMATEDOBJECT animated;
    GRPNODE* doomed = animated.object->CreateNode();
    doomed->SetName(XT("doomed"));
    GRPANIMATIONNODE* driver = animated.Aim(XT("doomed"), GRPNODE_ANIMATION_USERVALUE, GRPANIMATIONCHANNEL_USERVALUE, 7.0);
    ASSERT_TRUE(driver->AddTarget(XT("d|X"), text));
    animated.Start();
    ASSERT_EQ(driver->GetTarget(), doomed);
    observer.doomed = doomed;
    observer.SubscribeTo(text);
    animated.survivor->SetPosition(0.0f, 0.0f, 0.0f);

    animated.Frame();
    EXPECT_EQ(observer.doomed, nullptr);
    EXPECT_EQ(driver->GetTarget(), nullptr);
    EXPECT_TRUE(animated.SurvivorMoved());
  }
  delete text;
}

// A node passes its user value on to the texts linked to it, each of which publishes as it takes a new
// value: an observer of the first deletes the node, the animation's target, while the node passes on
// the default value the start gives it. The node is driven no more, the second text is not reached
// through it, and the animation plays on.
TEST(GRPAnimationTargetTest, AnObserverOfALinkedTextDeletesTheTargetNodeWhileItPassesTheValueOn)
{
  DELETEONCE observer;
  GRPTEXTELEMENT* first = new GRPTEXTELEMENT();
  GRPTEXTELEMENT* second = new GRPTEXTELEMENT();
  {
    ANIMATEDOBJECT animated;
    GRPNODE* doomed = animated.object->CreateNode();
    doomed->SetName(XT("doomed"));
    doomed->GetLinkedAnimationTargets().Add(first);
    doomed->GetLinkedAnimationTargets().Add(second);
    GRPANIMATIONNODE* driver =
        animated.Aim(XT("doomed"), GRPNODE_ANIMATION_USERVALUE, GRPANIMATIONCHANNEL_USERVALUE, 7.0);
    observer.doomed = doomed;
    observer.SubscribeTo(first);

    animated.Start();
    EXPECT_EQ(observer.doomed, nullptr);
    EXPECT_EQ(driver->GetTarget(), nullptr);
    EXPECT_EQ(second->GetText().GetSize(), 0);
    animated.survivor->SetPosition(0.0f, 0.0f, 0.0f);
    animated.Frame();
    EXPECT_TRUE(animated.SurvivorMoved());
  }
  delete first;
  delete second;
}

// ---- Whatever a value set deletes, in every call that sets values ----

namespace
{
// Ticks of a frame at the control's default 30 frames per second, and a little more than a frame of
// microseconds.
constexpr int64_t FRAMETICKS = 1539538600LL;
constexpr uint64_t FRAMEMICROSECONDS = 33334;

// An object whose animation has two stacks (ids 1 and 2) of two layers of two nodes; every node moves
// a target of its own on x and y (defaults, and curves over ten frames), and the first node of each
// layer a further target on x. All its targets share one count. Stack 1 holds a hard-finish milestone
// over frames 1 to 2 and stack 2 a spring one over frames 1 to 3: a frame that crosses them stops
// their stacks, which sets values too.
class DRIVENOBJECT
{
public:
  DRIVENOBJECT()
  {
    for (uint32_t id = 1; id <= 2; id++)
    {
      GRPANIMATIONSTACK* stack = new GRPANIMATIONSTACK();
      object->GetAnimationControl()->AddStack(stack, id);
      stack->SetMaxTime(10 * FRAMETICKS);
      for (int layers = 0; layers < 2; layers++)
      {
        GRPANIMATIONLAYER* layer = new GRPANIMATIONLAYER();
        stack->AddLayer(layer);
        for (int nodes = 0; nodes < 2; nodes++)
          AddNode(layer, nodes == 0);
      }
      GRPANIMATIONSTACKMILESTONE* milestone = new GRPANIMATIONSTACKMILESTONE();
      milestone->SetType(id == 1 ? GRPANIMATIONSTACKMILESTONE_HARDFINISH : GRPANIMATIONSTACKMILESTONE_SPRING);
      milestone->SetStartFrame(1.0f);
      milestone->SetEndFrame(id == 1 ? 2.0f : 3.0f);
      stack->AddMilestone(milestone);
      milestone->SetActive(true);
    }
    object->GetAnimationControl()->Play();
  }
  ~DRIVENOBJECT()
  {
    delete object;
    for (CALLINGANIMABLE* animable : animables)
      delete animable;
  }
  DRIVENOBJECT(const DRIVENOBJECT&) = delete;
  DRIVENOBJECT& operator=(const DRIVENOBJECT&) = delete;

  GRPANIMATIONCONTROL* Control() const { return object ? object->GetAnimationControl() : nullptr; }
  GRPANIMATIONSTACK* Stack(uint32_t id) const { return Control()->GetStack(id); }
  // The clock moves that many frames; the control measures it at its next update.
  void Advance(uint64_t frames)
  {
    static_cast<MANUALTIMER*>(Control()->GetTimer())->now += frames * FRAMEMICROSECONDS;
  }
  void Delete(GRPINTERFACEANIMABLE* animable)
  {
    for (CALLINGANIMABLE*& entry : animables)
    {
      if (entry == animable)
      {
        delete entry;
        entry = nullptr;
      }
    }
  }
  // The animation nodes the object's animation holds now.
  std::vector<GRPANIMATIONNODE*> Nodes() const
  {
    std::vector<GRPANIMATIONNODE*> nodes;
    for (uint32_t stack = 0; Control() && stack < Control()->GetStacks()->GetSize(); stack++)
    {
      XVECTOR<GRPANIMATIONLAYER*>* layers = Control()->GetStacks()->GetElement(stack)->GetLayers();
      for (uint32_t layer = 0; layer < layers->GetSize(); layer++)
        for (uint32_t node = 0; node < layers->Get(layer)->GetNodes()->GetSize(); node++)
          nodes.push_back(layers->Get(layer)->GetNodes()->Get(node));
    }
    return nodes;
  }
  // Whether the animable is still there, driven by a node the animation holds that has its target.
  bool IsDriven(size_t index) const
  {
    const CALLINGANIMABLE* animable = animables[index];
    const std::vector<GRPANIMATIONNODE*> nodes = Nodes();
    return animable && std::find(nodes.begin(), nodes.end(), animable->driver) != nodes.end() &&
           animable->driver->GetTarget();
  }

  // Brings the animation to where a call begins (nothing for null), then counts values from 0: what
  // each animable had received by then.
  std::vector<int> Prepare(void (*prepare)(DRIVENOBJECT&))
  {
    if (prepare)
      prepare(*this);
    count.values = 0;
    std::vector<int> received;
    for (const CALLINGANIMABLE* animable : animables)
      received.push_back(animable->received);
    return received;
  }

  // Made first: the control takes its timer from it.
  MANUALTIMERFACTORY factory;
  GRPOBJECT* object = new GRPOBJECT();
  CALLINGANIMABLE::COUNT count;
  // Every target and further target, in the order made; null once deleted.
  std::vector<CALLINGANIMABLE*> animables;

private:
  void AddNode(GRPANIMATIONLAYER* layer, bool further)
  {
    GRPANIMATIONNODE* node = new GRPANIMATIONNODE();
    layer->AddNode(node);
    node->SetType(GRPNODE_ANIMATION_TRANSLATION);
    const std::pair<int32_t, const XCHAR*> channels[] = {{GRPANIMATIONCHANNEL_X, XT("d|X")},
                                                         {GRPANIMATIONCHANNEL_Y, XT("d|Y")}};
    for (const auto& [channel, name] : channels)
    {
      node->GetDefaultValues()->Add(static_cast<uint32_t>(channel), 1.0f);
      GRPANIMATIONCURVE* curve = MakeLinearCurve({{0, 0.0}, {10 * FRAMETICKS, 10.0}});
      curve->SetName(name);
      node->AddCurve(static_cast<uint32_t>(channel), curve);
    }
    animables.push_back(new CALLINGANIMABLE(&count));
    animables.back()->driver = node;
    node->SetTarget(animables.back());
    if (further)
    {
      animables.push_back(new CALLINGANIMABLE(&count));
      animables.back()->driver = node;
      node->AddTarget(XT("d|X"), animables.back());
    }
  }
};

// A call that sets values, after what brings the animation to where the call is of interest (nothing
// when null); one that answers whether its own object is still there answers so.
struct VALUECALL
{
  const char* name;
  void (*prepare)(DRIVENOBJECT&);
  std::function<void(DRIVENOBJECT&)> run;
  // The call tests the milestones against each layer: one that goes is tested against no more, and
  // what a milestone would have done on that test (a stop of its stack) is not done.
  bool testslayers = false;
};

void FiveFrames(DRIVENOBJECT& driven)
{
  driven.Advance(5);
  driven.Control()->Update();
}

// What a value set deletes, given the animable being set.
struct VALUEDELETION
{
  const char* what;
  std::function<void(DRIVENOBJECT&, CALLINGANIMABLE*)> act;
  bool layer = false;
};

// The call on the stack or layer answers false exactly when it went.
template <class OBJECT, class CALL> void ExpectAnswerOfWhatWent(OBJECT* object, CALL call)
{
  const GRPWATCH watch(object);
  const bool kept = call(object);
  EXPECT_EQ(kept, !watch.IsGone());
}
} // namespace

// Every value set that each call makes, with each thing it may delete there: the call stops on what
// went, the rest of the animation takes the same values as where nothing went (no more, where a layer
// that went is not tested against the milestones any longer), and the next frame drives whatever is
// left. A call that reaches what went fails under AddressSanitizer.
TEST(GRPAnimationValueSetDeletionTest, WhatAValueSetDeletesStopsOnlyTheWorkOnIt)
{
  const std::vector<VALUECALL> calls = {
      // The milestones are checked against the times the layers reached at the frame before.
      {"a frame that crosses the milestones", FiveFrames, FiveFrames, true},
      {"a hold", nullptr, [](DRIVENOBJECT& driven) { driven.Control()->Hold(); }},
      {"going to a frame", nullptr, [](DRIVENOBJECT& driven) { driven.Control()->GoToFrame(4); }},
      {"a rewind", FiveFrames, [](DRIVENOBJECT& driven) { driven.Control()->Rewind(); }},
      {"the object's start", nullptr, [](DRIVENOBJECT& driven) { driven.object->StartAnimations(); }},
      {"a stack's stop", nullptr,
       [](DRIVENOBJECT& driven)
       { ExpectAnswerOfWhatWent(driven.Stack(1), [](GRPANIMATIONSTACK* stack) { return stack->Stop(); }); }},
      {"a stack's stop at a frame", nullptr,
       [](DRIVENOBJECT& driven)
       {
         ExpectAnswerOfWhatWent(driven.Stack(1),
                                [](GRPANIMATIONSTACK* stack) { return stack->StopAtFrame(3); });
       }},
      {"a stack's reset", FiveFrames,
       [](DRIVENOBJECT& driven)
       { ExpectAnswerOfWhatWent(driven.Stack(2), [](GRPANIMATIONSTACK* stack) { return stack->Reset(); }); }},
      {"a stack's update", nullptr,
       [](DRIVENOBJECT& driven)
       {
         ExpectAnswerOfWhatWent(driven.Stack(2),
                                [](GRPANIMATIONSTACK* stack) { return stack->Update(3 * FRAMETICKS); });
       }},
      {"a layer's frame", nullptr,
       [](DRIVENOBJECT& driven)
       {
         ExpectAnswerOfWhatWent(driven.Stack(1)->GetLayer(0),
                                [](GRPANIMATIONLAYER* layer) { return layer->SetFrame(3); });
       }},
  };
  const std::vector<VALUEDELETION> deletions = {
      {"the animable being set", [](DRIVENOBJECT& driven, CALLINGANIMABLE* set) { driven.Delete(set); }},
      {"the target of its node",
       [](DRIVENOBJECT& driven, CALLINGANIMABLE* set) { driven.Delete(set->driver->GetTarget()); }},
      {"the layer of its node, taken off its stack",
       [](DRIVENOBJECT&, CALLINGANIMABLE* set)
       {
         GRPANIMATIONLAYER* layer = set->driver->GetLayer();
         layer->GetStack()->GetLayers()->Delete(layer);
         delete layer;
       },
       true},
      {"the stack of its node, taken off the control",
       [](DRIVENOBJECT& driven, CALLINGANIMABLE* set)
       {
         GRPANIMATIONSTACK* stack = set->driver->GetLayer()->GetStack();
         driven.Control()->GetStacks()->Delete(stack->GetID());
         delete stack;
       }},
      {"the animation control", [](DRIVENOBJECT& driven, CALLINGANIMABLE*)
       { driven.object->SetAnimationControl(nullptr); }},
      {"the object",
       [](DRIVENOBJECT& driven, CALLINGANIMABLE*)
       {
         delete driven.object;
         driven.object = nullptr;
       }},
  };
  for (const VALUECALL& call : calls)
  {
    // What each animable takes from the call where nothing goes.
    std::vector<int> quiet;
    int points = 0;
    {
      DRIVENOBJECT driven;
      const std::vector<int> start = driven.Prepare(call.prepare);
      call.run(driven);
      for (size_t index = 0; index < start.size(); index++)
        quiet.push_back(driven.animables[index]->received - start[index]);
      points = driven.count.values;
    }
    ASSERT_GT(points, 0) << call.name;
    for (int point = 1; point <= points; point++)
      for (const VALUEDELETION& deletion : deletions)
      {
        SCOPED_TRACE(::testing::Message() << call.name << ", value " << point << ": " << deletion.what);
        DRIVENOBJECT driven;
        const std::vector<int> start = driven.Prepare(call.prepare);
        driven.count.nth = point;
        driven.count.action = [&](CALLINGANIMABLE* set) { deletion.act(driven, set); };
        call.run(driven);
        ASSERT_TRUE(driven.count.acted);
        for (size_t index = 0; index < quiet.size(); index++)
        {
          if (!driven.IsDriven(index))
            continue;
          const int received = driven.animables[index]->received - start[index];
          if (call.testslayers && deletion.layer)
            EXPECT_LE(received, quiet[index]) << "animable " << index;
          else
            EXPECT_EQ(received, quiet[index]) << "animable " << index;
        }
        if (!driven.Control())
          continue;
        std::vector<int> before;
        for (const CALLINGANIMABLE* animable : driven.animables)
          before.push_back(animable ? animable->received : 0);
        driven.Advance(1);
        driven.Control()->Update();
        for (size_t index = 0; index < before.size(); index++)
        {
          if (driven.IsDriven(index))
          {
            EXPECT_GT(driven.animables[index]->received, before[index]) << "animable " << index;
          }
        }
      }
  }
}
