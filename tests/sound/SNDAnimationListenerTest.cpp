// Milestone sound listeners driven by a real animation stack: what each sound type does on entry and
// exit, pass counting, local and playlist sounds, shared elements and their volumes.
#include "SNDAnimationListener.h"
#include "GRPObserver.h"
#include "SNDElement.h"
#include "SNDInstance.h"
#include "SNDOpenALElement.h"
#include "SNDOpenALSource.h"
#include "StackSoundFixture.h"

#include "../graphics/scene/SubjectEndTestSupport.h"

#include <algorithm>

using namespace soundtest;

namespace
{
class RECORDER : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT*) override
  {
    codes.push_back(code);
    return true;
  }
  int Count(int32_t code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
  std::vector<int32_t> codes;
};

class SNDAnimationListenerTest : public STACKSOUNDFIXTURE
{
protected:
  // A listener on frames 10 to 20 of the stack (entered at step 15, left at step 29), observed by the
  // recorder.
  SNDANIMATIONLISTENER* AddListener(int32_t type, const char* file, float volume = 1.0f)
  {
    SNDANIMATIONLISTENER* listener = new SNDANIMATIONLISTENER();
    listener->SetSoundType(type);
    listener->SetFile(Wide(file).Get());
    listener->SetVolume(volume);
    listener->SetLoop(true);
    listener->SetStartFrame(10.0f);
    listener->SetEndFrame(20.0f);
    EXPECT_TRUE(listener->LoadSound());
    stack->AddMilestone(listener);
    recorder.SubscribeTo(listener);
    return listener;
  }

  // Runs the stack over the whole second once.
  void RunOnce()
  {
    for (int step = 0; step < 45; step++)
      stack->Update(STEP);
  }

  // The volumes of the sources the element plays on.
  std::vector<float> PlayingVolumes(SNDELEMENT* element)
  {
    XMUTEXLOCK lock(OpenAL()->GetMutex());
    std::vector<float> volumes;
    for (uint32_t index = 0; index < OpenAL()->GetSources().GetSize(); index++)
    {
      SNDOPENALSOURCE* source = OpenAL()->GetSources().Get(index);
      if (source->GetElement() == element && source->GetInstance() && source->GetInstance()->IsPlaying())
        volumes.push_back(source->GetVolume());
    }
    return volumes;
  }

  RECORDER recorder;
};
} // namespace

TEST_F(SNDAnimationListenerTest, EachSoundTypeActsOnEntryOrExit)
{
  struct CASE
  {
    int32_t type;
    bool playedafter;  // the sound plays once the stack has passed the range
    bool stoppedafter; // a copy playing before was stopped
    int played;        // notifications 31
    int stopped;       // notifications 32
  };
  const CASE cases[] = {
      {SNDANIMATIONLISTENER_PLAY, true, false, 1, 0},
      {SNDANIMATIONLISTENER_STOPONEXIT, false, true, 0, 1},
      {SNDANIMATIONLISTENER_STOP, false, true, 0, 1},
  };
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(test.type);
    SNDANIMATIONLISTENER* listener = AddListener(test.type, "tone440-mono-44100.ogg");
    EXPECT_EQ(GRPSUBJECTTYPE_SOUNDLISTENER, listener->GetSubjectType());
    EXPECT_FALSE(listener->IsDisabled());
    SNDELEMENT* element = listener->GetSound(0);
    ASSERT_NE(nullptr, element);
    SNDINSTANCE* before = frontend->PlaySound(element);
    ASSERT_NE(nullptr, before);

    stack->Reset();
    RunOnce();
    frontend->Sweep();
    EXPECT_EQ(test.played, recorder.Count(GRPMSG_SOUNDPLAYED));
    EXPECT_EQ(test.stopped, recorder.Count(GRPMSG_SOUNDSTOPPED));
    // The stack's entry, the listener's own fired notification, and the stack's exit.
    EXPECT_EQ(2, recorder.Count(GRPMSG_STARTED));
    EXPECT_EQ(1, recorder.Count(GRPMSG_FINISHED));
    const size_t playing = PlayingVolumes(element).size();
    EXPECT_EQ(test.stoppedafter ? 0u : 2u, playing);
    EXPECT_EQ(test.playedafter, playing == 2u);

    frontend->StopAll();
    frontend->Sweep();
    stack->GetMilestones()->Delete(listener);
    delete listener;
    recorder.codes.clear();
  }
}

