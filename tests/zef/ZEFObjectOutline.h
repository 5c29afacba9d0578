// An object written out as text lines, one thing a line: everything a ZEF file stores of an object and
// of the material library it uses, floats as bit patterns (so -0.0, 0.0 and NaNs are told apart) and
// links as names. Two objects that give the same lines hold the same scene as far as the format goes;
// a test compares the lines of an object loaded from its sources with those of the same object read
// back from ZEF. What the format does not store is left out here and checked by the tests themselves.
#pragma once

#include "AIAnimation.h"
#include "AICommand.h"
#include "AIController.h"
#include "AILogic.h"
#include "AIOverlay.h"
#include "AIState.h"
#include "AITrack.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPAnimationStackMilestone.h"
#include "GRPCamera.h"
#include "GRPDeformer.h"
#include "GRPElement.h"
#include "GRPLight.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPSkin.h"
#include "GRPSkinCluster.h"
#include "GRPSkinLimb.h"
#include "GRPSkinPose.h"
#include "GRPSubDeformer.h"
#include "GRPTexture.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zeftest
{
// Flattens an object graph and the material library into a list of strings, so that two graphs can
// be compared line by line. Of() is the only way in: it walks the object first and the library
// second, and the walkers append to the shared list through Add, so the order of the lines is the
// order of the walk. Walkers pass their own label down as a prefix, which lets a differing line
// tell where it belongs. The small static helpers fix how a value is spelled; changing one changes
// the lines on both sides of a comparison.
class OUTLINE
{
public:
  // The lines of the object, then of the library's materials and textures, each group in list order.
  static std::vector<std::string> Of(GRPOBJECT* object)
  {
    OUTLINE outline;
    outline.Object(object);
    outline.Library();
    // The result is plain text with no pointers into the scene, so it can be kept after the object
    // is deleted and the library emptied.
    return outline.lines;
  }

private:
  static std::string Text(const XCHAR* text)
  {
    std::string out;
    for (; text && *text; text++)
    {
      if (*text < 0x80)
        out += static_cast<char>(*text);
      else
        out += "\\u" + Hex(static_cast<uint32_t>(*text));
    }
    return out;
  }
  // A missing object gives a bare dash, an object with an empty name gives two quotes, so a lost
  // link and a nameless target stay different lines.
  static std::string Name(GRPNAMED* named) { return named ? "'" + Text(named->GetName()->Get()) + "'" : "-"; }
  static std::string Hex(uint64_t value)
  {
    // A 64-bit value takes at most 16 hex digits and the terminator, so 24 characters are enough.
    char text[24];
    snprintf(text, sizeof(text), "%llx", static_cast<unsigned long long>(value));
    return text;
  }
  // Copying the bytes keeps the exact pattern, where a decimal text could round two close values
  // to the same digits: 1.0f gives 3f800000, -0.0f gives 80000000 and 0.0f gives 0.
  static std::string Bits(float value)
  {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return Hex(bits);
  }
  // The overload is picked by the getter's type, and the same number reads differently in each:
  // 1.0 gives 3ff0000000000000 here and 3f800000 as a float. A getter that changes its type
  // therefore changes its lines.
  static std::string Bits(double value)
  {
    uint64_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return Hex(bits);
  }
  static std::string Vector(const GRPVECTOR& vector)
  {
    return "(" + Bits(vector.x) + " " + Bits(vector.y) + " " + Bits(vector.z) + ")";
  }
  static std::string Color(const GRPCOLOR& color)
  {
    return "(" + Bits(color.GetRed()) + " " + Bits(color.GetGreen()) + " " + Bits(color.GetBlue()) + " " +
           Bits(color.GetAlpha()) + ")";
  }
  // The 16 values in the order they lie in memory, with no regard to rows or columns.
  static std::string Matrix(const GRPMATRIX& matrix)
  {
    std::string out = "[";
    for (int index = 0; index < 16; index++)
      out += (index ? " " : "") + Bits(matrix.GetData()[index]);
    return out + "]";
  }
  // Elements go through std::to_string, so this serves lists of integers; a list of floats would
  // be rounded to six decimals and belongs with Bits. The list must not be null, and an empty one
  // gives {}.
  template <class T> static std::string List(XVECTOR<T>* list)
  {
    std::string out = "{";
    for (uint32_t index = 0; index < list->GetSize(); index++)
      out += (index ? " " : "") + std::to_string(list->Get(index));
    return out + "}";
  }

  void Add(const std::string& line) { lines.push_back(line); }

  // The object must not be null, as its lists are read without a check. Each list is written in
  // its own order, so the same items in another order count as a difference.
  void Object(GRPOBJECT* object)
  {
    Add("object " + Name(object) + " root " + Name(object->GetNode()));
    for (uint32_t index = 0; index < object->GetNodes()->GetSize(); index++)
      Node(object->GetNodes()->Get(index));
    for (uint32_t index = 0; index < object->GetCameras()->GetSize(); index++)
      Camera(object->GetCameras()->Get(index));
    for (uint32_t index = 0; index < object->GetLights()->GetSize(); index++)
      Light(object->GetLights()->Get(index));
    for (uint32_t index = 0; index < object->GetElements()->GetSize(); index++)
      Element(object, object->GetElements()->Get(index));
    // Animation control and logic are optional. Each writes at least one line when present, so an
    // object that lost either of them comes out shorter rather than looking like one with an empty
    // one.
    if (GRPANIMATIONCONTROL* control = object->GetAnimationControl())
      Animation(control);
    if (AI::LOGIC* logic = object->GetLogic())
      Logic(logic);
  }

  void Node(GRPNODE* node)
  {
    const std::string name = "node " + Name(node);
    // The limb digit records the node's class, found by the cast: a limb read back as a plain node
    // would otherwise give the same line.
    Add(name + " parent " + Name(node->GetParent()) + " limb " +
        std::to_string(dynamic_cast<GRPSKINLIMB*>(node) != nullptr) + " material " + Name(node->GetMaterial()));
    Add(name + " transform " + Vector(*node->GetPosition()) + Vector(*node->GetRotation()) +
        Vector(*node->GetScale()) + " mode " + std::to_string(node->GetTransformMode()) + " inherit " +
        std::to_string(node->GetInheritType()) + " local " + Matrix(*node->GetLocalMatrix()));
    // The four flags run together as digits, so 1010 means the first and the third are set. The
    // vectors are written whatever the flags say, which also shows a value left behind a cleared
    // flag.
    Add(name + " geometric " + std::to_string(node->HasGeometricTransform()) +
        std::to_string(node->HasGeometricTranslation()) + std::to_string(node->HasGeometricRotation()) +
        std::to_string(node->HasGeometricScaling()) + Vector(*node->GetGeometricTranslation()) +
        Vector(*node->GetGeometricRotation()) + Vector(*node->GetGeometricScale()));
    // Six flags as digits, then six vectors in the same order: rotation offset, rotation pivot,
    // scaling offset, scaling pivot, pre-rotation, post-rotation. Keep both orders alike, or a
    // digit no longer points at its vector.
    Add(name + " pivots " + std::to_string(node->IsRotationOffsetGiven()) +
        std::to_string(node->IsRotationPivotGiven()) + std::to_string(node->IsScalingOffsetGiven()) +
        std::to_string(node->IsScalingPivotGiven()) + std::to_string(node->IsPreRotationEnabled()) +
        std::to_string(node->IsPostRotationEnabled()) + Vector(*node->GetRotationOffset()) +
        Vector(*node->GetRotationPivot()) + Vector(*node->GetScalingOffset()) + Vector(*node->GetScalingPivot()) +
        Vector(*node->GetPreRotation()) + Vector(*node->GetPostRotation()));
    Add(name + " visibility " + Bits(node->GetVisibility()) + " inherits " +
        std::to_string(node->GetInheritVisibility()) + " flag " + std::to_string(node->GetFormatFlag()) +
        " user " + Bits(node->GetUserValue()));
    // Properties come out in the order of the map, one line each; a node without any adds no line.
    XMAP<XSTRING*, XSTRING*>& userdata = node->GetUserDataContainer()->GetUserDataMap();
    for (uint32_t entry = 0; entry < userdata.GetSize(); entry++)
      Add(name + " property '" + Text(userdata.GetKey(entry)->Get()) + "' = '" +
          Text(userdata.GetElement(entry)->Get()) + "'");
  }

  void Camera(GRPCAMERA* camera)
  {
    const std::string name = "camera " + Name(camera);
    Add(name + " parent " + Name(camera->GetParent()) + " mode " + std::to_string(camera->GetMode()) + " target " + Name(camera->GetTarget()) + " up " +
        Vector(camera->GetUpVector()) + " interest " + Vector(*camera->GetInterestPosition()) + " spare " +
        Vector(*camera->GetSpareVector()));
    // The focal length is followed by the flag telling whether it was given, so a given value and
    // an equal one that was not given still differ.
    Add(name + " lens " + Bits(camera->GetNear()) + " " + Bits(camera->GetFar()) + " " +
        Bits(camera->GetFieldOfView()) + " " + Bits(camera->GetFocalLength()) + " given " +
        std::to_string(camera->IsFocalLengthGiven()) + " aspect " + Bits(camera->GetAspectWidth()) + " " +
        Bits(camera->GetAspectHeight()) + " second " + Bits(camera->GetSecondWidth()) + " " +
        Bits(camera->GetSecondHeight()) + " spares " + Bits(camera->GetSpareFloat()) + " " +
        Bits(camera->GetSpareFloats()[0]) + " " + Bits(camera->GetSpareFloats()[1]) + " " +
        Bits(camera->GetSpareFloats()[2]));
  }

  void Light(GRPLIGHT* light)
  {
    const std::string name = "light " + Name(light);
    // Enumerations are written as their numbers here and in the other walkers, so renumbering one
    // changes the lines although the scene is the same.
    Add(name + " parent " + Name(light->GetParent()) + " type " + std::to_string(light->GetType()) + " decay " + std::to_string(light->GetDecayType()) +
        " at " + Vector(*light->GetPosition()) + " intensity " + Bits(light->GetIntensity()) + " multiplier " +
        Bits(light->GetMultiplier()) + " attenuation " + Bits(light->GetConstantAttenuation()) + " " +
        Bits(light->GetLinearAttenuation()) + " " + Bits(light->GetQuadraticAttenuation()) + " " +
        Bits(light->GetCubicAttenuation()));
    Add(name + " colours " + Color(light->GetDiffuseColor()) + Color(light->GetAmbientColor()) +
        Color(light->GetSpecularColor()) + " angles " + Bits(light->GetInnerAngle()) + " " +
        Bits(light->GetOuterAngle()) + " scales " + Bits(light->GetScaleFactor()) + " " +
        Bits(light->GetViewportScale()) + " bias " + Bits(light->GetShadowBias()));
  }

  void Element(GRPOBJECT* object, GRPELEMENT* element)
  {
    const std::string name = "element " + Name(element);
    // Node and program are links and appear by name only; the node's own values are in its node
    // lines, and a missing program shows as a dash.
    Add(name + " node " + Name(element->GetNode()) + " program " + Name(element->GetProgram()) + " transparent " +
        std::to_string(element->IsTransparent()) + " blending " + std::to_string(element->GetBlendingMode()) +
        " colour " + Color(element->GetColor()) + " render " + std::to_string(element->GetRenderMode()) +
        " flags " + std::to_string(element->GetFlags()) + " shadows " + std::to_string(element->GetCastsShadows()) +
        " reflective " + std::to_string(element->IsReflective()) + " format " +
        std::to_string(element->GetFormatFlag1()) + std::to_string(element->GetFormatFlag2()) + " priority " +
        std::to_string(element->GetPriority()));
    GRPMESH* mesh = element->GetMesh();
    // An element without a mesh ends here, so its deformers are not listed either.
    if (!mesh)
    {
      Add(name + " no mesh");
      return;
    }
    // A shared mesh is named by the element that owns it.
    std::string owner = "-";
    // The owner is the element that holds this mesh and does not mark it as shared. If 'a' owns a
    // mesh that 'b' shares, both lines end in owner 'a'; when no listed element owns it the dash
    // stays.
    for (uint32_t index = 0; index < object->GetElements()->GetSize(); index++)
    {
      GRPELEMENT* other = object->GetElements()->Get(index);
      if (other->GetMesh() == mesh && !other->IsMeshShared())
        owner = Name(other);
    }
    Add(name + " mesh " + Name(mesh) + " shared " + std::to_string(element->IsMeshShared()) + " owner " + owner);
    // Geometry is written under the owner only, so a mesh used by several elements appears once.
    // The deformers below belong to the element and are written for sharers too.
    if (!element->IsMeshShared())
      Mesh(name, mesh);
    for (uint32_t index = 0; index < element->GetDeformers().GetSize(); index++)
      Deformer(name, element->GetDeformers().Get(index));
  }

  void Mesh(const std::string& name, GRPMESH* mesh)
  {
    std::string channels = " channels";
    for (uint32_t index = 0; index < mesh->GetChannels().GetSize(); index++)
      channels += " " + std::to_string(mesh->GetChannels().Get(index));
    Add(name + " vertices " + std::to_string(mesh->GetNumVertex()) + " indices " + std::to_string(mesh->GetNumIndex()) +
        " faces " + std::to_string(mesh->GetFaces().GetSize()) + channels);
    // Indices and faces are separate data in the mesh and get a line each, so a change in only one
    // of them shows.
    std::string indices;
    for (int32_t index = 0; index < mesh->GetNumIndex(); index++)
      indices += " " + std::to_string(mesh->GetIndexData()[index]);
    Add(name + " index data" + indices);
    // Three corners a face in one flat row: face 2 takes the entries 6 to 8, counted from 0.
    std::string faces;
    for (uint32_t face = 0; face < mesh->GetFaces().GetSize(); face++)
      for (int corner = 0; corner < 3; corner++)
        faces += " " + std::to_string(mesh->GetFaces().Get(face)->vertexindices[corner]);
    Add(name + " face data" + faces);
    // The listed channels of each vertex, bit for bit.
    for (int32_t vertex = 0; vertex < mesh->GetNumVertex(); vertex++)
    {
      std::string values;
      for (uint32_t index = 0; index < mesh->GetChannels().GetSize(); index++)
      {
        // A channel is used directly as an index into the attribute table, so the mesh must list
        // only valid ones. Vertex data outside the listed channels is not compared.
        const GRPVERTEXATTRIBUTE& attribute = GRPVERTEX_ATTRIBUTES[mesh->GetChannels().Get(index)];
        // The offset counts bytes from the start of the vertex, hence the step through a byte
        // pointer; added to a vertex pointer it would skip whole vertices. An attribute at offset
        // 12 with 3 components is read from bytes 12 to 23 as consecutive floats.
        const float* data = reinterpret_cast<const float*>(
            reinterpret_cast<const uint8_t*>(&mesh->GetVertexData()[vertex]) + attribute.offset);
        for (int component = 0; component < attribute.components; component++)
          values += " " + Bits(data[component]);
      }
      Add(name + " vertex " + std::to_string(vertex) + values);
    }
  }

  void Deformer(const std::string& element, GRPDEFORMER* deformer)
  {
    const std::string name = element + " deformer " + Name(deformer);
    // The link back to the element is written beside the element's own prefix, so a deformer hung
    // on one element but pointing at another gives a different line.
    Add(name + " type " + std::to_string(deformer->GetType()) + " element " + Name(deformer->GetElement()));
    for (uint32_t index = 0; index < deformer->GetSubDeformers().GetSize(); index++)
      Add(name + " target " + Name(deformer->GetSubDeformers().GetElement(index)) + " weight " +
          Bits(deformer->GetSubDeformers().GetElement(index)->GetWeight()));
    // Only a skin has clusters and poses; for another kind of deformer the cast gives null and its
    // lines end with the targets.
    GRPSKIN* skin = dynamic_cast<GRPSKIN*>(deformer);
    if (!skin)
      return;
    for (uint32_t index = 0; index < skin->GetClusters().GetSize(); index++)
    {
      GRPSKINCLUSTER* cluster = skin->GetClusters().Get(index);
      std::string limbs;
      for (uint32_t limb = 0; limb < cluster->GetLimbs().GetSize(); limb++)
        limbs += " " + Name(cluster->GetLimbs().Get(limb));
      // Limbs are links by name, in the cluster's order; their transforms are in the node lines.
      Add(name + " cluster " + Name(cluster) + " limbs" + limbs + " transform " + Matrix(cluster->GetTransform()) +
          " link " + Matrix(cluster->GetLink()));
      // Indices and weights are parallel lists, paired here by position: index 5 with weight 0.5
      // gives 5:3f000000. The loop runs over the indices, so there must be at least as many
      // weights.
      std::string weights;
      for (uint32_t entry = 0; entry < cluster->GetIndices().GetSize(); entry++)
        weights += " " + std::to_string(cluster->GetIndices().Get(entry)) + ":" +
                   Bits(cluster->GetWeights().Get(entry));
      // The number of weights stands before the pairs because the pairs count indices only;
      // weights beyond the last index would not show otherwise.
      Add(name + " cluster " + Name(cluster) + " weights " + std::to_string(cluster->GetWeights().GetSize()) + weights);
    }
    for (uint32_t index = 0; index < skin->GetPoses().GetSize(); index++)
    {
      GRPSKINPOSE* pose = skin->GetPoses().Get(index);
      Add(name + " pose " + Name(pose) + " node " + Name(pose->GetNode()) + " matrix " + Matrix(pose->GetMatrix()));
    }
  }

  void Animation(GRPANIMATIONCONTROL* control)
  {
    Add("animation speed " + Bits(control->GetSpeed()) + " time mode " + std::to_string(control->GetTimeMode()) +
        " protocol " + std::to_string(control->GetTimeProtocol()));
    for (uint32_t index = 0; index < control->GetStacks()->GetSize(); index++)
      Stack(control->GetStacks()->GetKey(index), control->GetStacks()->GetElement(index));
  }

  void Stack(uint32_t key, GRPANIMATIONSTACK* stack)
  {
    // The key in the control's map and the stack's own ID are separate values. Both are written,
    // the key here and the ID in the next line, so that a mismatch shows.
    const std::string name = "stack " + std::to_string(key) + " " + Name(stack);
    Add(name + " id " + std::to_string(stack->GetID()) + " times " + std::to_string(stack->GetStopTime()) + " " +
        std::to_string(stack->GetTimeOffset()) + " " + std::to_string(stack->GetMinTime()) + " " +
        std::to_string(stack->GetMaxTime()) + " active " + std::to_string(stack->IsDefaultActive()) +
        std::to_string(stack->IsActive()) + " speed " + Bits(stack->GetSpeed()) + " " +
        Bits(stack->GetAcceleration()) + " " + Bits(stack->GetDeceleration()) + " loop " +
        std::to_string(stack->GetLoopMode()));
    for (uint32_t index = 0; index < stack->GetMilestones()->GetSize(); index++)
    {
      GRPANIMATIONSTACKMILESTONE* milestone = stack->GetMilestone(index);
      // Sound milestones are no part of the file, nor the names of the others.
      if (milestone->GetType() != GRPANIMATIONSTACKMILESTONE_NOTIFY)
        continue;
      // The line carries neither name nor index. Milestones are told apart by their order, and one
      // that was passed over leaves no gap in the numbering.
      Add(name + " milestone disabled " + std::to_string(milestone->IsDisabled()) +
          " passes " + std::to_string(milestone->GetPasses()) + " frames " + Bits(milestone->GetStartFrame()) + " " +
          Bits(milestone->GetEndFrame()) + " times " + std::to_string(milestone->GetStartTime()) + " " +
          std::to_string(milestone->GetEndTime()) + " parameter " + Bits(milestone->GetParameter()) + " stack " +
          Name(milestone->GetStack()));
    }
    for (uint32_t index = 0; index < stack->GetLayers()->GetSize(); index++)
      Layer(name, stack->GetLayer(index));
  }

  void Layer(const std::string& stack, GRPANIMATIONLAYER* layer)
  {
    const std::string name = stack + " layer " + Name(layer);
    Add(name + " active " + std::to_string(layer->IsActive()) + " loop " + std::to_string(layer->GetLoopMode()) +
        " times " + std::to_string(layer->GetMinTime()) + " " + std::to_string(layer->GetMaxTime()));
    for (uint32_t index = 0; index < layer->GetCurves()->GetSize(); index++)
    {
      GRPANIMATIONCURVE* curve = layer->GetCurves()->Get(index);
      std::string keys;
      // Each key is its time in decimal and its value as bits, paired by position; the curve needs
      // a value for every time.
      for (uint32_t key = 0; key < curve->GetKeyTimes().GetSize(); key++)
        keys += " " + std::to_string(curve->GetKeyTimes().Get(key)) + ":" + Bits(curve->GetKeyValues().Get(key));
      // The index written here is the number by which the node lines below refer to the curve.
      Add(name + " curve " + std::to_string(index) + " " + Name(curve) + " enabled " +
          std::to_string(curve->IsEnabled()) + " flags " + List(&curve->GetKeyAttrFlags()) + " data " +
          List(&curve->GetKeyAttrData()) + " counts " + List(&curve->GetKeyAttrRefCount()) + " keys" + keys);
    }
    for (uint32_t index = 0; index < layer->GetNodes()->GetSize(); index++)
    {
      GRPANIMATIONNODE* node = layer->GetNodes()->Get(index);
      std::string bindings;
      // A binding is the node's key for the curve and the curve's place in this layer's list: key
      // 1 bound to the line "curve 4" gives 1:4. The place tells curves of the same name apart,
      // which Name could not do.
      for (uint32_t binding = 0; binding < node->GetCurves()->GetSize(); binding++)
        bindings += " " + std::to_string(node->GetCurves()->GetKey(binding)) + ":" +
                    std::to_string(layer->GetCurves()->Find(node->GetCurves()->GetElement(binding)));
      // The wanted name and the link are written separately. A node that knows its target's name
      // but has no link gives "none"; a target that is not a named object gives "found -".
      GRPNAMED* target = dynamic_cast<GRPNAMED*>(node->GetTarget());
      Add(name + " node " + Name(node) + " type " + std::to_string(node->GetType()) + " target '" +
          Text(node->GetTargetName()->Get()) + "' " + (node->GetTarget() ? "found " + Name(target) : "none") +
          " curves" + bindings);
    }
  }

  void Logic(AI::LOGIC* logic)
  {
    Add("logic " + Name(logic));
    for (uint32_t index = 0; index < logic->GetControllers()->GetSize(); index++)
    {
      AI::CONTROLLER* controller = logic->GetControllers()->Get(index);
      const std::string name = "controller " + Name(controller);
      // The current state is run-time position as well as data: outlines of two objects match only
      // if their controllers stand in the same state when the lines are taken.
      Add(name + " object " + Name(controller->GetObject()) + " default " +
          std::to_string(controller->GetDefaultStateID()) + " current " +
          std::to_string(controller->GetCurrentStateID()));
      XMAP<uint32_t, AI::COMMAND*>* commands = controller->GetKeyCommands();
      for (uint32_t entry = 0; entry < commands->GetSize(); entry++)
      {
        AI::COMMAND* command = commands->GetElement(entry);
        std::string pairs;
        for (uint32_t pair = 0; pair < command->GetOverlayStatuses()->GetSize(); pair++)
          pairs += " " + std::to_string(command->GetOverlayStatuses()->GetKey(pair)) + ":" +
                   std::to_string(command->GetOverlayStatuses()->GetElement(pair));
        // As with stacks, the map key and the command's own ID are both written, so a command
        // filed under the wrong key shows.
        Add(name + " command " + std::to_string(commands->GetKey(entry)) + " id " + std::to_string(command->GetID()) +
            " type " + std::to_string(command->GetType()) + " target " + std::to_string(command->GetTarget()) +
            " overlays" + pairs);
      }
      XMAP<uint32_t, AI::STATE*>* states = controller->GetStates();
      for (uint32_t entry = 0; entry < states->GetSize(); entry++)
        State(name, states->GetKey(entry), states->GetElement(entry));
      XMAP<uint32_t, AI::OVERLAY*>* overlays = controller->GetOverlays();
      for (uint32_t entry = 0; entry < overlays->GetSize(); entry++)
      {
        AI::OVERLAY* overlay = overlays->GetElement(entry);
        std::string links;
        for (uint32_t link = 0; link < overlay->GetLinkedOverlays()->GetSize(); link++)
          links += " " + std::to_string(overlay->GetLinkedOverlays()->GetKey(link)) + ":" +
                   std::to_string(overlay->GetLinkedOverlays()->GetElement(link));
        // The animation stack is given by number, not by name; the accept and reject lists keep
        // their order, and the links are key and value pairs in map order.
        Add(name + " overlay " + std::to_string(overlays->GetKey(entry)) + " " + Name(overlay) + " stack " +
            std::to_string(overlay->GetAnimationID()) + " status " + std::to_string(overlay->GetStatus()) +
            " valid " + List(overlay->GetValidStates()) + " accepts " + List(overlay->GetAcceptList()) +
            " rejects " + List(overlay->GetRejectList()) + " links" + links);
      }
    }
  }

  // The first track only: the format stores no other.
  void State(const std::string& controller, uint32_t key, AI::STATE* state)
  {
    const std::string name = controller + " state " + std::to_string(key) + " " + Name(state);
    // Tracks is 0 or 1, not a count: a state with three tracks and the same state read back with
    // one both give 1, while a state that lost its only track gives 0.
    Add(name + " id " + std::to_string(state->GetID()) + " accepts " + List(state->GetAcceptList()) + " tracks " +
        std::to_string(!state->GetTracks()->IsEmpty()));
    if (state->GetTracks()->IsEmpty())
      return;
    XVECTOR<AI::ANIMATION*>* steps = state->GetTracks()->Get(0)->GetAnimations();
    for (uint32_t index = 0; index < steps->GetSize(); index++)
    {
      AI::ANIMATION* step = steps->Get(index);
      std::string attached;
      // Attached animations are reduced to their stack IDs; their loops, flags and other values
      // are not compared.
      for (uint32_t other = 0; other < step->GetAttachedAnimations()->GetSize(); other++)
        attached += " " + std::to_string(step->GetAttachedAnimations()->Get(other)->GetStackID());
      Add(name + " step " + Name(step) + " stack " + std::to_string(step->GetStackID()) + " loops " +
          std::to_string(step->GetLoops()) + " milestone " + std::to_string(step->GetMilestone()) + " done " +
          std::to_string(step->IsDone()) + " flags " + std::to_string(step->GetStartFlags()) + " " +
          std::to_string(step->GetEndFlags()) + " acceptance " + std::to_string(step->GetAcceptance()) +
          " owner " + Name(step->GetOwnerState()) + " attached" + attached);
    }
  }

  void Library()
  {
    // This is the library shared by the whole process, not just what the object uses. Materials
    // left from an earlier load would appear as extra lines, so empty the library between the two
    // loads being compared.
    GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
    XMAP<XFSTRING*, GRPMATERIAL*> materials = library->GetMaterials();
    for (uint32_t index = 0; index < materials.GetSize(); index++)
    {
      GRPMATERIAL* material = materials.GetElement(index);
      GRPMATERIALATTRIBUTES& attributes = material->GetAttributes();
      std::string layers;
      // Each layer is its key and the texture's name; the texture's own values follow in the
      // texture lines.
      for (uint32_t layer = 0; layer < material->GetLayers().GetSize(); layer++)
        layers += " " + std::to_string(material->GetLayers().GetKey(layer)) + ":" +
                  Name(material->GetLayers().GetElement(layer));
      Add("material " + Name(material) + " values " + Bits(attributes.GetValueA()) + " " +
          Bits(attributes.GetShininessExponent()) + " " + Bits(attributes.GetValueB()) + " " +
          Bits(attributes.GetShininess()) + " " + Bits(attributes.GetSpecularFactor()) + " " +
          Bits(attributes.GetDiffuseFactor()) + " " + Bits(attributes.GetOpacity()) + " colours " +
          Color(attributes.GetAmbient()) + Color(attributes.GetDiffuse()) + Color(attributes.GetSpecular()) +
          Color(attributes.GetEmissive()) + " layers" + layers);
    }
    XMAP<XFSTRING*, GRPTEXTURE*> textures = library->GetTextures();
    for (uint32_t index = 0; index < textures.GetSize(); index++)
    {
      GRPTEXTURE* texture = textures.GetElement(index);
      // Only the last part of the file path is compared, so the same texture found in another
      // folder gives the same line.
      Add("texture " + Name(texture) + " type " + std::to_string(texture->GetType()) + " size " +
          Bits(texture->GetWidth()) + " " + Bits(texture->GetHeight()) + " file '" +
          BaseName(Text(texture->GetFileName().Get())) + "'");
    }
  }

  // Both kinds of slash separate folders, whatever the platform: maps\body.png and maps/body.png
  // both give body.png. A path without a slash is returned whole, and one that ends in a slash
  // gives an empty name.
  static std::string BaseName(const std::string& path)
  {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }

  std::vector<std::string> lines;
};
} // namespace zeftest
