/*
 * Builds wireframe objects that make a scene's bounding boxes, normals, skins, lights, cameras and
 * nodes visible. CreateDebugObjects walks the scene as its flags ask and calls a creator for what
 * it finds. A creator gathers points in pairs, MakeLineElement turns them into a GL_LINES mesh,
 * Attach ties the element to the node it follows, and Finish names the object and hands it to the
 * scene. A creator that fails earlier deletes its unfinished object and returns null. The handover
 * may end the scene and the debugger with it, so members may be used again only once the scene is
 * known to live.
 */
#include "GRPVisualDebugger.h"

#include "GRPCamera.h"
#include "GRPElement.h"
#include "GRPLight.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPSkin.h"
#include "GRPSkinCluster.h"
#include "GRPSkinLimb.h"
#include "GRPWalk.h"
#include "GRPWatch.h"
#include "XString.h"
#include "XTrace.h"

#include <GL/glew.h>

#include <memory>
#include <new>

namespace
{
// Length of a skin bone's line along its parent's x axis.
constexpr float BONELENGTH = 15.0f;
// The visual debugger's light locator is this fraction of the shape's unit size.
constexpr float OCTAHEDRONSCALE = 0.3f;
// The camera's up line runs from its up vector times the size to the up vector times this.
constexpr float UPLINEEND = 5.0f;

// Also reports a line list too long for 16-bit indices, not only a failed allocation.
void ReportNoMemory()
{
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Not enought memory"));
}
} // namespace

GRPVISUALDEBUGGER::GRPVISUALDEBUGGER(GRPSCENE* value)
{
  // Clean sets the scene to null, so it has to run before the scene is stored.
  Clean();
  scene = value;
}

GRPVISUALDEBUGGER::~GRPVISUALDEBUGGER()
{
  Clean();
}

void GRPVISUALDEBUGGER::Clean()
{
  // Length of the normals, half the length of a locator's cross and the start of a camera's up
  // line.
  size = 1.0;
  scene = nullptr;
}

void GRPVISUALDEBUGGER::CreateDebugObjects(int32_t flags)
{
  if (!scene)
    return;
  // Each piece is added to the scene, whose current pass may call out as it takes the elements: the
  // scene's lists are walked as they are then, and what is built meanwhile, listed after the walk
  // began, gets no locator and is not shown again. The scene owns the debugger: once it went, nothing
  // more is touched.
  GRPSCENE* const shown = scene;
  // Taken before any creator runs although it is used last: Finish makes a root node in the scene
  // for each debug object, and those roots must not get locators.
  GRPWALK<XVECTOR<GRPNODE*>> nodes(shown, *shown->GetNodes());
  GRPWALK<XVECTOR<GRPOBJECT*>> objects(shown, *shown->GetObjects());
  while (GRPOBJECT* object = objects.Next())
  {
    // Creating the boxes may call out and delete this object, so the skin and normal steps ask the
    // watch before they touch it again.
    GRPWATCH kept(object);
    if (flags & GRPVISUALDEBUGGER_FLAG_BOUNDINGBOXES)
      CreateBoundingBoxes(object);
    // Asked through the local walk, because the debugger's own members are gone if the scene went.
    if (objects.IsOwnerGone())
      return;
    if ((flags & GRPVISUALDEBUGGER_FLAG_SKINS) && !kept.IsGone())
    {
      // Walked rather than indexed, since each CreateSkin hands an object to the scene and the
      // element list may change meanwhile.
      GRPWALK<XVECTOR<GRPELEMENT*>> elements(object, *object->GetElements());
      while (GRPELEMENT* element = elements.Next())
        if (element->GetSkin())
        {
          CreateSkin(element);
          if (objects.IsOwnerGone())
            return;
        }
    }
    if ((flags & GRPVISUALDEBUGGER_FLAG_NORMALS) && !kept.IsGone())
      CreateNormalViewer(object);
  }
  if (objects.IsOwnerGone())
    return;
  // Runs a creator over what is left of a walk and returns false when the scene went, on which the
  // caller must return without touching a member.
  const auto each = [](auto& walk, const auto& create)
  {
    while (auto* item = walk.Next())
      create(item);
    return !walk.IsOwnerGone();
  };
  // Started only after the check above, as it reads the scene again; the lights are those listed
  // once the objects are done.
  GRPWALK<XVECTOR<GRPLIGHT*>> lights(shown, *shown->GetLights());
  if ((flags & GRPVISUALDEBUGGER_FLAG_LIGHTS) &&
      !each(lights, [this](GRPLIGHT* light) { CreateLightLocator(light); }))
    return;
  GRPWALK<XVECTOR<GRPCAMERA*>> cameras(shown, *shown->GetCameras());
  if ((flags & GRPVISUALDEBUGGER_FLAG_CAMERAS) &&
      !each(cameras, [this](GRPCAMERA* camera) { CreateCamera(camera); }))
    return;
  if ((flags & GRPVISUALDEBUGGER_FLAG_NODES) && !each(nodes, [this](GRPNODE* node) { CreateLocator(node); }))
    return;
  shown->SetVisibility(GRPSCENEVISIBILITY_OBJECTS);
}

