#include "GRPApplication.h"

#include "GRPApplicationConfig.h"
#include "GRPContext.h"
#include "GRPFactory.h"
#include "GRPFile3D.h"
#include "GRPFrameStatistics.h"
#include "GRPLoader.h"
#include "GRPLoaderInterface.h"
#include "GRPMaterialLibrary.h"
#include "GRPObject.h"
#include "GRPObjectLibrary.h"
#include "GRPProperties.h"
#include "GRPRenderer.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPShaderLibrary.h"
#include "GRPSubject.h"
#include "GRPWatch.h"
#include "INPDevice.h"
#include "INPFactory.h"
#include "INPManager.h"
#include "SNDAnimationManager.h"
#include "SNDFactory.h"
#include "XLog.h"
#include "XPath.h"
#include "XPathsManager.h"
#include "XTrace.h"

#include <new> // Required for: std::nothrow

namespace
{
// Device types of the input manager.
constexpr int32_t DEVICETYPE_KEYBOARD = 1;
constexpr int32_t DEVICETYPE_MOUSE = 2;

// The log's limit: 16 MiB, cutting 10 %, at most 10 zipped backups.
constexpr uint32_t LOGLIMITBYTES = 16777216;
constexpr int32_t LOGCUTPERCENT = 10;
constexpr int32_t LOGMAXBACKUPS = 10;

// The device of that type in the input manager, or a new one of that name added to it.
INPDEVICE* TakeDevice(INPMANAGER* manager, INPFACTORY* factory, int32_t type, const XCHAR* name,
                      GRPSCREEN* screen)
{
  INPDEVICE* device = manager->GetDevice(type);
  if (device)
    return device;
  device = factory->CreateDevice(name, screen);
  if (device && !manager->AddDevice(device))
  {
    // The manager refused it: it stays ours to delete.
    delete device;
    device = nullptr;
  }
  return device;
}
} // namespace

GRPAPPLICATION::GRPAPPLICATION() : mainthread(std::this_thread::get_id())
{
  Clean();
  SetTitle(XT("unnamed"));
}

GRPAPPLICATION::~GRPAPPLICATION()
{
  delete loaderinterface;
  delete config;
  Clean();
}

bool GRPAPPLICATION::Ini(XSYSTEM* newSystem, XVECTOR<XSTRING*>* newParams)
{
  if (!IniBase(newSystem, newParams))
    return false;
  if (!IniApplication())
  {
    SetExitType(XAPPLICATIONEXITTYPE_SERIOUSERROR);
    return false;
  }
  return true;
}

bool GRPAPPLICATION::IniApplication()
{
  if (!GetSystem())
    return false;
  if (!IniResources())
    return false;
  if (!Configure())
    return false;
  if ((stepflags & GRPAPPLICATIONSTEP_EXTRA) && !IniExtra(extravalues[0], extravalues[1], extravalues[2]))
    return false;
  if ((stepflags & GRPAPPLICATIONSTEP_CONFIG) && !LoadConfig())
    return false;
  if ((stepflags & GRPAPPLICATIONSTEP_LOG) && !IniLog(*GetTitle()))
    return false;
  ReportSoundDevice();

  state = GRPAPPLICATIONSTATE_STARTING;
  if (stepflags & GRPAPPLICATIONSTEP_SCREEN)
  {
    if (!CreateScreen(nullptr, 0))
      return false;
  }
  else if ((stepflags & GRPAPPLICATIONSTEP_INPUTDEVICES) && !IniInputDevices())
  {
    return false;
  }
  return XAPPLICATION::IniApplication();
}

bool GRPAPPLICATION::StartApplication()
{
  if (!LoadResources())
    return false;
  if (!renderer)
    return false;
  renderer->ResetScenes();
  renderer->SetClearMask(GRPRENDERER_CLEARMASK);
  state = GRPAPPLICATIONSTATE_RUNNING;
  return OnStart();
}

bool GRPAPPLICATION::Update()
{
  // Any call of the frame may delete the main scene, its renderer's: the scene's own drawing (an observer
  // of what it publishes), a hook, a handler of what the sound system publishes. Watched across the frame,
  // since the scene's End tells its observers what its deletion tells them.
  const GRPWATCH scenewatch(mainscene);
  const bool going = Frame(scenewatch);
  KeepMainScene(scenewatch);
  return going;
}

