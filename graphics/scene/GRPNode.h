// A transform in the scene graph: position, rotation in degrees and scale, the pivots and offsets of
// the 3D file formats, an optional geometric transform, a parent link and the cached local and world
// matrices, with visibility, user properties and further animation targets.
#pragma once

#include "GRPAttacheable.h"
#include "GRPInterfaceAnimable.h"
#include "GRPMaterial.h"
#include "GRPMaterialAttributes.h"
#include "GRPMatrix.h"
#include "GRPUserDataContainer.h"
#include "GRPVector.h"

// How Update composes the local matrix.
enum GRPNODE_TRANSFORMMODE : int32_t
{
  GRPNODE_TRANSFORMMODE_CACHED = 0,    // T·R·S, axis rotations rebuilt only when their angle changed
  GRPNODE_TRANSFORMMODE_GEOMETRIC = 1, // T·R·S, plus a geometric matrix the elements apply below it
  GRPNODE_TRANSFORMMODE_PIVOTS = 2,    // the full pivot and offset chain of the interchange formats
};

// The node's animated properties (SetAnimationValue types).
enum GRPNODE_ANIMATION : int32_t
{
  GRPNODE_ANIMATION_TRANSLATION = 1,
  GRPNODE_ANIMATION_ROTATION = 2,
  GRPNODE_ANIMATION_SCALING = 3,
  GRPNODE_ANIMATION_VISIBILITY = 4,
  GRPNODE_ANIMATION_DIFFUSEFACTOR = 6,
  GRPNODE_ANIMATION_USERVALUE = 21,
};

class GRPNODE : public GRPINTERFACEANIMABLE, public GRPATTACHEABLE
{
public:
  // Named "unnassigned", class tag GRPNAMEDCLASSTAG_NODE; counted in the frame statistics while it lives.
  GRPNODE();
  // Publishes GRPMSG_DESTROYED while the node is complete; whatever still hangs on it is detached.
  ~GRPNODE() override;

  // ---- Structure ----
  // Hangs this node below the parent. False for null, when the parent refuses, and when the parent
  // is this node or hangs below it (traced); nothing changes then.
  bool LinkTo(GRPNODE* parent);
  bool SetAnimationValue(int32_t type, int32_t channel, double value, double base) override;
  // Whether children may hang on this node: nodes always accept.
  virtual bool AcceptLink();
  // False, with a trace line, when linking the child here would make it its own ancestor.
  virtual bool CheckLink(GRPNODE* child);

  int32_t GetSubjectType() override;
  // True; the node reacts to no notification.
  // Calls out to nothing: a node only forgets a part, target or child it is told went.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;
  void Clean() override;

  // ---- Transform ----
  void SetPosition(float x, float y, float z);
  // Degrees.
  void SetRotation(float x, float y, float z);
  void SetScale(float x, float y, float z);
  void SetScale(float s);
  GRPVECTOR* GetPosition() { return &position; }
  GRPVECTOR* GetRotation() { return &rotation; }
  GRPVECTOR* GetScale() { return &scale; }

  // The geometric transform of GRPNODE_TRANSFORMMODE_GEOMETRIC; takes effect at the next UpdateLocalMatrix.
  void SetGeometricTranslation(float x, float y, float z);
  void SetGeometricRotation(float x, float y, float z);
  void SetGeometricScale(float x, float y, float z);
  void SetGeometricScale(float s);
  GRPVECTOR* GetGeometricTranslation() { return &geometrictranslation; }
  GRPVECTOR* GetGeometricRotation() { return &geometricrotation; }
  GRPVECTOR* GetGeometricScale() { return &geometricscaling; }
  // Which geometric parts the file gave.
  void SetGeometricPresence(bool translation, bool rotation, bool scaling);
  bool HasGeometricTranslation() const { return geometrictranslationpresent; }
  bool HasGeometricRotation() const { return geometricrotationpresent; }
  bool HasGeometricScaling() const { return geometricscalingpresent; }
  // The geometric matrix differs from the identity (set by UpdateLocalMatrix in
  // GRPNODE_TRANSFORMMODE_GEOMETRIC).
  bool HasGeometricTransform() const { return hasgeometrictransform; }
  void SetHasGeometricTransform(bool on) { hasgeometrictransform = on; }

