// One step of a scene's frame: a list of elements drawn with one camera, one viewport, one set of GL
// render states and optionally one program, one or more times per frame. Specialised passes override
// the hooks of the per-frame sequence that Draw runs.
//
// A pass draws in one scene at a time. Listed in another scene (AddPass, CreatePass, SetScene), it
// leaves the one it was in: that scene takes it off its list and no longer has it as its main or
// current pass, so a pass is never listed in two scenes at once (it may be listed twice in one).
//
// What a pass points to and owns none of, and how it learns that it went:
// - its scene: watched. Leaving it (the scene's End, which its deletion starts with, or the pass set to
//   another scene) the pass forgets the scene and what it took from it: the viewports, render targets
//   and cameras the scene made or lists, the elements it heard of through the scene, and a list shared
//   with the scene's main pass. The camera and viewport names it was given stay, and its next Ini looks
//   them up in the scene it joins.
// - its camera: watched, whoever deletes it. The pass forgets it (one trace line while it is in a scene)
//   and draws through the scene's current camera.
// - the view and projection it draws through: asked of its camera and viewport (else its scene's
//   current ones) whenever they are read, never kept from an earlier frame.
// - the elements it lists: told by the scene, which watches them.
// - a shared element list: the main pass's, given by the scene, which gives the pass a list of its own
//   when the main pass goes or leaves it.
// - a viewport given by SetViewport that a scene made: that scene is watched, and the pass lets go of
//   the viewport at its End (its own scene's, as it leaves it).
// - a viewport given by SetViewport that no scene made: the caller's, kept alive while the pass holds it.
// Specialised passes watch what they add (a shadow pass its light, an environment-map pass its node) and
// take again from the new one what they took from the one it replaces.
//
// Drawing holds no lock across a call out: the element list is read under the pass's mutex and each
// element drawn without it. A hook, an observer of the pass's publications or an element drawn may
// delete the pass or move it to another scene (stopping the draw there), delete, add or move elements
// (one added waits for the next walk of the list, one that went is not drawn), or delete the camera or
// viewport, which the pass watches as it draws and asks for again once one went.
#pragma once
#include "GRPColor.h"
#include "GRPElement.h"
#include "GRPMatrix.h"
#include "GRPNamed.h"
#include "GRPObserver.h"
#include "GRPRectBase.h"
#include "GRPSubject.h"
#include "XOrderedList.h"
#include "XString.h"

#include <cstdint>

class GRPCAMERA;
class GRPLIGHT;
class GRPMATERIAL;
class GRPRENDERTARGET;
class GRPSCENE;
class GRPSHADERPROGRAM;
class GRPTEXTURE;
class GRPVIEWPORT;
class XMUTEX;

// Bits of the render-state word: which GL states ApplyState sets from the pass.
enum GRPPASSSTATE : uint32_t
{
  GRPPASSSTATE_TEXTURING = 0x1,
  GRPPASSSTATE_DEPTHTEST = 0x2,
  GRPPASSSTATE_DEPTHWRITE = 0x4,
  GRPPASSSTATE_DEPTHFUNC = 0x8,
  GRPPASSSTATE_CLEARDEPTH = 0x10,
  GRPPASSSTATE_COLORWRITE = 0x20,
  GRPPASSSTATE_CULLING = 0x40,
  GRPPASSSTATE_BLENDING = 0x80,
  GRPPASSSTATE_SCISSOR = 0x100,
  GRPPASSSTATE_STENCIL = 0x200,
  GRPPASSSTATE_STENCILOPS = 0x400,
  GRPPASSSTATE_STENCILMASK = 0x800,
  GRPPASSSTATE_STENCILFUNC = 0x1000,
};

// Priorities of the engine's own passes; a scene runs its passes lowest first.
constexpr int32_t GRPPASSPRIORITY_FIRST = 0;     // overlay, stencil and reflection passes
constexpr int32_t GRPPASSPRIORITY_DEPTHMAPS = 1; // shadow and environment maps, before the views
constexpr int32_t GRPPASSPRIORITY_DEFAULT = 100;
constexpr int32_t GRPPASSPRIORITY_BLENDING = 200;   // after the opaque passes
constexpr int32_t GRPPASSPRIORITY_BACKGROUND = 999; // last, behind what was drawn

