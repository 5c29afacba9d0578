// The FBX reader's links: one rule per connection, chosen by what the child and the parent became.
// Each object is handed to at most one owner (a cluster to one skin, a layer to one stack, a curve to
// one layer): a file that connects one twice gets the first connection only, so nothing is deleted
// by two owners.
#include "GRPFile3DFBX.h"

#include "FBXData.h"
#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPCamera.h"
#include "GRPDeformer.h"
#include "GRPElement.h"
#include "GRPLight.h"
#include "GRPLoadedSkin.h"
#include "GRPMaterial.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPSkinCluster.h"
#include "GRPSkinLimb.h"
#include "GRPSubDeformer.h"
#include "GRPSubDeformerShape.h"
#include "GRPTexture.h"
#include "XTrace.h"

#include <new>

namespace
{
// With neither bit set, ApplyObjectConnection accepts geometry connections without placing an
// element.
constexpr uint32_t GEOMETRYFLAGS = GRPFILE3D_LOADFLAG_GEOMETRY | GRPFILE3D_LOADFLAG_GEOMETRYOPTIONAL;

// One row of a lookup table. Codes must not be negative, because FindCode uses -1 for a name it
// does not find.
struct NAMEDCODE
{
  const XCHAR* name;
  int32_t code;
};

// Material layers of texture connections by property name.
const NAMEDCODE TEXTURELAYERS[] = {
    {XT("DiffuseColor"), 0}, {XT("TransparentColor"), 5}, {XT("SpecularFactor"), 1},   {XT("Bump"), 2},
    {XT("NormalMap"), 2},    {XT("EmissiveColor"), 8},    {XT("ReflectionColor"), 10},
};

// Animated property types of curve-node connections by property name.
const NAMEDCODE PROPERTYTYPES[] = {
    {XT("Lcl Translation"), GRPNODE_ANIMATION_TRANSLATION},
    {XT("Lcl Rotation"), GRPNODE_ANIMATION_ROTATION},
    {XT("Lcl Scaling"), GRPNODE_ANIMATION_SCALING},
    {XT("Visibility"), GRPNODE_ANIMATION_VISIBILITY},
    {XT("DiffuseColor"), GRPMATERIAL_ANIMATION_DIFFUSECOLOR},
    {XT("Color"), GRPLIGHT_ANIMATION_COLOR},
    {XT("DiffuseFactor"), GRPMATERIAL_ANIMATION_DIFFUSEFACTOR},
    {XT("SpecularColor"), GRPMATERIAL_ANIMATION_SPECULARCOLOR},
    {XT("EmissiveColor"), GRPMATERIAL_ANIMATION_EMISSIVECOLOR},
    {XT("AmbientColor"), GRPMATERIAL_ANIMATION_AMBIENTCOLOR},
    {XT("ShininessExponent"), GRPMATERIAL_ANIMATION_SHININESSEXPONENT},
    {XT("SpecularFactor"), GRPMATERIAL_ANIMATION_SPECULARFACTOR},
    {XT("TransparencyFactor"), GRPMATERIAL_ANIMATION_OPACITY},
    {XT("FieldOfView"), GRPCAMERA_ANIMATION_FIELDOFVIEW},
    {XT("FieldOfViewX"), GRPCAMERA_ANIMATION_FIELDOFVIEWX},
    {XT("FieldOfViewY"), GRPCAMERA_ANIMATION_FIELDOFVIEWY},
    {XT("Intensity"), GRPLIGHT_ANIMATION_INTENSITY},
    {XT("DeformPercent"), GRPSUBDEFORMER_ANIMATION_DEFORMPERCENT},
    {XT("UserValue"), GRPNODE_ANIMATION_USERVALUE},
    {XT("value"), GRPNODE_ANIMATION_USERVALUE},
};

// Searches from the top, so the first row with the name wins. Callers must test for -1 before
// using the result as a layer or a type.
int32_t FindCode(const NAMEDCODE* table, size_t size, const XSTRING& name)
{
  for (size_t index = 0; index < size; index++)
    if (!name.Compare(table[index].name, false))
      return table[index].code;
  return -1;
}

// Logs the failed link and returns false, so that a rule can report and leave in one statement.
// That false goes up to BuildObject and ends the build.
bool FailLink(const XCHAR* rule, uint64_t child, uint64_t parent)
{
  XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                     XT("GRPFILE3DFBX::BuildObject : the %s connection of %ld to %ld cannot be made"), rule,
                     static_cast<int64_t>(child), static_cast<int64_t>(parent));
  return false;
}
} // namespace

