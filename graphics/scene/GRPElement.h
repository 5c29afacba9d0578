// One drawable instance of a mesh: it hangs on a node that gives it its transform and material, keeps
// the shader program that draws it, its colour, draw order, blending settings and bounding box, uploads
// its mesh to GL buffers on first draw and draws it with one indexed call. Several elements may show one
// mesh (see "How a mesh is held" below). Also the operations that rewrite its geometry: box
// recomputation, private mesh copies, merging and baking node transforms.
#pragma once

#include "GRPAttacheable.h"
#include "GRPBB.h"
#include "GRPColor.h"
#include "GRPDrawable.h"
#include "GRPMatrix.h"
#include "XOrderedList.h"
#include "XVector.h"

#include <cstdint>
#include <memory>

class GRPDEFORMER;
class GRPMESH;
class GRPNODE;
class GRPPASS;
class GRPSHADERPROGRAM;
class GRPSKIN;

// Draw priorities of elements; lower draws first.
constexpr int32_t GRPELEMENTPRIORITY_TEXT = 0; // text elements and boxes, before the scene
constexpr int32_t GRPELEMENTPRIORITY_DEFAULT = 100;
constexpr int32_t GRPELEMENTPRIORITY_QUAD = 400; // the object builder's quads, after the scene

// Blending modes of elements and passes (GRPOPENGLSTATE::SetBlendMode): the GL blend function and
// equation each stands for.
constexpr int32_t GRPBLENDINGMODE_NONE = 1;        // ZERO, ZERO, adding
constexpr int32_t GRPBLENDINGMODE_ADDITIVE = 2;    // ONE, ONE, adding
constexpr int32_t GRPBLENDINGMODE_MULTIPLYADD = 3; // DST_COLOR, ONE, adding
constexpr int32_t GRPBLENDINGMODE_SUBTRACTIVE = 4; // ONE, ONE, subtracting
constexpr int32_t GRPBLENDINGMODE_ALPHA = 5;       // SRC_ALPHA, ONE_MINUS_SRC_ALPHA, adding

class GRPELEMENT : public GRPATTACHEABLE, public GRPDRAWABLE
{
public:
  // Draw order of the passes' element lists: lower priority first, then vertex buffer, program and
  // base texture. Ties answer -1 both ways, which keeps insertion order in an XORDEREDLIST; it is no
  // strict ordering, so it must not drive a sort.
  class COMPARATOR : public XCOMPARATOR<GRPELEMENT>
  {
  public:
    // 1 when a is drawn before b, otherwise -1.
    int32_t Compare(GRPELEMENT* a, GRPELEMENT* b) override;
  };

  // Class tag GRPNAMEDCLASSTAG_ELEMENT; the defaults of Clean.
  GRPELEMENT();
  // Tells its observers first, unlinks its deformers and skin (deleting them unless it shares its mesh),
  // lets go of its mesh, leaves the subjects it watches and detaches from its node.
  ~GRPELEMENT() override;

  // A new element owning a new empty mesh; null without memory.
  static GRPELEMENT* CreateWithMesh();

  // ---- Mesh ----
  // How a mesh is held: each element that shows a mesh holds it by a share (std::shared_ptr) of its one
  // ownership, whichever element or handle it took the mesh from, and the mesh goes with its last holder.
  // So an element that lets go of a mesh in any way (SetMesh, ShareMesh, SetSharedMesh, SetMeshHandle,
  // MakeMeshOwn, its deletion) frees nothing another element shows and copies nothing, whichever of
  // them goes first. The exception is a mesh given by SetSharedMesh (or by SetMesh to an element that
  // shows such a mesh): the element only points at it, holding nothing, and whoever made it keeps it
  // alive for as long as elements show it (the object library's items do so for their instances).
  //
  // Owning is something else: an element owns the mesh it was given by SetMesh or made for itself
  // (MakeMeshOwn, and Merge or baking, which go through it); one that took it from another element, a
  // handle or SetSharedMesh shares it (IsMeshShared). That decides only what is the owner's: its
  // deformers (deleted with it), which geometry work writes into the mesh itself (a sharer works on a
  // copy) and which element a scene file writes the mesh under. Whatever owns it, a mesh is freed by
  // its last holder.
  //
  // A mesh deletes its GL buffers with itself (made on the main thread when it is first drawn): once a
  // mesh was drawn, its last holder lets go of it on the main thread.

