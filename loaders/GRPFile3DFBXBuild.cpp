// The building half of the FBX reader: the build sequence, the global settings, the dispatch of the
// objects by kind, the model nodes, the finishing step, progress, and who deletes what afterwards.
#include "GRPFile3DFBX.h"

#include "FBXData.h"
#include "FBXNode.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPCamera.h"
#include "GRPDeformer.h"
#include "GRPElement.h"
#include "GRPLight.h"
#include "GRPLoadedSkin.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPScene.h"
#include "GRPSkinCluster.h"
#include "GRPSkinLimb.h"
#include "GRPSkinPose.h"
#include "GRPSubDeformer.h"
#include "GRPSubDeformerShape.h"
#include "GRPTextElement.h"
#include "GRPWalk.h"
#include "GRPWatch.h"
#include "XTrace.h"

#include <cmath>
#include <new>
#include <string>

namespace
{
// Either bit is enough for BuildObject to make sure the object has a root node; a load with
// neither bit leaves the object's node as it is.
constexpr uint32_t GEOMETRYFLAGS = GRPFILE3D_LOADFLAG_GEOMETRY | GRPFILE3D_LOADFLAG_GEOMETRYOPTIONAL;

// The order is part of the contract: LoadGlobalSettings stores the value of entry i in axes[i],
// then reads axes[0] as the up axis and axes[1] as its sign. Moving an entry changes which value
// becomes the up vector.
const XCHAR* const AXISKEYS[] = {XT("UpAxis"),        XT("UpAxisSign"), XT("FrontAxis"),
                                 XT("FrontAxisSign"), XT("CoordAxis"),  XT("CoordAxisSign")};
} // namespace

// Runs the load in a fixed order: root node, name index, file stages, connections, animation
// hand-over, matrices. A null result means a stage failed or progress was refused. Nothing is
// cleaned up here on failure: what was made so far stays in the reader's maps until DeleteUnowned
// sorts out who owns it.
GRPOBJECT* GRPFILE3DFBX::BuildObject()
{
  if (loadflags & GEOMETRYFLAGS)
  {
    // A node that the object already has is kept, so loading a second file into the same object
    // does not replace its root.
    if (!object->GetNode())
    {
      GRPNODE* node = object->CreateNode();
      if (!node)
        return nullptr;
      object->SetNode(node);
    }
    object->GetNode()->SetName(XT("RootObject"));
  }
  // The index must be built before LoadObjects, because LoadModelObject searches it by label to
  // reuse nodes the object already has. Building it after the root is set lets the build see the
  // root too.
  targetindex.Build(object);
  if (!LoadHeader() || !LoadConnections() || !LoadObjectNames() || !LoadObjects())
    return nullptr;

  // Phase 3 makes StepProgress share 50 points among both connection lists. With 150 object
  // connections and 50 property connections each step adds 50 / 200 = 0.25. Connections wait until
  // every object is read because a rule looks up both of its ends by id, and the file may list
  // them in any order.
  phase = 3;
  connectionsdone = 0;
  // Object connections go first since property connections build on them: they put curve nodes
  // into layers before curves are bound to those nodes, and they record which model owns a light
  // or camera attribute before an animation is aimed at it.
  for (const CONNECTION& connection : objectconnections)
  {
    connectionsdone++;
    if (!StepProgress() || !ApplyObjectConnection(connection.child, connection.parent))
      return nullptr;
  }
  for (const CONNECTION& connection : propertyconnections)
  {
    connectionsdone++;
    if (!StepProgress() ||
        !ApplyPropertyConnection(connection.child, connection.parent, *connection.property))
      return nullptr;
  }

  GRPANIMATIONCONTROL* control = object->GetAnimationControl();
  GRPANIMATIONSTACK* first = nullptr;
  // Only one stack is handed to the control, the first entry that is not null. Other stacks stay
  // with the reader, and DeleteUnowned deletes them along with their layers.
  for (const auto& entry : stacks.GetEntries())
    if (entry.second)
    {
      first = entry.second;
      break;
    }
  // An object that could not make its animation control would lose the file's animation unseen.
  if (first && !control)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPFILE3DFBX::BuildObject : the object has no animation control for the stacks"));
    return nullptr;
  }
  if (first)
  {
    // The control keeps the stack even when it refuses the id: it owns it either way.
    controlstack = first;
    if (!control->AddStack(first, static_cast<uint32_t>(stackid)))
    {
      // Refused for lack of memory, not for its id: the stack is still ours, and the file's
      // animation would be lost unseen.
      bool held = false;
      // AddStack gives the same false for both refusals, so the control's own list is searched to
      // tell whether it holds the stack.
      for (uint32_t index = 0; index < control->GetStacks()->GetSize(); index++)
        held = held || control->GetStacks()->GetElement(index) == first;
      if (!held)
      {
        // Clearing the field puts the stack back among the reader's own. Left set, DeleteUnowned
        // would mark it as the control's and it would never be deleted.
        controlstack = nullptr;
        XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                           XT("GRPFILE3DFBX::BuildObject : the object cannot keep the stack"));
        return nullptr;
      }
      XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                         XT("GRPFILE3DFBX::BuildObject : the object already has a stack %d"), stackid);
    }
    // timeset is true only when the file gave a readable TimeMode; a TimeProtocol alone does not
    // change the control. The casts keep the low 32 bits of the wider value, so 4294967295 becomes
    // -1.
    if (timeset)
    {
      control->SetTimeMode(static_cast<int32_t>(static_cast<uint32_t>(timemode)));
      control->SetTimeProtocol(static_cast<int32_t>(static_cast<uint32_t>(timeprotocol)));
    }
  }

  // The matrices are computed after the connections, once the nodes have their transforms and
  // their parents.
  XVECTOR<GRPNODE*>* nodes = object->GetNodes();
  for (uint32_t index = 0; index < nodes->GetSize(); index++)
    nodes->FastGet(index)->UpdateLocalMatrix();
  // The counter runs one above the index it uses, because an unsigned index counting down would
  // wrap at zero and never end the loop. With three nodes it visits 2, 1 and 0, and with none it
  // does not run.
  for (uint32_t index = nodes->GetSize(); index > 0; index--)
    nodes->FastGet(index - 1)->SetDirty(true);
  return object;
}