// Gives null for an id without a label, which callers must test. The string belongs to someone
// else; the map only points to it.
const XSTRING* GRPFILE3DFBX::GetObjectLabel(uint64_t id) const
{
  const auto found = objectlabels.find(id);
  return found == objectlabels.end() ? nullptr : found->second;
}

// Kept apart from the object labels because a light attribute's entry, and its model's, are
// redirected to the model's name once the two are connected.
const XSTRING* GRPFILE3DFBX::GetParsedLabel(uint64_t id) const
{
  const auto found = parsedlabels.find(id);
  return found == parsedlabels.end() ? nullptr : found->second;
}

// The stored type selects the map to search. Roots are found among the null nodes, where
// LoadModelObject files them too. The result is null when the id is no model or when its node was
// never made.
GRPNODE* GRPFILE3DFBX::GetModelNode(uint64_t id)
{
  switch (GetObjectType(id))
  {
  case GRPFILE3DFBX_TYPE_MODEL:
  case GRPFILE3DFBX_TYPE_MESH:
    return meshnodes.Get(id);
  case GRPFILE3DFBX_TYPE_NULL:
  case GRPFILE3DFBX_TYPE_ROOT:
    return nullnodes.Get(id);
  case GRPFILE3DFBX_TYPE_CAMERA:
    return modelcameras.Get(id);
  case GRPFILE3DFBX_TYPE_LIGHT:
    return modellights.Get(id);
  case GRPFILE3DFBX_TYPE_LIMB:
    return modellimbs.Get(id);
  default:
    return nullptr;
  }
}

// The entry in taken makes the first element the only owner. Object and property connections both
// come through here, so a blend shape connected in both ways is still attached once. Null
// arguments are ignored, which lets callers pass map lookups directly.
void GRPFILE3DFBX::AttachDeformer(GRPELEMENT* element, GRPDEFORMER* deformer)
{
  if (!element || !deformer || !taken.insert(deformer).second)
    return;
  element->AddDeformer(deformer);
  deformer->SetElement(element);
}

