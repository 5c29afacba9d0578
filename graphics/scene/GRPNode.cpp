/*
 * Turns a node's position, rotation and scale into a local matrix, and the local matrices along a
 * parent chain into a world matrix. Setters and animation values only store numbers and raise
 * flags; Update then composes the local matrix in the way the transform mode selects and marks the
 * world as changed. UpdateWorldMatrix reads that mark, so Update has to run first on the nodes of
 * the chain. Pre-rotations, post-rotations, pivots and the geometric transform take a separate
 * route: UpdateLocalMatrix builds their matrices, and the composing methods reuse them until it is
 * called again. Visibility and material values are kept beside the transform and do not enter the
 * matrices.
 */
#include "GRPNode.h"

#include "GRPWalk.h"
#include "GRPFrameStatistics.h"
#include "XTrace.h"

#include <cstdint>

// The class tag is stored after Clean has put the other members into their starting state. The
// node is counted here and taken off the count in the destructor.
GRPNODE::GRPNODE()
{
  SetName(XT("unnassigned"));
  GRPNODE::Clean();
  SetClassTag(GRPNAMEDCLASSTAG_NODE);
  GRPFRAMESTATISTICS::AddNodes(1);
}

GRPNODE::~GRPNODE()
{
  // A child must not keep a pointer to a parent that is gone, whoever forgot to detach it.
  XVECTOR<GRPOBSERVER*>& observers = GetObservers();
  for (uint32_t index = 0; index < observers.GetSize(); index++)
  {
    GRPATTACHEABLE* child = dynamic_cast<GRPATTACHEABLE*>(observers.FastGet(index));
    // Observers need not be children: the cast drops those that cannot be attached at all, and the
    // parent test drops those that merely watch this node.
    if (child && child->GetParent() == this)
    {
      child->Detach();
    }
  }
  // Sent after the children are detached, so a receiver no longer finds them hanging on this node.
  Publish(GRPMSG_DESTROYED);
  GRPFRAMESTATISTICS::AddNodes(-1);
}

bool GRPNODE::LinkTo(GRPNODE* parent)
{
  // Every refusal comes before SetParent, so a refused link leaves the present parent in place.
  // CheckLink is asked of the new parent with this node as the child; the other way round it would
  // test for the opposite loop.
  if (!parent || !parent->AcceptLink() || !parent->CheckLink(this))
  {
    return false;
  }
  if (!SetParent(parent))
  {
    return false;
  }
  // The parent's next Update marks its world changed, so the whole subtree is recomputed.
  parent->dirty = true;
  return true;
}

bool GRPNODE::AcceptLink()
{
  return true;
}

bool GRPNODE::CheckLink(GRPNODE* child)
{
  // Example: hand hangs below arm, arm below root. root.LinkTo(hand) asks hand.CheckLink(root);
  // root is an ancestor of hand, so the link is refused. A null child passes, since it cannot
  // close a loop.
  if (!child || !child->IsAncestorOf(this))
  {
    return true;
  }
  const XFSTRING* name = child->GetName();
  // The address is cut to 32 bits to match the %x in the format, so on a 64-bit platform the trace
  // shows only its lower half.
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Error: recursive linking detected on node: %x %s"),
                     static_cast<uint32_t>(reinterpret_cast<uintptr_t>(child)),
                     name->IsEmpty() ? XT(" unknown ") : name->Get());
  return false;
}

int32_t GRPNODE::GetSubjectType()
{
  return GRPSUBJECTTYPE_NODE;
}

bool GRPNODE::Notify(int32_t, GRPSUBJECT*)
{
  return true;
}

