// Elements shared by name between their holders (a scene's milestone listeners, the animation sound
// manager's playlists, a caller's share): one holder removes an element, and no other reaches it from
// then on; each of their operations refuses it with one trace line. A name removed and loaded again is
// a new element from the moment of its removal.
#include "SNDElement.h"
#include "SNDAnimationListener.h"
#include "SNDAnimationManager.h"
#include "SNDInstance.h"
#include "SNDOpenALSource.h"
#include "SNDStreamElement.h"
#include "StackSoundFixture.h"

#include <memory>

using namespace soundtest;

namespace
{
constexpr const char* TONE = "tone440-mono-44100.ogg";

class SNDElementTest : public STACKSOUNDFIXTURE
{
protected:
  void SetUp() override
  {
    STACKSOUNDFIXTURE::SetUp();
    ASSERT_TRUE(frontend->HasDevice());
  }

  void TearDown() override
  {
    SNDANIMATIONMANAGER::DelInstance();
    STACKSOUNDFIXTURE::TearDown();
  }

  // A listener of the type on the frames of the stack, its sound loaded.
  SNDANIMATIONLISTENER* AddListener(int32_t type, float first, float last)
  {
    SNDANIMATIONLISTENER* listener = new SNDANIMATIONLISTENER();
    listener->SetSoundType(type);
    listener->SetFile(Wide(TONE).Get());
    listener->SetStartFrame(first);
    listener->SetEndFrame(last);
    EXPECT_TRUE(listener->LoadSound());
    stack->AddMilestone(listener);
    return listener;
  }

  // Runs the stack over the whole second once: every listener on it is entered once.
  void RunOnce()
  {
    stack->Reset();
    for (int step = 0; step < 45; step++)
      stack->Update(STEP);
  }

  uint32_t BoundSources()
  {
    XMUTEXLOCK lock(OpenAL()->GetMutex());
    uint32_t count = 0;
    for (uint32_t index = 0; index < OpenAL()->GetSources().GetSize(); index++)
      count += OpenAL()->GetSources().Get(index)->GetElement() ? 1 : 0;
    return count;
  }
};
} // namespace