// Applies one connection without a property name. True means that the link was made or
// deliberately passed over, false that the build must stop. Where an object may have one owner,
// inserting it into taken decides: only the first insertion succeeds, and later connections of
// that object change nothing.
bool GRPFILE3DFBX::ApplyObjectConnection(uint64_t child, uint64_t parent)
{
  switch (GetObjectType(child))
  {
  case GRPFILE3DFBX_TYPE_MODEL:
  case GRPFILE3DFBX_TYPE_NULL:
  case GRPFILE3DFBX_TYPE_MESH:
  case GRPFILE3DFBX_TYPE_CAMERA:
  case GRPFILE3DFBX_TYPE_LIGHT:
  case GRPFILE3DFBX_TYPE_ROOT:
    return ApplyModelRule(child, parent);

  case GRPFILE3DFBX_TYPE_LIGHTATTRIBUTE:
  {
    GRPLIGHT* model = modellights.Get(parent);
    GRPLIGHT* attribute = lightattributes.Get(child);
    // The owner is recorded only after a successful copy. ApplyAnimationNodeRule later uses that
    // record to send animation of the attribute to the model.
    if (model && attribute && model->CopyFrom(attribute))
    {
      attributeowners[child] = parent;
      // Both ids now lead to the model's name, so a curve node connected to the attribute gets a
      // target name that exists among the nodes.
      parsedlabels[child] = model->GetName();
      parsedlabels[parent] = model->GetName();
    }
    return true;
  }
  case GRPFILE3DFBX_TYPE_CAMERAATTRIBUTE:
  {
    GRPCAMERA* model = modelcameras.Get(parent);
    GRPCAMERA* attribute = cameraattributes.Get(child);
    if (model && attribute)
    {
      model->CopyFrom(attribute);
      // The copy takes the focal length; whether the file gave one decides how the view is computed.
      model->SetFocalLengthGiven(attribute->IsFocalLengthGiven());
      attributeowners[child] = parent;
    }
    return true;
  }
  case GRPFILE3DFBX_TYPE_GEOMETRY:
    return !(loadflags & GEOMETRYFLAGS) || ApplyElementRule(child, parent);

  case GRPFILE3DFBX_TYPE_MATERIAL:
  {
    GRPMATERIAL* material = materials.Get(child);
    if (!material)
      return FailLink(XT("material"), child, parent);
    // The label is tried before the id, so a node that the object already had under this name gets
    // the material. If neither finds a node, the material is placed nowhere and the build goes on.
    const XSTRING* label = GetObjectLabel(parent);
    GRPNODE* node = label ? targetindex.FindNode(label->Get()) : nullptr;
    if (!node)
      node = meshnodes.Get(parent);
    if (node)
      node->SetMaterial(material);
    return true;
  }
  case GRPFILE3DFBX_TYPE_ANIMATIONLAYER:
  {
    if (!(loadflags & GRPFILE3D_LOADFLAG_ANIMATION))
      return true;
    GRPANIMATIONLAYER* layer = layers.Get(child);
    GRPANIMATIONSTACK* stack = stacks.Get(parent);
    if (!layer || !stack)
      return FailLink(XT("layer"), child, parent);
    // A layer that already has a stack stays there, and its time range is not overwritten by a
    // second stack.
    if (!taken.insert(layer).second)
      return true;
    stack->AddLayer(layer);
    // The layer takes its range from the stack, which has been read by now since connections come
    // after the objects.
    layer->SetMaxTime(stack->GetMaxTime());
    layer->SetMinTime(stack->GetMinTime());
    return true;
  }
  case GRPFILE3DFBX_TYPE_ANIMATIONNODE:
  {
    // Parent 0 stands for the top of the document, which has no layer to join.
    if (!parent)
      return true;
    GRPANIMATIONNODE* node = animationnodes.Get(child);
    const uint64_t parenttype = GetObjectType(parent);
    if (!node || parenttype == GRPFILE3DFBX_TYPE_NONE)
      return FailLink(XT("curve node"), child, parent);
    GRPANIMATIONLAYER* layer = parenttype == GRPFILE3DFBX_TYPE_ANIMATIONLAYER ? layers.Get(parent) : nullptr;
    // Other parents are accepted without an effect; the link to an animated property is made by
    // ApplyAnimationNodeRule.
    if (layer && taken.insert(node).second)
      layer->AddNode(node);
    return true;
  }
  case GRPFILE3DFBX_TYPE_BLENDSHAPE:
  {
    GRPDEFORMER* deformer = morphdeformers.Get(child);
    if (!deformer)
      return FailLink(XT("blend shape"), child, parent);
    // The usual case: the geometry is in this file, so the deformer goes straight to its element.
    if (GRPELEMENT* element = elements.Get(parent))
    {
      AttachDeformer(element, deformer);
      return true;
    }
    if (!(loadflags & GRPFILE3D_LOADFLAG_DEFORMERS))
      return FailLink(XT("blend shape"), child, parent);
    // The geometry came with an earlier file: the id stands for that element's deformer.
    XVECTOR<GRPELEMENT*>* list = object->GetElements();
    for (uint32_t index = 0; index < list->GetSize(); index++)
    {
      GRPDEFORMER* existing = list->FastGet(index)->GetDeformer();
      GRPDEFORMER* current = morphdeformers.Get(child);
      if (!existing || existing == current)
        continue;
      // Only the file's own deformer is put on the discard list. If a second element has a
      // deformer too, the id already stands for an adopted one, which belongs to that other
      // element and must not be deleted by the reader.
      if (!adopted.count(current))
        discardeddeformers.push_back(current);
      // Channels connected to this id afterwards reach the existing deformer through the map.
      morphdeformers.Set(child, existing);
      adopted.insert(existing);
    }
    return true;
  }
  case GRPFILE3DFBX_TYPE_SKIN:
  {
    if (!(loadflags & GRPFILE3D_LOADFLAG_DEFORMERS))
      return true;
    GRPLOADEDSKIN* skin = skins.Get(child);
    GRPELEMENT* element = elements.Get(parent);
    if (!skin || !element)
      return FailLink(XT("skin"), child, parent);
    // The test gives a skin to one element only, as the element that receives it also deletes it.
    if (taken.insert(skin).second)
      element->SetSkin(skin);
    return true;
  }
  case GRPFILE3DFBX_TYPE_BLENDSHAPECHANNEL:
  {
    GRPSUBDEFORMER* channel = morphchannels.Get(child);
    if (!channel)
      return FailLink(XT("blend shape channel"), child, parent);
    // No deformer under the parent id is no error here; the channel stays with the reader.
    GRPDEFORMER* deformer = morphdeformers.Get(parent);
    if (!deformer)
      return true;
    XMAP<uint64_t, GRPSUBDEFORMER*>& existing = deformer->GetSubDeformers();
    for (uint32_t index = 0; index < existing.GetSize(); index++)
    {
      GRPSUBDEFORMER* other = existing.GetElement(index);
      // Leaving the channel itself out of the comparison matters when it is connected twice: it
      // would otherwise match its own name and be adopted and discarded at once.
      if (other != channel && !other->GetName()->Compare(*channel->GetName(), false))
      {
        // The file's own channel stays the reader's, which deletes it unless someone took it.
        if (!adopted.count(channel))
          discardedchannels.push_back(channel);
        // The id now stands for the channel found by name, so later shapes and animations for this
        // id act on the one the deformer uses.
        morphchannels.Set(child, other);
        adopted.insert(other);
        channel = other;
        break;
      }
    }
    // An adopted channel already sits in a deformer and is not added again. If the deformer
    // refuses a new one, the mark is withdrawn, because the channel still has no owner and a later
    // connection may try again.
    if (!adopted.count(channel) && taken.insert(channel).second && !deformer->AddSubDeformer(channel))
      taken.erase(channel);
    return true;
  }
  case GRPFILE3DFBX_TYPE_CLUSTER:
  {
    GRPSKINCLUSTER* cluster = clusters.Get(child);
    GRPLOADEDSKIN* skin = skins.Get(parent);
    // A missing cluster or skin is passed over. A refused cluster loses its mark for the same
    // reason as a channel.
    if (cluster && skin && taken.insert(cluster).second && !skin->AddCluster(cluster))
      taken.erase(cluster);
    return true;
  }
  case GRPFILE3DFBX_TYPE_SHAPE:
  {
    GRPSUBDEFORMERSHAPE* shape = morphshapes.Get(child);
    GRPSUBDEFORMER* channel = morphchannels.Get(parent);
    if (!shape || !channel)
      return FailLink(XT("shape"), child, parent);
    // A channel that has its shape keeps it: the new one would delete it behind its owner's back.
    if (!channel->GetShape() && taken.insert(shape).second)
      channel->SetShape(shape);
    return true;
  }
  case GRPFILE3DFBX_TYPE_LIMB:
    ApplyLimbRule(child, parent);
    return true;
  default:
    return true;
  }
}