GRPSCENE* GRPAPPLICATION::KeepMainScene(const GRPWATCH& scenewatch)
{
  if (scenewatch.IsGone())
    mainscene = nullptr;
  return mainscene;
}

bool GRPAPPLICATION::Frame(const GRPWATCH& scenewatch)
{
  if (GetExitType() != XAPPLICATIONEXITTYPE_NONE)
    return false;

  switch (state)
  {
  case GRPAPPLICATIONSTATE_STARTING:
    return true;
  case GRPAPPLICATIONSTATE_READY:
    // A start that fails is an error, not the user closing the program.
    if (!StartApplication())
    {
      SetExitType(XAPPLICATIONEXITTYPE_SERIOUSERROR);
      return false;
    }
    return true;
  case GRPAPPLICATIONSTATE_RUNNING:
    break;
  default:
    return false;
  }

  if (!StartAskedScenes(scenewatch))
  {
    SetExitType(XAPPLICATIONEXITTYPE_SERIOUSERROR);
    return false;
  }

  INPMANAGER* input = INPMANAGER::GetInstance();
  if (input)
    input->Update();

  // Releases the sources of ended sounds and deletes their instances.
  SNDFACTORY* sound = SNDFACTORY::GetInstance();
  if (sound && sound->IsActive())
    sound->Sweep();

  GRPSCENE* scene = KeepMainScene(scenewatch);
  if (scene && scene->GetRenderer())
    scene->GetRenderer()->Render();
  KeepMainScene(scenewatch);

  // A window or context that can no longer show a frame is an error as well.
  if (screen && !screen->Update())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPAPPLICATION::Update: the screen could not show the frame"));
    SetExitType(XAPPLICATIONEXITTYPE_SERIOUSERROR);
    return false;
  }
  if (context && !context->Update())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPAPPLICATION::Update: the graphics context failed"));
    SetExitType(XAPPLICATIONEXITTYPE_SERIOUSERROR);
    return false;
  }

  GRPFRAMESTATISTICS::Write();
  return OnUpdate();
}

bool GRPAPPLICATION::End()
{
  // A load the loading screen started goes on into the main scene, the libraries and the loading
  // screen until its run returns: nothing of them may go before.
  if (loaderinterface)
    WaitForLoads();
  // What a load's hook asked for, now that no load runs any more, would start a load into a scene
  // that goes next.
  {
    std::lock_guard<std::mutex> hold(requestlock);
    requests.clear();
  }
  UnLoadResources();
  LogExitType();

  // The renderer clears once more and frees its GL objects while the context still exists.
  DeleteRenderer();
  // The resource step made the material library, which the renderer's end takes down; without a
  // renderer (a start that failed before it) it goes here, while the platform factory that made its
  // lock is still there.
  if (!renderer)
    GRPMATERIALLIBRARY::DelInstance();
  DeleteScreen();

  delete loaderinterface;
  loaderinterface = nullptr;
  delete config;
  config = nullptr;

  XLOG* log = XLOG::GetInstance();
  if (log)
    log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("Closing the application ..."));
  SNDANIMATIONMANAGER::DelInstance();
  return OnEnd();
}

bool GRPAPPLICATION::Notify(int32_t code, GRPSUBJECT* subject)
{
  if (!subject)
    return true;
  if (code == GRPMSG_FINISHED && subject->GetSubjectType() == GRPSUBJECTTYPE_FILE3D)
    OnLoadFailed(subject);
  else if (code == GRPMSG_LOADED && subject->GetSubjectType() == GRPSUBJECTTYPE_LOADER)
    NotifyLoadingFinished();
  return true;
}

bool GRPAPPLICATION::NotifyLoadingFinished()
{
  return OnLoadingFinished();
}

bool GRPAPPLICATION::IniInputDevices()
{
  INPFACTORY* factory = INPFACTORY::GetInstance();
  INPMANAGER* manager = INPMANAGER::GetInstance();
  if (!factory || !manager)
    return true;
  keyboard = TakeDevice(manager, factory, DEVICETYPE_KEYBOARD, XT("keyboard"), screen);
  mouse = TakeDevice(manager, factory, DEVICETYPE_MOUSE, XT("mouse"), screen);
  return true;
}

