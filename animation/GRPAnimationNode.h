// Binds the curves of one animated property to the object that carries it: each layer update pushes
// the channels' default values, then every enabled curve's value, to the target (and to any further
// targets) through the animation-target interface.
//
// The node owns none of its targets and holds each through the target's Hold: a target deleted first,
// whoever deletes it (a node, camera or light of the object, a library material, a morph target, a text),
// is unbound from the node at once, and the animation plays on without it. A node deleted first lets go
// of its targets. A target may be deleted, or may delete anything, from within a value it is given (an
// engine animable publishes as it takes one, and its observers may delete what they are told of): the
// update reads its targets again after every value it sends, and stops once the node went.
#pragma once

#include "GRPInterfaceAnimable.h"
#include "GRPNamed.h"
#include "GRPWatchable.h"
#include "XMap.h"
#include "XString.h"
#include "XVector.h"

class GRPANIMATIONCONTROL;
class GRPANIMATIONCURVE;
class GRPANIMATIONLAYER;

class GRPANIMATIONNODE : public virtual GRPNAMED, public GRPWATCHABLE, private GRPINTERFACEANIMABLE::HOLDER
{
public:
  GRPANIMATIONNODE();
  // Lets go of its targets, takes its entries off its control's target map, and frees the containers;
  // deletes neither curves (the layer owns them) nor targets. Its layer, that layer's stack and the
  // stack's control are still there (each deletes what it holds in its own destructor).
  ~GRPANIMATIONNODE() override;
  GRPANIMATIONNODE(const GRPANIMATIONNODE&) = delete;
  GRPANIMATIONNODE& operator=(const GRPANIMATIONNODE&) = delete;

  // Gives the curve to the node's layer first (which widens the layer's range), then keys it by
  // channel; false when the channel already has a curve (the first one stays).
  bool AddCurve(uint32_t channel, GRPANIMATIONCURVE* curve);
  // Sends the default values to the target (nothing without one); false when a value set deleted the
  // node. A layer's reset sends them too.
  bool SendDefaults();
  // Sends the default values, then the value of every enabled curve; a curve whose channel the
  // target refuses is disabled. The time is not used: the layer evaluated the curves just before. A
  // target that goes meanwhile ends the update (a node without a target sends nothing); a further
  // target that goes is passed over. True; false when a value set deleted the node (with its layer):
  // the caller must not touch either.
  bool Update(int64_t time);
  // Registers the animable as a further target (and in the owning control's target map) once for
  // every curve whose name contains the text; false for a null animable, when no curve matched, or when
  // the animable cannot list the node as its holder.
  bool AddTarget(const XCHAR* text, GRPINTERFACEANIMABLE* animable);

  // Null once the target went.
  GRPINTERFACEANIMABLE* GetTarget() const { return target; }
  // Binds the node to the animable (null unbinds it); an animable that cannot list the node as its
  // holder leaves it unbound, with a trace line.
  void SetTarget(GRPINTERFACEANIMABLE* animable);
  // Identifier and name of the target in the loaded file, by which the object binds the node later.
  int64_t GetTargetID() const { return targetID; }
  void SetTargetID(int64_t id) { targetID = id; }
  XSTRING* GetTargetName() { return &targetName; }
  void SetTargetName(const XCHAR* name) { targetName.Set(name); }
  GRPANIMATIONLAYER* GetLayer() const { return layer; }
  // The further targets' entries leave the control of the former layer's stack for that of the new
  // one's (MoveControlEntries).
  void SetLayer(GRPANIMATIONLAYER* owner);
  // The entries of the further targets in a control's target map come from the node: when the chain of
  // layer, stack and control leads to another control (a stack given to another control, a layer to
  // another stack), they leave the one it led to and go to the new one (either may be null).
  void MoveControlEntries(GRPANIMATIONCONTROL* from, GRPANIMATIONCONTROL* to);
  // Property type code: the SetAnimationValue type of the target (GRPNODE_ANIMATION_TRANSLATION...).
  int32_t GetType() const { return type; }
  void SetType(int32_t code) { type = code; }

  XVECTOR<GRPANIMATIONCURVE*>* GetCurveList() { return &curveList; }
  // Channel code to curve.
  XMAP<uint32_t, GRPANIMATIONCURVE*>* GetCurves() { return &curves; }
  // Channel code to the property's value when no curve overrides it.
  XMAP<uint32_t, float>* GetDefaultValues() { return &defaultValues; }
  // Channel code to an amount added to the curve's value before it is sent.
  XMAP<uint32_t, float>* GetOffsets() { return &offsets; }

  // The defaults; the target is let go of, the further targets stay.
  void Clean();

private:
  // The target or further target that goes is forgotten, and the further one leaves the control's map.
  void AnimableGone(GRPINTERFACEANIMABLE* animable) override;
  // Whether the target or a further target is the animable.
  bool Drives(const GRPINTERFACEANIMABLE* animable) const;

  // The control of the node's layer's stack; null outside one.
  GRPANIMATIONCONTROL* GetControl() const;

  GRPINTERFACEANIMABLE* target = nullptr;
  int64_t targetID;
  XSTRING targetName;
  GRPANIMATIONLAYER* layer;
  int32_t type;
  XVECTOR<GRPANIMATIONCURVE*> curveList;
  XMAP<uint32_t, GRPANIMATIONCURVE*> curves;
  XMAP<uint32_t, float> defaultValues;
  XMAP<uint32_t, float> offsets;
  XVECTOR<GRPINTERFACEANIMABLE*> extraTargets;
};