// One box for each element, tied to that element's node. It is all or nothing: if one box cannot
// be made, as for an element without a mesh, the whole object is dropped and the result is null.
GRPOBJECT* GRPVISUALDEBUGGER::CreateBoundingBoxes(GRPOBJECT* shown)
{
  if (!shown)
    return nullptr;
  GRPOBJECT* object = new (std::nothrow) GRPOBJECT();
  if (!object)
    return nullptr;
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
  XVECTOR<GRPELEMENT*>* elements = shown->GetElements();
  // Calls out to nothing: each debug piece is new and unwatched; the element is only read.
  for (uint32_t i = 0; i < elements->GetSize(); i++)
  {
    GRPELEMENT* element = elements->Get(i);
    GRPELEMENT* box = CreateBoundingBoxElement(element);
    if (!box)
    {
      delete object;
      return nullptr;
    }
    // Yellow marks an element that draws another element's mesh.
    if (library)
      box->SetProgram(library->GetProgramByKey(element->IsMeshShared() ? "YLW" : "BAS"));
    Attach(object, box, element->GetNode());
  }
  GRPNODE* root = shown->GetNode();
  // No program key: the programs were chosen box by box, and a key would make Finish set one for
  // the whole object.
  return Finish(object, XT("Debug Object::BoundingBox::%s"), root ? root->GetName()->Get() : XT(""), root,
                nullptr);
}

// Also all or nothing: an unshared element whose mesh is absent or has fewer than three vertices
// makes the result null. When all elements share their meshes, the object is still finished, with
// no lines in it.
GRPOBJECT* GRPVISUALDEBUGGER::CreateNormalViewer(GRPOBJECT* shown)
{
  if (!shown)
    return nullptr;
  GRPOBJECT* object = new (std::nothrow) GRPOBJECT();
  if (!object)
    return nullptr;
  XVECTOR<GRPELEMENT*>* elements = shown->GetElements();
  // Calls out to nothing: each debug piece is new and unwatched; the element is only read.
  for (uint32_t i = 0; i < elements->GetSize(); i++)
  {
    GRPELEMENT* element = elements->Get(i);
    // The mesh's owner shows its normals once.
    if (element->IsMeshShared())
      continue;
    GRPELEMENT* normals = CreateNormalsElement(element);
    if (!normals)
    {
      delete object;
      return nullptr;
    }
    Attach(object, normals, element->GetNode());
  }
  GRPNODE* root = shown->GetNode();
  return Finish(object, XT("Debug Object::NormalViewer::%s"), root ? root->GetName()->Get() : XT(""), root,
                "BAS");
}

