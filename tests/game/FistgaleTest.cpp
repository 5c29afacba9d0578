// The game without a window: its configuration, the title kept for good when no load thread can be
// made, the hand-over of fighters built in code, the load thread reading the game's own fighters and
// arena (and keeping nothing of a partial load), and its sounds: loaded by the load thread, the title
// music while loading, the fight music and the start call at the fight.
#include "Fistgale.h"
#include "CharacterController.h"
#include "FighterTestSupport.h"
#include "GRPApplicationConfig.h"
#include "GRPCamera.h"
#include "GRPMaterialLibrary.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPShaderLibrary.h"
#include "SNDElement.h"
#include "SNDInstance.h"
#include "SNDLinuxFactory.h"
#include "SNDOpenAL.h"
#include "SNDOpenALElement.h"
#include "SNDOpenALSource.h"
#include "XLinuxFactory.h"
#include "XMutexLock.h"
#include "XPathsManager.h"

#include "../app/AppTestSupport.h"
#include "../graphics/render/GRPTestGraphicsFactory.h"
#include "GameTestSupport.h"

#include <filesystem>
#include <fstream>

namespace
{
// A platform that cannot make threads.
class NOTHREADFACTORY : public XLINUXFACTORY
{
public:
  XTHREAD* CreateThread(int32_t, const XCHAR*, XTHREADFUNCTION, void*) override { return nullptr; }
};

// The game with the state hand-over of its load thread, for the fight's start.
class SOUNDGAME : public FISTGALE
{
public:
  void HandOver(int32_t state) { SetGameState(state); }
};

// A program folder with the game's sounds, the path sections pointing into it, and the sound front end
// the entry makes (on openal-soft's null output).
class FistgaleSoundTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    XFACTORY::SetInstance(&factory);
    ASSERT_TRUE(gametest::CopyGameSounds(folder));
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT,
                                                 folder.Resources().string().c_str());
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_SOUNDS, XT("sounds"));
    sound = new SNDLINUXFACTORY();
    SNDFACTORY::SetInstance(sound);
    sound->Ini();
    GRPAPPLICATIONCONFIG::SetGlobalSoundActive(true);
  }

  void TearDown() override
  {
    sound->End();
    SNDFACTORY::DelInstance();
    XPATHSMANAGER::DelInstance();
    GRPAPPLICATIONCONFIG::SetGlobalSoundActive(true);
    XFACTORY::SetInstance(nullptr);
  }

  // Whether the element plays now (its current source bound to a playing instance).
  bool Playing(SNDELEMENT* element)
  {
    if (!element)
      return false;
    XMUTEXLOCK lock(sound->GetOpenAL()->GetMutex());
    SNDOPENALSOURCE* source = static_cast<SNDOPENALELEMENT*>(element)->FindSource();
    return source && source->GetInstance() && source->GetInstance()->IsPlaying();
  }

  XLINUXFACTORY factory;
  ProgramFolder folder;
  SNDLINUXFACTORY* sound = nullptr;
};

std::string Narrow(const XCHAR* text)
{
  std::string out;
  for (; text && *text; text++)
    out += static_cast<char>(*text < 0x80 ? *text : '?');
  return out;
}

// A program folder holding the game's graphics, the path sections and the libraries the readers use,
// sound off (the sounds have tests of their own).
class FistgaleLoadTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    XFACTORY::SetInstance(&factory);
    std::error_code error;
    std::filesystem::copy(gametest::RepositoryGraphics(), folder.Resources() / "graphics",
                          std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, folder.Resources().string().c_str());
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, XT("graphics"));
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, XT("fonts"));
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_SOUNDS, XT("sounds"));
    GRPMATERIALLIBRARY::GetInstance()->SetResourcePath(
        XPATH((folder.Resources() / "graphics").string().c_str()));
    GRPSHADERLIBRARY::GetInstance()->Ini();
    GRPAPPLICATIONCONFIG::SetGlobalSoundActive(false);
  }

  void TearDown() override
  {
    GRPAPPLICATIONCONFIG::SetGlobalSoundActive(true);
    GRPMATERIALLIBRARY::DelInstance();
    GRPSHADERLIBRARY::DelInstance();
    XPATHSMANAGER::DelInstance();
    XFACTORY::SetInstance(nullptr);
  }

  void WriteGraphics(const std::string& name, const std::string& text) const
  {
    std::ofstream out(folder.Resources() / "graphics" / name, std::ios::binary | std::ios::trunc);
    out << text;
  }

  // The trace lines holding the text.
  static int Count(const TraceCapture& trace, const std::string& text)
  {
    int count = 0;
    for (const std::string& line : trace.GetLines())
      count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
  }

  XLINUXFACTORY factory;
  // The readers decode the textures through the graphics factory.
  GRPTESTGRAPHICSFACTORYSCOPE graphics;
  ProgramFolder folder;
};
} // namespace

