// The fighting game: an engine application that shows a title screen with an animated shader effect
// and the interface page over a city backdrop while a worker thread loads the fighters and the arena,
// starts the fight when the player releases Space, keeps the life bars of the page with the fighters'
// lives, and ends when Escape is released during the fight.
#pragma once

#include "Ostrel.h"
#include "XVector.h"

#include <atomic>

class CHARACTERCONTROLLER;
class GRPOBJECT;
class GRPPASS;
class GRPWIDGET;
class GRPWIDGETPASS;
class SNDELEMENT;
class XTHREAD;

// Where the game is; the load thread hands the loaded fighters and arena over by setting it.
enum FISTGALESTATE : int32_t
{
  FISTGALESTATE_LOADING = 0,
  FISTGALESTATE_LOADED = 1, // the title waits for Space
  FISTGALESTATE_STARTING = 2,
  FISTGALESTATE_FIGHT = 3,
  FISTGALESTATE_FAILED = 4, // final: the title stays, without time and without a way to start
};

// The title program's number in the shader library; its key and name are "FISTGALE".
constexpr int32_t FISTGALE_TITLEPROGRAM = 100;

// The game's sounds in the sounds folder: the title music (while loading and on the title), the fight
// music, and the call at the start of the fight.
#define FISTGALE_TITLEMUSIC XT("TitleMusic.ogg")
#define FISTGALE_FIGHTMUSIC XT("FightMusic.ogg")
#define FISTGALE_STARTSOUND XT("ReadyFight.ogg")

// The game's files in the graphics folder: the fighters' descriptions, the arena and the page drawn
// over the title and the fight.
#define FISTGALE_BRUTE XT("brute.xml")
#define FISTGALE_GIRL XT("girl.xml")
#define FISTGALE_ARENA XT("bg.fbx")
#define FISTGALE_INTERFACE XT("interface.html")

class FISTGALE : public OSTREL
{
public:
  FISTGALE();
  // UnLoadResources, for whatever the end did not take down.
  ~FISTGALE() override;

  // Title "Fistgale", application key "fistgale", a 640 x 480 window (the INI file overrides it).
  bool Configure() override;
  // The title overlay, then the load thread; true.
  bool LoadResources() override;
  // Waits for the load thread and deletes it, takes the passes out of the scene and deletes them,
  // deletes the fighter controllers and the loaded objects that never joined the scene; true.
  bool UnLoadResources() override;
  // The per-frame step of the game state; false (Escape released during the fight) ends the program.
  bool OnUpdate() override;
  // GRPMSG_DESTROYED from a life bar forgets it; the rest as the engine application's.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

  // The title images into the material library, the title program, the material "city" with the
  // title, noise and message images as its layers 1 to 3, the background pass drawing it into the
  // main scene and the widget pass drawing the interface page over everything; false when an image
  // cannot be read (the overlay then stays incomplete).
  bool CreateOverlay();
  // Adds the title program to the shader library unless it holds it already; true when it is there.
  static bool AddTitleProgram();

  // The body of the load thread, run once with the game as parameter: the sounds, when sound is on,
  // then the fighters and the arena; the game state becomes loaded, or failed after one "Failed" line
  // with whatever was loaded deleted.
  static void LoadThread(void* param);
  // Load thread: the two music files (both must load) and the start call (it may be missing) from the
  // sounds folder, both music files looping, and the title music playing. False, with a "...Failed"
  // line, when a music file cannot be loaded. Without a sound front end there is nothing to load.
  bool LoadSounds();
  // Load thread: the brute and the girl from their descriptions, handed to AddFighters. False, with a
  // "Failed" line naming the file, when one does not load; nothing loaded is kept then.
  bool LoadFighters();
  // Load thread: one fighter from its description; null, with a "Failed" line naming the file, when
  // the file does not load or gives no root node or logic controller.
  GRPOBJECT* LoadFighter(const XCHAR* file);
  // Load thread: the arena, handed to AddArena. False, with a "Failed" line, when it does not load.
  bool LoadArena();