GRPOBJECT* GRPVISUALDEBUGGER::CreateLocator(GRPNODE* node)
{
  if (!node)
    return nullptr;
  GRPOBJECT* object = new (std::nothrow) GRPOBJECT();
  // Tried only when the object exists, so one check covers both failures; deleting a null object
  // does nothing.
  GRPELEMENT* cross = object ? CreateCrossElement() : nullptr;
  if (!cross)
  {
    delete object;
    return nullptr;
  }
  Attach(object, cross, node);
  return Finish(object, XT("DebugObject::Locator::%s"), node->GetName()->Get(), node, "GRN");
}

GRPOBJECT* GRPVISUALDEBUGGER::CreateLightLocator(GRPLIGHT* light)
{
  if (!light)
    return nullptr;
  GRPOBJECT* object = new (std::nothrow) GRPOBJECT();
  GRPELEMENT* octahedron = object ? CreateOctahedronElement() : nullptr;
  if (!octahedron)
  {
    delete object;
    return nullptr;
  }
  // A light is itself a node: the octahedron follows it, and Finish links the object's root to it.
  Attach(object, octahedron, light);
  return Finish(object, XT("Debug Object::LightLocator::%s"), light->GetName()->Get(), light, "YLW");
}

// Draws a cube at the camera and, when it has a target, a line of sight, a cube at the target and
// an up line. On failure, pieces already attached are left to the object, while those not yet
// attached have to be deleted one by one.
GRPOBJECT* GRPVISUALDEBUGGER::CreateCamera(GRPCAMERA* camera)
{
  if (!camera)
    return nullptr;
  GRPOBJECT* object = new (std::nothrow) GRPOBJECT();
  if (!object)
    return nullptr;
  GRPELEMENT* cube = CreateCubeElement();
  if (!cube)
  {
    delete object;
    return nullptr;
  }
  Attach(object, cube, camera);
  if (GRPNODE* target = camera->GetTarget())
  {
    // Only the length matters, as the line is drawn in the camera's own space along negative z. A
    // camera at (0, 0, 10) with its target at the origin gives a line from (0, 0, 0) to (0, 0,
    // -10).
    const GRPVECTOR distance = camera->GetWorldPosition() - target->GetWorldPosition();
    GRPELEMENT* sight =
        CreateLineBetween(GRPPOINT(0.0f, 0.0f, 0.0f), GRPPOINT(0.0f, 0.0f, -distance.GetLength()));
    // Null when either piece failed; the sight line is not attached yet, so it is deleted
    // separately.
    GRPELEMENT* targetcube = sight ? CreateCubeElement() : nullptr;
    if (!targetcube)
    {
      delete sight;
      delete object;
      return nullptr;
    }
    Attach(object, sight, camera);
    Attach(object, targetcube, target);
    GRPELEMENT* upcube = nullptr;
    GRPELEMENT* upline = nullptr;
    if (GRPNODE* up = camera->GetUpNode())
    {
      upcube = CreateCubeElement();
      // The line is as tall as the up node's own y: 3 gives (0, 0, 0) to (0, 3, 0). It is tried
      // only with a cube at hand, so a null line stands for either failure.
      upline = upcube
                   ? CreateLineBetween(GRPPOINT(0.0f, 0.0f, 0.0f), GRPPOINT(0.0f, up->GetPosition()->y, 0.0f))
                   : nullptr;
    }
    else
    {
      const GRPVECTOR& vector = camera->GetUpVector();
      // With a size of 1 and an up vector of (0, 1, 0) the line runs from (0, 1, 0) to (0, 5, 0).
      const GRPVECTOR from = vector * static_cast<float>(size);
      const GRPVECTOR to = vector * UPLINEEND;
      upline = CreateLineBetween(GRPPOINT(from.x, from.y, from.z), GRPPOINT(to.x, to.y, to.z));
    }
    // The cube is null when the camera has no up node, and deleting it then does nothing.
    if (!upline)
    {
      delete upcube;
      delete object;
      return nullptr;
    }
    if (upcube)
      Attach(object, upcube, camera);
    Attach(object, upline, camera);
  }
  camera->GetMaterialAttributes()->SetDiffuse(GRPCOLOR(0.0f, 0.0f, 1.0f, 0.0f));
  return Finish(object, XT("Debug Object::Camera::%s"), camera->GetName()->Get(), camera, "BLU");
}