// Reads the axes, the unit scale and then the optional settings, and stops at the first required
// value that is missing or unreadable. What was stored before that point stays, and members not
// reached keep their earlier values.
bool GRPFILE3DFBX::LoadGlobalSettings()
{
  FBXNode* settings = nullptr;
  if (!FindNodeFromRoot(XT("GlobalSettings"), settings))
    return false;
  int64_t axes[6] = {};
  for (int index = 0; index < 6; index++)
  {
    FBXNode* found = nullptr;
    // A key must be both found and readable. One missing axis ends the read before the unit scale,
    // the time settings and the default camera are looked at.
    if (!FindNode(AXISKEYS[index], settings, found) || !GetValueInt(found, axes[index]))
      return false;
  }
  FBXNode* found = nullptr;
  if (!FindNode(XT("UnitScaleFactor"), settings, found) || !GetValueFloat(found, unitscalefactor))
    return false;
  // From here on the settings are optional: a missing or unreadable one does not fail the read.
  // This factor is the dividend of the root scale in FinishObject, and UnitScaleFactor is the
  // divisor.
  if (FindNode(XT("OriginalUnitScaleFactor"), settings, found))
    GetValueFloat(found, originalunitscalefactor);
  // The flag needs a successful read as well as the key, so BuildObject does not pass on a time
  // mode the file did not give.
  if (FindNode(XT("TimeMode"), settings, found) && GetValueInt(found, timemode))
    timeset = true;
  if (FindNode(XT("TimeProtocol"), settings, found))
    GetValueInt(found, timeprotocol);
  if (FindNode(XT("DefaultCamera"), settings, found))
    GetValueText(found, defaultcamera);

  GRPVECTOR* up = object->GetUpVector();
  // The sign is reduced to -1, 0 or 1, so its size cannot stretch the up vector: an up axis of 2
  // with a sign of -5 sets z to -1. An axis outside 0 to 2 writes nothing.
  const float sign = static_cast<float>(axes[1] < 0 ? -1 : axes[1] > 0 ? 1 : 0);
  if (axes[0] == 0)
    up->x = sign;
  else if (axes[0] == 1)
    up->y = sign;
  else if (axes[0] == 2)
    up->z = sign;
  return true;
}

