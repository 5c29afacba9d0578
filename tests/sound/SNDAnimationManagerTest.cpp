// Playlists of sound elements by name: one entry per file and playlist, elements shared between
// playlists, playing and stopping by playlist and file.
#include "SNDAnimationManager.h"
#include "SNDElement.h"
#include "SNDInstance.h"
#include "SoundTestSupport.h"

using namespace soundtest;

namespace
{
class SNDAnimationManagerTest : public SOUNDFIXTURE
{
protected:
  void TearDown() override
  {
    // The manager is a singleton whose playlists hold shares of elements, so it goes before the
    // base fixture is torn down; left alive, it would carry its playlists into the next test.
    SNDANIMATIONMANAGER::DelInstance();
    SOUNDFIXTURE::TearDown();
  }
};
} // namespace

TEST_F(SNDAnimationManagerTest, PlaylistsHoldEachFileOnceAndShareElements)
{
  SNDANIMATIONMANAGER* manager = SNDANIMATIONMANAGER::GetInstance();
  ASSERT_NE(nullptr, manager);
  EXPECT_EQ(manager, SNDANIMATIONMANAGER::GetInstance());
  manager->Add(DataFolder(), XT("tone440-mono-44100.ogg"), XT("hits"));
  // Repeats the previous call on purpose: three adds to "hits" must leave two entries, since a
  // file already in the playlist is not entered twice.
  manager->Add(DataFolder(), XT("tone440-mono-44100.ogg"), XT("hits"));
  manager->Add(DataFolder(), XT("tone-stereo-44100.ogg"), XT("hits"));
  manager->Add(DataFolder(), XT("tone440-mono-44100.ogg"), XT("falls"));

  const auto* hits = manager->FindPlaylist(XT("hits"));
  const auto* falls = manager->FindPlaylist(XT("falls"));
  ASSERT_NE(nullptr, hits);
  ASSERT_NE(nullptr, falls);
  ASSERT_EQ(2u, hits->size());
  ASSERT_EQ(1u, falls->size());
  // Comparing the shared pointers compares addresses, so this proves one element object in both
  // playlists, not two loads of the same file.
  EXPECT_EQ((*hits)[0], (*falls)[0]);
  EXPECT_EQ(frontend->GetFile(XT("tone440-mono-44100.ogg"), false), (*hits)[0].get());
  // Playlist names are matched with case.
  EXPECT_EQ(nullptr, manager->FindPlaylist(XT("Hits")));

  // A file that cannot be loaded still makes its playlist.
  manager->Add(DataFolder(), XT("missing.ogg"), XT("misses"));
  EXPECT_TRUE(tracecapture::Traced("SNDMANAGER::Add(missing.ogg,misses) : unable to add sound"));
  ASSERT_NE(nullptr, manager->FindPlaylist(XT("misses")));
  EXPECT_EQ(0u, manager->FindPlaylist(XT("misses"))->size());

  // Deleting the manager leaves the elements to the back end.
  SNDANIMATIONMANAGER::DelInstance();
  // Four successful adds named two distinct files, hence two static elements.
  EXPECT_EQ(2u, OpenAL()->GetStaticCount());
  // GetInstance makes a new, empty manager here, which TearDown deletes.
  EXPECT_EQ(nullptr, SNDANIMATIONMANAGER::GetInstance()->FindPlaylist(XT("hits")));
}

TEST_F(SNDAnimationManagerTest, PlayAndStopFindTheElementByPlaylistAndFile)
{
  SNDANIMATIONMANAGER* manager = SNDANIMATIONMANAGER::GetInstance();
  manager->Add(DataFolder(), XT("tone440-mono-44100.ogg"), XT("hits"));
  SNDELEMENT* element = (*manager->FindPlaylist(XT("hits")))[0].get();
  // Looping keeps the tone from ending by itself, so the count falling to zero below is due to
  // Stop.
  element->SetLoop(true);

  manager->Play(XT("tone440-mono-44100.ogg"), XT("hits"), 0.5f);
  EXPECT_FLOAT_EQ(0.5f, element->GetVolume());
  EXPECT_EQ(1u, frontend->GetInstanceCount());
  manager->Stop(XT("tone440-mono-44100.ogg"), XT("hits"));
  // Sweeping before the count means Stop need not drop the instance itself.
  frontend->Sweep();
  EXPECT_EQ(0u, frontend->GetInstanceCount());

  // This test never fills "falls", so the playlist is unknown; the Stop below covers a known
  // playlist without the file.
  manager->Play(XT("tone440-mono-44100.ogg"), XT("falls"), 1.0f);
  EXPECT_TRUE(tracecapture::Traced("SNDANIMATIONMANAGER::Play sonido desconocido"));
  EXPECT_TRUE(tracecapture::Traced("falls::tone440-mono-44100.ogg"));
  manager->Stop(XT("other.ogg"), XT("hits"));
  EXPECT_TRUE(tracecapture::Traced("SNDMANAGER::Stop sonido desconocido hits::other.ogg"));
  EXPECT_EQ(0u, frontend->GetInstanceCount());
}
