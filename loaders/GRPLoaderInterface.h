// The loading screen: a full-screen backdrop drawn by a shader program while a scene file loads on a
// loader thread, the load's progress fed to the program, and, when the load has finished, the loaded
// object and its passes put into the scene, whose camera becomes the object's.
//
// Threads: the loader's notifications (12, 17, 20) arrive on the load task's thread; the scene's
// per-frame notification (17) and every GL call are on the main thread. The reaction to 20 hides the
// backdrop, then puts the object and each of its passes into the scene, each under the scene's lock,
// which the scene also holds while it draws: each joins between two frames, the object first.
//
// The screen's publications (12 of an abort, 17, 20, 2 of its End) are made with none of its locks
// held; an observer may delete the screen, and the call that published touches nothing of it after.
#pragma once

#include "GRPObserver.h"
#include "GRPSubject.h"
#include "XString.h"

#include <atomic>

class GRPCONSOLE;
class GRPELEMENT;
class GRPLOADER;
class GRPNODE;
class GRPOBJECT;
class GRPSCENE;
class GRPSHADERPROGRAM;

class GRPLOADERINTERFACE : public GRPOBSERVER, public GRPSUBJECT
{
public:
  GRPLOADERINTERFACE();
  // Watches the scene (whose screen, asked at each Ini, gives the resolution) and the object library's
  // loader; the image is a file of the graphics folder; a null program means "LDB" from the shader
  // library.
  GRPLOADERINTERFACE(GRPSCENE* scene, const XCHAR* image, GRPSHADERPROGRAM* program);
  // Stops watching and takes the backdrop down.
  ~GRPLOADERINTERFACE() override;

  // Builds the backdrop (main thread): a plane with the program and the image's material, in the
  // scene's main pass; an earlier backdrop is replaced. False when no plane can be made.
  virtual bool Ini();
  // A load task for the path (a file of the graphics folder, as the caller built it) in the loader;
  // started by the loader's Start. False, traced, without a loader.
  virtual bool AddTask(const XCHAR* path);
  // Writes the progress to the program's "iProgress" (main thread); true.
  virtual bool Update();
  // 2: the scene, the loader or the console going away is forgotten (known by its address alone: it is
  // half destroyed). 12 from a reader or task: passed on, false. 17 from the scene:
  // Update; from a task or reader: the progress, passed on. 20 from a task (the first only): only the
  // ends of the scene, the loader and the console are still heard, the backdrop hides, the object and
  // the passes it lists join the scene, and 20 is published. What the object's or a pass's Notify does
  // as it joins may delete the screen, the object, a pass or the scene, or move a pass to another
  // scene: the joining stops once the screen or the object went (no 20 once the screen went), and
  // lists each pass still listed by the object at most once. True otherwise.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

  // Once: publishes GRPMSG_FINISHED, stops every task of the loader, traces the abort; stops after the
  // publication when an observer deleted the screen.
  void Abort();
  // Abort, stop watching the loads (only the ends of the scene, the loader and the console are still
  // heard), publish 2 and take the backdrop down; stops after either publication when an observer
  // deleted the screen.
  void End();
  // The program of the next Ini.
  void SetProgram(GRPSHADERPROGRAM* value) { program = value; }
  // The console (not owned, null for none) becomes the loader's output handler; both watch it.
  void SetConsole(GRPCONSOLE* value);
  GRPCONSOLE* GetConsole() const { return console; }

  // Progress 0 to 100; written on the load thread, read on the main thread.
  float GetProgress() const { return progress; }
  GRPELEMENT* GetPlane() const { return plane; }
  GRPLOADER* GetLoader() const { return loader; }
  bool IsAborted() const { return aborted; }

  int32_t GetSubjectType() override { return GRPSUBJECTTYPE_LOADER; }
  void Clean() override;

private:
  // The plane leaves the scene's passes; its node and the element are deleted.
  void TakeDown();
  // Hides the backdrop and puts the object, then its passes, into the scene; false once the screen
  // went.
  bool Join(GRPOBJECT* object);
  // Stops watching everything but the scene, the loader and the console.
  void StopWatchingLoads();

  std::atomic<float> progress;
  XSTRING image;
  GRPLOADER* loader;
  GRPSCENE* scene;
  GRPELEMENT* plane;
  GRPNODE* planenode;
  GRPSHADERPROGRAM* program;
  GRPCONSOLE* console;
  std::atomic<bool> aborted;
  std::atomic<bool> finished;
};