  // The mesh shown, null for none; good while the element holds it, or, for a mesh it only points at,
  // while its maker keeps it.
  GRPMESH* GetMesh() const { return mesh.get(); }
  // Lets go of the current mesh and shows the new one, which it owns and holds (a sharer that held its
  // mesh too): the mesh goes with its last holder, so it is one no share holds yet; another element's
  // mesh is shown with ShareMesh. An element that points at a mesh it does not hold (SetSharedMesh)
  // only points at the new one, and stays shared. Giving the mesh it shows changes nothing.
  void SetMesh(GRPMESH* value);
  // Lets go of the current mesh and shows the other element's, shared: it takes that element's share
  // (or points at the mesh as that element does), so that the other element may let go of it or go
  // at any time. Sharing back a mesh this element owns, or sharing from itself or null, changes
  // nothing.
  void ShareMesh(GRPELEMENT* other);
  // Lets go of the current mesh and points at the given one, shared, without holding it: the caller
  // keeps it alive while the element shows it. Giving the mesh it holds keeps the share.
  void SetSharedMesh(GRPMESH* value);
  // Lets go of the current mesh and shows the handle's, shared, holding the handle for as long as it
  // shows that mesh; a null handle leaves the element without a mesh. A handle is made from a mesh no
  // share holds yet (a new one, or one its maker hands over), or taken from an element that holds its
  // mesh (GetMeshHandle): a second std::shared_ptr made from an element's GetMesh() would free the
  // mesh twice.
  void SetMeshHandle(std::shared_ptr<GRPMESH> handle);
  // The share the element holds its mesh by, its own mesh's included; null without a mesh or for a
  // mesh it only points at (SetSharedMesh).
  std::shared_ptr<GRPMESH> GetMeshHandle() const { return HoldsMesh() ? mesh : nullptr; }
  // The element does not own its mesh: it took it from another element, a handle or SetSharedMesh.
  bool IsMeshShared() const { return meshshared; }
  // The mesh's face list size; 0 without a mesh.
  int32_t GetNumFaces() const;
  // The mesh's SetFaceBuffers; false without a mesh.
  bool SetFaceBuffers();
  // A mesh is present and in its GL buffers.
  bool IsUploaded() const;

  // ---- Geometry ----
  GRPBB* GetBoundingBox() { return &boundingbox; }
  // The box from the mesh's vertex positions, unless it is fixed or there are no vertices.
  void UpdateBoundingBox();
  // Replaces a shared mesh by a private copy of its arrays (no faces), which the element owns. False,
  // nothing changed, when the mesh is not shared or missing, or when memory runs out.
  bool MakeMeshOwn();
  // Appends the other element's vertices and indices to this mesh; a shared mesh on either side is
  // baked through a private copy first. False for a missing mesh, more vertices than 16-bit indices
  // address, or no memory; this element's geometry is then as it was.
  bool Merge(GRPELEMENT* other);
  // BakePosition with translationonly, else BakeFullTransform.
  bool BakeTransform(bool translationonly);
  // Adds the node position to every vertex, then resets the node's position and scale (the scale is
  // dropped, not baked).
  bool BakePosition();
  // Applies the node's local and geometric transform to the vertices (normals by its rotation) and
  // resets the node's transform. Never writes into a shared mesh: false when no private copy can be
  // made.
  bool BakeFullTransform();

