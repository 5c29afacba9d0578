// The sections that say which files make up a character and how its animation logic drives them:
// layers, states, milestones and overlays.
#include "GRPFile3DXML.h"

#include "AIAnimation.h"
#include "AIController.h"
#include "AIOverlay.h"
#include "AIState.h"
#include "AITrack.h"
#include "GRPAnimationStackMilestone.h"
#include "XFileXML.h"

#include <unordered_set>

namespace
{
// Builds the animation side of a character from its XML sections. Layers and overlays become
// records in this object, while states go to the AI controller, each filled with tracks, animation
// steps and transition lists before it is handed over. Layers must be read before milestones,
// because milestones are attached through the id map that the layer section fills. Words in
// attributes are turned into codes by the keyword tables and the small lookup templates.
// Unresolved ids drop just the entry concerned, whereas unreadable numbers and failed allocations
// stop the section with false.
struct KEYWORD
{
  const XCHAR* text;
  uint32_t value;
};

// Layer flags: each keyword found anywhere in the text adds its load flags to the animation flag.
const KEYWORD LAYERFLAGS[] = {
    {XT("All"), GRPFILE3D_LOADFLAG_ALL},         {XT("Geometry"), GRPFILE3D_LOADFLAG_GEOMETRYOPTIONAL},
    {XT("Materials"), GRPFILE3D_LOADFLAG_MATERIALS}, {XT("Animation"), GRPFILE3D_LOADFLAG_ANIMATION},
    {XT("Cameras"), GRPFILE3D_LOADFLAG_CAMERAS},   {XT("Lights"), GRPFILE3D_LOADFLAG_LIGHTS},
    {XT("Deformers"), GRPFILE3D_LOADFLAG_DEFORMERS}, {XT("Locators"), GRPFILE3D_LOADFLAG_LOCATORS},
};

// Milestone types, exact words; anything else is none.
const KEYWORD MILESTONETYPES[] = {
    {XT("none"), GRPANIMATIONSTACKMILESTONE_NONE},
    {XT("hardstop"), GRPANIMATIONSTACKMILESTONE_HARDSTOP},
    {XT("finish"), GRPANIMATIONSTACKMILESTONE_FINISH},
    {XT("hardfinish"), GRPANIMATIONSTACKMILESTONE_HARDFINISH},
    {XT("spring"), GRPANIMATIONSTACKMILESTONE_SPRING},
    {XT("deccelerate"), GRPANIMATIONSTACKMILESTONE_DECCELERATE},
    {XT("bounce"), GRPANIMATIONSTACKMILESTONE_BOUNCE},
    {XT("notify"), GRPANIMATIONSTACKMILESTONE_NOTIFY},
};

// Overlay statuses, exact words; any other word is inactive.
const KEYWORD OVERLAYSTATUSES[] = {
    {XT("started"), AI::OVERLAYSTATUS_STARTED},   {XT("playing"), AI::OVERLAYSTATUS_PLAYING},
    {XT("stopped"), AI::OVERLAYSTATUS_STOPPED},   {XT("finished"), AI::OVERLAYSTATUS_FINISHED},
    {XT("paused"), AI::OVERLAYSTATUS_PAUSED},     {XT("inactive"), AI::OVERLAYSTATUS_INACTIVE},
};

// Acceptance of a step, exact words; other words leave never.
const KEYWORD ACCEPTANCES[] = {
    {XT("never"), AI::ACCEPTANCE_NEVER},
    {XT("always"), AI::ACCEPTANCE_ALWAYS},
    {XT("finished"), AI::ACCEPTANCE_FINISHED},
};

// Start and end flags: the first keyword of this list found in the text sets its one flag.
const KEYWORD ANIMATIONENDS[] = {
    {XT("pause"), AI::ANIMATIONEND_PAUSE},
    {XT("forward"), AI::ANIMATIONEND_FORWARD},
    {XT("rewind"), AI::ANIMATIONEND_REWIND},
    {XT("notify"), AI::ANIMATIONEND_NOTIFY},
};

// Leaves value untouched when no word matches, so callers preset it with the code they want for
// unknown words and may ignore the result.
template <size_t N> bool FindExact(const KEYWORD (&table)[N], const XSTRING& text, uint32_t& value)
{
  for (const KEYWORD& keyword : table)
    if (text.Compare(keyword.text) == 0)
    {
      value = keyword.value;
      return true;
    }
  return false;
}

// The order of the table decides, not the order in the text: with ANIMATIONENDS, "notify pause"
// gives the pause flag because pause is listed first. No match gives 0.
template <size_t N> uint32_t FirstFound(const KEYWORD (&table)[N], const XSTRING& text)
{
  for (const KEYWORD& keyword : table)
    if (text.Find(keyword.text, false) != -1)
      return keyword.value;
  return 0;
}

// Combines the flags of all matching keywords, so the order and separators in the text do not
// matter. No match gives 0.
template <size_t N> uint32_t AllFound(const KEYWORD (&table)[N], const XSTRING& text)
{
  uint32_t value = 0;
  for (const KEYWORD& keyword : table)
    if (text.Find(keyword.text, false) != -1)
      value |= keyword.value;
  return value;
}

// Separates two cases: a missing attribute gives the caller's absent value, while an unknown word
// gives inactive. Top-level overlays and attached ones pass different absent values.
int32_t OverlayStatus(XFILEXMLELEMENT* element, int32_t absent)
{
  XSTRING text;
  if (!element->GetAttributeValue(XT("status"), text))
    return absent;
  uint32_t status = AI::OVERLAYSTATUS_INACTIVE;
  FindExact(OVERLAYSTATUSES, text, status);
  return static_cast<int32_t>(status);
}
} // namespace