  // The load thread's hand-over of the two fighters, brute first: each root node is placed (scale 0.4,
  // the brute at x = -100 turned towards +x, the girl at x = 100 turned towards -x), each gets its
  // controller with its keys, the controllers become each other's opponents with their life bars, and
  // both objects join the objects to show. The game owns the objects until the fight starts. False,
  // changing nothing, when an object or its root node is missing.
  bool AddFighters(GRPOBJECT* brute, GRPOBJECT* girl);
  // The arena, scaled to 0.12, joins the objects to show after the fighters; its current camera
  // becomes the scene's at the fight's start. False for null or an arena without a root node.
  bool AddArena(GRPOBJECT* arena);
  // One fight frame, per fighter in order: its life bar, its controller's update, its logic's update,
  // and its distance to the opponent (the opponent's root position minus its own). Then a log line
  // for each life that changed, and one for a fighter knocked out. What the updates publish may delete
  // a fighter, give a controller another one, or take a controller off the game (GetFighters) and delete
  // it: each controller the game holds when the frame begins is updated once if it still holds it when
  // its turn comes, and what the frame does after each call asks the controller again.
  void Fight();
  // The fighter's bar of the interface page, as found when the fight started, takes the share of its
  // parent's width the life gives: "rightlife" life / maximum, any other bar the damage,
  // 1 - life / maximum. False when the page or the bar or its parent is missing.
  bool UpdateLifeBar(CHARACTERCONTROLLER* fighter);

  // Read with acquire order: what the load thread stored before the state is visible after it.
  int32_t GetGameState() const { return gamestate.load(std::memory_order_acquire); }
  // The title time: the frames the title effect has run.
  float GetTitleTime() const { return titletime; }
  GRPPASS* GetBackgroundPass() const { return backgroundpass; }
  GRPWIDGETPASS* GetWidgetPass() const { return widgetpass; }
  // The brute's controller, then the girl's.
  XVECTOR<CHARACTERCONTROLLER*>* GetFighters() { return &fighters; }
  // Brute, girl, arena: the scene takes them when the fight starts. From then on the game follows each
  // one: an object that goes, with the scene or alone, leaves the list.
  XVECTOR<GRPOBJECT*>* GetObjectsToShow() { return &objects; }
  // The title (0) and fight (1) music, and the start call; null until loaded.
  SNDELEMENT* GetMusic(int index) const { return (index == 0 || index == 1) ? music[index] : nullptr; }
  SNDELEMENT* GetStartSound() const { return startsound; }
  XTHREAD* GetLoadThread() const { return loadthread; }

protected:
  // Stored with release order: everything written before it reaches the thread that reads it.
  void SetGameState(int32_t state) { gamestate.store(state, std::memory_order_release); }

private:
  void Clean();
  // The uniform of the title program, whichever program is bound; nothing while the program does not
  // exist.
  void SetTitleUniform(const char* name, float value);
  // Hands the title time to the title program and lets it run one frame further.
  void AdvanceTitleTime();
  // The fighters' bars are found in the page, the loaded objects join the scene, the arena's camera
  // becomes the view and the title leaves. What a joining object reaches may delete the scene or any of
  // the objects: the objects still listed join, and nothing more is done once the scene went (the
  // objects it did not take stay the game's).
  void StartFight();
  // Each fighter's bar of the interface page, null when the page or the bar is missing.
  void FindLifeBars();
  // The fighter's distance to its opponent, from the roots of the fighters they have now; unchanged
  // when either has none.
  void MeasureDistance(CHARACTERCONTROLLER* fighter);
  // The title music stops; the fight music and the start call play.
  void StartFightSounds();
  void DeleteLoadThread();
  // Takes the pass out of the scene and deletes it.
  void DeletePass(GRPPASS* pass);
  // The controllers, and the objects the scene never took.
  void DeleteFighters();
  // A log line for each fighter whose life changed since the last, and for one that is down.
  void ReportLives();

  XTHREAD* loadthread;
  GRPPASS* backgroundpass;
  XVECTOR<CHARACTERCONTROLLER*> fighters;
  GRPWIDGETPASS* widgetpass;
  std::atomic<int32_t> gamestate;
  XVECTOR<GRPOBJECT*> objects;
  // Whether the scene took the objects to show, and owns them.
  bool shown;
  float titletime;
  // The lives last reported, brute then girl.
  int32_t reportedlife[2];
  // The page's bar of each fighter, brute then girl; the page owns them, the game watches them.
  GRPWIDGET* lifebars[2];
  // Written by the load thread before it hands over the state.
  SNDELEMENT* music[2];
  SNDELEMENT* startsound;
};