bool GRPAPPLICATION::IniGraphics()
{
  if (!CreateRenderer())
    return false;
  if ((stepflags & GRPAPPLICATIONSTEP_INPUTDEVICES) && !IniInputDevices())
    return false;
  state = GRPAPPLICATIONSTATE_READY;
  return OnGraphicsReady();
}

bool GRPAPPLICATION::CreateRenderer()
{
  delete renderer;
  renderer = nullptr;
  mainscene = nullptr;

  renderer = new (std::nothrow) GRPRENDERER(screen, context, false);
  if (!renderer)
    return false;
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Creating Renderer"));
  mainscene = new (std::nothrow) GRPSCENE(screen);
  if (!mainscene)
  {
    delete renderer;
    renderer = nullptr;
    return false;
  }
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Creating Scene"));
  mainscene->SetName(XT("MainScene"));
  if (!OnRendererCreated(screen, mainscene))
  {
    // Not yet the renderer's: nobody else would delete it.
    delete mainscene;
    mainscene = nullptr;
    return false;
  }
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Initializing Renderer"));
  renderer->AddScene(mainscene);
  return renderer->Ini();
}

bool GRPAPPLICATION::DeleteRenderer()
{
  bool ended = true;
  if (renderer)
  {
    renderer->SetClearMask(GRPRENDERER_CLEARMASK);
    renderer->Clear();
    ended = EndRenderer();
    if (ended)
    {
      delete renderer;
      renderer = nullptr;
      mainscene = nullptr;
    }
  }
  GRPFRAMESTATISTICS::DeleteTimer();
  return ended;
}

bool GRPAPPLICATION::EndRenderer()
{
  if (renderer)
    renderer->End();
  return true;
}

bool GRPAPPLICATION::CreateScreen(GRPPROPERTIES* properties, int32_t option)
{
  GRPFACTORY* factory = GRPFACTORY::GetInstance();
  XLOG* log = XLOG::GetInstance();

  screen = factory ? factory->CreateScreen() : nullptr;
  if (!screen)
  {
    if (log)
      log->AddEntry(XLOGLEVEL_ERROR, XT("Generic"), false, XT("Could not initialize the screen ..."));
    return false;
  }
  context = factory->CreateContext();
  if (!context)
  {
    if (log)
      log->AddEntry(XLOGLEVEL_ERROR, XT("Generic"), false,
                    XT("Could not initialize the Graphics Context ..."));
    return false;
  }

  context->SetScreen(screen);
  SubscribeEvent(GRPSCREENEVENT_RESIZED, screen);
  if (properties)
    screen->CopyFrom(properties);

  screen->SetFullScreen(fullscreen);
  context->SetSamples(samples);
  if (fullscreen)
  {
    // The window keeps the desktop's size and place that the screen took when it was made: that size
    // is told, not the configured one, which a full screen never has.
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("FULLSCREEN ScreenX %d ScreenY %d"),
                       static_cast<int32_t>(screen->GetWidth()), static_cast<int32_t>(screen->GetHeight()));
  }
  else
  {
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("WINDOWED   ScreenX %d ScreenY %d"), resolutionx,
                       resolutiony);
    screen->SetPosition(positionx, positiony);
    // A negative size from the configuration becomes a size no window can have, which the screen refuses.
    screen->SetWidth(static_cast<uint32_t>(resolutionx));
    screen->SetHeight(static_cast<uint32_t>(resolutiony));
  }

  if (!context->Create(option))
  {
    if (log)
      log->AddEntry(XLOGLEVEL_ERROR, XT("Generic"), false,
                    XT("Could not initialize the Graphics Context ..."));
    return false;
  }
  return IniGraphics();
}

bool GRPAPPLICATION::DeleteScreen()
{
  GRPFACTORY* factory = GRPFACTORY::GetInstance();
  if (!factory || !screen)
    return false;
  UnSubscribeEvent(GRPSCREENEVENT_RESIZED, screen);
  factory->DeleteScreen(screen);
  factory->DeleteContext(context);
  screen = nullptr;
  context = nullptr;
  return true;
}