// Keeps the section's own attributes as name and value pairs, then makes a record for each usable
// layer. A missing file or id attribute, or a rejected file name, fails the whole section; an id
// that cannot be resolved costs only that layer.
bool GRPFILE3DXML::ProcessLayers(XFILEXMLELEMENT* element)
{
  for (int index = 0; index < element->GetAttributeCount(); index++)
  {
    XFILEXMLATTRIBUTE* attribute = element->GetAttribute(index);
    layersattributes.emplace_back(*attribute->GetName(), *attribute->GetValue());
  }

  int32_t number = 0;
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    if (!IsNamed(child, XT("layer")))
      continue;
    // Counts layer elements from 1 and ignores other children, so a trace naming layer 3 means the
    // third layer element, even if an earlier one was skipped.
    number++;
    std::unique_ptr<LAYER> layer = MakeRecord<LAYER>();
    if (!layer)
      return false;
    if (!child->GetAttributeValue(XT("file"), layer->file))
    {
      PrintTrace(4, XT("Layer defined without file definition (layer:%d)"), number);
      return false;
    }
    if (!child->GetAttributeValue(XT("id"), layer->name))
    {
      PrintTrace(4, XT("Layer defined without id definition (layer:%d)"), number);
      return false;
    }
    if (!CheckFileName(layer->file, XT("GRPFILE3DXML::ProcessLayers")))
      return false;
    if (!ReadId(child, XT("id"), layer->id))
      continue;

    XSTRING text;
    // Only the exact word "true" turns the layer on; a missing attribute or another word turns it
    // off.
    layer->status = child->GetAttributeValue(XT("status"), text) && text.Compare(XT("true")) == 0;
    // Preset to normal speed before the read, so that a layer which gives no speed does not start
    // from zero.
    float speed = 1.0f;
    if (!ReadFloat(child, XT("speed"), speed))
      return false;
    layer->speed = speed;
    if (child->GetAttributeValue(XT("loop"), text))
      layer->loopmode = !text.Compare(XT("repeat")) ? 1 : !text.Compare(XT("pingpong")) ? 2 : 0;
    // Trims are frame numbers of the stack, which counts frames in 32 bits.
    if (HasAttribute(child, XT("trim_end")))
    {
      // The flag marks this end as given, since any number in the range, 0 included, is a possible
      // trim.
      layer->trimflags |= GRPFILE3DXML_TRIM_END;
      if (!ReadInteger(child, XT("trim_end"), INT32_MIN, INT32_MAX, layer->trimend))
        return false;
    }
    if (HasAttribute(child, XT("trim_start")))
    {
      layer->trimflags |= GRPFILE3DXML_TRIM_START;
      if (!ReadInteger(child, XT("trim_start"), INT32_MIN, INT32_MAX, layer->trimstart))
        return false;
    }
    if (child->GetAttributeValue(XT("flags"), text))
      layer->loadflags |= AllFound(LAYERFLAGS, text);

    // A repeated id keeps the first layer.
    if (!layerbyid.emplace(layer->id, layer.get()).second)
      continue;
    layers.push_back(std::move(layer));
  }
  return true;
}

