// The 3D scene file front end and the base of every reader. A caller sets the target object, the
// scene and the load words, calls Load with a path and gets the filled object or null; the front end
// picks the reader by the extension found in the path, hands the settings over, relays the reader's
// notifications (the reader as subject) and keeps the reader until its next Load or its own end (an
// end during a load leaves the reader to that load).
//
// Ownership, the same for every reader: whoever creates the target object deletes it when the load
// fails, and nobody else (unless an observer of the load deleted it first). A reader never deletes an
// object its caller supplied; the front end deletes only an object it made itself. A failed load into
// a supplied object leaves in it what the reader had already handed over (the object owns that), and
// nothing the reader still held.
//
// A load publishes its progress (17), and the readers' other notifications, on the thread that calls
// Load, while it builds; a Load of a front end that loaded before begins by relaying the end (2) of
// its last reader. An observer may delete the front end at any of these: the load goes on with its
// reader, which it deletes when it returns, and the result (or, for a failed load, the object the
// front end made, which it deletes) is the caller's as always; at the relayed end, before any reader
// started, the load answers null at once. An observer may delete the object being loaded or the scene
// it loads into as well: the load stops at that publication and answers null, with one trace line
// naming class and method. It touches nothing of what went, neither building nor cleaning up: the
// front end deletes no object that went and forgets a scene that went, and a reader deletes what it
// built that the object does not hold (the FBX reader as the object announces its end, while it can
// still say what it holds), so that nothing else it built is lost or freed twice. Only the reader
// itself stays the load's: no observer deletes it before Load returns.
#pragma once

#include "GRPObserver.h"
#include "GRPSubject.h"
#include "XString.h"
#include "XVector.h"

#include <atomic>
#include <cstdint>

class GRPELEMENT;
class GRPOBJECT;
class GRPSCENE;
class GRPWATCH;
class XTIMER;

// What a reader loads (the words of the descriptions' layer flags).
enum GRPFILE3D_LOADFLAG : uint32_t
{
  GRPFILE3D_LOADFLAG_GEOMETRY = 0x001,
  GRPFILE3D_LOADFLAG_GEOMETRYOPTIONAL = 0x002, // geometry, and a geometry without element is skipped
  GRPFILE3D_LOADFLAG_MATERIALS = 0x004,
  GRPFILE3D_LOADFLAG_ANIMATION = 0x008,
  GRPFILE3D_LOADFLAG_LOCATORS = 0x010,
  GRPFILE3D_LOADFLAG_LIGHTS = 0x040,
  GRPFILE3D_LOADFLAG_CAMERAS = 0x080,
  GRPFILE3D_LOADFLAG_DEFORMERS = 0x100,
  GRPFILE3D_LOADFLAG_ALL = 1021,
};

// The log flag that asks readers for timings and counts.
constexpr uint32_t GRPFILE3D_LOGFLAG_VERBOSE = 0x40;

class GRPFILE3D;
// Makes a new reader; null without memory.
using GRPFILE3DREADERMAKER = GRPFILE3D* (*)();

class GRPFILE3D : public GRPOBSERVER, public GRPSUBJECT
{
public:
  // Defaults of Clean, a timer from the platform factory, log flags 1.
  GRPFILE3D();
  // Deletes the timer; the reader tells its observers it goes (GRPMSG_DESTROYED, relayed) and is
  // deleted, unless it is loading (the front end deleted by an observer of its progress): the Load in
  // progress deletes it then.
  ~GRPFILE3D() override;

  // Code 2 first unsubscribes from every subject; every code is passed on to the front end's own
  // observers with the subject as given. True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

  virtual void SetLogFlags(uint32_t flags) { logflags = flags; }
  virtual void SetLoadFlags(uint32_t flags) { loadflags = flags; }
  virtual void SetPath(const XCHAR* text) { path.Set(text); }
  virtual XSTRING* GetPath() { return &path; }
  virtual void SetFileName(const XCHAR* text) { filename.Set(text); }
  virtual void SetStackID(int32_t id) { stackid = id; }
  // The front end: picks the reader by the first of ".obj", ".fbx", ".xml", ".zef" found anywhere in
  // the path (ASCII case folded), hands the settings over and returns the reader's result, which is
  // the caller's from then on. Null, with a trace line, for an unknown format and for ".zef" when the
  // program does not have the ZEF reader linked in; the object field is then untouched. Null, traced,
  // for a Load asked while one is in progress (from an observer of its progress), and for one whose
  // object or scene an observer deleted (see above).
  virtual GRPOBJECT* Load(const XCHAR* path);
  // Writing is a reader's own matter: the base writes nothing and answers false with a trace line.
  virtual bool Save(const XCHAR* path);
  virtual void SetObject(GRPOBJECT* target) { object = target; }
  virtual void SetScene(GRPSCENE* target) { scene = target; }
  // A reader frees here what a failed read built and still holds; the base holds nothing.
  virtual void Release() {}
  // A reader empties its state here before a read; the base has none.
  virtual void Clear() {}
  // The mean of the progress value and every partial value, 0 to 100.
  virtual float GetProgress();