// Links a model to its parent, or to the object's root when the parent is 0. Limbs have their own
// rule. A child without a node in these maps is passed over.
bool GRPFILE3DFBX::ApplyModelRule(uint64_t child, uint64_t parent)
{
  GRPNODE* node = meshnodes.Get(child);
  if (!node)
    node = nullnodes.Get(child);
  if (!node)
  {
    if (GRPLIGHT* light = modellights.Get(child))
    {
      node = light;
      // Lights and cameras are entered in their lists when they are connected, at most once
      // however many connections they have; a camera follows the same path below.
      targetindex.AddLightOnce(light);
    }
    else if (GRPCAMERA* camera = modelcameras.Get(child))
    {
      node = camera;
      targetindex.AddCameraOnce(camera);
    }
  }
  if (!node)
    return true;
  GRPNODE* rootnode = object->GetNode();
  if (!parent)
  {
    const XSTRING* label = GetObjectLabel(child);
    // The label may lead to a node the object had before this load. That node is linked only if it
    // has no parent yet, so a second file does not pull it out of the hierarchy. A root skips this
    // search and links its own node.
    if (label && GetObjectType(child) != GRPFILE3DFBX_TYPE_ROOT)
      if (GRPNODE* named = targetindex.FindNode(label->Get()))
      {
        if (!named->GetParent() && rootnode && named != rootnode)
          named->LinkTo(rootnode);
        return true;
      }
    // The object's root must not become its own parent.
    if (rootnode && node != rootnode)
      node->LinkTo(rootnode);
    targetindex.AddNodeOnce(node);
    return true;
  }
  const uint64_t parenttype = GetObjectType(parent);
  GRPNODE* parentnode = parenttype == GRPFILE3DFBX_TYPE_ROOT ? nullptr : GetModelNode(parent);
  // A parent that is no model gives null, and the child keeps the place it has.
  if (parentnode)
    node->LinkTo(parentnode);
  return true;
}

