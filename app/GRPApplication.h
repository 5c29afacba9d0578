// An application with a window: the resource folders, the INI configuration, the log, the screen
// and its OpenGL context, the renderer with its main scene, keyboard and mouse, made by a fixed
// sequence of start-up steps that the step flags switch on. It runs the engine's per-frame sequence
// and logs why the program ended. A subclass fills in its configuration, resource and per-frame hooks.
#pragma once

#include "GRPObserver.h"
#include "XApplication.h"
#include "XPath.h"

#include <mutex>
#include <thread>
#include <vector>

class GRPAPPLICATIONCONFIG;
class GRPCONTEXT;
class GRPLOADER;
class GRPLOADERINTERFACE;
class GRPOBJECT;
class GRPPROPERTIES;
class GRPRENDERER;
class GRPSCENE;
class GRPSCREEN;
class GRPWATCH;
class INPDEVICE;

// Start-up steps that run when their bit is set in the step flags.
enum GRPAPPLICATIONSTEP : uint32_t
{
  GRPAPPLICATIONSTEP_EXTRA = 0x02,        // IniExtra with the three extra values
  GRPAPPLICATIONSTEP_INPUTDEVICES = 0x04, // keyboard and mouse
  GRPAPPLICATIONSTEP_LOG = 0x08,          // the log file
  GRPAPPLICATIONSTEP_SCREEN = 0x10,       // window, context, renderer and main scene
  GRPAPPLICATIONSTEP_CONFIG = 0x40,       // the INI configuration
};

// Where the application is in its life.
enum GRPAPPLICATIONSTATE : int32_t
{
  GRPAPPLICATIONSTATE_STARTING = 1,
  GRPAPPLICATIONSTATE_READY = 3, // graphics made; the start step runs on the next frame
  GRPAPPLICATIONSTATE_RUNNING = 4,
};

// Threads: the application is made, started, run frame by frame and ended on one thread, the main
// thread, and every hook runs there except NotifyLoadingFinished, OnLoadingFinished and OnLoadFailed,
// which run on the thread of the load that reports (a loader task's own thread).
class GRPAPPLICATION : public XAPPLICATION, public GRPOBSERVER
{
public:
  // Title "unnamed" and the defaults of Clean.
  GRPAPPLICATION();
  ~GRPAPPLICATION() override;

  // Keeps the system object and parameters and makes the timer, then IniApplication alone: the start
  // step runs on the first frame. A failure is recorded as a serious error.
  bool Ini(XSYSTEM* system, XVECTOR<XSTRING*>* params) override;
  // Resources, Configure, extra step, configuration, log, then window and context (with the input
  // devices) or the input devices alone, as the step flags say.
  bool IniApplication() override;
  // The first frame: LoadResources, the renderer's scenes reset and its clear mask set, state running,
  // OnStart. False also without a renderer.
  bool StartApplication() override;
  // Once per frame: the scenes asked for from other threads, the input devices, the sound system's
  // sweep, the main scene's renderer, the buffer swap and the context's frame, frame statistics, then
  // OnUpdate. A failed start, a scene asked for that cannot start, or a failed swap or context frame
  // is recorded as a serious error.
  bool Update() override;
  // After a loading screen, its load is let end first, and scenes asked for from other threads that
  // have not started yet are dropped. Then UnLoadResources, the line of the exit type, renderer and
  // scene (and the material library, also when there was no renderer), screen and context,
  // configuration, "Closing the application ...", the animation sound manager, then OnEnd.
  bool End() override;

  // On the thread of the load that reports: GRPMSG_FINISHED from a loader task
  // (GRPSUBJECTTYPE_FILE3D): OnLoadFailed; GRPMSG_LOADED from a loader (GRPSUBJECTTYPE_LOADER):
  // NotifyLoadingFinished. True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