// Sends each child of the Objects block to its loader by name and, for some kinds, by subtype;
// Compare gives zero for a match. The type stored under the id later decides which connection rule
// applies. Kinds not tested here are passed over without an error. objectsnode must be set before
// the call.
bool GRPFILE3DFBX::LoadObjects()
{
  // The result is ignored on purpose of the flow: a file without usable settings still loads. The
  // call has to come before the objects, as a new camera copies the object's up vector.
  LoadGlobalSettings();
  if (!objectsnode->GetChildCount())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::LoadObjects : the Objects block is empty"));
    return false;
  }
  // Phase 2 shares 50 points among the children of the block, so 200 objects add 0.25 each.
  phase = 2;
  objectsdone = 0;
  for (uint32_t index = 0; index < objectsnode->GetChildCount(); index++)
  {
    objectsdone++;
    // Progress is published before the object is read, so a refusal stops the load without
    // starting on that object.
    if (!StepProgress())
      return false;
    FBXNode* child = objectsnode->GetChild(index);
    const FBXData* data = child->data;
    const uint64_t id = data->GetID();
    const XSTRING& name = data->name;
    const XSTRING& subtype = data->subtype;
    bool ok = true;
    if (!name.Compare(XT("AnimationCurve"), false))
    {
      ok = LoadAnimationCurve(id, child);
      objecttypes[id] = GRPFILE3DFBX_TYPE_ANIMATIONCURVE;
    }
    else if (!name.Compare(XT("AnimationCurveNode"), false))
    {
      // A curve node that cannot be made does not stop the load. Its id gets no type here, so the
      // curve node rules are not chosen for it.
      if (LoadAnimationNode(id, child))
        objecttypes[id] = GRPFILE3DFBX_TYPE_ANIMATIONNODE;
    }
    else if (!name.Compare(XT("Model"), false))
      ok = LoadModelObject(id, child, subtype);
    else if (!name.Compare(XT("Geometry"), false))
    {
      if (!subtype.Compare(XT("Mesh"), false))
      {
        // The type is stored before the geometry is read. If no element results, ApplyElementRule
        // still sees the connection and decides from the load flags whether that is an error.
        objecttypes[id] = GRPFILE3DFBX_TYPE_GEOMETRY;
        ok = LoadGeometryNode(id, child);
      }
      else if (!subtype.Compare(XT("Shape"), false))
      {
        objecttypes[id] = GRPFILE3DFBX_TYPE_SHAPE;
        ok = LoadMorpherShapeNode(id, child);
      }
      else if (!subtype.Compare(XT("NurbsSurface"), false))
      {
        XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::LoadObjects : NURBS surfaces are not read"));
        // An unread surface type fails the whole load, unlike other unknown geometry subtypes,
        // which are passed over.
        ok = false;
      }
    }
    else if (!name.Compare(XT("Material"), false))
    {
      objecttypes[id] = GRPFILE3DFBX_TYPE_MATERIAL;
      ok = LoadMaterial(id, child);
    }
    else if (!name.Compare(XT("Texture"), false))
    {
      objecttypes[id] = GRPFILE3DFBX_TYPE_TEXTURE;
      ok = LoadTexture(id, child);
    }
    else if (!name.Compare(XT("Video"), false))
      objecttypes[id] = GRPFILE3DFBX_TYPE_VIDEO;
    else if (!name.Compare(XT("NodeAttribute"), false))
      ok = LoadNodeAttribute(id, child);
    else if (!name.Compare(XT("AnimationStack"), false))
    {
      objecttypes[id] = GRPFILE3DFBX_TYPE_ANIMATIONSTACK;
      ok = LoadAnimationStackNode(id, child);
    }
    else if (!name.Compare(XT("AnimationLayer"), false))
    {
      objecttypes[id] = GRPFILE3DFBX_TYPE_ANIMATIONLAYER;
      ok = LoadAnimationLayerNode(id, child);
    }
    else if (!name.Compare(XT("Deformer"), false))
    {
      // A deformer that cannot be made is only missing.
      if (!subtype.Compare(XT("BlendShape"), false))
      {
        objecttypes[id] = GRPFILE3DFBX_TYPE_BLENDSHAPE;
        LoadDeformer(id, child);
      }
      else if (!subtype.Compare(XT("BlendShapeChannel"), false))
      {
        objecttypes[id] = GRPFILE3DFBX_TYPE_BLENDSHAPECHANNEL;
        LoadSubdeformer(id, child);
      }
      else if (!subtype.Compare(XT("Skin"), false))
      {
        objecttypes[id] = GRPFILE3DFBX_TYPE_SKIN;
        LoadSkinDeformer(id, child);
      }
      else if (!subtype.Compare(XT("Cluster"), false))
      {
        objecttypes[id] = GRPFILE3DFBX_TYPE_CLUSTER;
        LoadSkinCluster(id, child);
      }
    }
    else if (!name.Compare(XT("Pose"), false))
    {
      // As with deformers, the result is not tested: a pose that cannot be read does not stop the
      // load.
      objecttypes[id] = GRPFILE3DFBX_TYPE_POSE;
      LoadSkinPose(id, child);
    }
    // The first object that fails ends the loop, and the message names its kind and label.
    if (!ok)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::LoadObjects : %s %s cannot be loaded"),
                         name.Get(), data->label.Get());
      return false;
    }
  }
  return true;
}