// Places a geometry under a node: the element itself for its first model, a sharing element for
// further ones. When geometry is optional a missing element is accepted; otherwise it ends the
// build.
bool GRPFILE3DFBX::ApplyElementRule(uint64_t child, uint64_t parent)
{
  GRPELEMENT* element = elements.Get(child);
  if (!element)
  {
    if (loadflags & GRPFILE3D_LOADFLAG_GEOMETRYOPTIONAL)
      return true;
    return FailLink(XT("geometry"), child, parent);
  }
  const XSTRING* label = GetObjectLabel(parent);
  // The name is tried before the id, as for materials, so that geometry lands on the node the
  // object already uses.
  GRPNODE* node = label ? targetindex.FindNode(label->Get()) : nullptr;
  if (!node)
    node = meshnodes.Get(parent);
  if (!node)
    return FailLink(XT("geometry"), child, parent);

  // The object holds the element as soon as one model has it. A geometry connected to models A, B
  // and C gives A the original, while B and C get new elements that use its mesh.
  if (targetindex.HoldsElement(element))
  {
    // Each model a geometry is connected to gets an element of its own on the one mesh.
    GRPELEMENT* shared = new (std::nothrow) GRPELEMENT();
    if (!shared)
      return false;
    shared->ShareMesh(element);
    // The new element is named after its model, so elements on the same mesh can be told apart;
    // without a label it repeats the original's name.
    shared->SetName(label ? label->Get() : element->GetName()->Get());
    shared->SetColor(element->GetColor());
    element = shared;
  }
  element->SetNode(node);
  if (!targetindex.AddElement(element))
  {
    // The map still holds the original, so a difference means that this method made the element
    // and must delete it. The original stays in the map, and DeleteUnowned deals with it.
    if (element != elements.Get(child))
      delete element;
    return false;
  }
  return true;
}

// A limb takes part in two kinds of link: to another node as its child, and to a cluster as the
// bone that moves it. Parents of other kinds are passed over.
void GRPFILE3DFBX::ApplyLimbRule(uint64_t child, uint64_t parent)
{
  GRPSKINLIMB* limb = modellimbs.Get(child);
  if (!limb)
    return;
  if (!parent)
  {
    // A limb at the top of the document hangs from the object's root, unless it is that root
    // itself.
    if (object->GetNode() && object->GetNode() != limb)
      limb->LinkTo(object->GetNode());
    targetindex.AddNodeOnce(limb);
    return;
  }
  switch (GetObjectType(parent))
  {
  case GRPFILE3DFBX_TYPE_CLUSTER:
    if (GRPSKINCLUSTER* cluster = clusters.Get(parent))
      cluster->AddLimb(limb);
    break;
  case GRPFILE3DFBX_TYPE_LIMB:
    if (GRPSKINLIMB* parentlimb = modellimbs.Get(parent))
      limb->LinkTo(parentlimb);
    break;
  case GRPFILE3DFBX_TYPE_ROOT:
    if (GRPNODE* rootnode = nullnodes.Get(parent))
      limb->LinkTo(rootnode);
    break;
  default:
    break;
  }
}