bool GRPAPPLICATION::IniLog(const XSTRING& title)
{
  if (title.IsEmpty())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPAPPLICATION::IniLog: [log] the application has no title to name it"));
    return false;
  }
  XLOG* log = XLOG::GetInstance();
  if (!log)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPAPPLICATION::IniLog: [log] no memory to make it"));
    return false;
  }

  XPATH path;
  path.Create(XPATHSMANAGERSECTIONTYPE_ROOT, 2, title.Get(), XT(".log"));
  XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("Log path: %s"), path.Get());
  if (!log->Ini(path, title.Get(), true))
  {
    // Resources where nothing can be written (installed for every user, or on a read-only medium)
    // still run the program: without a log, told once.
    XTRACE::PrintLevel(
        XTRACELEVEL_WARNING,
        XT("GRPAPPLICATION::IniLog: [%s] the log cannot be written; the program runs without it"),
        path.Get());
    return true;
  }
  SetLogPath(path);
  log->SetLimit(XLOGTYPELIMIT_SIZE, LOGLIMITBYTES, LOGCUTPERCENT);
  log->SetBackups(true, LOGMAXBACKUPS, true);
  log->AddEntry(XLOGLEVEL_INFO, XT("Generic"), false, XT("Initializing application ..."));
  return true;
}

bool GRPAPPLICATION::IniExtra(int32_t, int32_t, int32_t)
{
  return true;
}

bool GRPAPPLICATION::IniResourcesAt(const XCHAR* subfolder)
{
  XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
  if (!paths)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPAPPLICATION::IniResourcesAt: [resources] no memory for the folders"));
    return false;
  }
  // Every call starts again from the root the first call found, never from the subfolder before;
  // that root may be empty, so the first call is remembered apart from it.
  if (!basefoldertaken)
  {
    paths->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_ROOT, basefolder);
    basefoldertaken = true;
  }
  // An empty root is the current folder: a separator after it would put the resources at the top of
  // the file system.
  XPATH root(basefolder);
  if (!root.IsEmpty())
    root.Slash_Add();
  if (subfolder)
    root.Add(subfolder);
  XPATHSMANAGERSECTION* existing = paths->GetSection(XPATHSMANAGERSECTIONTYPE_ROOT);
  if (root.IsEmpty() && existing)
  {
    // Storing an empty folder in a section that exists would give it a separator alone.
    existing->path.Empty();
  }
  else if (!paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, root))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPAPPLICATION::IniResourcesAt: [resources] no memory for the folders"));
    return false;
  }
  return AddResourceSections(XT("GRPAPPLICATION::IniResourcesAt"));
}

bool GRPAPPLICATION::IniResources()
{
  XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
  if (!paths)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPAPPLICATION::IniResources: [resources] no memory for the folders"));
    return false;
  }
  // Without the folder the search says where it looked.
  if (!paths->AdjustRootPathDefault(XT("resources")))
    return false;
  return AddResourceSections(XT("GRPAPPLICATION::IniResources"));
}

bool GRPAPPLICATION::AddResourceSections(const XCHAR* caller)
{
  XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
  if (!paths || !paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, XT("graphics")) ||
      !paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, XT("fonts")) ||
      !paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_SOUNDS, XT("sounds")))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("%s: [resources] no memory for the folders under it"), caller);
    return false;
  }

  XPATH graphics;
  paths->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, graphics);
  GRPMATERIALLIBRARY* materials = GRPMATERIALLIBRARY::GetInstance();
  if (materials)
    materials->SetResourcePath(graphics);
  return true;
}

bool GRPAPPLICATION::LoadConfig()
{
  if (applicationkey.IsEmpty())
    return true;

  // The configuration read before goes once this one is made: its window-size check's X connection,
  // which the window takes, stays open in between.
  GRPAPPLICATIONCONFIG* loaded = new (std::nothrow) GRPAPPLICATIONCONFIG(applicationkey.Get());
  delete config;
  config = loaded;
  if (!config)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPAPPLICATION::LoadConfig: [%s.ini] no memory for the configuration"),
                       applicationkey.Get());
    return false;
  }
  // Its construction read the file and wrote it back. No file, where none could be made (its save
  // said so), leaves the defaults; a file that is there but cannot be read holds settings that would
  // be lost, and the start stops here.
  if (!config->GetUnreadableCause().IsEmpty())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPAPPLICATION::LoadConfig: [%s] the configuration cannot be read: %s"),
                       config->GetFilePath().Get(), config->GetUnreadableCause().Get());
    return false;
  }

  positionx = config->GetPositionX();
  positiony = config->GetPositionY();
  resolutionx = config->GetResolutionX();
  resolutiony = config->GetResolutionY();
  fullscreen = config->IsFullScreen();
  GRPAPPLICATIONCONFIG::SetGlobalSoundActive(config->IsSoundActive());
  return OnConfigLoaded();
}