TEST_F(SNDElementTest, NoHolderReachesAnElementAnotherHolderRemoved)
{
  // A scene's listeners (one plays on entry, one stops), a playlist and a caller's share hold the one
  // element of the name; the game removes it by name. Before the sweep that deletes it and after, each
  // holder's every path refuses it with one line, and nothing plays.
  const char* const REFUSED = "the element is not registered (removed)";
  for (bool swept : {false, true})
  {
    SCOPED_TRACE(swept ? "after the sweep" : "before the sweep");
    SNDANIMATIONLISTENER* player = AddListener(SNDANIMATIONLISTENER_PLAY, 10.0f, 12.0f);
    SNDANIMATIONLISTENER* stopper = AddListener(SNDANIMATIONLISTENER_STOP, 20.0f, 22.0f);
    SNDANIMATIONMANAGER* manager = SNDANIMATIONMANAGER::GetInstance();
    manager->Add(DataFolder(), Wide(TONE).Get(), XT("hits"));
    std::shared_ptr<SNDELEMENT> caller = frontend->ShareFile(DataFolder(), Wide(TONE).Get(), false);
    ASSERT_NE(nullptr, caller);
    SNDELEMENT* element = caller.get();
    ASSERT_EQ(element, player->GetSound(0));
    ASSERT_EQ(element, stopper->GetSound(0));
    ASSERT_EQ(element, (*manager->FindPlaylist(XT("hits")))[0].get());
    EXPECT_FALSE(element->IsRemoved());

    EXPECT_TRUE(frontend->RemoveFile(frontend->GetFile(Wide(TONE).Get(), false)));
    EXPECT_TRUE(element->IsRemoved());
    if (swept)
      frontend->Sweep();
    EXPECT_EQ(nullptr, frontend->GetFile(Wide(TONE).Get(), false));

    const std::string name = std::string(" : the sound ") + TONE + " was removed";
    const struct
    {
      const char* what;
      std::function<void()> run;
      std::vector<std::string> lines;
    } steps[] = {
        {"a milestone entry of each listener",
         [&] { RunOnce(); },
         {"SNDANIMATIONLISTENER::Play" + name, std::string("SNDOPENAL::StopSound : ") + REFUSED}},
        {"the playlist's play",
         [&] { manager->Play(Wide(TONE).Get(), XT("hits"), 0.5f); },
         {std::string("SNDANIMATIONMANAGER::Play : the sound hits::") + TONE + " was removed"}},
        {"the playlist's stop",
         [&] { manager->Stop(Wide(TONE).Get(), XT("hits")); },
         {std::string("SNDOPENAL::StopSound : ") + REFUSED}},
        {"PlaySound",
         [&] { EXPECT_EQ(nullptr, frontend->PlaySound(element)); },
         {std::string("SNDOPENAL::PlaySound : ") + REFUSED}},
        {"StopSound",
         [&] { frontend->StopSound(element); },
         {std::string("SNDOPENAL::StopSound : ") + REFUSED}},
        {"PauseSound",
         [&] { EXPECT_EQ(nullptr, frontend->PauseSound(element)); },
         {std::string("SNDOPENAL::PauseSound : ") + REFUSED}},
        {"ResumeSound",
         [&] { EXPECT_EQ(nullptr, frontend->ResumeSound(element)); },
         {std::string("SNDOPENAL::ResumeSound : ") + REFUSED}},
        {"RemoveFile again",
         [&] { EXPECT_FALSE(frontend->RemoveFile(element)); },
         {std::string("SNDOPENAL::RemoveFile : ") + REFUSED}},
        {"SetVolume", [&] { element->SetVolume(0.25f); }, {"SNDOPENALELEMENT::SetVolume" + name}},
        {"SetLoop", [&] { element->SetLoop(true); }, {"SNDOPENALELEMENT::SetLoop" + name}},
        {"SetPitch", [&] { element->SetPitch(2.0f); }, {"SNDOPENALELEMENT::SetPitch" + name}},
    };
    for (const auto& step : steps)
    {
      SCOPED_TRACE(step.what);
      const TRACEMARK mark;
      step.run();
      EXPECT_EQ(step.lines, mark.Lines());
      EXPECT_EQ(0u, frontend->GetInstanceCount());
      EXPECT_EQ(0u, BoundSources());
    }
    // Refused, the settings stayed as they were.
    EXPECT_FLOAT_EQ(1.0f, element->GetVolume());
    EXPECT_FALSE(element->IsLoop());
    EXPECT_FLOAT_EQ(1.0f, element->GetPitch());

    // The name loads again as a new element, which the holders of the old one do not reach.
    SNDELEMENT* fresh = Load(TONE);
    ASSERT_NE(nullptr, fresh);
    EXPECT_NE(element, fresh);
    EXPECT_FALSE(fresh->IsRemoved());
    // Added to the playlist again, the new element takes the removed one's place, and plays.
    manager->Add(DataFolder(), Wide(TONE).Get(), XT("hits"));
    ASSERT_EQ(1u, manager->FindPlaylist(XT("hits"))->size());
    EXPECT_EQ(fresh, (*manager->FindPlaylist(XT("hits")))[0].get());
    manager->Play(Wide(TONE).Get(), XT("hits"), 0.5f);
    EXPECT_EQ(1u, frontend->GetInstanceCount());
    frontend->Sweep();
    stack->GetMilestones()->Delete(player);
    stack->GetMilestones()->Delete(stopper);
    delete player;
    delete stopper;
    SNDANIMATIONMANAGER::DelInstance();
    caller.reset();
    EXPECT_TRUE(frontend->RemoveFile(fresh));
    frontend->Sweep();
  }
}