  // Pivots and offsets of GRPNODE_TRANSFORMMODE_PIVOTS and the pre- and post-rotation (degrees); they take
  // effect at the next UpdateLocalMatrix.
  GRPVECTOR* GetRotationOffset() { return &rotationoffset; }
  GRPVECTOR* GetRotationPivot() { return &rotationpivot; }
  GRPVECTOR* GetScalingOffset() { return &scalingoffset; }
  GRPVECTOR* GetScalingPivot() { return &scalingpivot; }
  GRPVECTOR* GetPreRotation() { return &prerotation; }
  GRPVECTOR* GetPostRotation() { return &postrotation; }
  void SetPreRotationEnabled(bool on) { prerotationenabled = on; }
  bool IsPreRotationEnabled() const { return prerotationenabled; }
  void SetPostRotationEnabled(bool on) { postrotationenabled = on; }
  bool IsPostRotationEnabled() const { return postrotationenabled; }
  // Which pivot vectors the file gave; stored for the loaders, the compositions read the vectors.
  void SetPivotsGiven(bool rotationoffset, bool rotationpivot, bool scalingoffset, bool scalingpivot);
  bool IsRotationOffsetGiven() const { return rotationoffsetgiven; }
  bool IsRotationPivotGiven() const { return rotationpivotgiven; }
  bool IsScalingOffsetGiven() const { return scalingoffsetgiven; }
  bool IsScalingPivotGiven() const { return scalingpivotgiven; }

  // The texture transform that drawable elements on the node apply while it is enabled.
  void SetTextureTranslation(float x, float y, float z);
  void SetTextureRotation(float x, float y, float z);
  void SetTextureScale(float x, float y, float z);
  void SetTextureScale(float s);
  GRPVECTOR* GetTextureTranslation() { return &texturetranslation; }
  GRPVECTOR* GetTextureRotation() { return &texturerotation; }
  GRPVECTOR* GetTextureScale() { return &texturescale; }
  void SetTextureTransformEnabled(bool on) { texturetransformenabled = on; }
  bool IsTextureTransformEnabled() const { return texturetransformenabled; }

  // GRPNODE_TRANSFORMMODE; set by the loaders before UpdateLocalMatrix.
  void SetTransformMode(int32_t mode) { transformmode = mode; }
  int32_t GetTransformMode() const { return transformmode; }
  // The 3D file's inheritance type and the two values the ZEF format keeps with the node; stored only.
  void SetInheritType(int32_t type) { inherittype = type; }
  int32_t GetInheritType() const { return inherittype; }
  void SetFormatFlag(bool on) { formatflag = on; }
  bool GetFormatFlag() const { return formatflag; }
  void SetFormatValue(int32_t value) { formatvalue = value; }
  int32_t GetFormatValue() const { return formatvalue; }
  // Set by the loaded object for the nodes it made.
  void SetCreatedByObject(bool on) { createdbyobject = on; }
  bool IsCreatedByObject() const { return createdbyobject; }

  GRPMATRIX* GetLocalMatrix() { return &localmatrix; }
  GRPMATRIX* GetGeometricMatrix() { return &geometricmatrix; }
  // The combined rotation of the last composition (GRPNODE_TRANSFORMMODE_PIVOTS: the rotation with its pivot
  // chain).
  GRPMATRIX* GetRotationMatrix() { return &rotationmatrix; }
  // The node's placement: the world matrix with a parent, else the local matrix.
  GRPMATRIX* GetWorldMatrixPointer();
  GRPMATRIXSTACK* GetMatrixStack() { return &matrixstack; }
  // The point through the placement matrix.
  GRPVECTOR TransformPoint(const GRPVECTOR& point);
  GRPVECTOR GetWorldPosition();

  // Takes over the transform values, pivots, flags, visibility and mode of the other node, then
  // prepares the load-time matrices.
  void CopyTransformFrom(GRPNODE* other);

  // The changed flags and the dirty flag; the setters raise them.
  void SetDirty(bool on) { dirty = on; }
  bool IsDirty() const { return dirty; }
  bool IsWorldChanged() const { return worldchanged; }
  void SetWorldChanged(bool on) { worldchanged = on; }
  bool IsPositionChanged() const { return positionchanged; }
  bool IsRotationChanged() const { return rotationchanged; }
  bool IsScaleChanged() const { return scalechanged; }
  void SetChanged(bool positionflag, bool rotationflag, bool scaleflag);

  // ---- Per-frame work ----
  // Rebuilds the local matrix when dirty, then takes the visibility in effect.
  virtual void Update();
  // Recomputes the world matrices of the parent chain down to this node.
  void UpdateWorldMatrix();
  // Rebuilds the geometric and pivot matrices of the transform mode.
  void UpdateLocalMatrix();

  // ---- Appearance ----
  // Visibility 1 or 0.
  void SetVisible(bool on);
  // Above 0.5, and, with a parent and inherited visibility, the parent visible too.
  bool IsVisible();
  void SetVisibility(double value) { visibility = value; }
  double GetVisibility() const { return visibility; }
  double GetVisibilityInEffect() const { return visibilityineffect; }
  void SetInheritVisibility(bool on) { inheritvisibility = on; }
  bool GetInheritVisibility() const { return inheritvisibility; }

