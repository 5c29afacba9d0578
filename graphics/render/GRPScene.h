// One drawable world: its objects, nodes, cameras, lights, viewports and render targets, and the
// ordered chain of passes that draws its elements once per frame, all behind one mutex.
//
// The scene owns no pass (the pass manager or the caller does) and watches each one it points to (those
// it lists, its main and its current pass): a pass deleted by anyone, or listed in another scene, leaves
// the list and those places at once. A caller may also take a pass off the list itself (GetPasses, under
// Lock). A pass it lists watches the scene in turn, and forgets it, with what it took from it, at its End.
// The scene hands its viewports and cameras (a selection, its set-up) only to passes that are its own.
//
// Every walk of the scene over its lists (its frame, its End and Reset, the elements it hands to a pass,
// what it tells its passes) reads the list under the lock and calls out without it: an observer, an
// animation, or a node, object or pass of another class may delete or end the scene, or delete, add or
// move whatever it lists, from within any call the walk makes. The walk then stops, touching nothing of
// a scene that went, and goes on over what the list still holds; what was added waits for the next walk.
#pragma once
#include "GRPNamed.h"
#include "GRPObserver.h"
#include "GRPPass.h"
#include "GRPSubject.h"
#include "XOrderedList.h"
#include "XSubject.h"
#include "XVector.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class GRPCAMERA;
class GRPELEMENT;
class GRPFRAMELOCK;
class GRPLIGHT;
class GRPNODE;
class GRPOBJECT;
class GRPRENDERER;
class GRPRENDERTARGET;
class GRPSCREEN;
class GRPVIEWPORT;
class GRPVISUALDEBUGGER;
class GRPWATCH;
class XMUTEX;

// Event types a scene registers as their subject while it lives. The engine posts none of them: they
// are kept for listeners that subscribe to a scene (0x200E is not among them).
constexpr uint32_t GRPSCENEEVENT_RESERVED1 = 0x2008;
constexpr uint32_t GRPSCENEEVENT_RESERVED2 = 0x2009;
constexpr uint32_t GRPSCENEEVENT_RESERVED3 = 0x200A;
constexpr uint32_t GRPSCENEEVENT_RESERVED4 = 0x200B;
constexpr uint32_t GRPSCENEEVENT_RESERVED5 = 0x200C;
constexpr uint32_t GRPSCENEEVENT_RESERVED6 = 0x200D;
constexpr uint32_t GRPSCENEEVENT_RESERVED7 = 0x200F;

// CreateViewport flags: what the set-up makes.
constexpr int32_t GRPSCENESETUP_MAINPASS = 0x01;
constexpr int32_t GRPSCENESETUP_DEFAULTCAMERA = 0x02; // when the scene has no camera
constexpr int32_t GRPSCENESETUP_VIEWPORT = 0x04;      // a perspective viewport for the main pass

// SetVisibility flags.
constexpr int32_t GRPSCENEVISIBILITY_OBJECTS = 0x01; // the objects' elements
constexpr int32_t GRPSCENEVISIBILITY_DEBUG = 0x02;   // the debug objects

using GRPPASSLIST = XORDEREDLIST<GRPPASS*, GRPPASS::COMPARATOR>;

class GRPSCENE : public XSUBJECT, public GRPSUBJECT, public GRPOBSERVER
{
public:
  // Lights whose matrices reach the shaders.
  static constexpr uint32_t MAXLIGHTS = 4;

  // Registers the scene's publisher event types. The screen, when given, sizes the scene's viewports
  // now and on every resize. It is not owned and must outlive the scene: End, which the destructor
  // runs too, takes the scene's viewports off the screen (the application deletes its renderer, with
  // the scenes, before its screen).
  GRPSCENE();
  explicit GRPSCENE(GRPSCREEN* screen);
  // Leaves the renderer that holds it, ends, then frees what the scene still holds (the render targets
  // too) and deregisters the event types.
  ~GRPSCENE() override;

  int32_t GetSubjectType() override { return GRPSUBJECTTYPE_SCENE; }
  void Clean() override;

  // Set-up from an empty scene, with the GRPSCENESETUP_* flags. False when the viewport cannot be made.
  virtual bool CreateViewport(int32_t flags);
  // Empties the scene; it stays usable. Deletes the objects, the nodes and cameras it made, as many of
  // each as it listed when End began, the last listed first, and its viewports; it keeps its render
  // targets.
  virtual void End();

  // When the application starts running: default programs, every node dirty, the light matrices,
  // every camera's transform rebuilt at its next update; publishes GRPMSG_LIGHTSRESET.
  void Reset();
  // Elements of the main pass without a program get "DOT", or "DDF" when their node's material has
  // no base texture.
  void AssignDefaultPrograms();