// Applies one connection that names a property of the parent. Most mismatches are passed over;
// false comes from a missing material, curve node or curve.
bool GRPFILE3DFBX::ApplyPropertyConnection(uint64_t child, uint64_t parent, const XSTRING& property)
{
  switch (GetObjectType(child))
  {
  case GRPFILE3DFBX_TYPE_NULL:
  {
    GRPNODE* node = nullnodes.Get(child);
    // Compare gives zero for a match, so any property other than LookAtProperty leaves here.
    if (!node || property.Compare(XT("LookAtProperty"), false))
      return true;
    const uint64_t parenttype = GetObjectType(parent);
    if (parenttype == GRPFILE3DFBX_TYPE_CAMERA)
    {
      if (GRPCAMERA* camera = modelcameras.Get(parent))
      {
        camera->SetTarget(node);
        // A target has an effect only in the matching mode, so the camera's mode is set along with
        // it; a light becomes a spot light in the same way.
        camera->SetMode(GRPCAMERA_MODE_TARGETED);
      }
    }
    else if (parenttype == GRPFILE3DFBX_TYPE_LIGHT)
    {
      if (GRPLIGHT* light = modellights.Get(parent))
      {
        light->SetTarget(node);
        light->SetType(GRPLIGHT_TYPE_SPOT);
      }
    }
    return true;
  }
  case GRPFILE3DFBX_TYPE_LIMBATTRIBUTE:
  {
    GRPSKINLIMB* limb = modellimbs.Get(parent);
    GRPSKINLIMB* attribute = limbattributes.Get(child);
    if ((loadflags & GRPFILE3D_LOADFLAG_DEFORMERS) && limb && attribute)
      limb->SetSize(attribute->GetSize());
    return true;
  }
  case GRPFILE3DFBX_TYPE_TEXTURE:
  {
    GRPTEXTURE* texture = textures.Get(child);
    GRPMATERIAL* material = materials.Get(parent);
    const int32_t layer = FindCode(TEXTURELAYERS, sizeof(TEXTURELAYERS) / sizeof(TEXTURELAYERS[0]), property);
    // The layer is tested before the cast below, which would turn the -1 of an unknown property
    // into 4294967295. Bump and NormalMap both give layer 2.
    if (texture && material && layer >= 0)
    {
      texture->SetType(layer);
      material->AddLayer(static_cast<uint32_t>(layer), texture);
    }
    return true;
  }
  case GRPFILE3DFBX_TYPE_MATERIAL:
  {
    GRPMATERIAL* material = materials.Get(child);
    if (!material)
      return FailLink(XT("material"), child, parent);
    if (GRPNODE* node = nullnodes.Get(parent))
      node->SetMaterial(material);
    return true;
  }
  case GRPFILE3DFBX_TYPE_ANIMATIONNODE:
    return !(loadflags & GRPFILE3D_LOADFLAG_ANIMATION) || ApplyAnimationNodeRule(child, parent, property);
  case GRPFILE3DFBX_TYPE_ANIMATIONCURVE:
    return ApplyCurveRule(child, parent, property);
  case GRPFILE3DFBX_TYPE_BLENDSHAPE:
    if (loadflags & GRPFILE3D_LOADFLAG_DEFORMERS)
      AttachDeformer(elements.Get(parent), morphdeformers.Get(child));
    return true;
  case GRPFILE3DFBX_TYPE_BLENDSHAPECHANNEL:
  {
    GRPDEFORMER* deformer = morphdeformers.Get(parent);
    GRPSUBDEFORMER* channel = morphchannels.Get(child);
    // No search by name takes place here, unlike in the object connection. An adopted channel is
    // left alone because its deformer already has it.
    if ((loadflags & GRPFILE3D_LOADFLAG_DEFORMERS) && deformer && channel && !adopted.count(channel) &&
        taken.insert(channel).second && !deformer->AddSubDeformer(channel))
      taken.erase(channel);
    return true;
  }
  default:
    return true;
  }
}