  // The material is not owned. Setting one copies its attributes into the node's own (marked for
  // repacking); null clears the pointer and keeps the attributes.
  GRPMATERIAL* GetMaterial() { return material; }
  void SetMaterial(GRPMATERIAL* value);
  // The node's own attributes: used when it has no material; their diffuse factor scales the
  // material's.
  GRPMATERIALATTRIBUTES* GetMaterialAttributes() { return &materialattributes; }
  // Copies the attribute values in and marks them for repacking; the other's packed matrix is not read.
  void SetMaterialAttributes(const GRPMATERIALATTRIBUTES& attributes);

  GRPUSERDATACONTAINER* GetUserDataContainer() { return &userdata; }
  double GetUserValue() const { return uservalue; }
  // Further targets of the animated diffuse factor and user value; not owned.
  XVECTOR<GRPINTERFACEANIMABLE*>& GetLinkedAnimationTargets() { return linkedtargets; }

private:
  void ComposeCached();
  void ComposeGeometric();
  void ComposePivots();
  // R = [Pre]·Rz·Ry·Rx·[Post] from the axis matrices.
  void CombineRotation();
  void UpdateWorldMatrix(bool& changed);
  // Passes the animated value on to every linked target; stops when one's observer deletes this node.
  void ForwardAnimationValue(int32_t type, int32_t channel, double value, double base);

  int32_t transformmode;
  double uservalue;
  bool createdbyobject;
  bool hasgeometrictransform;
  bool geometrictranslationpresent;
  bool geometricscalingpresent;
  bool geometricrotationpresent;
  bool rotationoffsetgiven;
  bool rotationpivotgiven;
  bool scalingoffsetgiven;
  bool scalingpivotgiven;
  bool prerotationenabled;
  bool postrotationenabled;
  bool texturetransformenabled;
  bool dirty;
  bool worldchanged;
  double visibility;
  double visibilityineffect;
  bool inheritvisibility;
  GRPMATERIAL* material;
  GRPMATERIALATTRIBUTES materialattributes;
  int32_t inherittype;
  bool formatflag;
  int32_t formatvalue;
  bool positionchanged;
  bool rotationchanged;
  bool scalechanged;
  XVECTOR<GRPINTERFACEANIMABLE*> linkedtargets;
  GRPUSERDATACONTAINER userdata;

  GRPVECTOR position;
  GRPVECTOR rotation;
  GRPVECTOR scale;
  GRPVECTOR lastrotation;
  GRPVECTOR rotationoffset;
  GRPVECTOR rotationpivot;
  GRPVECTOR scalingoffset;
  GRPVECTOR scalingpivot;
  GRPVECTOR prerotation;
  GRPVECTOR postrotation;
  GRPVECTOR geometrictranslation;
  GRPVECTOR geometricrotation;
  GRPVECTOR geometricscaling;
  GRPVECTOR texturetranslation;
  GRPVECTOR texturerotation;
  GRPVECTOR texturescale;

  GRPMATRIX localmatrix;
  GRPMATRIX worldmatrix;
  GRPMATRIX geometricmatrix;
  GRPMATRIX rotationmatrix;
  // Kept between updates: the components of GRPNODE_TRANSFORMMODE_CACHED and _GEOMETRIC ...
  GRPMATRIX translationmatrix;
  GRPMATRIX scalematrix;
  GRPMATRIX rotationx;
  GRPMATRIX rotationy;
  GRPMATRIX rotationz;
  GRPMATRIX prematrix;
  GRPMATRIX postmatrix;
  GRPMATRIX translationrotation;
  // ... and the pivot chain of GRPNODE_TRANSFORMMODE_PIVOTS: Roff·Rp·Rpre, Rpost·Rp⁻¹·Soff·Sp and the parts
  // they are made of.
  GRPMATRIX rotationoffsetmatrix;
  GRPMATRIX rotationpivotmatrix;
  GRPMATRIX rotationpivotinverse;
  GRPMATRIX pivotprerotation;
  GRPMATRIX pivotpostrotation;
  GRPMATRIX scalingoffsetmatrix;
  GRPMATRIX scalingpivotmatrix;
  GRPMATRIX scalingpivotinverse;
  GRPMATRIX offsetpivot;
  GRPMATRIX offsetpivotpre;
  GRPMATRIX pivotinversescaling;
  GRPMATRIX postpivotinversescaling;
  GRPMATRIXSTACK matrixstack;
};
