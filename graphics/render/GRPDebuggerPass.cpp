/*
 * Turns what the scene holds into line elements, built once per scene and drawn in two iterations.
 * Ini picks the sources, the Create methods compute the points, and AddDebugElement hangs the
 * resulting element on a new scene node. The lists debugelements and debugnodes run in parallel,
 * so an entry must enter or leave both together. The pass owns the elements and the scene owns the
 * nodes; Notify therefore drops an element whose node goes first.
 */
#include "GRPDebuggerPass.h"

#include "GRPColor.h"
#include "GRPLight.h"
#include "GRPMaterialAttributes.h"
#include "GRPNode.h"
#include "GRPOpenGLState.h"
#include "GRPScene.h"
#include "GRPVisualDebugger.h"
#include "GRPWatch.h"
#include "XString.h"
#include "XTrace.h"

#include <GL/glew.h>

#include <cstdint>

namespace
{
constexpr int32_t DEFAULTFLAGS = GRPVISUALDEBUGGER_FLAG_BOUNDINGBOXES | GRPVISUALDEBUGGER_FLAG_CAMERAS |
                                 GRPVISUALDEBUGGER_FLAG_LIGHTS | GRPVISUALDEBUGGER_FLAG_NORMALS |
                                 GRPVISUALDEBUGGER_FLAG_NODES;
} // namespace

GRPDEBUGGERPASS::GRPDEBUGGERPASS() : GRPPASS(XT("DebuggerPass")), builtfor(nullptr)
{
  Clean();
}

GRPDEBUGGERPASS::~GRPDEBUGGERPASS()
{
  DeleteDebugElements();
}

void GRPDEBUGGERPASS::Clean()
{
  flags = DEFAULTFLAGS;
  size = 1.0f;
}

void GRPDEBUGGERPASS::SetupIteration()
{
  if (currentiteration == 0)
  {
    GRPOPENGLSTATE::SetBlending(false, blendmode);
    GRPOPENGLSTATE::SetDepthFunc(GL_LESS);
  }
  else if (currentiteration == 1)
  {
    // With the blend the header describes, a pure blue line hidden by a surface of (0.4, 0.4, 0.4)
    // leaves (0.4, 0.4, 0.8).
    GRPOPENGLSTATE::SetBlending(true, GRPBLENDINGMODE_MULTIPLYADD);
    GRPOPENGLSTATE::SetDepthFunc(GL_GREATER);
  }
}

void GRPDEBUGGERPASS::Finish()
{
  GRPOPENGLSTATE::SetBlending(false, blendmode);
  GRPOPENGLSTATE::SetDepthFunc(GL_LESS);
}

bool GRPDEBUGGERPASS::Ini()
{
  iterations = 2;
  // Attached again to the scene it was built for: a second set would draw every line twice.
  if (builtfor == scene && !debugelements.IsEmpty())
    return true;
  // Reached for another scene, for none, or when nothing was built last time; in the last case the
  // same scene is tried again.
  DeleteDebugElements();
  builtfor = scene;
  if (!scene)
    return true;
  // Counted now, so that the nodes made below get no locators.
  const uint32_t nodecount = scene->GetNodes()->GetSize();
  // A copy of the main pass's list, so the loops below walk a fixed set whatever the builders add
  // to element lists.
  XVECTOR<GRPELEMENT*> shown;
  GRPPASS* main = scene->GetMainPass();
  if (main && main->GetElementList())
    for (XLISTDATA<GRPELEMENT*>* node = main->GetElementList()->GetFirstNode(); node; node = node->GetNext())
      shown.Add(node->GetData());

  if (flags & GRPVISUALDEBUGGER_FLAG_BOUNDINGBOXES)
    for (uint32_t i = 0; i < shown.GetSize(); i++)
      CreateBoundingBox(shown.Get(i));
  if (flags & GRPVISUALDEBUGGER_FLAG_NORMALS)
    for (uint32_t i = 0; i < shown.GetSize(); i++)
      CreateNormals(shown.Get(i), size);
  if (flags & GRPVISUALDEBUGGER_FLAG_LIGHTS)
    for (uint32_t i = 0; i < scene->GetLights()->GetSize(); i++)
      CreateLightLocator(scene->GetLights()->Get(i), size);
  // With 10 nodes counted and 25 present by now, i stops at 10; the second test covers a node list
  // that has shrunk meanwhile.
  if (flags & GRPVISUALDEBUGGER_FLAG_NODES)
    for (uint32_t i = 0; i < nodecount && i < scene->GetNodes()->GetSize(); i++)
      CreateLocator(scene->GetNodes()->Get(i), size);
  return true;
}