// Draws one fixed-length line for each limb that has a parent, tied to that parent so that it
// follows the bone. Null clusters, null limbs and limbs without a parent are passed over; a skin
// with nothing else still gives a finished object without lines.
GRPOBJECT* GRPVISUALDEBUGGER::CreateSkin(GRPELEMENT* element)
{
  GRPSKIN* skin = element ? element->GetSkin() : nullptr;
  if (!skin)
    return nullptr;
  GRPOBJECT* object = new (std::nothrow) GRPOBJECT();
  if (!object)
    return nullptr;
  XVECTOR<GRPSKINCLUSTER*>& clusters = skin->GetClusters();
  // Calls out to nothing: each debug piece is new and unwatched; the skin is only read.
  for (uint32_t c = 0; c < clusters.GetSize(); c++)
  {
    GRPSKINCLUSTER* cluster = clusters.Get(c);
    if (!cluster)
      continue;
    XVECTOR<GRPSKINLIMB*>& limbs = cluster->GetLimbs();
    for (uint32_t l = 0; l < limbs.GetSize(); l++)
    {
      GRPNODE* parent = limbs.Get(l) ? limbs.Get(l)->GetParent() : nullptr;
      if (!parent)
        continue;
      GRPELEMENT* bone = CreateLineBetween(GRPPOINT(0.0f, 0.0f, 0.0f), GRPPOINT(BONELENGTH, 0.0f, 0.0f));
      if (!bone)
      {
        delete object;
        return nullptr;
      }
      Attach(object, bone, parent);
    }
  }
  return Finish(object, XT("Debug Object::Skin::%s"), skin->GetName()->Get(), element->GetNode(), "PNK");
}

GRPELEMENT* GRPVISUALDEBUGGER::CreateLineElement(const std::vector<GRPPOINT>& points, float scale)
{
  return MakeLineElement(points, scale, "BAS");
}

GRPELEMENT* GRPVISUALDEBUGGER::CreateLineBetween(const GRPPOINT& a, const GRPPOINT& b)
{
  std::vector<GRPPOINT> points;
  points.push_back(a);
  points.push_back(b);
  return CreateLineElement(points, 1.0f);
}

GRPELEMENT* GRPVISUALDEBUGGER::CreateCubeElement(float scale)
{
  std::vector<GRPPOINT> points;
  // Corners at 1 from the centre: the scale is applied later, so a scale of 2 gives edges 4 long.
  AddBoxEdges(points, GRPPOINT(-1.0f, -1.0f, -1.0f), GRPPOINT(1.0f, 1.0f, 1.0f));
  return CreateLineElement(points, scale);
}

GRPELEMENT* GRPVISUALDEBUGGER::CreateCrossElement()
{
  std::vector<GRPPOINT> points;
  AddCross(points, static_cast<float>(size));
  return CreateLineElement(points, 1.0f);
}

GRPELEMENT* GRPVISUALDEBUGGER::CreateOctahedronElement()
{
  std::vector<GRPPOINT> points;
  AddOctahedronEdges(points, OCTAHEDRONSCALE);
  return CreateLineElement(points, 1.0f);
}

GRPELEMENT* GRPVISUALDEBUGGER::CreateNormalsElement(GRPELEMENT* element)
{
  std::vector<GRPPOINT> points;
  if (!AddNormals(points, element, static_cast<float>(size)))
    return nullptr;
  return CreateLineElement(points, 1.0f);
}

GRPELEMENT* GRPVISUALDEBUGGER::CreateBoundingBoxElement(GRPELEMENT* element)
{
  if (!element || !element->GetMesh())
    return nullptr;
  // Brought up to date first, so that the lines show the element's present extent.
  element->UpdateBoundingBox();
  std::vector<GRPPOINT> points;
  AddBoxEdges(points, element->GetBoundingBox()->minpoint, element->GetBoundingBox()->maxpoint);
  return CreateLineElement(points, 1.0f);
}