// Pass types: which kind of pass a pass is (GetPassType); every other pass is GRPPASSTYPE_DEFAULT.
constexpr int32_t GRPPASSTYPE_DEFAULT = 0;
constexpr int32_t GRPPASSTYPE_BLENDING = 1;
constexpr int32_t GRPPASSTYPE_REFLECTION = 2;
constexpr int32_t GRPPASSTYPE_SHADOW = 4;
constexpr int32_t GRPPASSTYPE_SHADOWPOINTLIGHT = 5;
constexpr int32_t GRPPASSTYPE_BACKGROUND = 6;
constexpr int32_t GRPPASSTYPE_ENVIRONMENTMAP = 8;
constexpr int32_t GRPPASSTYPE_OVERLAY = 10;

using GRPELEMENTLIST = XORDEREDLIST<GRPELEMENT*, GRPELEMENT::COMPARATOR>;

class GRPPASS : public GRPSUBJECT, public GRPOBSERVER
{
public:
  // Order of a scene's pass list: lower priority first; equal priorities keep the order they came in.
  class COMPARATOR : public XCOMPARATOR<GRPPASS>
  {
  public:
    int32_t Compare(GRPPASS* a, GRPPASS* b) override;
  };

  explicit GRPPASS(const XCHAR* name);
  // Deletes the element list unless shared.
  ~GRPPASS() override;

  int32_t GetSubjectType() override { return GRPSUBJECTTYPE_PASS; }
  void Clean() override;

  // ---- Hooks of the per-frame sequence ----
  virtual void SetupIteration() {}
  virtual void PrepareElement(GRPELEMENT*) {}
  // Applies the render states, clears when the clear mask asks it, publishes GRPMSG_PASSBEGUN.
  virtual void Begin();
  virtual void End() {}
  virtual void Finish() {}

  // ---- Elements ----
  virtual bool Add(GRPELEMENT* element);
  virtual bool Check(int32_t) { return false; }
  // True when the element was listed.
  virtual bool Remove(GRPELEMENT* element);
  // The camera and the viewport named earlier are looked up again in the scene; true.
  virtual bool Ini();

  virtual void SetProgram(GRPSHADERPROGRAM* value) { program = value; }
  GRPSHADERPROGRAM* GetProgram() const { return program; }

  // Runs Ini once, then every iteration; false only when Ini failed (the scene drops the pass). A pass
  // deleted, or moved to another scene, from within a call Draw makes stops there, drawing nothing
  // more; one moved closes the iteration it began (End). True then.
  virtual bool Draw();
  virtual bool Render() { return Draw(); }
  // Every element with the pass's program, each as its list still holds it (see the top of this header).
  virtual bool DrawElements();
  // Every element with its own program, each as its list still holds it.
  virtual bool DrawElementsMatrices();
  // Links the pass's program and the programs of its elements that are not linked yet, so that the
  // light upload of the frame that first draws with them reaches them. Main thread, GL context current.
  void LinkPrograms();

  // A camera of the scene, owned by the scene, with the mode given (GRPCAMERA_MODE_*).
  virtual void CreateCamera(int32_t mode);
  // A viewport of the scene, owned by the scene, covering the window with the projection type given
  // (GRPVIEWPORTTYPE_*).
  virtual void CreateViewport(int32_t type);

  // Calls out to nothing: a pass's setting, kept or looked up; its targets are only watched.
  virtual void SetRect(float x1, float y1, float x2, float y2);
  virtual void SetRect(const GRPRECTBASE<float>& value);
  virtual GRPRECTBASE<float> GetRect() { return rect; }

  // Calls out to nothing: a pass's setting, kept or looked up; its targets are only watched.
  virtual void SetCameraByName(const XCHAR* name);
  // The viewport the pass draws through (null: the scene's current one). One that a scene made is let go
  // of when that scene ends or goes; without memory to watch it, none is taken (a trace line). A class
  // that overrides this calls it.
  virtual void SetViewport(GRPVIEWPORT* value);
  // Calls out to nothing: a pass's setting, kept or looked up; its targets are only watched.
  virtual void SetViewportByName(const XCHAR* name);
  // Calls out to nothing: a pass's setting, kept or looked up; its targets are only watched.
  virtual void SetLight(GRPLIGHT*) {}
  // Calls out to nothing: a pass's setting, kept or looked up; its targets are only watched.
  virtual void SetLightByName(const XCHAR* name);
  // A target of the window size of the pass's viewport, else of the scene's current one, made by the
  // scene and drawing into GetTexture with a depth renderbuffer; left unbound. False, traced, without a
  // scene, a viewport of a usable size or a texture, or when the framebuffer is incomplete.
  virtual bool CreateRenderTarget();
  GRPRENDERTARGET* GetRenderTarget() const { return rendertarget; }
  virtual void SetTarget(int32_t) {}
  virtual void SetMaterial(GRPMATERIAL*) {}
  // Calls out to nothing: a pass's setting, kept or looked up; its targets are only watched.
  virtual void SetMaterialName(const XCHAR* name) { materialname.Set(name); }
  virtual GRPMATERIAL* GetMaterial() { return nullptr; }
  virtual GRPTEXTURE* GetTexture() { return nullptr; }
  // Numbered properties of specialised passes; the base has none.
  // Calls out to nothing: a pass's setting, kept or looked up; its targets are only watched.
  virtual bool SetPropertyInt(int32_t, int32_t) { return false; }
  // Calls out to nothing: a pass's setting, kept or looked up; its targets are only watched.
  virtual bool SetPropertyDouble(int32_t, double) { return false; }