// Finds or makes the engine node for a model and files it under the id in the map of its kind. A
// node reused by label returns at once, so the file's transform does not overwrite the one it has.
// For a new node the type and the map entry must both be in place before LoadModel, which finds
// the node again through GetModelNode. Subtypes not tested here are accepted and get no type.
bool GRPFILE3DFBX::LoadModelObject(uint64_t id, FBXNode* node, const XSTRING& subtype)
{
  const XSTRING& label = node->data->label;
  if (!subtype.Compare(XT("Mesh"), false))
  {
    objecttypes[id] = GRPFILE3DFBX_TYPE_MESH;
    if (GRPNODE* existing = targetindex.FindNode(label.Get()))
      return meshnodes.Add(id, existing);
    GRPNODE* created = targetindex.CreateNode(label.Get());
    if (!created)
      return false;
    meshnodes.Add(id, created);
    return LoadModel(id, node);
  }
  if (!subtype.Compare(XT("Camera"), false))
  {
    objecttypes[id] = GRPFILE3DFBX_TYPE_CAMERA;
    if (GRPCAMERA* existing = targetindex.FindCamera(label.Get()))
      return modelcameras.Add(id, existing);
    GRPCAMERA* camera = new (std::nothrow) GRPCAMERA();
    if (camera)
      camera->SetName(label.Get());
    // Until AddNode succeeds the camera belongs to this method and is deleted on refusal; deleting
    // null does nothing, so one branch serves both failures. The name is set first because these
    // lookups go by label.
    if (!camera || !targetindex.AddNode(camera))
    {
      delete camera;
      return false;
    }
    // A new camera starts with the up vector that LoadGlobalSettings took from the file. A reused
    // camera has already returned above and keeps its own.
    const GRPVECTOR* up = object->GetUpVector();
    camera->SetUpVector(up->x, up->y, up->z);
    modelcameras.Add(id, camera);
    return LoadModel(id, node);
  }
  if (!subtype.Compare(XT("Light"), false))
  {
    objecttypes[id] = GRPFILE3DFBX_TYPE_LIGHT;
    if (GRPLIGHT* existing = targetindex.FindLight(label.Get()))
      return modellights.Add(id, existing);
    GRPLIGHT* light = new (std::nothrow) GRPLIGHT();
    if (light)
      light->SetName(label.Get());
    // Ownership works as for the camera: the light is deleted here unless the index took it.
    if (!light || !targetindex.AddNode(light))
    {
      delete light;
      return false;
    }
    modellights.Add(id, light);
    return LoadModel(id, node);
  }
  if (!subtype.Compare(XT("LimbNode"), false))
  {
    // A limb is made anew even when the object has a node of its name: animation files bring their
    // own copies of the skeleton.
    objecttypes[id] = GRPFILE3DFBX_TYPE_LIMB;
    GRPSKINLIMB* limb = new (std::nothrow) GRPSKINLIMB();
    if (limb)
      limb->SetName(label.Get());
    // A limb that the index refuses is still this method's to delete. Once taken, it is no longer
    // deleted by the reader: DeleteUnowned clears modellimbs without deleting its entries.
    if (!limb || !targetindex.AddNode(limb))
    {
      delete limb;
      return false;
    }
    modellimbs.Add(id, limb);
    return LoadModel(id, node);
  }
  // Both kinds are stored in nullnodes, which is where GetModelNode looks for either; a root is
  // entered in rootnodes as well.
  if (!subtype.Compare(XT("Root"), false) || !subtype.Compare(XT("Null"), false))
  {
    const bool isroot = !subtype.Compare(XT("Root"), false);
    objecttypes[id] = isroot ? GRPFILE3DFBX_TYPE_ROOT : GRPFILE3DFBX_TYPE_NULL;
    if (GRPNODE* existing = targetindex.FindNode(label.Get()))
    {
      nullnodes.Add(id, existing);
      if (isroot)
        rootnodes.Add(id, existing);
      return true;
    }
    // A root comes from CreateNode already in the index, while a null node is made here and must
    // be added in a second step. If that add fails the node is deleted and the pointer cleared, so
    // the test below reports both cases.
    GRPNODE* created = isroot ? targetindex.CreateNode(label.Get()) : new (std::nothrow) GRPNODE();
    if (created && !isroot)
    {
      created->SetName(label.Get());
      if (!targetindex.AddNode(created))
      {
        delete created;
        created = nullptr;
      }
    }
    if (!created)
      return false;
    nullnodes.Add(id, created);
    if (isroot)
      rootnodes.Add(id, created);
    return LoadModel(id, node);
  }
  return true;
}

// Depends on the caller having stored the type and the map entry for the id: without either,
// GetModelNode gives null and the model fails.
bool GRPFILE3DFBX::LoadModel(uint64_t id, FBXNode* node)
{
  GRPNODE* engine = GetModelNode(id);
  if (!engine)
    return false;
  return LoadModelNode(id, node, engine);
}