TEST(FistgaleTest, ConfigureAsksForATitledWindowOfItsOwnKey)
{
  XLINUXFACTORY factory;
  XFACTORY::SetInstance(&factory);
  {
    FISTGALE game;
    TraceCapture trace;
    EXPECT_TRUE(game.Configure());
    EXPECT_TRUE(trace.Contains("Initializing"));
    EXPECT_EQ(0, game.GetTitle()->Compare(XT("Fistgale")));
    EXPECT_EQ(0, game.GetApplicationKey()->Compare(XT("fistgale")));
    EXPECT_EQ(0, game.GetPositionX());
    EXPECT_EQ(0, game.GetPositionY());
    EXPECT_EQ(640, game.GetResolutionX());
    EXPECT_EQ(480, game.GetResolutionY());
    EXPECT_FALSE(game.IsFullScreen());
    // The engine application's steps: log, window, configuration, keyboard and mouse.
    EXPECT_EQ(GRPAPPLICATIONSTEP_LOG | GRPAPPLICATIONSTEP_SCREEN | GRPAPPLICATIONSTEP_CONFIG |
                  GRPAPPLICATIONSTEP_INPUTDEVICES,
              game.GetStepFlags());
    EXPECT_EQ(FISTGALESTATE_LOADING, game.GetGameState());
    EXPECT_EQ(0.0f, game.GetTitleTime());
  }
  XFACTORY::SetInstance(nullptr);
}

TEST(FistgaleTest, WithoutLoadThreadTheTitleStaysWithoutTime)
{
  NOTHREADFACTORY factory;
  XFACTORY::SetInstance(&factory);
  {
    FISTGALE game;
    TraceCapture trace;
    // No resources either: the overlay stops at its first image, and the game goes on.
    EXPECT_TRUE(game.LoadResources());
    EXPECT_TRUE(trace.Contains("...Failed : city.jpg"));
    EXPECT_TRUE(trace.Contains("...Failed : load thread"));
    EXPECT_EQ(nullptr, game.GetLoadThread());
    EXPECT_EQ(nullptr, game.GetBackgroundPass());
    EXPECT_EQ(FISTGALESTATE_FAILED, game.GetGameState());
    for (int frame = 0; frame < 3; frame++)
      EXPECT_TRUE(game.OnUpdate());
    EXPECT_EQ(FISTGALESTATE_FAILED, game.GetGameState());
    EXPECT_EQ(0.0f, game.GetTitleTime());
    EXPECT_TRUE(game.UnLoadResources());
  }
  GRPMATERIALLIBRARY::DelInstance();
  XFACTORY::SetInstance(nullptr);
}

TEST(FistgaleTest, HandedOverFightersArePlacedAndFaceEachOther)
{
  XLINUXFACTORY factory;
  XFACTORY::SetInstance(&factory);
  {
    FISTGALE game;
    logictest::CHARACTER brute = fightertest::MakeFighter(XT("brute"));
    logictest::CHARACTER girl = fightertest::MakeFighter(XT("girl"));
    GRPOBJECT* rootless = new GRPOBJECT();
    EXPECT_FALSE(game.AddFighters(brute.object, rootless));
    EXPECT_FALSE(game.AddFighters(nullptr, girl.object));
    EXPECT_FALSE(game.AddArena(rootless));
    EXPECT_EQ(0u, game.GetFighters()->GetSize());
    EXPECT_EQ(0u, game.GetObjectsToShow()->GetSize());
    delete rootless;

    ASSERT_TRUE(game.AddFighters(brute.object, girl.object));
    ASSERT_EQ(2u, game.GetFighters()->GetSize());
    CHARACTERCONTROLLER* left = game.GetFighters()->Get(0);
    CHARACTERCONTROLLER* right = game.GetFighters()->Get(1);
    EXPECT_EQ(brute.object, left->GetObject());
    EXPECT_EQ(girl.object, right->GetObject());
    EXPECT_EQ(right, left->GetOpponent());
    EXPECT_EQ(left, right->GetOpponent());
    EXPECT_EQ(0, left->GetLifeBarName()->Compare(XT("leftlife")));
    EXPECT_EQ(0, right->GetLifeBarName()->Compare(XT("rightlife")));
    // The brute's keys are the arrows, the girl's letters; her forward step goes towards -x.
    EXPECT_EQ(35, left->GetKey(FIGHTERSTATE_WALKTOWARDS));
    EXPECT_EQ(49, right->GetKey(FIGHTERSTATE_WALKTOWARDS));
    EXPECT_FLOAT_EQ(-2.0f, right->GetStep(FIGHTERMOVE_TOWARDS));

    // One fight frame: each distance is the opponent's root minus the own. The game made no
    // interface page: the fight runs without bars.
    game.Fight();
    EXPECT_FALSE(game.UpdateLifeBar(left));
    EXPECT_FLOAT_EQ(200.0f, left->GetDistance()->x);
    EXPECT_FLOAT_EQ(-200.0f, right->GetDistance()->x);
    EXPECT_FLOAT_EQ(0.0f, left->GetDistance()->z);
    EXPECT_EQ(fightertest::IDLE, left->GetLogicController()->GetCurrentStateID());

    GRPOBJECT* arena = new GRPOBJECT();
    arena->SetNode(arena->CreateNode());
    ASSERT_TRUE(game.AddArena(arena));
    ASSERT_EQ(3u, game.GetObjectsToShow()->GetSize());
    EXPECT_EQ(arena, game.GetObjectsToShow()->Get(2));
    // The fight never started: the game deletes the objects the scene never took.
  }
  GRPMATERIALLIBRARY::DelInstance();
  XFACTORY::SetInstance(nullptr);
}