// Each state is completed on its own before the controller sees it, so an error inside its tracks
// or transitions never leaves a half-read state registered. States added earlier in the section
// remain.
bool GRPFILE3DXML::ProcessStates(XFILEXMLELEMENT* element)
{
  AI::CONTROLLER* controller = GetController();
  if (!controller)
    return false;
  uint32_t value = 0;
  // Testing for the attribute first leaves the controller's present default alone when none is
  // given.
  if (HasAttribute(element, XT("default")) && ReadId(element, XT("default"), value))
    controller->SetDefaultState(value);
  if (HasAttribute(element, XT("verbose")))
    controller->SetVerbose(element->GetAttributeBool(XT("verbose")));

  // Calls out to nothing: the steps it deletes are its own new ones, unwatched.
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    XSTRING name;
    if (!IsElement(child) || !child->GetAttributeValue(XT("id"), name))
      continue;
    uint32_t stateid = 0;
    if (!ReadId(child, XT("id"), stateid))
      continue;
    std::unique_ptr<AI::STATE> state(new (std::nothrow) AI::STATE(stateid, name.Get()));
    if (!state)
      return false;
    state->SetName(name.Get());

    // Each animations element, then each track element, is one track, in that order.
    for (const XCHAR* trackname : {XT("animations"), XT("track")})
    {
      // Counts the matches found so far under this name. It restarts at 0 for the second name, so
      // track elements are numbered separately from animations elements.
      int position = 0;
      while (XFILEXMLELEMENT* track = FindBelow(child, trackname, position))
      {
        if (!ProcessAnimations(track, state.get()))
          return false;
        position++;
      }
    }
    int position = 0;
    // Position 0 is the only one asked for, so just the first transitions element of a state is
    // read.
    if (XFILEXMLELEMENT* transitions = FindBelow(child, XT("transitions"), position))
      if (!ProcessTransitions(transitions, state.get()))
        return false;

    // Must come before AddState, whose failure ends the section: a repeated state is only reported
    // and dropped, and the first definition stays. It has been parsed by now, so a bad number
    // inside a repeated state still fails the section.
    if (controller->GetStates()->Get(stateid))
    {
      PrintTrace(4, XT("GRPFILE3DXML::ProcessStates: state redefinition %s"), name.Get());
      continue;
    }
    if (!controller->AddState(stateid, state.get()))
      return false;
    // The controller owns the state from here on; releasing it earlier would leak it if AddState
    // failed.
    state.release();
  }
  return true;
}

// Adds one track to the state and then its steps. The track is added before the steps, which are
// also handed to the state and not to the track itself. Once added, tracks and steps belong to the
// state, so later error returns do not delete them.
bool GRPFILE3DXML::ProcessAnimations(XFILEXMLELEMENT* element, AI::STATE* state)
{
  AI::TRACK* track = new (std::nothrow) AI::TRACK();
  if (!track || !state->AddTrack(track))
  {
    // Reached with a null pointer when the allocation failed, which delete accepts, or with a
    // track the state refused.
    delete track;
    return false;
  }
  element->GetAttributeValue(XT("name"), *track->GetName());

  // Calls out to nothing: the steps it deletes are its own new ones, unwatched.
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    XSTRING name;
    if (!child || child->GetType() == XFILEXMLELEMENTTYPE_COMMENT || !child->GetAttributeValue(XT("id"), name))
      continue;
    uint32_t stackid = 0;
    if (!ReadId(child, XT("id"), stackid))
      continue;
    // Presets for a step that gives neither number: 0 loops and no milestone. Attached steps below
    // start from 1 pass instead.
    uint32_t loops = 0;
    int32_t milestone = AI::ANIMATION_NOMILESTONE;
    if (!ReadUInt32(child, XT("loops"), loops) || !ReadInt32(child, XT("milestone"), milestone))
      return false;
    AI::ANIMATION* animation = new (std::nothrow) AI::ANIMATION(stackid, loops, milestone);
    if (!animation || !state->AddAnimation(animation))
    {
      delete animation;
      return false;
    }
    animation->SetName(name.Get());
    // Both flag sets start empty and are replaced only if the attribute is there; a text without a
    // known keyword sets them to 0 again.
    animation->SetStartFlags(0);
    animation->SetEndFlags(0);
    XSTRING text;
    uint32_t acceptance = AI::ACCEPTANCE_NEVER;
    if (child->GetAttributeValue(XT("accept"), text) && FindExact(ACCEPTANCES, text, acceptance))
      animation->SetAcceptance(static_cast<int32_t>(acceptance));
    if (child->GetAttributeValue(XT("onStart"), text))
      animation->SetStartFlags(FirstFound(ANIMATIONENDS, text));
    if (child->GetAttributeValue(XT("onEnd"), text))
      animation->SetEndFlags(FirstFound(ANIMATIONENDS, text));

    // Every node below a step, comments included, is an attached step or reported.
    for (int inner = 0; inner < child->GetChildCount(); inner++)
    {
      XFILEXMLELEMENT* node = child->GetChild(inner);
      if (!node)
        continue;
      if (!HasAttribute(node, XT("id")))
      {
        PrintTrace(4, XT("GRPFILE3DXML::ProcessAnimations definicion desconocida : %s"), XT(""));
        continue;
      }
      uint32_t attachedid = 0;
      if (!ReadId(node, XT("id"), attachedid))
        continue;
      uint32_t passes = 1;
      int32_t attachedmilestone = AI::ANIMATION_NOMILESTONE;
      if (!ReadUInt32(node, XT("passes"), passes) || !ReadInt32(node, XT("milestone"), attachedmilestone))
        return false;
      AI::ANIMATION* attached = new (std::nothrow) AI::ANIMATION(attachedid, passes, attachedmilestone);
      if (!attached)
        return false;
      // A refused attached step is deleted and reading goes on, unlike a refused track or main
      // step, which ends the section.
      if (!animation->AddAnimation(attached))
        delete attached;
    }
  }
  return true;
}