  // ---- Node, program and appearance ----
  GRPNODE* GetNode() const { return node; }
  // With a node already set: detaches from the attachable parent and clears the node, whatever is
  // passed. Otherwise keeps the node, watches it and flags it dirty; a node deleted later is forgotten.
  void SetNode(GRPNODE* value);
  GRPSHADERPROGRAM* GetProgram() override { return program; }
  // Publishes GRPMSG_DRAWABLECHANGED when the program changes.
  void SetProgram(GRPSHADERPROGRAM* value) override;
  // The library program that suits the element's material, lighting and deformers; null without a
  // node, or lit at a lighting quality outside 1 to 5.
  virtual GRPSHADERPROGRAM* SelectProgram();
  int32_t GetPriority() const { return priority; }
  // Publishes GRPMSG_DRAWABLECHANGED every time.
  void SetPriority(int32_t value);
  const GRPCOLOR& GetColor() const { return color; }
  void SetColor(const GRPCOLOR& value) { color = value; }
  float GetAlpha() const { return alpha; }
  void SetAlpha(float value) { alpha = value; }
  // Alpha 1 or 0.
  void SetVisible(bool on) { alpha = on ? 1.0f : 0.0f; }
  // A visible node and alpha above 0.5.
  bool IsVisible() const;
  void SetTransparent(bool on) { transparent = on; }
  // The flag, or a node material with an opacity below 1.
  bool IsTransparent() const;
  int32_t GetBlendingMode() const { return blendingmode; }
  // GRPBLENDINGMODE_NONE also clears the transparent flag.
  void SetBlendingMode(int32_t mode);
  // The GL primitive mode of the draw call.
  int32_t GetRenderMode() const { return rendermode; }
  void SetRenderMode(int32_t mode) { rendermode = mode; }
  // Kept for the scene format only.
  int32_t GetFlags() const { return flags; }
  void SetFlags(int32_t value) { flags = value; }
  bool IsReflective() const { return reflective; }
  void SetReflective(bool on) { reflective = on; }
  bool GetCastsShadows() const { return castsshadows; }
  void SetCastsShadows(bool on) { castsshadows = on; }
  // Two values only the scene format reads and writes (true and false by default).
  bool GetFormatFlag1() const { return formatflag1; }
  void SetFormatFlag1(bool on) { formatflag1 = on; }
  bool GetFormatFlag2() const { return formatflag2; }
  void SetFormatFlag2(bool on) { formatflag2 = on; }
  bool IsLit() const { return lit; }
  void SetLit(bool on) { lit = on; }
  // Handed to the base texture before each draw to pick an animated texture's frame.
  void SetTextureTime(float time) { texturetime = time; }
  bool IsDrawSuppressed() const { return drawsuppressed; }
  void SetDrawSuppressed(bool on) { drawsuppressed = on; }

  // The deformer becomes the current one and is appended to the list, where it stands once; null is
  // ignored. When the element goes it unlinks every deformer and its skin (their element becomes null),
  // so that they may be deleted before or after it: one that shares its mesh leaves them to whoever
  // made them, any other (it owns its mesh, or shows none) deletes them.
  void AddDeformer(GRPDEFORMER* value);
  GRPDEFORMER* GetDeformer() const { return deformer; }
  XVECTOR<GRPDEFORMER*>& GetDeformers() { return deformers; }
  // Keeps the skin, makes this element the skin's and appends it to the deformers (once); a previous
  // skin leaves the list. Null only removes the previous one.
  void SetSkin(GRPSKIN* value);
  GRPSKIN* GetSkin() const { return skin; }
  // Forgets a deformer that goes away: out of the list, and no longer current or the skin.
  void RemoveDeformer(GRPDEFORMER* value);
  // Every deformer's Update in list order with the program the element is drawn with, which is in
  // use: the deformers' uniforms must reach that program, not one the element merely keeps.
  void UpdateDeformers(GRPSHADERPROGRAM* target);