  // The loader's loading-finished slot, on the thread of the load that reports: OnLoadingFinished.
  virtual bool NotifyLoadingFinished();
  // The input manager's keyboard and mouse, made through the input factory when it has none; true
  // also without an input factory or manager.
  virtual bool IniInputDevices();
  // The renderer, the input devices when their flag is set, then state ready and OnGraphicsReady.
  virtual bool IniGraphics();
  // A renderer (post-processing off) for the screen and context, with the main scene "MainScene"
  // handed to it after OnRendererCreated; the renderer's Ini. Replaces a renderer made before.
  virtual bool CreateRenderer();
  // A last clear with mask 0x4500, EndRenderer, then the renderer with its scenes deleted, and the
  // frame statistics ended; false when EndRenderer fails.
  virtual bool DeleteRenderer();
  // The renderer's End; true.
  virtual bool EndRenderer();
  // The screen and context from the graphics factory, the window at the configured place and size
  // (or full screen), then IniGraphics. The properties, when given, are copied into the screen.
  virtual bool CreateScreen(GRPPROPERTIES* properties, int32_t option);
  // Deletes the screen, then the context; false when there is no graphics factory or no screen.
  virtual bool DeleteScreen();
  // Opens "<root>/<title>.log" with echo on, a 16 MiB limit and 10 zipped backups; false for an
  // empty title. A log that cannot be opened or made is told in one line, and the program runs
  // without it.
  virtual bool IniLog(const XSTRING& title);
  virtual bool IniExtra(int32_t first, int32_t second, int32_t third);
  // The root becomes the "resources" folder (beside the executable or three levels above), with the
  // sections graphics, fonts and sounds; the material library loads from the graphics folder. False
  // when there is no such folder, after one line on standard error naming both folders looked in.
  virtual bool IniResources();
  // The resource step at a subfolder, which the system itself never calls: the first call keeps the
  // root folder of that moment as the base folder; each call makes the root the base folder followed
  // by the subfolder (the base folder itself without one), then adds the graphics, fonts and sounds
  // sections under it and gives the material library the graphics folder. An empty base folder (no
  // root at the first call) keeps the folders relative to the current folder. Whether the folders
  // exist is not checked. False only when the path manager or a section cannot be allocated.
  bool IniResourcesAt(const XCHAR* subfolder);
  // Reads the INI file of the application key into the window settings and the sound-active flag,
  // then OnConfigLoaded; true at once without a key. A file that can be read but not written back
  // gives its settings; where there is none and none can be made, the defaults hold; a file that is
  // there but cannot be read fails, told in one line naming it and why. A value that cannot be used
  // gives that setting's default (GRPAPPLICATIONCONFIG).
  virtual bool LoadConfig();
  virtual bool SetIniExtraValues(int32_t first, int32_t second, int32_t third);
  // A loading screen on the main scene with the backdrop image and the library program of that name,
  // watched by the application, loading the file of the graphics folder on a loader thread (load flags
  // 1021); the object library's loader starts the new task. An earlier load that is still running
  // ends first (its object placed by its own loading screen), so this waits for it. False at the
  // first step that fails. From any other thread than the main one (such as OnLoadingFinished, on
  // the thread of the load that finished, which cannot wait for itself) the scene is only asked for:
  // true, and the main thread starts it as above at its next frame; one still waiting when the
  // program ends is dropped.
  virtual bool LoadScene(const XCHAR* filename, const XCHAR* image, const XCHAR* programname);
  // The file of the graphics folder loaded into the object (a new one when null) for the main scene,
  // with the log flags, load flags and stack id given; the filled object, or null (an object made here
  // is then deleted). Null without a main scene.
  virtual GRPOBJECT* LoadObject(GRPOBJECT* object, const XCHAR* filename, uint32_t loadflags, uint32_t logflags,
                                int32_t stackid);

  // Hooks for the subclass; each answers true here.
  // The main scene exists and is not yet in the renderer; false ends the start-up.
  virtual bool OnRendererCreated(GRPSCREEN* screen, GRPSCENE* scene);
  virtual bool OnGraphicsReady();
  // The subclass's configuration: title, application key, window.
  virtual bool Configure();
  virtual bool LoadResources();
  virtual bool UnLoadResources();
  virtual bool OnEnd();
  virtual bool OnStart();
  // The per-frame hook; false ends the program (closed by the user).
  virtual bool OnUpdate();
  // A scene's load has finished and its object is in the main scene; on the load's thread.
  virtual bool OnLoadingFinished();
  // Records a serious error; true. On the thread of the load that failed.
  virtual bool OnLoadFailed(GRPSUBJECT* task);
  virtual bool OnConfigLoaded();