// Copies the model's properties from the file into the engine node. A property that is absent is
// skipped, but one that is present and unreadable fails the model and with it the load. User
// properties end up in the node's user data, where the text locators of FinishObject get them.
bool GRPFILE3DFBX::LoadModelNode(uint64_t id, FBXNode* node, GRPNODE* engine)
{
  engine->SetName(node->data->label.Get());
  // The transform starts from identity and zero rotation, so a rotation left over from earlier
  // does not stay when the file gives none.
  engine->GetLocalMatrix()->LoadIdentity();
  engine->SetRotation(0.0f, 0.0f, 0.0f);
  node->cursor = 0;
  // An application value other than the two tested here gets the cached mode.
  engine->SetTransformMode(application == GRPFILE3DFBX_APPLICATION_MAYA  ? GRPNODE_TRANSFORMMODE_PIVOTS
                           : application == GRPFILE3DFBX_APPLICATION_MAX ? GRPNODE_TRANSFORMMODE_GEOMETRIC
                                                                         : GRPNODE_TRANSFORMMODE_CACHED);

  FBXNode* found = nullptr;
  int64_t integer = 0;
  GRPVECTOR vector;
  if (FindNode(XT("InheritType"), node, found))
  {
    // The range is tested before narrowing, because a value such as 4294967297 would otherwise
    // turn silently into 1.
    if (!GetValueInt(found, integer) || integer < INT32_MIN || integer > INT32_MAX)
      return false;
    engine->SetInheritType(static_cast<int32_t>(integer));
  }
  // The flags start from what the node already has, so a part the file leaves out is not switched
  // off. A node with a translation and a file giving only a scaling end up as true, false, true.
  bool presence[3] = {engine->HasGeometricTranslation(), engine->HasGeometricRotation(),
                      engine->HasGeometricScaling()};
  const XCHAR* geometric[3] = {XT("GeometricTranslation"), XT("GeometricRotation"), XT("GeometricScaling")};
  for (int part = 0; part < 3; part++)
  {
    if (!FindNode(geometric[part], node, found))
      continue;
    if (!GetValueVector(found, vector))
      return false;
    if (part == 0)
      engine->SetGeometricTranslation(vector.x, vector.y, vector.z);
    else if (part == 1)
      engine->SetGeometricRotation(vector.x, vector.y, vector.z);
    else
      engine->SetGeometricScale(vector.x, vector.y, vector.z);
    presence[part] = true;
  }
  // The three flags are set together after the loop, when the merge of old and new parts is
  // complete.
  engine->SetGeometricPresence(presence[0], presence[1], presence[2]);
  if (FindNode(XT("Lcl Translation"), node, found))
  {
    if (!GetValueVector(found, vector))
      return false;
    engine->SetPosition(vector.x, vector.y, vector.z);
  }
  if (FindNode(XT("Lcl Rotation"), node, found))
  {
    if (!GetValueVector(found, vector))
      return false;
    engine->SetRotation(vector.x, vector.y, vector.z);
  }
  if (FindNode(XT("Lcl Scaling"), node, found))
  {
    if (!GetValueVector(found, vector))
      return false;
    engine->SetScale(vector.x, vector.y, vector.z);
  }
  if (FindNode(XT("PreRotation"), node, found))
  {
    if (!GetValueVector(found, vector))
      return false;
    engine->GetPreRotation()->Set(vector.x, vector.y, vector.z);
    // A pre-rotation counts only once it is enabled, so the flag is set together with the value. A
    // file without the property does not touch the flag; the post-rotation below works the same
    // way.
    engine->SetPreRotationEnabled(true);
  }
  if (FindNode(XT("PostRotation"), node, found))
  {
    if (!GetValueVector(found, vector))
      return false;
    engine->GetPostRotation()->Set(vector.x, vector.y, vector.z);
    engine->SetPostRotationEnabled(true);
  }
  // A node is visible unless the file says otherwise; the same pattern follows for the
  // inheritance, which starts switched on.
  engine->SetVisibility(1.0);
  if (FindNode(XT("Visibility"), node, found))
  {
    float visibility = 1.0f;
    if (!GetValueFloat(found, visibility))
      return false;
    engine->SetVisibility(visibility);
  }
  engine->SetInheritVisibility(true);
  if (FindNode(XT("Visibility Inheritance"), node, found))
  {
    if (!GetValueInt(found, integer))
      return false;
    // Exactly 1 switches inheritance on; 0 or 2 switches it off.
    engine->SetInheritVisibility(integer == 1);
  }

  GRPUSERDATACONTAINER* userdata = engine->GetUserDataContainer();
  if (FindNode(XT("UserValue"), node, found, true))
  {
    const XSTRING& text = found->data->value;
    // A text value is stored whole, and the animated number starts at zero because there is no
    // number to take.
    if (!found->data->type.Compare(XT("KString"), false))
    {
      userdata->Add(XT("UserValue"), text.Get());
      engine->SetAnimationValue(GRPNODE_ANIMATION_USERVALUE, GRPANIMATIONCHANNEL_NONE, 0.0, 0.0);
    }
    else
    {
      const int comma = text.FindCharacter(XCHAR(','));
      if (comma == -1)
        userdata->Add(XT("UserValue"), XT(""));
      else
      {
        XSTRING before;
        // The stored text ends before the first comma, so a value of 2.5,0,100 is kept as 2.5. The
        // number for the animation is read separately from the same node, and an unreadable one
        // fails the model. A value without a comma sets no animation value.
        text.Copy(0, comma, before);
        userdata->Add(XT("UserValue"), before.Get());
        float number = 0.0f;
        if (!GetValueFloat(found, number))
          return false;
        engine->SetAnimationValue(GRPNODE_ANIMATION_USERVALUE, GRPANIMATIONCHANNEL_NONE, number, 0.0);
      }
    }
  }
  if (FindNode(XT("UserMask"), node, found, true))
    userdata->Add(XT("UserMask"), found->data->value.Get());
  if (FindNode(XT("Font"), node, found, true))
    userdata->Add(XT("Font"), found->data->value.Get());
  if (FindNode(XT("Align"), node, found, true))
  {
    const XSTRING& text = found->data->value;
    const int comma = text.FindCharacter(XCHAR(','));
    XSTRING align;
    // Unlike UserValue, a value without a comma is kept whole: both 1,0,2 and a plain 1 store 1.
    if (comma == -1)
      align.Set(text);
    else
      text.Copy(0, comma, align);
    userdata->Add(XT("Align"), align.Get());
  }

  // Only the low 32 bits of the file's id are kept, so 0x100000005 gives 5. Ids that differ only
  // above those bits share a GUID.
  engine->SetGUID(id & 0xFFFFFFFFull);
  // LoadModelObject has usually put the node into the index already, so this add has to be the one
  // that allows for a node that is there.
  targetindex.AddNodeOnce(engine);
  return true;
}