// Puts the node into the state of a fresh one. The dirty flag and the three changed flags start
// raised, so the first Update composes everything from the values set by then.
void GRPNODE::Clean()
{
  GRPATTACHEABLE::Clean();
  SetGUID(0);

  transformmode = GRPNODE_TRANSFORMMODE_CACHED;
  uservalue = 0.0;
  createdbyobject = false;
  hasgeometrictransform = false;
  geometrictranslationpresent = false;
  geometricscalingpresent = false;
  geometricrotationpresent = false;
  rotationoffsetgiven = false;
  rotationpivotgiven = false;
  scalingoffsetgiven = false;
  scalingpivotgiven = false;
  prerotationenabled = false;
  postrotationenabled = false;
  texturetransformenabled = false;
  dirty = true;
  worldchanged = true;
  visibility = 1.0;
  visibilityineffect = 1.0;
  inheritvisibility = true;
  // The material is not owned, so dropping the pointer is all there is to do.
  material = nullptr;
  materialattributes.Clean();
  inherittype = 1;
  formatflag = true;
  formatvalue = 0;
  positionchanged = true;
  rotationchanged = true;
  scalechanged = true;
  linkedtargets.DeleteAll();
  userdata.Clear();

  position.Set(0.0f, 0.0f, 0.0f);
  rotation.Set(0.0f, 0.0f, 0.0f);
  scale.Set(1.0f, 1.0f, 1.0f);
  // Has to agree with the axis matrices, which become the identity below: ComposeCached rebuilds
  // an axis only when its angle differs from this record. Resetting one without the other would
  // leave a stale axis rotation in use.
  lastrotation.Set(0.0f, 0.0f, 0.0f);
  rotationoffset.Set(0.0f, 0.0f, 0.0f);
  rotationpivot.Set(0.0f, 0.0f, 0.0f);
  scalingoffset.Set(0.0f, 0.0f, 0.0f);
  scalingpivot.Set(0.0f, 0.0f, 0.0f);
  prerotation.Set(0.0f, 0.0f, 0.0f);
  postrotation.Set(0.0f, 0.0f, 0.0f);
  geometrictranslation.Set(0.0f, 0.0f, 0.0f);
  geometricrotation.Set(0.0f, 0.0f, 0.0f);
  // Zero here, unlike the ordinary scale of 1. UpdateLocalMatrix reads it only when
  // geometricscalingpresent is set, so set a value before raising that flag.
  geometricscaling.Set(0.0f, 0.0f, 0.0f);
  texturetranslation.Set(0.0f, 0.0f, 0.0f);
  texturerotation.Set(0.0f, 0.0f, 0.0f);
  texturescale.Set(1.0f, 1.0f, 1.0f);

  GRPMATRIX* identities[] = {&localmatrix,
                             &geometricmatrix,
                             &rotationmatrix,
                             &translationmatrix,
                             &scalematrix,
                             &rotationx,
                             &rotationy,
                             &rotationz,
                             &prematrix,
                             &postmatrix,
                             &translationrotation,
                             &rotationoffsetmatrix,
                             &rotationpivotmatrix,
                             &rotationpivotinverse,
                             &pivotprerotation,
                             &pivotpostrotation,
                             &scalingoffsetmatrix,
                             &scalingpivotmatrix,
                             &scalingpivotinverse,
                             &offsetpivot,
                             &offsetpivotpre,
                             &pivotinversescaling,
                             &postpivotinversescaling};
  for (GRPMATRIX* matrix : identities)
  {
    matrix->LoadIdentity();
  }
}

// Two flags are needed: positionchanged tells the composition which part to rebuild, and dirty
// makes Update compose at all. Writing through GetPosition raises neither.
void GRPNODE::SetPosition(float x, float y, float z)
{
  position.Set(x, y, z);
  positionchanged = true;
  dirty = true;
}

void GRPNODE::SetRotation(float x, float y, float z)
{
  rotation.Set(x, y, z);
  rotationchanged = true;
  dirty = true;
}

void GRPNODE::SetScale(float x, float y, float z)
{
  scale.Set(x, y, z);
  scalechanged = true;
  dirty = true;
}

// Goes through the three-value form so that the flags are raised there.
void GRPNODE::SetScale(float s)
{
  SetScale(s, s, s);
}

void GRPNODE::SetGeometricTranslation(float x, float y, float z)
{
  // No flag is raised here; UpdateLocalMatrix raises dirty when it builds the geometric matrix
  // from this value.
  geometrictranslation.Set(x, y, z);
}

void GRPNODE::SetGeometricRotation(float x, float y, float z)
{
  geometricrotation.Set(x, y, z);
}

void GRPNODE::SetGeometricScale(float x, float y, float z)
{
  geometricscaling.Set(x, y, z);
}

void GRPNODE::SetGeometricScale(float s)
{
  geometricscaling.Set(s, s, s);
}

void GRPNODE::SetGeometricPresence(bool translation, bool rotationflag, bool scaling)
{
  geometrictranslationpresent = translation;
  geometricrotationpresent = rotationflag;
  geometricscalingpresent = scaling;
}