  // GRPMSG_DESTROYED from the scene takes the pass off it, from the camera forgets the camera, from an
  // element drops it; GRPMSG_ATTACHED runs Ini again before the next draw; GRPMSG_DRAWABLECHANGED
  // re-sorts the element. True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

  // ---- Element list ----
  GRPELEMENTLIST* GetElementList() { return elementlist; }
  // Releases the current list and takes the given one, which the pass does not delete (another pass's,
  // or one a class of pass keeps of its own).
  void SetElementList(GRPELEMENTLIST* list);
  void ReleaseElementList();
  void CreateElementList();
  // Empties the list; the elements stay.
  void ClearElements();

  // ---- Per-frame steps ----
  bool ComputeMatrices();
  void ApplyState();
  void Clear();

  // ---- Stencil set-ups of the overlay pass ----
  void StencilWrite(int32_t reference);
  void StencilTest(int32_t reference);
  void StencilOff();

  // ---- Settings ----
  void SetClearMask(uint32_t mask) { clearmask = mask; }
  uint32_t GetClearMask() const { return clearmask; }
  void SetClearColor(const GRPCOLOR& value) { clearcolor = value; }
  void SetClone(bool on) { clone = on; }
  bool IsClone() const { return clone; }
  // The camera the pass draws through (null: the scene's current one), watched until it goes; one that
  // cannot be watched (no memory) is not taken, with a trace line.
  void SetCamera(GRPCAMERA* value);
  GRPCAMERA* GetCamera() const { return camera; }
  GRPVIEWPORT* GetViewport() const { return viewport; }
  // The scene the pass draws in, watched until its End; false, with no scene, when it cannot be watched
  // (no memory). The scene sets itself when it lists or makes the pass. Another scene than the one the
  // pass is in takes it out of that one first (see the top of this header), under that scene's lock:
  // the caller holds no other scene's lock then. Leaving it, the pass forgets what it took from it,
  // which may call out (a class deletes what it made there): false, the new scene not set, when that
  // deleted the pass or the new scene. The pass sets itself up anew before its next draw.
  bool SetScene(GRPSCENE* value);
  GRPSCENE* GetScene() const { return scene; }
  void SetPriority(int32_t value) { priority = value; }
  int32_t GetPriority() const { return priority; }
  void SetIterations(int32_t value) { iterations = value; }
  int32_t GetIterations() const { return iterations; }
  int32_t GetCurrentIteration() const { return currentiteration; }
  void SetUsePassProgram(bool on) { usepassprogram = on; }
  void SetUploadLights(bool on) { uploadlights = on; }
  void SetEnabled(bool on) { enabled = on; }
  bool IsEnabled() const { return enabled; }
  void SetRenderState(uint32_t word) { renderstate = word; }
  uint32_t GetRenderState() const { return renderstate; }
  void SetUseReflectionMatrix(bool on) { usereflectionmatrix = on; }
  GRPMATRIX* GetReflectionMatrix() { return &reflectionmatrix; }
  bool IsInitialised() const { return initialised; }
  int32_t GetPassType() const { return passtype; }
  void SetTexturing(bool on) { texturing = on; }
  void SetCulling(bool on, int32_t mode);
  void SetClearDepth(float value) { cleardepth = value; }
  void SetBlending(bool on, int32_t mode);
  void SetDepthFunc(uint32_t function) { depthfunc = function; }
  void SetDepthTest(bool on) { depthtest = on; }
  void SetDepthWrite(bool on) { depthwrite = on; }
  void SetColorWrite(bool on) { colorwrite = on; }
  void SetStencilTestOn(bool on) { stenciltest = on; }
  void SetStencilOps(uint32_t fail, uint32_t depthfail, uint32_t pass);
  void SetStencilFunc(uint32_t function, int32_t reference);
  void SetStencilWriteMask(uint32_t mask) { stencilwritemask = mask; }
  void SetScissor(bool on, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

  // As of the pass's last iteration.
  const GRPMATRIX& GetViewProjectionMatrix() const { return viewprojectionmatrix; }
  // The view matrix of the camera the pass draws through (its own, else its scene's current one), and
  // the projection of its viewport (its own, else its scene's current one); null without one.
  GRPMATRIX* GetViewMatrix() const;
  GRPMATRIX* GetProjectionMatrix() const;

protected:
  // The listed element that is this subject, by address; null when none.
  GRPELEMENT* FindListed(GRPSUBJECT* subject);
  // Watches what a pointer of the pass now holds and stops watching what it held before, unless another
  // pointer of the pass still keeps it. False when the new subject cannot be watched.
  bool Rewatch(GRPSUBJECT* now, GRPSUBJECT* before);
  // Whether a watched pointer of the pass holds the subject (the scene, the camera or the maker of the
  // viewport; specialised passes add their own).
  virtual bool Keeps(const GRPSUBJECT* subject) const;
  // The viewport's window size in whole pixels; false, traced for the caller, without a viewport or
  // for a side below 1 pixel or past the bitmap limit.
  static bool GetTargetSize(GRPVIEWPORT* view, const XCHAR* caller, uint32_t& width, uint32_t& height);

  // The scene leaves the pass (see the top of this header): it forgets the scene and what it took
  // from it. Specialised passes forget what they took besides, then call this. The scene is still set.
  virtual void LeaveScene();
  // The camera and the viewport the pass draws through: its own, else its scene's current ones.
  GRPCAMERA* GetEye() const;
  GRPVIEWPORT* GetView() const;
  // The view and projection of the iteration taken again; false without either.
  bool ReadView();

  GRPMATRIX viewprojectionmatrix;
  // Those of the iteration being drawn, taken again after its publications; null between frames.
  GRPMATRIX* viewmatrix;
  GRPMATRIX* projectionmatrix;
  GRPMATRIX reflectionmatrix;
  bool usereflectionmatrix;
  int32_t iterations;
  int32_t currentiteration;
  int32_t priority;
  bool usepassprogram;
  bool uploadlights;
  bool enabled;
  uint32_t renderstate;
  // Set only through SetScene and SetCamera, which watch them.
  GRPSCENE* scene;
  GRPCAMERA* camera;
  XSTRING cameraname;
  bool createdowncamera;
  // The scene's (forgotten when the pass leaves it), another scene's (forgotten at that scene's End), a
  // light's (a shadow pass forgets it with the light) or the caller's.
  GRPVIEWPORT* viewport;
  // The scene that made the viewport, watched; set only through SetViewport.
  GRPSCENE* viewportmaker;
  XSTRING viewportname;
  bool createdownviewport;
  XSTRING lightname;
  // The scene's; forgotten when the pass leaves it.
  GRPRENDERTARGET* rendertarget;
  GRPSHADERPROGRAM* program;
  GRPCOLOR clearcolor;
  uint32_t clearmask;
  bool scissortest;
  bool stenciltest;
  uint32_t stencilfail;
  uint32_t stencildepthfail;
  uint32_t stencilpass;
  uint32_t stencilfunc;
  int32_t stencilreference;
  uint32_t stencilwritemask;
  bool texturing;
  bool depthtest;
  bool depthwrite;
  uint32_t depthfunc;
  float cleardepth;
  bool colorwrite;
  bool culling;
  int32_t cullmode;
  bool blending;
  int32_t blendmode = GRPBLENDINGMODE_NONE;
  GRPRECTBASE<int32_t> scissorrect;
  GRPELEMENTLIST* elementlist;
  bool sharedlist;
  bool clone;
  int32_t passtype;
  // Guards the element lists, those of subclasses too; re-entrant for its holder.
  XMUTEX* mutex;
  GRPRECTBASE<float> rect;
  bool initialised;
  XSTRING materialname;

private:
  // A pass moved to another scene from within its Draw closes the iteration it began, when it began
  // one, and keeps no matrix of the frame.
  void Close(bool begun);
};