  GRPSCREEN* GetScreen() const { return screen; }
  GRPCONTEXT* GetContext() const { return context; }
  // Owned by the renderer once handed to it. Null from the frame's next step on once a call of the frame
  // deleted it (its drawing, a hook the frame calls, a handler of what the frame publishes): the code that
  // deletes it reads it no more itself; the frames go on without it.
  GRPSCENE* GetMainScene() const { return mainscene; }
  GRPRENDERER* GetRenderer() const { return renderer; }
  INPDEVICE* GetKeyboard() const { return keyboard; }
  void SetKeyboard(INPDEVICE* device) { keyboard = device; }
  INPDEVICE* GetMouse() const { return mouse; }
  void SetMouse(INPDEVICE* device) { mouse = device; }
  int32_t GetResolutionX() const { return resolutionx; }
  int32_t GetResolutionY() const { return resolutiony; }
  void SetResolution(int32_t x, int32_t y);
  int32_t GetPositionX() const { return positionx; }
  int32_t GetPositionY() const { return positiony; }
  void SetPosition(int32_t x, int32_t y);
  bool IsFullScreen() const { return fullscreen; }
  void SetFullScreen(bool value) { fullscreen = value; }
  int32_t GetSamples() const { return samples; }
  void SetSamples(int32_t value) { samples = value; }
  uint32_t GetStepFlags() const { return stepflags; }
  void SetStepFlags(uint32_t flags) { stepflags = flags; }
  int32_t GetState() const { return state; }
  XSTRING* GetApplicationKey() { return &applicationkey; }
  void SetApplicationKey(const XCHAR* key) { applicationkey.Set(key); }
  GRPAPPLICATIONCONFIG* GetConfig() const { return config; }
  GRPLOADERINTERFACE* GetLoaderInterface() const { return loaderinterface; }

protected:
  void Clean();
  // The shared part of both LoadObject forms: the file of the graphics folder through a front end.
  GRPOBJECT* LoadObjectFile(GRPOBJECT* object, const XCHAR* filename, uint32_t loadflags, uint32_t logflags,
                            int32_t stackid);

private:
  // A scene asked for from another thread than the main one, as LoadScene was given it.
  struct SCENEREQUEST
  {
    XSTRING filename;
    XSTRING image;
    XSTRING programname;
    bool hasprogramname;
  };

  // LoadScene on the main thread.
  bool StartScene(const XCHAR* filename, const XCHAR* image, const XCHAR* programname);
  // The frame Update runs, with the main scene watched; false ends the program.
  bool Frame(const GRPWATCH& scenewatch);
  // The main scene, forgotten first when the watch says a call of the frame deleted it.
  GRPSCENE* KeepMainScene(const GRPWATCH& scenewatch);
  // Starts the scenes asked for since the last frame, in order; false, after one line, at the first
  // that cannot start (those after it are dropped). Each start may delete the main scene: the next one
  // finds none.
  bool StartAskedScenes(const GRPWATCH& scenewatch);
  // The graphics, fonts and sounds sections under the root, the material library at the graphics
  // folder; false, after one line naming the caller, when a section cannot be allocated.
  static bool AddResourceSections(const XCHAR* caller);
  // Logs the line of the exit type in section "General".
  void LogExitType();
  // One line, in the log when there is one, when sound is on but no audio device could be opened.
  void ReportSoundDevice();
  // The object library's queue of background loads; null without one.
  static GRPLOADER* LibraryLoader();
  // Until no task of that queue is running its load any more.
  static void WaitForLoads();

  GRPSCREEN* screen;
  GRPCONTEXT* context;
  GRPSCENE* mainscene;
  GRPRENDERER* renderer;
  int32_t resolutionx;
  int32_t resolutiony;
  int32_t positionx;
  int32_t positiony;
  INPDEVICE* keyboard;
  INPDEVICE* mouse;
  int32_t samples;
  bool fullscreen;
  uint32_t stepflags;
  int32_t extravalues[3];
  int32_t state;
  XSTRING applicationkey;
  // The root folder IniResourcesAt found at its first call (which may be empty), taken once that
  // call has run.
  XPATH basefolder;
  bool basefoldertaken;
  GRPAPPLICATIONCONFIG* config;
  GRPLOADERINTERFACE* loaderinterface;
  // The thread that made the application.
  std::thread::id mainthread;
  // Scenes asked for from other threads, under the lock.
  std::mutex requestlock;
  std::vector<SCENEREQUEST> requests;
};