// Turns each pair of points into one separate line segment. The caller owns the element returned;
// null means too many points or no memory, and has already been traced.
GRPELEMENT* GRPVISUALDEBUGGER::MakeLineElement(const std::vector<GRPPOINT>& points, float scale,
                                               const char* programkey)
{
  // An odd last point is dropped: 5 points make 2 segments and 4 vertices.
  const uint32_t segments = points.size() / 2;
  // Widened before doubling, so a huge count cannot wrap round and pass the limit below.
  const uint64_t vertices = static_cast<uint64_t>(segments) * 2;
  // 16-bit indices address no more; past them the segments would wrap onto the first vertices.
  if (vertices > static_cast<uint64_t>(GRPMESH_MAXVERTICES))
  {
    ReportNoMemory();
    return nullptr;
  }
  std::unique_ptr<GRPELEMENT> element(GRPELEMENT::CreateWithMesh());
  // Each allocation is tried only if the one before succeeded, so testing the element and the
  // index array covers all three. An empty point list needs no arrays and gives an element with
  // zero counts, not a failure. The parentheses zero the vertex fields that the loop leaves unset.
  std::unique_ptr<GRPVERTEX[]> vertexdata(vertices && element ? new (std::nothrow) GRPVERTEX[vertices]()
                                                              : nullptr);
  std::unique_ptr<uint16_t[]> indexdata(vertexdata ? new (std::nothrow) uint16_t[vertices] : nullptr);
  if (!element || (vertices && !indexdata))
  {
    ReportNoMemory();
    return nullptr;
  }
  GRPMESH* mesh = element->GetMesh();
  for (uint32_t i = 0; i < vertices; i++)
  {
    const GRPPOINT& point = points[i];
    vertexdata[i].position[0] = point.x * scale;
    vertexdata[i].position[1] = point.y * scale;
    vertexdata[i].position[2] = point.z * scale;
    // No vertex is shared between segments: segment k uses vertices 2k and 2k + 1.
    indexdata[i] = static_cast<uint16_t>(i);
  }
  mesh->SetVertexData(std::move(vertexdata));
  mesh->SetNumVertex(static_cast<int32_t>(vertices));
  mesh->SetIndexData(std::move(indexdata));
  mesh->SetNumIndex(static_cast<int32_t>(vertices));
  mesh->SetNumVerticesPerFace(2);
  element->SetColor(GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  element->SetRenderMode(GL_LINES);
  if (GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance())
    element->SetProgram(library->GetProgramByKey(programkey));
  return element.release();
}

// Adds exactly two points; MakeLineElement pairs points by their order, so a single extra one
// would shift all later lines.
void GRPVISUALDEBUGGER::AddLine(std::vector<GRPPOINT>& points, float x1, float y1, float z1, float x2,
                                float y2, float z2)
{
  points.push_back(GRPPOINT(x1, y1, z1));
  points.push_back(GRPPOINT(x2, y2, z2));
}

// Takes two opposite corners and adds 12 edges, 24 points. From (-1, -1, -1) and (1, 1, 1) the
// first edge runs to (1, -1, -1).
void GRPVISUALDEBUGGER::AddBoxEdges(std::vector<GRPPOINT>& points, const GRPPOINT& a, const GRPPOINT& b)
{
  // Four edges along each axis.
  for (float y : {a.y, b.y})
    for (float z : {a.z, b.z})
      AddLine(points, a.x, y, z, b.x, y, z);
  for (float x : {a.x, b.x})
    for (float z : {a.z, b.z})
      AddLine(points, x, a.y, z, x, b.y, z);
  for (float x : {a.x, b.x})
    for (float y : {a.y, b.y})
      AddLine(points, x, y, a.z, x, y, b.z);
}

void GRPVISUALDEBUGGER::AddOctahedronEdges(std::vector<GRPPOINT>& points, float scale)
{
  // The tips lie further out than the corners: a scale of 0.3 puts them at y 0.45 and -0.45.
  const float apex = 1.5f * scale;
  // Listed in order round the square, so joining each corner to the next, with the last wrapping
  // to the first, draws its sides and not its diagonals.
  const float corners[4][2] = {{scale, scale}, {scale, -scale}, {-scale, -scale}, {-scale, scale}};
  for (int i = 0; i < 4; i++)
  {
    const float x = corners[i][0];
    const float z = corners[i][1];
    AddLine(points, 0.0f, apex, 0.0f, x, 0.0f, z);
    AddLine(points, 0.0f, -apex, 0.0f, x, 0.0f, z);
    AddLine(points, x, 0.0f, z, corners[(i + 1) % 4][0], 0.0f, corners[(i + 1) % 4][1]);
  }
}

void GRPVISUALDEBUGGER::AddCross(std::vector<GRPPOINT>& points, float s)
{
  AddLine(points, -s, 0.0f, 0.0f, s, 0.0f, 0.0f);
  AddLine(points, 0.0f, -s, 0.0f, 0.0f, s, 0.0f);
  AddLine(points, 0.0f, 0.0f, -s, 0.0f, 0.0f, s);
}

// Adds a line from each vertex along its normal, so the mesh may have at most half as many
// vertices as the index limit allows. A vertex at (1, 0, 0) with normal (0, 1, 0) and length 2
// gives a line to (1, 2, 0). On false no points were added.
bool GRPVISUALDEBUGGER::AddNormals(std::vector<GRPPOINT>& points, GRPELEMENT* element, float length)
{
  GRPMESH* mesh = element ? element->GetMesh() : nullptr;
  if (!mesh)
    return false;
  const GRPVERTEX* vertices = mesh->GetVertexData();
  if (mesh->GetNumVertex() < 3 || !vertices)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("El elemento %s tiene menos de 3 vertices"),
                       element->GetName()->Get());
    return false;
  }
  for (int32_t i = 0; i < mesh->GetNumVertex(); i++)
  {
    const float* p = vertices[i].position;
    const float* n = vertices[i].normal;
    AddLine(points, p[0], p[1], p[2], p[0] + n[0] * length, p[1] + n[1] * length, p[2] + n[2] * length);
  }
  return true;
}