void GRPNODE::SetPivotsGiven(bool rotationoffsetflag, bool rotationpivotflag, bool scalingoffsetflag,
                             bool scalingpivotflag)
{
  rotationoffsetgiven = rotationoffsetflag;
  rotationpivotgiven = rotationpivotflag;
  scalingoffsetgiven = scalingoffsetflag;
  scalingpivotgiven = scalingpivotflag;
}

void GRPNODE::SetTextureTranslation(float x, float y, float z)
{
  // The texture transform is not part of the local matrix, so dirty stays as it is.
  texturetranslation.Set(x, y, z);
}

void GRPNODE::SetTextureRotation(float x, float y, float z)
{
  texturerotation.Set(x, y, z);
}

void GRPNODE::SetTextureScale(float x, float y, float z)
{
  texturescale.Set(x, y, z);
}

void GRPNODE::SetTextureScale(float s)
{
  texturescale.Set(s, s, s);
}

GRPMATRIX* GRPNODE::GetWorldMatrixPointer()
{
  // UpdateWorldMatrix writes worldmatrix only for a node with a parent. For a root the local
  // matrix already is the placement.
  return GetParent() ? &worldmatrix : &localmatrix;
}

GRPVECTOR GRPNODE::TransformPoint(const GRPVECTOR& point)
{
  return GetWorldMatrixPointer()->TransformPoint(point);
}

// Reads the matrix as last computed. After a SetPosition the answer stays the old one until
// Update, and for a child also UpdateWorldMatrix, has run.
GRPVECTOR GRPNODE::GetWorldPosition()
{
  return TransformPoint(GRPVECTOR_ORIGIN);
}

void GRPNODE::CopyTransformFrom(GRPNODE* other)
{
  if (!other || other == this)
  {
    return;
  }
  // The setters are used rather than plain assignment because they raise the changed flags;
  // without those the composition would keep this node's old component matrices.
  SetPosition(other->position.x, other->position.y, other->position.z);
  SetRotation(other->rotation.x, other->rotation.y, other->rotation.z);
  SetScale(other->scale.x, other->scale.y, other->scale.z);
  prerotation = other->prerotation;
  postrotation = other->postrotation;
  prerotationenabled = other->prerotationenabled;
  postrotationenabled = other->postrotationenabled;
  geometrictranslationpresent = other->geometrictranslationpresent;
  geometricrotationpresent = other->geometricrotationpresent;
  geometricscalingpresent = other->geometricscalingpresent;
  visibility = other->visibility;
  geometricmatrix = other->geometricmatrix;
  geometrictranslation = other->geometrictranslation;
  geometricrotation = other->geometricrotation;
  geometricscaling = other->geometricscaling;
  formatvalue = other->formatvalue;
  inherittype = other->inherittype;
  formatflag = other->formatflag;
  // The pivot chain travels whole: the vectors are what GRPNODE_TRANSFORMMODE_PIVOTS composes with, the flags
  // say which of them the file gave.
  rotationoffsetgiven = other->rotationoffsetgiven;
  rotationpivotgiven = other->rotationpivotgiven;
  scalingoffsetgiven = other->scalingoffsetgiven;
  scalingpivotgiven = other->scalingpivotgiven;
  rotationoffset = other->rotationoffset;
  rotationpivot = other->rotationpivot;
  scalingoffset = other->scalingoffset;
  scalingpivot = other->scalingpivot;
  transformmode = other->transformmode;
  dirty = true;
  // Comes last because it builds from the mode, presence flags and vectors copied above. The local
  // matrix itself still waits for the next Update.
  UpdateLocalMatrix();
}

void GRPNODE::SetChanged(bool positionflag, bool rotationflag, bool scaleflag)
{
  positionchanged = positionflag;
  rotationchanged = rotationflag;
  scalechanged = scaleflag;
}

// Composes only when something was changed since the last call. An unknown mode leaves the local
// matrix as it was, but still lowers dirty and marks the world as changed.
void GRPNODE::Update()
{
  if (dirty)
  {
    switch (transformmode)
    {
    case GRPNODE_TRANSFORMMODE_CACHED:
      ComposeCached();
      break;
    case GRPNODE_TRANSFORMMODE_GEOMETRIC:
      ComposeGeometric();
      break;
    case GRPNODE_TRANSFORMMODE_PIVOTS:
      ComposePivots();
      break;
    default:
      break;
    }
    worldchanged = true;
    dirty = false;
  }
  // Outside the dirty test because SetVisible and SetVisibility do not raise dirty.
  visibilityineffect = visibility;
}