TEST_F(SNDElementTest, AnElementNoHolderSharesGoesWithTheSweepAndItsHoldersLetGoOfTheirs)
{
  // Shared by nobody but the sound system, a removed element is gone after the sweep: a share of it taken
  // before tells, through a weak reference, when its last holder let it go.
  for (bool stream : {false, true})
  {
    SCOPED_TRACE(stream ? "a stream" : "a static sound");
    const char* file = stream ? "stream-short-44100.ogg" : TONE;
    std::weak_ptr<SNDELEMENT> watched = frontend->ShareFile(DataFolder(), Wide(file).Get(), stream);
    ASSERT_FALSE(watched.expired());
    EXPECT_TRUE(frontend->RemoveFile(frontend->GetFile(Wide(file).Get(), stream)));
    // Queued for the sweep, it is the sound system's still.
    EXPECT_FALSE(watched.expired());
    frontend->Sweep();
    EXPECT_TRUE(watched.expired());

    // A holder's share keeps it, removed and without its sound, until the holder lets go.
    std::shared_ptr<SNDELEMENT> held = frontend->ShareFile(DataFolder(), Wide(file).Get(), stream);
    ASSERT_NE(nullptr, held);
    watched = held;
    EXPECT_TRUE(frontend->RemoveFile(held.get()));
    frontend->Sweep();
    EXPECT_FALSE(watched.expired());
    EXPECT_TRUE(held->IsRemoved());
    held.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(0u, OpenAL()->GetStaticCount() + OpenAL()->GetStreamCount());
  }
  // A name that cannot be loaded is shared by nobody.
  EXPECT_EQ(nullptr, frontend->ShareFile(DataFolder(), XT("missing.ogg"), false));
}

TEST_F(SNDElementTest, ASoundRemovedAndLoadedAgainBeforeTheSweepIsANewElement)
{
  // A level unloads its sounds and the next one loads some of the same names, all before the next frame:
  // the names load as new elements, which the sweep leaves alone while it deletes the old ones.
  for (bool stream : {false, true})
  {
    SCOPED_TRACE(stream ? "a stream" : "a static sound");
    const char* file = stream ? "stream-short-44100.ogg" : TONE;
    SNDELEMENT* old = Load(file, stream);
    ASSERT_NE(nullptr, old);
    // The old one plays on, so that the sweep has a source of it to release as well.
    std::unique_ptr<SNDINSTANCE> oldplaying;
    SNDINSTANCE* playing = frontend->PlaySound(old);
    ASSERT_NE(nullptr, playing);
    if (stream)
      oldplaying.reset(playing);
    EXPECT_TRUE(frontend->RemoveFile(old));
    EXPECT_EQ(nullptr, frontend->GetFile(Wide(file).Get(), stream));

    SNDELEMENT* fresh = Load(file, stream);
    ASSERT_NE(nullptr, fresh);
    EXPECT_NE(old, fresh);
    EXPECT_EQ(fresh, frontend->GetFile(Wide(file).Get(), stream));
    EXPECT_EQ(nullptr, frontend->GetFile(Wide(file).Get(), !stream));
    frontend->Sweep();
    EXPECT_EQ(fresh, frontend->GetFile(Wide(file).Get(), stream));
    EXPECT_EQ(1u, stream ? OpenAL()->GetStreamCount() : OpenAL()->GetStaticCount());

    const TRACEMARK mark;
    std::unique_ptr<SNDINSTANCE> freshplaying;
    playing = frontend->PlaySound(fresh);
    ASSERT_NE(nullptr, playing);
    if (stream)
      freshplaying.reset(playing);
    fresh->SetVolume(0.5f);
    EXPECT_FLOAT_EQ(0.5f, fresh->GetVolume());
    EXPECT_TRUE(mark.Lines().empty());
    EXPECT_EQ(stream ? 2u : 1u, frontend->GetInstanceCount());

    frontend->StopAll();
    frontend->RemoveFile(fresh);
    frontend->Sweep();
    EXPECT_EQ(0u, BoundSources());
    EXPECT_EQ(0u, OpenAL()->GetStaticCount() + OpenAL()->GetStreamCount());
  }
}