bool GRPDEBUGGERPASS::SetPropertyInt(int32_t id, int32_t value)
{
  if (id != GRPDEBUGGERPASS_PROPERTY_FLAGS)
    return GRPPASS::SetPropertyInt(id, value);
  // Read only when Ini builds: a pass that already has elements for its scene keeps them, and the
  // new flags show at the next build.
  flags = value;
  return true;
}

bool GRPDEBUGGERPASS::SetPropertyDouble(int32_t id, double value)
{
  if (id != GRPDEBUGGERPASS_PROPERTY_SIZE)
    return GRPPASS::SetPropertyDouble(id, value);
  size = static_cast<float>(value);
  return true;
}

bool GRPDEBUGGERPASS::CreateBoundingBox(GRPELEMENT* element)
{
  if (!element || !element->GetMesh())
    return false;
  // Both updates come before minpoint and maxpoint are read, so the edges follow the element's
  // present shape.
  element->UpdateBoundingBox();
  GRPBB* box = element->GetBoundingBox();
  box->UpdateExtents();
  std::vector<GRPPOINT> points;
  GRPVISUALDEBUGGER::AddBoxEdges(points, box->minpoint, box->maxpoint);
  GRPNODE* shown = element->GetNode();
  // An element without a node still gets a box: its debug node stays unlinked and its name is the
  // prefix alone.
  return AddDebugElement(points, GRPCOLOR(1.0f, 1.0f, 1.0f, 0.1f), shown, XT("Debug::Dummy::BoundingBox::"),
                         shown ? shown->GetName()->Get() : XT(""), nullptr) != nullptr;
}

bool GRPDEBUGGERPASS::CreateNormals(GRPELEMENT* element, float length)
{
  std::vector<GRPPOINT> points;
  if (!GRPVISUALDEBUGGER::AddNormals(points, element, length))
    return false;
  const GRPCOLOR white(1.0f, 1.0f, 1.0f, 1.0f);
  return AddDebugElement(points, white, element->GetNode(), XT("Debug::Normals::"), element->GetName()->Get(),
                         &white) != nullptr;
}

bool GRPDEBUGGERPASS::CreateLightLocator(GRPLIGHT* light, float scale)
{
  if (!light)
    return false;
  std::vector<GRPPOINT> points;
  GRPVISUALDEBUGGER::AddOctahedronEdges(points, scale);
  const GRPCOLOR white(1.0f, 1.0f, 1.0f, 1.0f);
  // The light is itself the node the locator is linked under, so the octahedron follows it. The
  // null prefix leaves the debug node unnamed.
  return AddDebugElement(points, GRPCOLOR(0.905f, 0.874f, 0.431f, 1.0f), light, nullptr, nullptr, &white) !=
         nullptr;
}

bool GRPDEBUGGERPASS::CreateLocator(GRPNODE* shown, float halfaxis)
{
  if (!shown)
    return false;
  std::vector<GRPPOINT> points;
  GRPVISUALDEBUGGER::AddCross(points, halfaxis);
  const GRPCOLOR blue(0.0f, 0.0f, 1.0f, 1.0f);
  GRPNODE* node =
      AddDebugElement(points, blue, shown, XT("Debug::Locator::"), shown->GetName()->Get(), &blue);
  if (!node)
    return false;
  XTRACE::PrintLevel(XTRACELEVEL_WARNING, XT("Created debug node: %lx"),
                     static_cast<int64_t>(reinterpret_cast<uintptr_t>(node)));
  return true;
}

GRPELEMENT* GRPDEBUGGERPASS::CreateLineElement(const std::vector<GRPPOINT>& points, float scale)
{
  return GRPVISUALDEBUGGER::MakeLineElement(points, scale, "SDF");
}