void GRPNODE::UpdateWorldMatrix()
{
  bool changed = false;
  UpdateWorldMatrix(changed);
}

// Climbs to the root first, then multiplies on the way back down, so the parent's matrix is
// current when it is used. The flag is shared by the whole climb: once one ancestor has changed,
// every node below it in this chain is recomputed. Example: only the root moved; its worldchanged
// raises the flag, and child and grandchild both multiply again although their own marks are down.
void GRPNODE::UpdateWorldMatrix(bool& changed)
{
  GRPNODE* parent = GetParent();
  if (parent)
  {
    parent->UpdateWorldMatrix(changed);
  }
  // The mark is read but not lowered. Siblings climb through the same parent, and the second would
  // miss the change if the first had cleared it; it stays up until SetWorldChanged(false).
  if (worldchanged)
  {
    changed = true;
  }
  if (parent && changed)
  {
    worldmatrix.GetMultiplication(*parent->GetWorldMatrixPointer(), localmatrix);
  }
}

void GRPNODE::UpdateLocalMatrix()
{
  // What is rebuilt here is part of the local matrix: the next Update composes it again.
  dirty = true;
  // Pre- and post-rotation enter through CombineRotation, which the first two modes call only when
  // this flag is up.
  rotationchanged = true;
  geometricmatrix.LoadIdentity();
  if (transformmode == GRPNODE_TRANSFORMMODE_GEOMETRIC)
  {
    hasgeometrictransform = false;
    GRPMATRIX part;
    // The geometric matrix is built as T·R·S from the parts marked present. The flag follows
    // presence, not value: a given translation of 0, 0, 0 still sets hasgeometrictransform.
    if (geometrictranslationpresent)
    {
      hasgeometrictransform = true;
      geometricmatrix.BuildTranslation(geometrictranslation);
    }
    if (geometricrotationpresent)
    {
      hasgeometrictransform = true;
      part.BuildRotation(geometricrotation);
      // The target is also an operand here and in several products below, so GetMultiplication has
      // to cope with writing over its own input.
      geometricmatrix.GetMultiplication(geometricmatrix, part);
    }
    if (geometricscalingpresent)
    {
      hasgeometrictransform = true;
      part.BuildScale(geometricscaling);
      geometricmatrix.GetMultiplication(geometricmatrix, part);
    }
  }
  // Mode 0 composes with the same pre- and post-rotation, so it needs them built too (left alone, they
  // would stay the identity or whatever an earlier preparation built).
  if (transformmode == GRPNODE_TRANSFORMMODE_CACHED || transformmode == GRPNODE_TRANSFORMMODE_GEOMETRIC)
  {
    if (prerotationenabled)
    {
      prematrix.BuildRotation(prerotation);
    }
    if (postrotationenabled)
    {
      postmatrix.BuildRotation(postrotation);
    }
  }
  else if (transformmode == GRPNODE_TRANSFORMMODE_PIVOTS)
  {
    rotationoffsetmatrix.BuildTranslation(rotationoffset);
    rotationpivotmatrix.BuildTranslation(rotationpivot);
    pivotprerotation.BuildRotation(prerotation);
    pivotpostrotation.BuildRotation(postrotation);
    // A translation always has an inverse.
    rotationpivotinverse = rotationpivotmatrix;
    rotationpivotinverse.Inverse();
    scalingoffsetmatrix.BuildTranslation(scalingoffset);
    scalingpivotmatrix.BuildTranslation(scalingpivot);
    scalingpivotinverse = scalingpivotmatrix;
    scalingpivotinverse.Inverse();

    // Both variants, with and without pre- or post-rotation, are prepared, and ComposePivots picks
    // one by the enabled flags. This leaves it fewer products to compute on each update.
    offsetpivot.GetMultiplication(rotationoffsetmatrix, rotationpivotmatrix);
    offsetpivotpre.GetMultiplication(offsetpivot, pivotprerotation);
    postpivotinversescaling.GetMultiplication(pivotpostrotation, rotationpivotinverse);
    postpivotinversescaling.GetMultiplication(postpivotinversescaling, scalingoffsetmatrix);
    postpivotinversescaling.GetMultiplication(postpivotinversescaling, scalingpivotmatrix);
    pivotinversescaling.GetMultiplication(rotationpivotinverse, scalingoffsetmatrix);
    pivotinversescaling.GetMultiplication(pivotinversescaling, scalingpivotmatrix);
  }
}