TEST_F(SNDElementTest, AShareOutlivesTheFrontEnd)
{
  // Shared by a caller while it plays, an element outlives the sound system: removed, refusing its
  // settings, holding nothing of the back end, which is gone.
  for (bool stream : {false, true})
  {
    SCOPED_TRACE(stream ? "a stream" : "a static sound");
    const char* file = stream ? "stream-stereo-44100.ogg" : TONE;
    std::shared_ptr<SNDELEMENT> held = frontend->ShareFile(DataFolder(), Wide(file).Get(), stream);
    ASSERT_NE(nullptr, held);
    held->SetLoop(true);
    SNDINSTANCE* playing = frontend->PlaySound(held.get());
    ASSERT_NE(nullptr, playing);
    std::unique_ptr<SNDINSTANCE> owned(stream ? playing : nullptr);
    DeleteFrontEnd();

    EXPECT_TRUE(held->IsRemoved());
    const TRACEMARK mark;
    held->SetVolume(0.5f);
    EXPECT_EQ(std::vector<std::string>{std::string(stream ? "SNDELEMENT" : "SNDOPENALELEMENT") +
                                       "::SetVolume : the sound " + file + " was removed"},
              mark.Lines());
    EXPECT_FLOAT_EQ(1.0f, held->GetVolume());
    owned.reset();
    held.reset();
    MakeFrontEnd();
  }
}