GRPNODE* GRPDEBUGGERPASS::AddDebugElement(const std::vector<GRPPOINT>& points, const GRPCOLOR& colour,
                                          GRPNODE* shown, const XCHAR* prefix, const XCHAR* name,
                                          const GRPCOLOR* diffuse)
{
  GRPELEMENT* element = CreateLineElement(points, 1.0f);
  // The node is asked for only once the element exists, so a failed line element leaves no empty
  // node in the scene.
  GRPNODE* node = element && scene ? scene->CreateNode() : nullptr;
  if (!node || !elementlist || !debugelements.Add(element))
  {
    // Deleting null is harmless when the element was the part that failed. A node already made is
    // left to the scene, its owner.
    delete element;
    return nullptr;
  }
  if (!debugnodes.Add(node))
  {
    // Takes back the element just added; otherwise the two lists would differ in length and each
    // later index would pair the wrong element and node.
    debugelements.DeleteLast();
    delete element;
    return nullptr;
  }
  // Watched only after both lists hold the pair, so Notify can find the element when the node
  // goes.
  SubscribeTo(node);
  elementlist->Add(element);
  element->SetColor(colour);
  element->SetNode(node);
  if (prefix)
  {
    XSTRING text;
    text.Set(prefix);
    text.Add(name);
    node->SetName(text.Get());
  }
  if (diffuse)
    node->GetMaterialAttributes()->SetDiffuse(*diffuse);
  if (shown)
    node->LinkTo(shown);
  // Made while the frame draws, after the scene updated its nodes: placed now, not a frame late.
  node->Update();
  node->UpdateWorldMatrix();
  return node;
}

bool GRPDEBUGGERPASS::Notify(int32_t code, GRPSUBJECT* subject)
{
  if (code == GRPMSG_DESTROYED && subject)
  {
    // Matched by address: the node is half destroyed. Its element would otherwise draw with it. A node
    // carries one element, taken off the lists before its deletion calls out.
    for (uint32_t i = debugnodes.GetSize(); i-- > 0;)
    {
      // The cast compares GRPSUBJECT addresses on both sides, as a base class need not start at
      // the same address as the whole object.
      if (static_cast<GRPSUBJECT*>(debugnodes.Get(i)) != subject)
        continue;
      GRPELEMENT* element = debugelements.Get(i);
      debugnodes.DeleteIndex(i);
      debugelements.DeleteIndex(i);
      // Deleting the element may get this pass deleted too. The watch lives on the stack and tells
      // so afterwards, when no member may be touched and the base's Notify must not run.
      GRPWATCH watch(this);
      Remove(element);
      delete element;
      if (watch.IsGone())
        return true;
      break;
    }
  }
  // Reached after a debug node was handled as well, so that the base also gets to react to the
  // lost subject.
  return GRPPASS::Notify(code, subject);
}

void GRPDEBUGGERPASS::LeaveScene()
{
  // The debug elements hang on nodes of the scene left: a set for the next scene is built there. They
  // go last, as their deletion may call out.
  builtfor = nullptr;
  GRPPASS::LeaveScene();
  DeleteDebugElements();
}

void GRPDEBUGGERPASS::DeleteDebugElements()
{
  // An element's deletion may reach an observer that deletes the pass, or makes it delete more of its
  // elements: each is taken off the lists before it is deleted, the last built first, as many as were
  // built.
  GRPWATCH::DeleteEach(this, debugelements.GetSize(),
                       [this]() -> GRPELEMENT*
                       {
                         // Calls made during an earlier deletion may have emptied the lists before
                         // the count ran out; null reports that nothing is left.
                         if (debugelements.IsEmpty())
                           return nullptr;
                         GRPELEMENT* element = debugelements.GetLast();
                         GRPNODE* node = debugnodes.GetLast();
                         debugelements.DeleteLast();
                         debugnodes.DeleteLast();
                         // The watch on the node ends here, since its element is leaving and a
                         // later destruction of the node no longer concerns the pass.
                         RemoveSubject(node);
                         Remove(element);
                         return element;
                       });
}