// The element's points are read in the space of this node. Once attached, the element goes with
// the object and must not be deleted separately.
void GRPVISUALDEBUGGER::Attach(GRPOBJECT* object, GRPELEMENT* element, GRPNODE* node)
{
  element->SetNode(node);
  if (node)
    node->SetDirty(true);
  object->AddElement(element);
}

// Takes the object over in any case: it is deleted when no root node can be made, otherwise the
// scene receives it. A null node leaves the root unlinked, and a null key leaves the programs as
// they are.
GRPOBJECT* GRPVISUALDEBUGGER::Finish(GRPOBJECT* object, const XCHAR* mask, const XCHAR* shownname,
                                     GRPNODE* shown, const char* programkey)
{
  GRPNODE* root = scene ? scene->CreateNode() : nullptr;
  if (!root)
  {
    delete object;
    return nullptr;
  }
  XSTRING name;
  name.Format(mask, shownname);
  root->SetName(name.Get());
  if (shown)
    root->LinkTo(shown);
  object->SetNode(root);
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
  if (programkey && library)
    object->SetProgram(library->GetProgramByKey(programkey));
  root->SetDirty(true);
  // Listed before the scene takes it, whose current pass may call out: an object deleted meanwhile
  // leaves both lists, and the scene, which owns the debugger, may go.
  scene->GetDebugObjects()->Add(object);
  // Set before the handover, which may delete the object. The return reads only this local watch,
  // so it holds even if the debugger is gone by then.
  GRPWATCH kept(object);
  scene->Add(object);
  return kept.IsGone() ? nullptr : object;
}