TEST_F(FistgaleSoundTest, TheLoadThreadPlaysTheTitleMusicAndTheFightSwitchesToItsOwn)
{
  SOUNDGAME game;
  TraceCapture trace;
  FISTGALE::LoadThread(&game);
  // The sounds load before the fighters, which this program cannot read.
  EXPECT_TRUE(trace.Contains("Failed:brute.xml"));
  EXPECT_FALSE(trace.Contains("...Failed"));
  SNDELEMENT* title = game.GetMusic(0);
  SNDELEMENT* fight = game.GetMusic(1);
  ASSERT_NE(nullptr, title);
  ASSERT_NE(nullptr, fight);
  ASSERT_NE(nullptr, game.GetStartSound());
  EXPECT_EQ(title, sound->GetFile(XT("TitleMusic.ogg"), false));
  EXPECT_EQ(fight, sound->GetFile(XT("FightMusic.ogg"), false));
  EXPECT_EQ(game.GetStartSound(), sound->GetFile(XT("ReadyFight.ogg"), false));
  EXPECT_TRUE(title->IsLoop());
  EXPECT_TRUE(fight->IsLoop());
  EXPECT_FALSE(game.GetStartSound()->IsLoop());
  // Each music piece is a loop of at least thirty seconds.
  EXPECT_GE(title->GetDuration(), 30.0f);
  EXPECT_GE(fight->GetDuration(), 30.0f);
  EXPECT_TRUE(Playing(title));
  EXPECT_FALSE(Playing(fight));

  game.HandOver(FISTGALESTATE_STARTING);
  EXPECT_TRUE(game.OnUpdate());
  EXPECT_EQ(FISTGALESTATE_FIGHT, game.GetGameState());
  EXPECT_FALSE(Playing(title));
  EXPECT_TRUE(Playing(fight));
  EXPECT_TRUE(Playing(game.GetStartSound()));
  sound->Sweep();
  EXPECT_EQ(2u, sound->GetInstanceCount());
}

TEST_F(FistgaleSoundTest, WithSoundOffTheGameMakesNoSoundCalls)
{
  GRPAPPLICATIONCONFIG::SetGlobalSoundActive(false);
  SOUNDGAME game;
  FISTGALE::LoadThread(&game);
  EXPECT_EQ(nullptr, game.GetMusic(0));
  EXPECT_EQ(0u, sound->GetOpenAL()->GetStaticCount());
  game.HandOver(FISTGALESTATE_STARTING);
  EXPECT_TRUE(game.OnUpdate());
  EXPECT_EQ(0u, sound->GetInstanceCount());
}

TEST_F(FistgaleSoundTest, AMissingStartCallOnlySilencesTheStart)
{
  std::filesystem::remove(folder.Resources() / "sounds" / "ReadyFight.ogg");
  SOUNDGAME game;
  TraceCapture trace;
  FISTGALE::LoadThread(&game);
  EXPECT_TRUE(trace.Contains("Failed:brute.xml"));
  EXPECT_EQ(nullptr, game.GetStartSound());
  game.HandOver(FISTGALESTATE_STARTING);
  EXPECT_TRUE(game.OnUpdate());
  EXPECT_TRUE(Playing(game.GetMusic(1)));
}