TEST_F(SNDElementTest, AShareOutlivesItsBackEndInEveryState)
{
  // A caller shares an element (a static sound, a file's stream, a stream it writes itself) that plays
  // when the front end goes: registered still, removed and waiting for the sweep, or removed and swept.
  // With or without a new front end made after, the share is refused by each setting and operation, one
  // trace line each, touching nothing of the back end that went.
  enum STATE
  {
    REGISTERED,
    QUEUED,
    SWEPT
  };
  const char* const states[] = {"registered", "queued for the sweep", "swept"};
  const struct
  {
    const char* what;
    const char* file; // null: a stream its caller writes
    bool stream;
  } kinds[] = {{"a static sound", TONE, false},
               {"a file's stream", "stream-short-44100.ogg", true},
               {"a written stream", nullptr, true}};
  const std::vector<uint8_t> tenth(4410, 0x10);
  for (const auto& kind : kinds)
    for (STATE state : {REGISTERED, QUEUED, SWEPT})
      for (bool another : {false, true})
      {
        SCOPED_TRACE(std::string(kind.what) + ", " + states[state] + (another ? ", a new front end" : ""));
        std::shared_ptr<SNDELEMENT> held;
        if (kind.file)
          held = frontend->ShareFile(DataFolder(), Wide(kind.file).Get(), kind.stream);
        else if (SNDSTREAMELEMENT* written = frontend->CreateStreamElement())
        {
          written->SetChannels(1);
          written->SetSampleRate(22050);
          held = written->shared_from_this();
        }
        ASSERT_NE(nullptr, held);
        SNDINSTANCE* playing = frontend->PlaySound(held.get());
        ASSERT_NE(nullptr, playing);
        std::unique_ptr<SNDINSTANCE> owned(kind.stream ? playing : nullptr);
        if (!kind.file)
          static_cast<SNDSTREAMELEMENT*>(held.get())
              ->AddData(static_cast<uint32_t>(tenth.size()), tenth.data());
        if (state != REGISTERED)
        {
          EXPECT_TRUE(frontend->RemoveFile(held.get()));
        }
        if (state == SWEPT)
          frontend->Sweep();
        DeleteFrontEnd();
        if (another)
          MakeFrontEnd();
        EXPECT_TRUE(held->IsRemoved());

        const std::string name = std::string(" : the sound ") + (kind.file ? kind.file : "") + " was removed";
        const std::string element = kind.stream ? "SNDELEMENT::" : "SNDOPENALELEMENT::";
        SNDSTREAMELEMENT* stream = kind.stream ? static_cast<SNDSTREAMELEMENT*>(held.get()) : nullptr;
        const float duration = held->GetDuration();
        struct STEP
        {
          std::string what;
          std::function<void()> run;
          std::string line;
        };
        std::vector<STEP> steps = {
            {"SetLoop", [&] { held->SetLoop(true); }, element + "SetLoop" + name},
            {"SetVolume", [&] { held->SetVolume(0.25f); }, element + "SetVolume" + name},
            {"SetPitch", [&] { held->SetPitch(2.0f); }, element + "SetPitch" + name},
            {"SetPlayVolume", [&] { held->SetPlayVolume(0.5f); }, "SNDELEMENT::SetPlayVolume" + name},
        };
        if (stream)
        {
          steps.push_back({"AddData",
                           [&] { stream->AddData(static_cast<uint32_t>(tenth.size()), tenth.data()); },
                           "SNDOPENALSTREAMELEMENT::AddData" + name});
          steps.push_back({"EndData", [&] { stream->EndData(); }, "SNDOPENALSTREAMELEMENT::EndData" + name});
        }
        if (another)
        {
          const std::string refused = " : the element is not registered (removed)";
          steps.push_back({"PlaySound", [&] { EXPECT_EQ(nullptr, frontend->PlaySound(held.get())); },
                           "SNDOPENAL::PlaySound" + refused});
          steps.push_back(
              {"StopSound", [&] { frontend->StopSound(held.get()); }, "SNDOPENAL::StopSound" + refused});
          steps.push_back({"PauseSound", [&] { EXPECT_EQ(nullptr, frontend->PauseSound(held.get())); },
                           "SNDOPENAL::PauseSound" + refused});
          steps.push_back({"ResumeSound", [&] { EXPECT_EQ(nullptr, frontend->ResumeSound(held.get())); },
                           "SNDOPENAL::ResumeSound" + refused});
          steps.push_back({"RemoveFile", [&] { EXPECT_FALSE(frontend->RemoveFile(held.get())); },
                           "SNDOPENAL::RemoveFile" + refused});
        }
        for (const STEP& step : steps)
        {
          SCOPED_TRACE(step.what);
          const TRACEMARK mark;
          step.run();
          EXPECT_EQ(std::vector<std::string>{step.line}, mark.Lines());
        }
        EXPECT_FALSE(held->IsLoop());
        EXPECT_FLOAT_EQ(1.0f, held->GetVolume());
        EXPECT_FLOAT_EQ(1.0f, held->GetPitch());
        EXPECT_FLOAT_EQ(duration, held->GetDuration());
        if (stream)
        {
          EXPECT_FALSE(stream->IsDataEnded());
        }
        if (owned)
        {
          EXPECT_FALSE(owned->IsPlaying());
          owned.reset();
        }
        held.reset();
        if (!another)
          MakeFrontEnd();
      }
}