// Local matrix = T·R·S, so scale acts on a point first and translation last. Example without
// rotation: scale 2 and position (10, 0, 0) take the point (1, 0, 0) to (2, 0, 0) and then to (12,
// 0, 0).
void GRPNODE::ComposeCached()
{
  if (scalechanged)
  {
    scalematrix.BuildScale(scale);
    scalechanged = false;
  }
  if (rotationchanged)
  {
    // Each axis is compared with the angle its matrix was built from. If only y goes from 30 to 31
    // degrees, rotationy alone is rebuilt, while x and z are reused.
    if (rotation.x != lastrotation.x)
    {
      rotationx.BuildRotationX(rotation.x);
      lastrotation.x = rotation.x;
    }
    if (rotation.y != lastrotation.y)
    {
      rotationy.BuildRotationY(rotation.y);
      lastrotation.y = rotation.y;
    }
    if (rotation.z != lastrotation.z)
    {
      rotationz.BuildRotationZ(rotation.z);
      lastrotation.z = rotation.z;
    }
    // Runs even when no angle differs, because the flag may have been raised by UpdateLocalMatrix
    // for a new pre- or post-rotation.
    CombineRotation();
    rotationchanged = false;
  }
  if (positionchanged)
  {
    translationmatrix.BuildTranslation(position);
    positionchanged = false;
  }
  translationrotation.GetMultiplication(translationmatrix, rotationmatrix);
  localmatrix.GetMultiplication(translationrotation, scalematrix);
}

// Composes T·R·S like the cached mode, but rebuilds all three axes whenever the rotation changed.
// The geometric matrix is left out of the product, so children do not inherit it through the world
// matrix.
void GRPNODE::ComposeGeometric()
{
  if (scalechanged)
  {
    scalematrix.BuildScale(scale);
  }
  if (rotationchanged)
  {
    rotationx.BuildRotationX(rotation.x);
    rotationy.BuildRotationY(rotation.y);
    rotationz.BuildRotationZ(rotation.z);
    // Keeps GRPNODE_TRANSFORMMODE_CACHED's per-axis cache true to the axis matrices should the mode change.
    lastrotation.Set(rotation.x, rotation.y, rotation.z);
    CombineRotation();
  }
  if (positionchanged)
  {
    translationmatrix.BuildTranslation(position);
  }
  if (positionchanged || rotationchanged)
  {
    translationrotation.GetMultiplication(translationmatrix, rotationmatrix);
  }
  localmatrix.GetMultiplication(translationrotation, scalematrix);
  // The flags are lowered together at the end because the combined translation and rotation step
  // above still needs to know whether either changed.
  SetChanged(false, false, false);
}

// Local matrix = T·Roff·Rp·[Rpre]·Rz·Ry·Rx·[Rpost]·Rp⁻¹·Soff·Sp·S·Sp⁻¹, with the bracketed parts
// only when enabled. The changed flags are neither read nor lowered; everything that depends on
// position, rotation or scale is rebuilt. Example: scaling pivot (1, 0, 0), scale 2, all else
// zero. The point (3, 0, 0) goes to 2, 4 and then 5 on x, while the pivot point itself stays at 1.
void GRPNODE::ComposePivots()
{
  translationmatrix.BuildTranslation(position);
  rotationx.BuildRotationX(rotation.x);
  rotationy.BuildRotationY(rotation.y);
  rotationz.BuildRotationZ(rotation.z);
  lastrotation.Set(rotation.x, rotation.y, rotation.z);
  GRPMATRIX combined;
  combined.GetMultiplication(rotationz, rotationy);
  combined.GetMultiplication(combined, rotationx);
  scalematrix.BuildScale(scale);

  GRPMATRIX a;
  a.GetMultiplication(translationmatrix, prerotationenabled ? offsetpivotpre : offsetpivot);
  // In this mode rotationmatrix also carries the pivot terms to the right of the rotation, so it
  // is not a pure rotation when pivots or offsets are set.
  rotationmatrix.GetMultiplication(combined,
                                   postrotationenabled ? postpivotinversescaling : pivotinversescaling);
  GRPMATRIX c;
  c.GetMultiplication(scalematrix, scalingpivotinverse);
  localmatrix.GetMultiplication(a, rotationmatrix);
  localmatrix.GetMultiplication(localmatrix, c);
}