TEST_F(FistgaleSoundTest, AMissingMusicFailsTheLoad)
{
  std::filesystem::remove(folder.Resources() / "sounds" / "FightMusic.ogg");
  SOUNDGAME game;
  TraceCapture trace;
  FISTGALE::LoadThread(&game);
  EXPECT_TRUE(trace.Contains("...Failed : FightMusic.ogg"));
  EXPECT_FALSE(trace.Contains("brute.xml"));
  EXPECT_EQ(FISTGALESTATE_FAILED, game.GetGameState());
}

TEST_F(FistgaleLoadTest, TheLoadThreadHandsOverTheGamesFightersAndArena)
{
  SOUNDGAME game;
  TraceCapture trace;
  FISTGALE::LoadThread(&game);
  ASSERT_EQ(FISTGALESTATE_LOADED, game.GetGameState()) << ::testing::PrintToString(trace.GetLines());
  EXPECT_EQ(0, Count(trace, "Failed"));
  for (const char* line : {"Loaded:brute.xml", "Loaded:girl.xml", "Loaded:bg.fbx"})
    EXPECT_EQ(1, Count(trace, line)) << line;

  ASSERT_EQ(2u, game.GetFighters()->GetSize());
  ASSERT_EQ(3u, game.GetObjectsToShow()->GetSize());
  CHARACTERCONTROLLER* brute = game.GetFighters()->Get(0);
  CHARACTERCONTROLLER* girl = game.GetFighters()->Get(1);
  EXPECT_EQ(game.GetObjectsToShow()->Get(0), brute->GetObject());
  EXPECT_EQ(game.GetObjectsToShow()->Get(1), girl->GetObject());
  EXPECT_FLOAT_EQ(-100.0f, brute->GetObject()->GetNode()->GetPosition()->x);
  EXPECT_FLOAT_EQ(100.0f, girl->GetObject()->GetNode()->GetPosition()->x);
  // The descriptions leave each fighter standing in its default state, which the keys leave from.
  for (CHARACTERCONTROLLER* fighter : {brute, girl})
  {
    ASSERT_NE(nullptr, fighter->GetLogicController());
    EXPECT_EQ(1u, fighter->GetLogicController()->GetCurrentStateID());
  }
  GRPOBJECT* arena = game.GetObjectsToShow()->Get(2);
  EXPECT_FLOAT_EQ(0.12f, arena->GetNode()->GetScale()->x);
  ASSERT_NE(nullptr, arena->GetCurrentCamera());
  EXPECT_EQ(0, arena->GetCurrentCamera()->GetName()->Compare(XT("Model::ArenaCamera"))) << Narrow(arena->GetCurrentCamera()->GetName()->Get());
}

TEST_F(FistgaleLoadTest, APartialLoadKeepsTheTitleWithOneFailureLineAndNothingLoaded)
{
  // Whatever was loaded before the failure is deleted: LeakSanitizer reports a fighter left behind.
  const struct
  {
    const char* file;
    const char* content; // null: the file is missing
  } cases[] = {
      {"girl.xml", nullptr},
      {"girl.xml", "<?xml version=\"1.0\"?>\n<character>\n<definitions>\n"},
      {"girl.xml", "<character><layers><layer file=\"girl_body.fbx\" id=\"L\"/></layers></character>"},
      {"brute.xml", "<character><layers><layer file=\"nosuch.fbx\" id=\"1\"/></layers></character>"},
      {"bg.fbx", nullptr},
      {"bg.fbx", "; FBX 7.4.0 project file\nObjects:  {\n"},
  };
  for (const auto& broken : cases)
  {
    SCOPED_TRACE(std::string(broken.file) + (broken.content ? " broken" : " missing"));
    if (broken.content)
      WriteGraphics(broken.file, broken.content);
    else
      std::filesystem::remove(folder.Resources() / "graphics" / broken.file);

    SOUNDGAME game;
    TraceCapture trace;
    FISTGALE::LoadThread(&game);
    EXPECT_EQ(FISTGALESTATE_FAILED, game.GetGameState());
    EXPECT_EQ(1, Count(trace, "Failed"));
    EXPECT_EQ(1, Count(trace, std::string("Failed:") + broken.file));
    EXPECT_EQ(0u, game.GetFighters()->GetSize());
    EXPECT_EQ(0u, game.GetObjectsToShow()->GetSize());
    // Space cannot start a fight that is not there.
    EXPECT_TRUE(game.OnUpdate());
    EXPECT_EQ(FISTGALESTATE_FAILED, game.GetGameState());
    std::filesystem::copy_file(gametest::RepositoryGraphics() / broken.file,
                               folder.Resources() / "graphics" / broken.file,
                               std::filesystem::copy_options::overwrite_existing);
  }
}