// Completes a built object in dependent steps: curves, skins and deformers, programs, camera,
// lights, texts and root scale. A null target is nothing to do and counts as success. Most
// failures are only logged; false comes from a pose copy that cannot be allocated or from the
// object or scene going away.
bool GRPFILE3DFBX::FinishObject(GRPOBJECT* target)
{
  if (!target)
    return true;
  if (GRPANIMATIONCONTROL* control = target->GetAnimationControl())
  {
    // Curves are compiled before the control is told that loading is done. A curve that fails
    // costs only a warning, and the others still animate.
    for (const auto& entry : curves.GetEntries())
      if (entry.second && !entry.second->Compile())
        XTRACE::PrintLevel(XTRACELEVEL_WARNING,
                           XT("GRPFILE3DFBX::FinishObject : the curve %s does not animate"),
                           entry.second->GetName()->Get());
    control->OnLoaded();
  }

  // A skin's set-up and each program given publish (GRPMSG_DRAWABLECHANGED; a skin gives its program
  // last): an observer may delete any element, the object or the scene. The walks go over what the
  // object still lists, and the finish stops once the object or the scene went.
  GRPWATCH objectwatch(target);
  GRPWATCH scenewatch(scene);
  XVECTOR<GRPELEMENT*>* list = target->GetElements();
  for (uint32_t index = 0; index < list->GetSize(); index++)
  {
    GRPELEMENT* element = list->FastGet(index);
    // Elements and deformers are marked while they are still known to exist. DeleteUnowned starts
    // from this set and skips what is in it by address alone, so it never reads an element that an
    // observer deleted during the finish.
    finished.insert(element);
    if (!element->IsMeshShared())
      for (uint32_t deformer = 0; deformer < element->GetDeformers().GetSize(); deformer++)
        Account(finished, element->GetDeformers().FastGet(deformer));
  }
  GRPWALK<XVECTOR<GRPELEMENT*>> setups(target, *list);
  while (GRPELEMENT* element = setups.Next())
  {
    if (GRPSKIN* skin = element->GetSkin())
    {
      // Every skin gets copies of the poses of this file: the skins own what they hold, and one
      // skin's poses must not go with another's.
      for (const auto& entry : poses.GetEntries())
      {
        if (!entry.second)
          continue;
        GRPSKINPOSE* copy = new (std::nothrow) GRPSKINPOSE();
        if (!copy)
          return false;
        copy->GetMatrix() = entry.second->GetMatrix();
        copy->SetNode(entry.second->GetNode());
        copy->SetNodeID(entry.second->GetNodeID());
        // Only a loaded skin takes poses. If the skin is of another kind or refuses, the copy
        // still belongs to this loop and is deleted, and no further poses are tried on that skin.
        if (!dynamic_cast<GRPLOADEDSKIN*>(skin) || !skin->AddPose(copy))
        {
          delete copy;
          break;
        }
      }
      // Ini can lead an observer to delete the element. Without the watch, the message below would
      // read the name of an element that is gone.
      const GRPWATCH elementwatch(element);
      if (!skin->Ini() && !elementwatch.IsGone())
        XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::FinishObject : the skin of %s is not set up"),
                           element->GetName()->Get());
    }
    else if (GRPDEFORMER* deformer = element->GetDeformer())
      deformer->Ini();
    // This test must come before the walk moves on, since both the list and the target may have
    // gone during the set-up.
    if (!KeepTargets(objectwatch, scenewatch))
      return StopFinish();
  }
  // Programs are chosen in a second walk, after the skins and deformers of the first are set up.
  // An element for which no program is selected keeps what it has.
  GRPWALK<XVECTOR<GRPELEMENT*>> programs(target, *list);
  while (GRPELEMENT* element = programs.Next())
  {
    if (GRPSHADERPROGRAM* program = element->SelectProgram())
      element->SetProgram(program);
    if (!KeepTargets(objectwatch, scenewatch))
      return StopFinish();
  }

  XSTRING name;
  // The file gives the default camera without the prefix that camera names carry here: Camera01 is
  // searched for as Model::Camera01.
  name.Format(XT("Model::%s"), defaultcamera.Get());
  // Clearing the current camera first lets the test after the loop tell whether the name matched.
  // With no match the first camera is used, and with no cameras none is current.
  target->SetCurrentCamera(-1);
  XVECTOR<GRPCAMERA*>* cameras = target->GetCameras();
  for (uint32_t index = 0; index < cameras->GetSize(); index++)
    if (!cameras->FastGet(index)->GetName()->Compare(name, false))
    {
      target->SetCurrentCamera(static_cast<int32_t>(index));
      break;
    }
  if (target->GetCurrentCamera() == nullptr && cameras->GetSize())
    target->SetCurrentCamera(0);

  XVECTOR<GRPLIGHT*>* lights = target->GetLights();
  for (uint32_t index = 0; index < lights->GetSize(); index++)
    lights->FastGet(index)->SetMultiplier(lights->FastGet(index)->GetMultiplier());

  // Text locators: nodes whose user properties ("UserValue", "UserMask", "Font", "Align") ask for a text.
  if (!target->CreateTextsFromLocators())
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPFILE3DFBX::FinishObject : a text locator of %s gets no text"), filename.Get());
  // The texts came after the other elements chose their programs.
  GRPWALK<XVECTOR<GRPTEXTELEMENT*>> texts(target, *target->GetTexts());
  while (GRPTEXTELEMENT* text = texts.Next())
  {
    // A text that already has a program keeps it; only the others get one selected.
    if (!text->GetProgram())
      text->SetProgram(text->SelectProgram());
    if (!KeepTargets(objectwatch, scenewatch))
      return StopFinish();
  }
  if (GRPNODE* rootnode = target->GetNode())
  {
    // The root carries the change of unit: an original factor of 100 and a factor of 1 scale it by
    // 100. A divisor of zero gives infinity, or no number at all for 0 / 0, so the result must be
    // finite and positive before it is used. Otherwise the root keeps its scale and the error is
    // logged.
    const float scale = originalunitscalefactor / unitscalefactor;
    if (std::isfinite(scale) && scale > 0.0f)
      rootnode->SetScale(scale);
    else
      XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                         XT("GRPFILE3DFBX::FinishObject : unit scale %f cannot scale the root"),
                         static_cast<double>(unitscalefactor));
  }
  return true;
}