  // The ZEF reader lives in a library above this one, which names none of its readers' classes: the
  // reader hands its maker over as the program starts (linking GRPFILE3DZEF in is enough), and the
  // front end makes it for ".zef" paths from then on.
  static void SetZEFReaderMaker(GRPFILE3DREADERMAKER maker);

  // The stop request a reader that builds in steps honours; any thread.
  void SetAbort(bool value) { stop = value; }
  bool IsAborted() const { return stop; }

  GRPOBJECT* GetObject() const { return object; }
  GRPSCENE* GetScene() const { return scene; }
  GRPFILE3D* GetReader() const { return reader; }
  uint32_t GetLoadFlags() const { return loadflags; }
  uint32_t GetLogFlags() const { return logflags; }
  int32_t GetStackID() const { return stackid; }
  XSTRING* GetFileName() { return &filename; }
  XTIMER* GetTimer() const { return timer; }
  void SetProgress(float value) { progress = value; }
  XVECTOR<float>* GetPartialProgress() { return &partialprogress; }

  // Hand-written number readers of the scene files: no locale, no allocation. Each skips blanks and
  // tabs, reads an optional sign and digits from the cursor (not past end) and moves the cursor past
  // what it read; nothing readable gives 0. False for a value that does not fit: an integer beyond
  // 64 bits, a decimal that is not finite. A decimal exponent beyond 308 counts as 308.
  static bool ParseDouble(const char*& cursor, const char* end, double& value);
  static bool ParseInt64(const char*& cursor, const char* end, int64_t& value);
  // The value as a float; false for one beyond the float range, which the conversion must not see.
  static bool ToFloat(double value, float& out);
  // A file name taken from a scene file may be opened below a resource folder only when it is
  // relative and no part of it is "..".
  static bool IsContainedName(const XSTRING& name);
  // The file name with its extension after the last '/' or ''.
  static void GetBaseName(const XSTRING& name, XSTRING& out);

  int32_t GetSubjectType() override { return GRPSUBJECTTYPE_FILE3D; }
  // Reader, object, scene and current element null; load flags GRPFILE3D_LOADFLAG_ALL, stack id 0, log flags
  // 1; path and file name empty; no stop request; progress 0, no partial values.
  void Clean() override;

protected:
  // A reader's own Load runs on a supplied object, or makes one and remembers that it did; a reader
  // that made the object deletes it when its load fails (DropOwnObject) and hands it over on success.
  bool EnsureObject();
  void DropOwnObject();
  bool HasOwnObject() const { return ownobject; }
  void KeepOwnObject() { ownobject = false; }

  // Publishes the code (the progress, as a rule) while the reader builds into its object and scene.
  // An observer may delete either then: the reader forgets what went (KeepTargets) and answers false,
  // with one trace line naming the caller ("CLASS::Method"); it stops there and touches nothing of
  // what went, neither building nor cleaning up. False too, with nothing of the reader touched, when an
  // observer deleted the reader itself (a reader used without a front end publishes to its own
  // observers). True when all stayed.
  bool PublishWhileBuilding(int32_t code, const XCHAR* caller);
  // After a call that may have reached an observer of the load, given watches on the object and the
  // scene taken before it: forgets what went (an object that went is not the reader's to delete any
  // more) and answers false, tracing nothing; true when both stayed.
  bool KeepTargets(const GRPWATCH& objectwatch, const GRPWATCH& scenewatch);

  GRPFILE3D* reader;
  GRPOBJECT* object;
  GRPSCENE* scene;
  GRPELEMENT* currentelement;
  XTIMER* timer;
  uint32_t loadflags;
  int32_t stackid;
  uint32_t logflags;
  XSTRING path;
  XSTRING filename;
  std::atomic<bool> stop;
  std::atomic<float> progress;
  XVECTOR<float> partialprogress;

private:
  // The reader for the path, or null (traced) when none fits.
  GRPFILE3D* CreateReader(const XCHAR* path);
  void DeleteReader();

  bool ownobject;
  // The front end's Load is in progress: its reader is the Load's.
  bool loading;
};
