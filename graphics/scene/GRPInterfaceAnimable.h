// Something the animation system can drive: nodes, cameras, lights, materials, morph targets and the
// text classes take animated values through one call. Whatever keeps a pointer to an animable to drive
// it (an animation node) holds it through Hold, and is told when the animable goes, whoever deletes it.
#pragma once

#include "GRPNamed.h"
#include "XVector.h"

// Channels of SetAnimationValue: the component of a property a value is for. Each target names the
// property types it takes in its own header (GRPNODE_ANIMATION_*, GRPMATERIAL_ANIMATION_*...).
// A single-valued property takes its value on whatever channel comes; the 3D reader keys such curves
// by the codes from DIFFUSEFACTOR on, and a default value on NONE.
constexpr int32_t GRPANIMATIONCHANNEL_NONE = 0;
// The axes; a colour takes them as red, green and blue too.
constexpr int32_t GRPANIMATIONCHANNEL_X = 1;
constexpr int32_t GRPANIMATIONCHANNEL_Y = 2;
constexpr int32_t GRPANIMATIONCHANNEL_Z = 3;
constexpr int32_t GRPANIMATIONCHANNEL_RED = 7;
constexpr int32_t GRPANIMATIONCHANNEL_GREEN = 8;
constexpr int32_t GRPANIMATIONCHANNEL_BLUE = 9;
constexpr int32_t GRPANIMATIONCHANNEL_ALPHA = 10;
constexpr int32_t GRPANIMATIONCHANNEL_DIFFUSEFACTOR = 11;
constexpr int32_t GRPANIMATIONCHANNEL_SPECULARFACTOR = 12;
constexpr int32_t GRPANIMATIONCHANNEL_TRANSPARENCYFACTOR = 13;
constexpr int32_t GRPANIMATIONCHANNEL_INTENSITY = 14;
constexpr int32_t GRPANIMATIONCHANNEL_FIELDOFVIEW = 15;
constexpr int32_t GRPANIMATIONCHANNEL_FIELDOFVIEWXY = 16; // either of the two
constexpr int32_t GRPANIMATIONCHANNEL_SHININESSEXPONENT = 18;
constexpr int32_t GRPANIMATIONCHANNEL_USERVALUE = 21;

class GRPINTERFACEANIMABLE : public virtual GRPNAMED
{
public:
  // What keeps pointers to animables. An animable's destructor calls AnimableGone on each holder it
  // still lists, which forgets every pointer it keeps to it; the call runs under the lock of the holder
  // lists, so it must neither hold nor release an animable.
  class HOLDER
  {
  public:
    // Calls out to nothing: a holder forgets the pointers it keeps to the animable.
    virtual void AnimableGone(GRPINTERFACEANIMABLE* animable) = 0;

  protected:
    ~HOLDER() = default;
  };

  // Class tag GRPNAMEDCLASSTAG_INTERFACEANIMABLE.
  GRPINTERFACEANIMABLE();
  GRPINTERFACEANIMABLE(const GRPINTERFACEANIMABLE&) = delete;
  GRPINTERFACEANIMABLE& operator=(const GRPINTERFACEANIMABLE&) = delete;
  // Tells every holder still listed that the animable goes.
  ~GRPINTERFACEANIMABLE() override;

  // Sets the animated property of that type (and channel, for the per-axis or per-colour ones); false
  // when the target does not take it.
  virtual bool SetAnimationValue(int32_t type, int32_t channel, double value, double base) = 0;

  // Lists the holder, once however often it is given; false only when the list cannot grow, and then
  // the holder must not keep the pointer. A holder lets go through Release once it keeps no pointer to
  // the animable, at the latest in its own destructor. Holders are listed and taken off from any
  // thread (readers bind on their loading threads, while the main thread deletes other objects).
  bool Hold(HOLDER* holder);
  // Takes the holder off the list; nothing when it is not listed.
  void Release(HOLDER* holder);

private:
  XVECTOR<HOLDER*> holders;
};