// Touches only the reader's own members, because the target may no longer exist when it is called.
// It returns false so that FinishObject can leave in one statement.
bool GRPFILE3DFBX::StopFinish()
{
  XTRACE::PrintLevel(
      XTRACELEVEL_ERROR,
      XT("GRPFILE3DFBX::FinishObject : the object or the scene loaded into went: the load of %s stops"),
      path.Get());
  failed = true;
  return false;
}

// Adds one step to the progress and publishes it. Objects and connections add 50 points each over
// their phases. Outside these phases, or with nothing to count, the step is zero but the message
// still goes out. A false result means the build must stop at once, and failed is already set.
bool GRPFILE3DFBX::StepProgress()
{
  float step = 0.0f;
  if (phase == 2 && objectsnode && objectsnode->GetChildCount())
    step = 50.0f / static_cast<float>(objectsnode->GetChildCount());
  else if (phase == 3 && !(objectconnections.empty() && propertyconnections.empty()))
    step = 50.0f / static_cast<float>(objectconnections.size() + propertyconnections.size());
  progress = progress + step;
  if (PublishWhileBuilding(GRPMSG_PROGRESS, XT("GRPFILE3DFBX::StepProgress")))
    return true;
  failed = true;
  return false;
}

void GRPFILE3DFBX::Release()
{
  DeleteUnowned();
}

// Messages from other subjects go to the base class. The destruction of the object being loaded
// makes the reader delete what nobody owns and forget its pointers.
bool GRPFILE3DFBX::Notify(int32_t code, GRPSUBJECT* subject)
{
  if (!subject || subject != object)
    return GRPFILE3D::Notify(code, subject);
  if (code == GRPMSG_DESTROYED)
    Release();
  return true;
}

// Marks a deformer and what goes with it: clusters and poses of a skin, channels and their shapes.
// It reads the deformer's lists, so it must run before the deformer is deleted. A channel without
// a shape puts null into the set, which does no harm as the callers test for null before looking
// anything up.
void GRPFILE3DFBX::Account(std::unordered_set<const void*>& accounted, GRPDEFORMER* deformer)
{
  accounted.insert(deformer);
  if (GRPSKIN* skin = dynamic_cast<GRPSKIN*>(deformer))
  {
    for (uint32_t index = 0; index < skin->GetClusters().GetSize(); index++)
      accounted.insert(skin->GetClusters().FastGet(index));
    for (uint32_t index = 0; index < skin->GetPoses().GetSize(); index++)
      accounted.insert(skin->GetPoses().FastGet(index));
  }
  XMAP<uint64_t, GRPSUBDEFORMER*>& subdeformers = deformer->GetSubDeformers();
  for (uint32_t index = 0; index < subdeformers.GetSize(); index++)
  {
    accounted.insert(subdeformers.GetElement(index));
    accounted.insert(subdeformers.GetElement(index)->GetShape());
  }
}