bool GRPAPPLICATION::SetIniExtraValues(int32_t first, int32_t second, int32_t third)
{
  extravalues[0] = first;
  extravalues[1] = second;
  extravalues[2] = third;
  return true;
}

bool GRPAPPLICATION::OnRendererCreated(GRPSCREEN*, GRPSCENE*)
{
  return true;
}

bool GRPAPPLICATION::OnGraphicsReady()
{
  return true;
}

bool GRPAPPLICATION::Configure()
{
  return true;
}

bool GRPAPPLICATION::LoadResources()
{
  return true;
}

bool GRPAPPLICATION::UnLoadResources()
{
  return true;
}

bool GRPAPPLICATION::OnEnd()
{
  return true;
}

bool GRPAPPLICATION::OnStart()
{
  return true;
}

bool GRPAPPLICATION::OnUpdate()
{
  return true;
}

bool GRPAPPLICATION::OnLoadingFinished()
{
  return true;
}

bool GRPAPPLICATION::OnLoadFailed(GRPSUBJECT*)
{
  SetExitType(XAPPLICATIONEXITTYPE_SERIOUSERROR);
  return true;
}

bool GRPAPPLICATION::OnConfigLoaded()
{
  return true;
}

void GRPAPPLICATION::SetResolution(int32_t x, int32_t y)
{
  resolutionx = x;
  resolutiony = y;
}

void GRPAPPLICATION::SetPosition(int32_t x, int32_t y)
{
  positionx = x;
  positiony = y;
}

void GRPAPPLICATION::Clean()
{
  loaderinterface = nullptr;
  screen = nullptr;
  context = nullptr;
  mainscene = nullptr;
  renderer = nullptr;
  resolutionx = 960;
  resolutiony = 540;
  positionx = 0;
  positiony = 0;
  keyboard = nullptr;
  mouse = nullptr;
  samples = 4;
  fullscreen = false;
  stepflags = 0x7E;
  extravalues[0] = 0;
  extravalues[1] = 0;
  extravalues[2] = 0;
  state = GRPAPPLICATIONSTATE_READY;
  applicationkey.Empty();
  basefolder.Empty();
  basefoldertaken = false;
  config = nullptr;
}

void GRPAPPLICATION::ReportSoundDevice()
{
  SNDFACTORY* sound = SNDFACTORY::GetInstance();
  if (!sound || sound->HasDevice() || !GRPAPPLICATIONCONFIG::GetGlobalSoundActive())
    return;
  const XCHAR* text = XT("No audio device: the program runs without sound.");
  XLOG* log = XLOG::GetInstance();
  if (!log || !log->AddEntry(XLOGLEVEL_WARNING, XT("General"), false, XT("%s"), text))
    XTRACE::PrintLevel(XTRACELEVEL_WARNING, XT("%s"), text);
}

void GRPAPPLICATION::LogExitType()
{
  XLOG* log = XLOG::GetInstance();
  if (!log)
    return;
  switch (GetExitType())
  {
  case XAPPLICATIONEXITTYPE_SERIOUSERROR:
    log->AddEntry(XLOGLEVEL_ERROR, XT("General"), false, XT("Application closed by a serious error."));
    break;
  case XAPPLICATIONEXITTYPE_COMPLETED:
    log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("Completed application."));
    break;
  case XAPPLICATIONEXITTYPE_CLOSEDBYUSER:
    log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("Application closed by user."));
    break;
  case XAPPLICATIONEXITTYPE_SOSHUTDOWN:
    log->AddEntry(XLOGLEVEL_WARNING, XT("General"), false, XT("Application closed by S.O. shutdown."));
    break;
  default:
    log->AddEntry(XLOGLEVEL_ERROR, XT("General"), false, XT("No information closing."));
    break;
  }
}