TEST_F(SNDAnimationListenerTest, AListenerActsOnEveryPassesthEntry)
{
  SNDANIMATIONLISTENER* listener = AddListener(SNDANIMATIONLISTENER_PLAY, "tone440-mono-22050.ogg");
  listener->SetPasses(3);
  stack->SetLoopMode(1);
  // Nine times through the range.
  for (int step = 0; step < 9 * 43 + 20; step++)
    stack->Update(STEP);
  EXPECT_EQ(3, recorder.Count(GRPMSG_SOUNDPLAYED));
  EXPECT_EQ(3u, PlayingVolumes(listener->GetSound(0)).size());
}

TEST_F(SNDAnimationListenerTest, AListenerThatIsNotLocalNotifiesAndPlaysNothing)
{
  SNDANIMATIONLISTENER* listener = AddListener(SNDANIMATIONLISTENER_PLAY, "tone440-mono-44100.ogg");
  listener->SetIsLocal(false);
  RunOnce();
  EXPECT_EQ(1, recorder.Count(GRPMSG_SOUNDPLAYED));
  EXPECT_EQ(0u, frontend->GetInstanceCount());
}

TEST_F(SNDAnimationListenerTest, APlaylistListenerPlaysTheSoundOfItsKey)
{
  SNDANIMATIONLISTENER* listener = AddListener(SNDANIMATIONLISTENER_PLAYLIST, "");
  EXPECT_TRUE(listener->GetSoundCount() == 0);
  const XSTRING first("tone440-mono-44100.ogg");
  const XSTRING second("tone-stereo-44100.ogg");
  EXPECT_TRUE(listener->AddSound(4, &first));
  EXPECT_TRUE(listener->AddSound(7, &second));
  EXPECT_FALSE(listener->AddSound(7, &first));
  const XSTRING missing("missing.ogg");
  EXPECT_FALSE(listener->AddSound(9, &missing));

  // A key that is no sample's plays nothing.
  listener->SetKey(5);
  RunOnce();
  EXPECT_EQ(1, recorder.Count(GRPMSG_SOUNDPLAYED));
  EXPECT_EQ(0u, frontend->GetInstanceCount());

  listener->SetKey(7);
  stack->Reset();
  RunOnce();
  EXPECT_EQ(2, recorder.Count(GRPMSG_SOUNDPLAYED));
  EXPECT_EQ(1u, PlayingVolumes(listener->GetSound(7)).size());
  EXPECT_EQ(0u, PlayingVolumes(listener->GetSound(4)).size());
}

TEST_F(SNDAnimationListenerTest, ListenersSharingAnElementPlayAtTheirOwnVolumes)
{
  SNDANIMATIONLISTENER* quiet = AddListener(SNDANIMATIONLISTENER_PLAY, "tone440-mono-44100.ogg", 0.3f);
  SNDELEMENT* element = quiet->GetSound(0);
  ASSERT_NE(nullptr, element);
  EXPECT_FLOAT_EQ(0.3f, element->GetVolume());

  RunOnce();
  EXPECT_EQ(std::vector<float>{0.3f}, PlayingVolumes(element));

  // The second listener loaded for the file decides its loop flag and stored volume...
  SNDANIMATIONLISTENER* loud = AddListener(SNDANIMATIONLISTENER_PLAY, "tone440-mono-44100.ogg", 0.9f);
  EXPECT_EQ(element, loud->GetSound(0));
  EXPECT_FLOAT_EQ(0.9f, element->GetVolume());
  quiet->SetActive(false);
  EXPECT_FALSE(quiet->IsDisabled());
  stack->GetMilestones()->Delete(quiet);
  delete quiet;

  // ...but its playing leaves the copy already playing as it was.
  stack->Reset();
  RunOnce();
  std::vector<float> volumes = PlayingVolumes(element);
  std::sort(volumes.begin(), volumes.end());
  ASSERT_EQ(2u, volumes.size());
  EXPECT_NEAR(0.3f, volumes[0], 1e-6f);
  EXPECT_NEAR(0.9f, volumes[1], 1e-6f);
}

TEST_F(SNDAnimationListenerTest, AListenerWhoseSoundCannotBeLoadedSaysSo)
{
  SNDANIMATIONLISTENER listener;
  listener.SetFile(XT("missing.ogg"));
  EXPECT_FALSE(listener.LoadSound());
  listener.SetSoundType(SNDANIMATIONLISTENER_PLAYLIST);
  EXPECT_TRUE(listener.LoadSound());
  EXPECT_EQ(0u, listener.GetSoundCount());
}

// A character's logic watches its playlist listeners and may ask one what it is when it announces its
// end: a sound listener, not a plain milestone.
TEST_F(SNDAnimationListenerTest, AListenerAnnouncesItsEndAsAListener)
{
  EXPECT_TRUE(subjecttest::EndsAs(new SNDANIMATIONLISTENER(), GRPSUBJECTTYPE_SOUNDLISTENER));
}