  // ---- Content ----
  // Lists the object with its cameras, lights and nodes and puts its elements into the current pass.
  bool Add(GRPOBJECT* object);
  bool AddNode(GRPNODE* node);
  // The scene takes the camera: End deletes it when it is still listed.
  bool AddCamera(GRPCAMERA* camera);
  // Lists the light, and a spot light among the cameras too; the light stays its owner's.
  bool AddLight(GRPLIGHT* light);
  void RemoveNode(GRPNODE* node);
  GRPNODE* CreateNode();
  GRPNODE* CreateNode(float x, float y, float z);
  GRPCAMERA* CreateCamera();
  void CreateDefaultCamera();
  GRPLIGHT* CreateLight();
  // A viewport the scene lists and deletes at its End; a pass of another scene given it lets go of it
  // then.
  GRPVIEWPORT* MakeViewport();
  // A render target of that size, listed; the scene deletes it with itself (not at its End), and no one
  // else may.
  GRPRENDERTARGET* CreateRenderTarget(int32_t width, int32_t height);

  // ---- Finders: last listed first; null when nothing matches ----
  GRPNODE* FindNode(const XCHAR* name);
  GRPOBJECT* FindObject(const XCHAR* name);
  GRPELEMENT* FindElement(const XCHAR* name);
  // By the name of the element's node.
  GRPELEMENT* FindElementByNodeName(const XCHAR* name);
  GRPCAMERA* FindCamera(const XCHAR* name);
  GRPVIEWPORT* FindViewport(const XCHAR* name);
  GRPLIGHT* FindLight(const XCHAR* name);

  // Appends every scene node under the parent, each followed by its descendants, to a list that
  // refuses duplicates; the list's size, 0 for a null parent.
  uint32_t GetChildren(XVECTOR<GRPNODE*>& list, GRPNODE* parent);

  // ---- Passes ----
  // A pass of the type from the pass manager, which owns it; listed when add is true. The pass is set
  // to this scene either way.
  GRPPASS* CreatePass(const XCHAR* type, int32_t priority, bool add);
  // Lists the pass by priority (a pass given twice is listed twice) and watches it; a clone shares the
  // main pass's element list. A pass of another scene leaves that one first, before this scene's lock is
  // taken, so that the engine never holds the locks of two scenes at once. The pass runs its Ini again
  // before its next draw. False, with nothing listed, when either cannot watch the other (no memory).
  bool AddPass(GRPPASS* pass, bool clone);
  // Takes the pass off the list and as main or current pass, and stops watching it: the pass does it
  // as it is set to another scene. A clone sharing the main pass's list gets a list of its own.
  void RemovePass(GRPPASS* pass);
  bool AddToMainPass(GRPELEMENT* element);
  // Straight into the current pass's list, without its lock.
  void AddToCurrentPassList(GRPELEMENT* element);
  // Publishes GRPMSG_DRAWABLECHANGED, then fills the current pass with every object's elements again.
  void RebuildCurrentPass();
  // True when any pass had the element.
  bool RemoveFromPasses(GRPELEMENT* element);
  // Only a pass the scene lists (or its main pass, or none) may be current: the scene tells its listed
  // passes that an element went, and a pass it does not list would keep the elements it is given past
  // their end. Another pass is refused, false with a trace line, and the current pass stays. Watched
  // while listed, it leaves the list and this place when it goes, and the main pass is current again.
  bool SetCurrentPass(GRPPASS* pass);
  GRPPASS* GetCurrentPass() const { return currentpass; }
  GRPPASS* GetMainPass() const { return mainpass; }
  GRPPASSLIST* GetPasses() { return &passes; }

  // ---- Selection ----
  // Index at or above the camera count selects camera 0. The current pass, when it is this scene's,
  // draws through the camera and the current viewport from then on.
  GRPCAMERA* SelectCamera(uint32_t index);
  GRPCAMERA* SetCurrentCamera(GRPCAMERA* camera);
  GRPCAMERA* GetCurrentCamera() const;
  GRPVIEWPORT* SelectViewport(uint32_t index);
  GRPVIEWPORT* GetCurrentViewport() const;
  // GRPSCENEVISIBILITY_* flags: what is visible.
  void SetVisibility(int32_t flags);
  void ShowObjects() { SetVisibility(GRPSCENEVISIBILITY_OBJECTS); }
  // Made with the scene, deleted with it: builds debug objects on request.
  GRPVISUALDEBUGGER* GetVisualDebugger() const { return visualdebugger.get(); }

  // ---- Per frame ----
  // One frame: animation, nodes, the programs the passes draw with linked, then every pass in order; a
  // pass whose Ini fails is dropped, and the frame ends there.
  void Render();
  // Sends the lights' matrices, in the space of the given view (a pass's) when there is one, to every
  // library program that has the uniforms; true.
  bool UploadLightMatrices(const GRPMATRIX* view);
  bool AllocateLightMatrices();
  // The scene's lock (GRPFrameLock.h). Another thread than the one drawing a frame of the scene (a
  // loader that builds into it) waits for that frame to end, so that what it changes joins between two
  // frames; the thread drawing takes it within its frame, which holds it only while it reads its lists,
  // never across a call out. The wait also ends when the waiting thread is asked to stop (it then takes
  // the lock within the frame) and when the scene is deleted: false then, without the lock, and the
  // caller touches nothing of the scene.
  bool Lock();
  // Releases a Lock that answered true.
  void Unlock();
  // The lock and its frames (how many threads wait for a frame's end, for one); null without memory.
  GRPFRAMELOCK* GetFrameLock() const { return framelock.get(); }

