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
#include "XLinuxFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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