// Gives a curve node its target in stages: the id, the property type, the name, then the pointer.
// A node can stop after any stage, and an animation-only load ends with id and name on purpose.
bool GRPFILE3DFBX::ApplyAnimationNodeRule(uint64_t child, uint64_t parent, const XSTRING& property)
{
  GRPANIMATIONNODE* node = animationnodes.Get(child);
  if (!node)
    return FailLink(XT("curve node"), child, parent);
  // The id is stored even for parent 0 and for properties that are not animated, before any of the
  // exits below.
  node->SetTargetID(static_cast<int64_t>(parent));
  if (!parent)
    return true;
  if (!property.IsEmpty())
  {
    const int32_t type = FindCode(PROPERTYTYPES, sizeof(PROPERTYTYPES) / sizeof(PROPERTYTYPES[0]), property);
    // A property missing from the table leaves the node with its id only. An empty property passes
    // this block and keeps the type the node had.
    if (type < 0)
      return true;
    node->SetType(type);
  }
  if (const XSTRING* label = GetParsedLabel(parent))
    node->SetTargetName(label->Get());

  const uint64_t parenttype = GetObjectType(parent);
  if (parenttype == GRPFILE3DFBX_TYPE_LIGHTATTRIBUTE || parenttype == GRPFILE3DFBX_TYPE_CAMERAATTRIBUTE)
  {
    // An attribute's values live in its model: the model is the target.
    const auto owner = attributeowners.find(parent);
    GRPNODE* model = nullptr;
    if (owner != attributeowners.end())
    {
      // The cast gives both branches one type, as a light pointer and a camera pointer do not
      // convert to each other.
      model = parenttype == GRPFILE3DFBX_TYPE_LIGHTATTRIBUTE
                  ? static_cast<GRPNODE*>(modellights.Get(owner->second))
                  : modelcameras.Get(owner->second);
      // The id of the attribute is replaced by that of its model. Without a recorded owner the
      // node keeps the attribute's id and gets no target.
      node->SetTargetID(static_cast<int64_t>(owner->second));
      if (model)
        node->SetTargetName(model->GetName()->Get());
    }
    // The flags are compared as a whole: a load with animation and any other part binds the
    // pointer now, and only the pure animation load leaves it out.
    if (loadflags != GRPFILE3D_LOADFLAG_ANIMATION && model)
      node->SetTarget(model);
    return true;
  }
  // An animation-only file keeps ids and names; the object binds them by name afterwards.
  if (loadflags == GRPFILE3D_LOADFLAG_ANIMATION)
    return true;

  // The pointer is found through the map that belongs to the parent's kind. If that map has no
  // entry, the node keeps its id and name and stays without a target.
  GRPINTERFACEANIMABLE* target = nullptr;
  switch (parenttype)
  {
  case GRPFILE3DFBX_TYPE_NONE:
    return true;
  case GRPFILE3DFBX_TYPE_MODEL:
  case GRPFILE3DFBX_TYPE_MESH:
    target = meshnodes.Get(parent);
    break;
  case GRPFILE3DFBX_TYPE_NULL:
  case GRPFILE3DFBX_TYPE_ROOT:
    target = nullnodes.Get(parent);
    break;
  case GRPFILE3DFBX_TYPE_CAMERA:
    target = modelcameras.Get(parent);
    break;
  case GRPFILE3DFBX_TYPE_LIGHT:
    target = modellights.Get(parent);
    break;
  case GRPFILE3DFBX_TYPE_MATERIAL:
    target = materials.Get(parent);
    break;
  case GRPFILE3DFBX_TYPE_BLENDSHAPECHANNEL:
    target = morphchannels.Get(parent);
    break;
  case GRPFILE3DFBX_TYPE_LIMB:
    target = modellimbs.Get(parent);
    break;
  default:
  {
    // Nothing of that kind can be animated: the node goes, out of its layer first.
    if (GRPANIMATIONLAYER* layer = node->GetLayer())
      layer->GetNodes()->Delete(node);
    animationnodes.Remove(child);
    taken.erase(node);
    delete node;
    return true;
  }
  }
  if (target)
    node->SetTarget(target);
  return true;
}

// Binds a curve to one channel of its curve node, so the node must have reached its layer first.
// Curves that cannot be bound are deleted here.
bool GRPFILE3DFBX::ApplyCurveRule(uint64_t child, uint64_t parent, const XSTRING& property)
{
  GRPANIMATIONCURVE* curve = curves.Get(child);
  if (!curve)
    return FailLink(XT("curve"), child, parent);
  // A curve bound once is left alone, which also keeps its name from being extended a second time.
  if (taken.count(curve))
    return true;
  GRPANIMATIONNODE* node =
      GetObjectType(parent) == GRPFILE3DFBX_TYPE_ANIMATIONNODE ? animationnodes.Get(parent) : nullptr;
  const uint32_t channel = GetCurveChannel(property);
  if (!node || channel == GRPFILE3DFBX_UNSUPPORTEDCHANNEL)
  {
    // The curve has no owner yet, as the test above has shown, so the reader may delete it. The
    // map entry goes first, so that DeleteUnowned does not delete it again.
    curves.Remove(child);
    delete curve;
    return true;
  }
  // The new name joins curve, node and property: a curve C on a node T with the property d|X
  // becomes CT d|X.
  XSTRING name(*curve->GetName());
  name.Add(*node->GetName());
  name.Add(XT(" "));
  name.Add(property);
  curve->SetName(name.Get());
  XVECTOR<int64_t>& times = curve->GetKeyTimes();
  // A curve without keys keeps the first and last times it had, since there is no element to read.
  // With keys, the ends of the array are taken as they stand, without sorting.
  if (!times.IsEmpty())
  {
    curve->SetFirstKeyTime(times.FastGet(0));
    curve->SetLastKeyTime(times.GetLast());
  }
  // Bound once; a node outside every layer owns no curve, and the reader deletes both.
  taken.insert(curve);
  node->AddCurve(channel, curve);
  return true;
}
