// Without an audio device (openal-soft given an output that does not exist) the sound system starts,
// loads, and runs silent: nothing plays and nothing says so again at every play.
#include "SNDElement.h"
#include "SoundTestSupport.h"

using namespace soundtest;

using SNDNoDeviceTest = SOUNDFIXTURE;

TEST_F(SNDNoDeviceTest, TheSystemRunsSilent)
{
  ASSERT_NE(nullptr, OpenAL());
  EXPECT_FALSE(frontend->HasDevice());
  EXPECT_TRUE(frontend->IsActive());
  EXPECT_EQ(0u, OpenAL()->GetSources().GetSize());

  // Loading still works, so a program sees its sounds and goes on.
  SNDELEMENT* element = Load("tone440-mono-44100.ogg");
  ASSERT_NE(nullptr, element);
  EXPECT_NEAR(0.3f, element->GetDuration(), 0.01f);
  SNDELEMENT* stream = Load("stream-short-44100.ogg", true);
  ASSERT_NE(nullptr, stream);

  element->SetLoop(true);
  element->SetVolume(0.5f);
  EXPECT_EQ(nullptr, frontend->PlaySound(element));
  EXPECT_EQ(nullptr, frontend->PlaySound(stream));
  EXPECT_FALSE(tracecapture::Traced("No available Source"));
  frontend->StopSound(element);
  EXPECT_EQ(nullptr, frontend->PauseSound(element));
  EXPECT_EQ(nullptr, frontend->ResumeSound(element));
  EXPECT_FALSE(frontend->IsAnyPlaying());
  frontend->StopAll();
  EXPECT_TRUE(frontend->RemoveFile(element));
  for (int sweep = 0; sweep < 3; sweep++)
    frontend->Sweep();
  EXPECT_EQ(nullptr, frontend->GetFile(XT("tone440-mono-44100.ogg"), false));
  EXPECT_EQ(0u, frontend->GetInstanceCount());
}