TEST_F(SNDElementTest, ListenersAndPlaylistsFilledThroughAnEarlierFrontEndPlayNothingOfItAndLoadAgain)
{
  // A scene's listeners of each kind and a playlist, filled while one front end was there: it is deleted,
  // and maybe another made. Their sounds went with it, so each entry and exit that would play or stop one,
  // and each play or stop of the playlist, says so in one trace line and does nothing else. Loaded again,
  // they play and stop through the front end there is now.
  const std::string removed = std::string(" : the sound ") + TONE + " was removed";
  for (bool another : {false, true})
  {
    SCOPED_TRACE(another ? "a new front end" : "no front end");
    SNDANIMATIONLISTENER* player = AddListener(SNDANIMATIONLISTENER_PLAY, 10.0f, 12.0f);
    SNDANIMATIONLISTENER* stopper = AddListener(SNDANIMATIONLISTENER_STOP, 20.0f, 22.0f);
    SNDANIMATIONLISTENER* leaver = AddListener(SNDANIMATIONLISTENER_STOPONEXIT, 14.0f, 16.0f);
    SNDANIMATIONLISTENER* playlist = new SNDANIMATIONLISTENER();
    playlist->SetSoundType(SNDANIMATIONLISTENER_PLAYLIST);
    playlist->SetStartFrame(24.0f);
    playlist->SetEndFrame(26.0f);
    const XSTRING tone(TONE);
    ASSERT_TRUE(playlist->AddSound(7, &tone));
    playlist->SetKey(7);
    stack->AddMilestone(playlist);
    SNDANIMATIONLISTENER* const listeners[] = {player, stopper, leaver, playlist};
    SNDANIMATIONMANAGER* manager = SNDANIMATIONMANAGER::GetInstance();
    manager->Add(DataFolder(), tone.Get(), XT("hits"));
    const TRACEMARK before;
    RunOnce();
    EXPECT_TRUE(before.Lines().empty());
    // The playlist's sound, played last, plays on.
    frontend->Sweep();
    EXPECT_EQ(1u, BoundSources());
    frontend->StopAll();
    frontend->Sweep();

    DeleteFrontEnd();
    if (another)
      MakeFrontEnd();
    const TRACEMARK mark;
    RunOnce();
    std::vector<std::string> lines = mark.Lines();
    std::sort(lines.begin(), lines.end());
    const std::string stopped = another ? "SNDOPENAL::StopSound : the element is not registered (removed)"
                                        : "SNDANIMATIONLISTENER::Stop" + removed;
    std::vector<std::string> expected = {"SNDANIMATIONLISTENER::Play" + removed,
                                         "SNDANIMATIONLISTENER::Play" + removed, stopped, stopped};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, lines);
    const TRACEMARK played;
    manager->Play(tone.Get(), XT("hits"), 0.5f);
    EXPECT_EQ(std::vector<std::string>{std::string("SNDANIMATIONMANAGER::Play : the sound hits::") + TONE +
                                       " was removed"},
              played.Lines());
    const TRACEMARK stoppedlist;
    manager->Stop(tone.Get(), XT("hits"));
    EXPECT_EQ(std::vector<std::string>{another ? stopped
                                               : std::string("SNDANIMATIONMANAGER::Stop : the sound hits::") +
                                                     TONE + " was removed"},
              stoppedlist.Lines());

    if (another)
    {
      // Loaded again, each one holds the sound of the current front end, and plays it.
      EXPECT_TRUE(player->LoadSound());
      EXPECT_TRUE(stopper->LoadSound());
      EXPECT_TRUE(leaver->LoadSound());
      EXPECT_TRUE(playlist->AddSound(7, &tone));
      SNDELEMENT* fresh = frontend->GetFile(tone.Get(), false);
      ASSERT_NE(nullptr, fresh);
      for (SNDANIMATIONLISTENER* listener : listeners)
        EXPECT_EQ(fresh, listener->GetSound(listener->GetKey()));
      const TRACEMARK again;
      RunOnce();
      EXPECT_TRUE(again.Lines().empty());
      frontend->Sweep();
      EXPECT_EQ(1u, BoundSources());
      manager->Add(DataFolder(), tone.Get(), XT("hits"));
      EXPECT_EQ(fresh, (*manager->FindPlaylist(XT("hits")))[0].get());
      manager->Play(tone.Get(), XT("hits"), 0.5f);
      EXPECT_EQ(2u, BoundSources());
      EXPECT_TRUE(again.Lines().empty());
      frontend->StopAll();
      frontend->Sweep();
    }
    SNDANIMATIONMANAGER::DelInstance();
    for (SNDANIMATIONLISTENER* listener : listeners)
    {
      stack->GetMilestones()->Delete(listener);
      delete listener;
    }
    if (!another)
      MakeFrontEnd();
  }
}