// The rightmost factor acts first: post-rotation, then x, y, z, and pre-rotation last. Matrix
// products do not commute, so the order must stay.
void GRPNODE::CombineRotation()
{
  if (prerotationenabled)
  {
    rotationmatrix.GetMultiplication(prematrix, rotationz);
    rotationmatrix.GetMultiplication(rotationmatrix, rotationy);
  }
  else
  {
    rotationmatrix.GetMultiplication(rotationz, rotationy);
  }
  rotationmatrix.GetMultiplication(rotationmatrix, rotationx);
  if (postrotationenabled)
  {
    rotationmatrix.GetMultiplication(rotationmatrix, postmatrix);
  }
}

void GRPNODE::SetVisible(bool on)
{
  visibility = on ? 1.0 : 0.0;
}

bool GRPNODE::IsVisible()
{
  // Written as a negated comparison so that NaN counts as hidden; exactly 0.5 is hidden too.
  if (!(visibility > 0.5))
  {
    return false;
  }
  GRPNODE* parent = GetParent();
  if (parent && inheritvisibility)
  {
    // The climb ends at the first hidden node, at a root, or at a node that does not inherit
    // visibility.
    return parent->IsVisible();
  }
  return true;
}

namespace
{
// The axis channels; false for any other.
bool SetAxis(GRPVECTOR& vector, int32_t channel, float value)
{
  switch (channel)
  {
  case GRPANIMATIONCHANNEL_X:
    vector.x = value;
    return true;
  case GRPANIMATIONCHANNEL_Y:
    vector.y = value;
    return true;
  case GRPANIMATIONCHANNEL_Z:
    vector.z = value;
    return true;
  default:
    return false;
  }
}
} // namespace

void GRPNODE::SetMaterial(GRPMATERIAL* value)
{
  material = value;
  if (material)
  {
    SetMaterialAttributes(material->GetAttributes());
  }
}

void GRPNODE::SetMaterialAttributes(const GRPMATERIALATTRIBUTES& attributes)
{
  // The values alone: the packed matrix is rebuilt from them anyway, and a library material's is
  // rewritten by drawing while a loader gives the material to the nodes it builds.
  materialattributes.CopyValues(attributes);
}

// Answers whether the type is known and, for translation and rotation, whether the channel names
// an axis. The base value is not used here, only passed on to linked targets.
bool GRPNODE::SetAnimationValue(int32_t type, int32_t channel, double value, double base)
{
  switch (type)
  {
  case GRPNODE_ANIMATION_TRANSLATION:
    dirty = true;
    positionchanged = true;
    return SetAxis(position, channel, static_cast<float>(value));
  case GRPNODE_ANIMATION_ROTATION:
    dirty = true;
    rotationchanged = true;
    return SetAxis(rotation, channel, static_cast<float>(value));
  case GRPNODE_ANIMATION_SCALING:
    dirty = true;
    scalechanged = true;
    // A vanishing scale would flatten the node for good: such a value is dropped.
    if (!(static_cast<float>(value) > 0.0001f))
    {
      return true;
    }
    return SetAxis(scale, channel, static_cast<float>(value));
  case GRPNODE_ANIMATION_VISIBILITY:
    dirty = true;
    visibility = value;
    return true;
  case GRPNODE_ANIMATION_DIFFUSEFACTOR:
    materialattributes.SetDiffuseFactor(static_cast<float>(value));
    // Forwarding comes after the node's own value is stored, as this node may be gone when the
    // call returns.
    ForwardAnimationValue(type, channel, value, base);
    return true;
  case GRPNODE_ANIMATION_USERVALUE:
    uservalue = value;
    ForwardAnimationValue(type, channel, value, base);
    return true;
  default:
    return false;
  }
}

// A caller must not touch any member after this returns, since a target's observer may have
// deleted the node; both callers simply return true.
void GRPNODE::ForwardAnimationValue(int32_t type, int32_t channel, double value, double base)
{
  // A text publishes as it takes a new value, and an observer may delete this node: the forwarding
  // stops there. A text that goes leaves the list (its object unlinks it) and is passed over.
  GRPWALK(this, linkedtargets, false)
      .CallEach([&](GRPINTERFACEANIMABLE* target) { target->SetAnimationValue(type, channel, value, base); });
}