  // ---- Drawing (main thread, GL context current) ----
  // Model := the node's placement (times its geometric matrix when it has one), model-view := V·M,
  // model-view-projection := P·model-view; the texture matrix from the node's texture transform while
  // enabled.
  virtual void UpdateMatrices(const GRPMATRIX& view, const GRPMATRIX& ignored, const GRPMATRIX& projection);
  // Sends the matrices the program has uniforms for to the current program; nothing for null.
  virtual void SetMatrixUniforms(const GRPMATRIX& view, const GRPMATRIX& ignored, const GRPMATRIX& projection,
                                 GRPSHADERPROGRAM* target);
  // Binds the node material's textures and sends its attributes, or sends the node's attributes with
  // the element colour as diffuse colour, to the given program or else the element's.
  void ApplyMaterial(GRPSHADERPROGRAM* passprogram);
  // Drawn by a pass that draws with its own program: matrices from the pass's camera and viewport, then
  // uniforms, material and the deformers' uniforms for the pass's program, which the pass made
  // current; a pass without a program draws the element with the element's, made current here.
  // Nothing while invisible or suppressed, or while the pass has no view or projection; always true.
  virtual bool Draw(GRPPASS* pass);
  // The pass has made the program current and updated the matrices: uniforms, material, the
  // deformers' uniforms and the draw. Nothing while invisible or suppressed; always true.
  bool Draw(GRPMATRIX* view, GRPMATRIX* ignored, GRPMATRIX* projection) override;
  virtual bool IsDrawable() { return true; }
  // Uploads the mesh when needed, binds its buffers when they are not the current ones and issues
  // one indexed draw call.
  void DrawMesh(int32_t mode);
  // Fills the mesh's GL buffers (made on first use) and sets the attribute arrays the element uses.
  // False, silently, without mesh data or when the GL gives no buffer name.
  bool UploadBuffers();

  const GRPMATRIX& GetModelMatrix() const { return modelmatrix; }
  const GRPMATRIX& GetModelViewMatrix() const { return modelviewmatrix; }
  const GRPMATRIX& GetModelViewProjectionMatrix() const { return modelviewprojectionmatrix; }
  const GRPMATRIX& GetTextureMatrix() const { return texturematrix; }

  // GRPMSG_DESTROYED from the element's node: the node is forgotten. GRPMSG_CHANGED from an element:
  // stops observing it. True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;
  int32_t GetSubjectType() override;
  // The defaults: priority GRPELEMENTPRIORITY_DEFAULT, box (-1, -1, 0) to (1, 1, 1), no mesh, node or
  // program, identity matrices, alpha 1, blending mode GRPBLENDINGMODE_ADDITIVE, casts shadows, lit, render
  // mode GL_TRIANGLES, flags 31, white.
  void Clean() override;

  // Process-wide settings the renderer keeps and program selection reads: whether the scene holds a
  // light (false at start) and the lighting quality (5 at start).
  static void SetLightsPresent(bool on);
  static bool GetLightsPresent();
  static void SetLightingQuality(int32_t quality);
  static int32_t GetLightingQuality();

private:
  // The share holds the mesh: a mesh the element only points at has a share without a count.
  bool HoldsMesh() const { return mesh.use_count() > 0; }
  // A share that points at the mesh without holding it.
  static std::shared_ptr<GRPMESH> PointAt(GRPMESH* value);
  // Empties the deformer list, unlinks each deformer from this element and, when the element owns its
  // mesh, deletes them.
  void LetGoOfDeformers();
  // The new arrays hold a copy of the mesh's; false without memory.
  static bool CopyArrays(const GRPMESH& source, GRPMESH& target);

  int32_t priority;
  GRPBB boundingbox;
  std::shared_ptr<GRPMESH> mesh;
  float texturetime;
  GRPMATRIX modelmatrix;
  GRPMATRIX modelviewmatrix;
  GRPMATRIX modelviewprojectionmatrix;
  GRPMATRIX texturematrix;
  GRPNODE* node;
  float alpha;
  bool transparent;
  int32_t blendingmode;
  bool reflective;
  bool castsshadows;
  bool formatflag1;
  bool formatflag2;
  bool lit;
  bool meshshared;
  GRPDEFORMER* deformer;
  XVECTOR<GRPDEFORMER*> deformers;
  GRPSKIN* skin;
  int32_t rendermode;
  int32_t flags;
  GRPCOLOR color;
  GRPSHADERPROGRAM* program;
  bool drawsuppressed;
};