bool GRPAPPLICATION::LoadScene(const XCHAR* filename, const XCHAR* image, const XCHAR* programname)
{
  if (!filename)
    return false;
  if (std::this_thread::get_id() == mainthread)
    return StartScene(filename, image, programname);
  // Another thread, most often a load's own one in its load-finished hook, can neither wait for the
  // loads (its own among them) nor replace the loading screen that is telling it: the main thread
  // does both at its next frame.
  SCENEREQUEST request;
  request.filename.Set(filename);
  request.image.Set(image);
  request.programname.Set(programname);
  request.hasprogramname = programname != nullptr;
  std::lock_guard<std::mutex> hold(requestlock);
  requests.push_back(request);
  return true;
}

bool GRPAPPLICATION::StartAskedScenes(const GRPWATCH& scenewatch)
{
  std::vector<SCENEREQUEST> asked;
  {
    std::lock_guard<std::mutex> hold(requestlock);
    asked.swap(requests);
  }
  for (const SCENEREQUEST& request : asked)
  {
    KeepMainScene(scenewatch);
    if (!StartScene(request.filename.Get(), request.image.Get(),
                    request.hasprogramname ? request.programname.Get() : nullptr))
    {
      XTRACE::PrintLevel(
          XTRACELEVEL_ERROR,
          XT("GRPAPPLICATION::Update: [%s] the scene asked for from another thread could not start"),
          request.filename.Get());
      return false;
    }
  }
  return true;
}

bool GRPAPPLICATION::StartScene(const XCHAR* filename, const XCHAR* image, const XCHAR* programname)
{
  if (!mainscene)
    return false;
  XPATH path;
  path.Create(XPATHSMANAGERSECTIONTYPE_GRAPHICS, 1, filename);
  GRPSHADERLIBRARY* shaders = GRPSHADERLIBRARY::GetInstance();
  GRPSHADERPROGRAM* program = shaders && programname ? shaders->GetProgramByName(programname) : nullptr;
  // A load still running publishes through the loader's lists and the loading screen on its own
  // thread, and a loading screen takes the object of whichever task of the loader reports it: the
  // earlier load ends, and its screen places its object, before its screen goes and the loader's
  // lists change.
  WaitForLoads();
  delete loaderinterface;
  loaderinterface = new (std::nothrow) GRPLOADERINTERFACE(mainscene, image, program);
  if (!loaderinterface || !SubscribeTo(loaderinterface) || !loaderinterface->Ini() ||
      !loaderinterface->AddTask(path.Get()))
    return false;
  GRPLOADER* loader = LibraryLoader();
  if (!loader)
    return false;
  loader->Start();
  return true;
}

GRPLOADER* GRPAPPLICATION::LibraryLoader()
{
  GRPOBJECTLIBRARY* library = GRPOBJECTLIBRARY::GetInstance();
  return library ? library->GetLoader() : nullptr;
}

void GRPAPPLICATION::WaitForLoads()
{
  // Its answer, whether every load succeeded, was given to the application by the loads themselves.
  if (GRPLOADER* loader = LibraryLoader())
    loader->WaitAll();
}

GRPOBJECT* GRPAPPLICATION::LoadObject(GRPOBJECT* object, const XCHAR* filename, uint32_t loadflags,
                                      uint32_t logflags, int32_t stackid)
{
  if (!mainscene)
    return nullptr;
  return LoadObjectFile(object, filename, loadflags, logflags, stackid);
}

GRPOBJECT* GRPAPPLICATION::LoadObjectFile(GRPOBJECT* object, const XCHAR* filename, uint32_t loadflags,
                                          uint32_t logflags, int32_t stackid)
{
  if (!filename)
    return nullptr;
  XPATH path;
  path.Create(XPATHSMANAGERSECTIONTYPE_GRAPHICS, 1, filename);
  const bool created = !object;
  if (created)
    object = new (std::nothrow) GRPOBJECT();
  GRPFILE3D* reader = object ? new (std::nothrow) GRPFILE3D() : nullptr;
  if (!reader)
  {
    if (created)
      delete object;
    return nullptr;
  }
  reader->SetObject(object);
  reader->SetScene(mainscene);
  reader->SetLogFlags(logflags);
  reader->SetLoadFlags(loadflags);
  reader->SetStackID(stackid);
  GRPOBJECT* loaded = reader->Load(path.Get());
  delete reader;
  // A front end never deletes an object it was handed: the one made here goes here.
  if (!loaded && created)
    delete object;
  return loaded;
}