  // GRPMSG_DRAWABLECHANGED goes to every pass; GRPMSG_DESTROYED drops the subject from the lists (a
  // pass from the pass list and the main and current pass), and from the passes' element lists unless
  // it was a listed node or a pass.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

  XVECTOR<GRPNODE*>* GetNodes();
  XVECTOR<GRPOBJECT*>* GetObjects() { return &objects; }
  XVECTOR<GRPCAMERA*>* GetCameras() { return &cameras; }
  XVECTOR<GRPLIGHT*>* GetLights() { return &lights; }
  XVECTOR<GRPVIEWPORT*>* GetViewports() { return &viewports; }
  // What the visual debugger built, listed among the objects too and watched with them: one deleted by
  // anyone leaves both lists.
  XVECTOR<GRPOBJECT*>* GetDebugObjects() { return &debugobjects; }
  XVECTOR<GRPRENDERTARGET*>* GetRenderTargets() { return &rendertargets; }
  GRPSCREEN* GetScreen() const { return screen; }
  // Set by the renderer that holds the scene, which the scene tells when it goes.
  void SetRenderer(GRPRENDERER* value) { renderer = value; }
  GRPRENDERER* GetRenderer() const { return renderer; }

private:
  // Nodes in the order they came, each once. One that goes leaves a gap, closed the next time the list
  // is read: a page of thousands of widgets takes its nodes out in a time that grows with their
  // number, not with its square, and the nodes that stay keep their order.
  class NODELIST
  {
  public:
    // Appends; false when the node is listed already or memory runs out.
    bool Add(GRPNODE* node);
    // Leaves a gap where the subject stands; false when it is not listed.
    bool Remove(const GRPSUBJECT* subject);
    // The list without gaps.
    XVECTOR<GRPNODE*>& Compact();
    // Takes the last node off the list; null when there is none.
    GRPNODE* TakeLast();
    uint32_t GetCount() const { return static_cast<uint32_t>(places.size()); }
    void Clear();

  private:
    XVECTOR<GRPNODE*> list;
    // Where each listed node stands, by its subject's address.
    std::unordered_map<const GRPSUBJECT*, uint32_t> places;
    uint32_t gaps = 0;
  };

  void FreeLightMatrices();
  // The object's elements to the current pass, read again after each; false once the scene the watch
  // is on went.
  bool FillCurrentPass(GRPOBJECT* object, const GRPWATCH& watch);
  // Notify on every listed pass.
  void TellPasses(int32_t code, GRPSUBJECT* subject);
  // The pass the subject is, among those the scene points to, leaves them; a pass that shared the main
  // pass's element list gets a list of its own when the main pass goes. False when it is none of them.
  bool ForgetPass(const GRPSUBJECT* subject);
  // Lists a camera the scene does not own (an object's, or a spot light).
  bool ListCamera(GRPCAMERA* camera);
  // Whether the pass draws in this scene: only such a pass is handed its viewports and cameras, which
  // it forgets when it leaves.
  bool OwnsPass(const GRPPASS* pass) const;

  GRPRENDERER* renderer;
  // MAXLIGHTS 4x4 matrices each once allocated, as the shaders take them.
  std::unique_ptr<float[]> lightdatamatrices;
  std::unique_ptr<float[]> lightcolormatrices;
  uint32_t currentcamera;
  uint32_t currentviewport;
  GRPPASS* mainpass;
  GRPPASS* currentpass;
  GRPSCREEN* screen;
  GRPPASSLIST passes;
  NODELIST nodes;
  // Those of them that End deletes: made by CreateNode or CreateLight.
  NODELIST ownednodes;
  XVECTOR<GRPOBJECT*> debugobjects;
  XVECTOR<GRPOBJECT*> objects;
  // Every listed camera, in the order the current camera index counts.
  XVECTOR<GRPCAMERA*> cameras;
  // Those of them that End deletes: handed to AddCamera or made by CreateCamera.
  XVECTOR<GRPCAMERA*> ownedcameras;
  XVECTOR<GRPLIGHT*> lights;
  XVECTOR<GRPVIEWPORT*> viewports;
  XVECTOR<GRPRENDERTARGET*> rendertargets;
  // The lock and its frames, shared with the threads that wait in Lock; mutex is its mutex.
  const std::shared_ptr<GRPFRAMELOCK> framelock;
  XMUTEX* mutex;
  std::unique_ptr<GRPVISUALDEBUGGER> visualdebugger;
};