// A transition element puts its state id in the accept list and a reject element puts it in the
// reject list. Other elements, and those without an id, are passed over.
bool GRPFILE3DXML::ProcessTransitions(XFILEXMLELEMENT* element, AI::STATE* state)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    const bool accept = IsNamed(child, XT("transition"));
    if ((!accept && !IsNamed(child, XT("reject"))) || !HasAttribute(child, XT("id")))
      continue;
    uint32_t stateid = 0;
    if (!ReadId(child, XT("id"), stateid))
      continue;
    if (!(accept ? state->GetAcceptList() : state->GetRejectList())->Add(stateid))
      return false;
  }
  return true;
}

// The outer nodes name layers and the inner ones are their milestones, appended in document order
// to the layer record found by id.
bool GRPFILE3DXML::ProcessMilestones(XFILEXMLELEMENT* element)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    uint32_t layerid = 0;
    if (!IsElement(child) || !HasAttribute(child, XT("id")) || !ReadId(child, XT("id"), layerid))
      continue;
    // Milestones of a layer that no layer element defined are dropped.
    const auto found = layerbyid.find(layerid);
    if (found == layerbyid.end())
      continue;
    LAYER* layer = found->second;
    for (int inner = 0; inner < child->GetChildCount(); inner++)
    {
      XFILEXMLELEMENT* node = child->GetChild(inner);
      if (!IsElement(node))
        continue;
      std::unique_ptr<MILESTONE> milestone = MakeRecord<MILESTONE>();
      if (!milestone)
        return false;
      node->GetAttributeValue(XT("name"), milestone->name);
      // Resolved before the numbers are read, so a milestone with an unknown name is skipped
      // without its numbers being checked.
      if (!ReadId(node, XT("name"), milestone->id))
        continue;
      milestone->active = node->GetAttributeBool(XT("active"));
      if (!ReadFloat(node, XT("start"), milestone->start) || !ReadFloat(node, XT("end"), milestone->end) ||
          !ReadInt32(node, XT("passes"), milestone->passes))
        return false;
      XSTRING type;
      // Preset to none, which FindExact leaves in place for an unknown word; a missing type ends
      // up the same.
      uint32_t code = GRPANIMATIONSTACKMILESTONE_NONE;
      if (node->GetAttributeValue(XT("type"), type))
        FindExact(MILESTONETYPES, type, code);
      milestone->type = static_cast<int32_t>(code);
      layer->milestones.push_back(std::move(milestone));
    }
  }
  return true;
}

// Each child element is an overlay whatever its tag, and its requires and attach nodes fill two
// separate lists. Repeats are dropped from the attached list but kept in the required one.
bool GRPFILE3DXML::ProcessOverlays(XFILEXMLELEMENT* element)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    if (!IsElement(child))
      continue;
    std::unique_ptr<OVERLAY> overlay = MakeRecord<OVERLAY>();
    if (!overlay)
      return false;
    // An overlay without an id is still read and keeps the id its record was created with; only an
    // id that is given but cannot be resolved skips it.
    if (child->GetAttributeValue(XT("id"), overlay->name) && !ReadId(child, XT("id"), overlay->id))
      continue;
    overlay->status = OverlayStatus(child, AI::OVERLAYSTATUS_NONE);
    // Made anew for each overlay, so different overlays may attach the same id. If one overlay
    // attaches id 7 as playing and then as stopped, the second insert fails and playing stays.
    std::unordered_set<uint32_t> linked;
    for (int inner = 0; inner < child->GetChildCount(); inner++)
    {
      XFILEXMLELEMENT* node = child->GetChild(inner);
      const bool required = IsNamed(node, XT("requires"));
      uint32_t id = 0;
      if ((!required && !IsNamed(node, XT("attach"))) || !HasAttribute(node, XT("id")) || !ReadId(node, XT("id"), id))
        continue;
      if (required)
      {
        overlay->required.push_back(id);
        continue;
      }
      // An overlay is attached once, with the status it was first given.
      if (linked.insert(id).second)
        overlay->attached.emplace_back(id, static_cast<uint32_t>(OverlayStatus(node, AI::OVERLAYSTATUS_INACTIVE)));
    }
    // A repeated id keeps the first overlay.
    if (overlayids.insert(overlay->id).second)
      overlays.push_back(std::move(overlay));
  }
  return true;
}