// Works from owners down to owned objects, since deleting an owner deletes its parts and these
// must be marked by then. The maps are emptied at the end, so a second call finds nothing to
// delete.
void GRPFILE3DFBX::DeleteUnowned()
{
  // What an owner deletes with itself (or what the object keeps) is marked first; everything made by
  // this file and not marked is deleted once, together with what it owns.
  std::unordered_set<const void*> accounted = finished;
  auto accountdeformer = [&accounted](GRPDEFORMER* deformer) { Account(accounted, deformer); };
  auto accountlayer = [&accounted](GRPANIMATIONLAYER* layer)
  {
    accounted.insert(layer);
    for (uint32_t index = 0; index < layer->GetNodes()->GetSize(); index++)
      accounted.insert(layer->GetNodes()->FastGet(index));
    for (uint32_t index = 0; index < layer->GetCurves()->GetSize(); index++)
      accounted.insert(layer->GetCurves()->FastGet(index));
  };
  auto accountstack = [&](GRPANIMATIONSTACK* stack)
  {
    accounted.insert(stack);
    for (uint32_t index = 0; index < stack->GetLayers()->GetSize(); index++)
      accountlayer(stack->GetLayers()->FastGet(index));
  };

  // The control owns this stack, so its layers, nodes and curves are marked but not deleted.
  if (controlstack)
    accountstack(controlstack);
  for (const auto& entry : stacks.GetEntries())
    if (entry.second && !accounted.count(entry.second))
    {
      // Marking comes before deleting, because the stack's lists are gone once it is deleted. The
      // same order is kept for layers, skins, deformers and channels below.
      accountstack(entry.second);
      delete entry.second;
    }
  for (const auto& entry : layers.GetEntries())
    if (entry.second && !accounted.count(entry.second))
    {
      accountlayer(entry.second);
      delete entry.second;
    }
  for (const auto& entry : animationnodes.GetEntries())
    if (entry.second && accounted.insert(entry.second).second)
      delete entry.second;
  for (const auto& entry : curves.GetEntries())
    if (entry.second && accounted.insert(entry.second).second)
      delete entry.second;

  // Elements: those the object holds own their deformers; the others go with theirs.
  std::unordered_set<const GRPELEMENT*> held;
  // The object is asked only when the reader has elements of its own and the object pointer is
  // still set.
  if (!elements.GetEntries().empty() && object)
    for (uint32_t index = 0; index < object->GetElements()->GetSize(); index++)
      held.insert(object->GetElements()->FastGet(index));
  // Calls out to nothing: what it deletes is the reader's own, which no object holds or lists.
  for (const auto& entry : elements.GetEntries())
  {
    GRPELEMENT* element = entry.second;
    // Elements marked by FinishObject leave here before anything reads them, as they may no longer
    // exist.
    if (!element || !accounted.insert(element).second)
      continue;
    // Deformers are marked whether the object or the reader holds the element, because they go
    // with it in both cases. An element on a shared mesh is skipped: it is not the one that
    // answers for them.
    if (!element->IsMeshShared())
      for (uint32_t index = 0; index < element->GetDeformers().GetSize(); index++)
        accountdeformer(element->GetDeformers().FastGet(index));
    if (!held.count(element))
      delete element;
  }
  // Adopted deformers and channels came from the object, yet the reader's maps now point to them.
  // Marking them here keeps the loops below from deleting them.
  for (const void* deformer : adopted)
    accounted.insert(deformer);
  for (const auto& entry : skins.GetEntries())
    if (entry.second && !accounted.count(entry.second))
    {
      accountdeformer(entry.second);
      delete entry.second;
    }
  // A deformer whose id was given to an adopted one is no longer in the map; the discard list is
  // the only place that still knows it. Channels are gathered in the same way below.
  std::vector<GRPDEFORMER*> deformers = discardeddeformers;
  for (const auto& entry : morphdeformers.GetEntries())
    deformers.push_back(entry.second);
  for (GRPDEFORMER* deformer : deformers)
    if (deformer && !accounted.count(deformer))
    {
      accountdeformer(deformer);
      delete deformer;
    }
  std::vector<GRPSUBDEFORMER*> channels = discardedchannels;
  for (const auto& entry : morphchannels.GetEntries())
    channels.push_back(entry.second);
  for (GRPSUBDEFORMER* channel : channels)
    if (channel && !accounted.count(channel))
    {
      accounted.insert(channel);
      // The shape goes with its channel, so it is marked before the loop over morphshapes reaches
      // it.
      accounted.insert(channel->GetShape());
      delete channel;
    }
  // By now the shapes, clusters and poses with an owner are marked, and what these loops delete
  // was never connected or was refused.
  for (const auto& entry : morphshapes.GetEntries())
    if (entry.second && accounted.insert(entry.second).second)
      delete entry.second;
  for (const auto& entry : clusters.GetEntries())
    if (entry.second && accounted.insert(entry.second).second)
      delete entry.second;
  // The reader's poses: the skins hold copies.
  for (const auto& entry : poses.GetEntries())
    if (entry.second && accounted.insert(entry.second).second)
      delete entry.second;
  // Attribute objects only carried values into the models.
  // Calls out to nothing: what it deletes is the reader's own, which no object holds or lists.
  for (const auto& entry : cameraattributes.GetEntries())
    if (entry.second && accounted.insert(entry.second).second)
      delete entry.second;
  // Calls out to nothing: what it deletes is the reader's own, which no object holds or lists.
  for (const auto& entry : lightattributes.GetEntries())
    if (entry.second && accounted.insert(entry.second).second)
      delete entry.second;
  // Calls out to nothing: what it deletes is the reader's own, which no object holds or lists.
  for (const auto& entry : limbattributes.GetEntries())
    if (entry.second && accounted.insert(entry.second).second)
      delete entry.second;

  // The containers still hold addresses of deleted objects, and emptying them is what makes a
  // later lookup or a second release harmless.
  targetindex.Clear();
  elements.Clear();
  materials.Clear();
  textures.Clear();
  attributeowners.clear();
  modelcameras.Clear();
  cameraattributes.Clear();
  modellights.Clear();
  lightattributes.Clear();
  nullnodes.Clear();
  meshnodes.Clear();
  rootnodes.Clear();
  morphdeformers.Clear();
  morphchannels.Clear();
  morphshapes.Clear();
  modellimbs.Clear();
  limbattributes.Clear();
  clusters.Clear();
  poses.Clear();
  skins.Clear();
  stacks.Clear();
  layers.Clear();
  curves.Clear();
  animationnodes.Clear();
  taken.clear();
  adopted.clear();
  finished.clear();
  discardeddeformers.clear();
  discardedchannels.clear();
  controlstack = nullptr;
}
