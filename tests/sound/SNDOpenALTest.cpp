// The OpenAL back end on openal-soft's null output: the pool of 32 sources, ended sounds released and
// published once, stopping, pausing, removing, registering names, streams with their pre-roll, who
// deletes a stream's instance, and handlers of the ended event that delete its instance or remove its
// element.
//
// The mixer runs in real time beside the test: the tests wait on the mixer's own clock, and pump streams
// themselves while holding the sound mutex (the stream thread waits meanwhile), instead of assuming how
// fast either one goes.
#include "MEDIACodec.h"
#include "MEDIAFrameReader.h"
#include "SNDEvent.h"
#include "SNDFile.h"
#include "SNDInstance.h"
#include "SNDOpenALBuffer.h"
#include "SNDOpenALElement.h"
#include "SNDOpenALSource.h"
#include "SNDOpenALStreamElement.h"
#include "SNDStreamInstance.h"
#include "SoundTestSupport.h"
#include "XObserver.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <memory>

using namespace soundtest;

namespace
{
// The seconds of sound the device has mixed since it opened: its clock advances only as it mixes, however
// late a loaded machine lets it run.
double MixedSeconds()
{
  ALCint64SOFT nanoseconds = 0;
  alcGetInteger64vSOFT(alcGetContextsDevice(alcGetCurrentContext()), ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
  return static_cast<double>(nanoseconds) / 1e9;
}

// Seconds the source will still play of what is queued on it, as OpenAL holds it: the length of every
// buffer on its queue, less the position it has reached in the queue.
double QueuedAhead(SNDOPENALSTREAMELEMENT* stream, SNDOPENALSOURCE* source)
{
  ALint queued = 0;
  alGetSourcei(source->GetName(), AL_BUFFERS_QUEUED, &queued);
  EXPECT_EQ(static_cast<uint32_t>(queued), stream->GetBufferCount());
  int64_t frames = 0;
  ALint rate = 0;
  for (uint32_t index = 0; index < stream->GetBufferCount(); index++)
  {
    const ALuint buffer = stream->GetBuffer(index)->GetName();
    ALint size = 0;
    ALint channels = 0;
    ALint bits = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    alGetBufferi(buffer, AL_BITS, &bits);
    alGetBufferi(buffer, AL_FREQUENCY, &rate);
    if (channels > 0 && bits > 0)
      frames += size / (channels * bits / 8);
  }
  ALint offset = 0;
  alGetSourcei(source->GetName(), AL_SAMPLE_OFFSET, &offset);
  return rate > 0 ? static_cast<double>(frames - offset) / rate : 0.0;
}

// OpenAL was told to play the source: it plays, or it has played to its end.
bool Played(SNDOPENALSOURCE* source)
{
  ALint state = AL_INITIAL;
  alGetSourcei(source->GetName(), AL_SOURCE_STATE, &state);
  return state == AL_PLAYING || state == AL_STOPPED;
}

struct PUBLISHED
{
  int32_t subtype;
  SNDELEMENT* element;
  SNDINSTANCE* instance;
};

// Records the sound events the publisher delivers.
class EVENTRECORDER : public XOBSERVER
{
public:
  void HandleEvent(XEVENT* event) override
  {
    SNDEVENT* sound = static_cast<SNDEVENT*>(event);
    events.push_back({sound->GetSubType(), sound->GetElement(), sound->GetInstance()});
  }
  std::vector<PUBLISHED> events;
};

// A caller that keeps an instance and deletes it when an ended event names it, from its handler; done,
// it unsubscribes there too.
class ENDDELETER : public XOBSERVER
{
public:
  explicit ENDDELETER(SNDINSTANCE* instance) : kept(instance) {}
  ~ENDDELETER() override { delete kept; }

  void HandleEvent(XEVENT* event) override
  {
    if (!kept || static_cast<SNDEVENT*>(event)->GetInstance() != kept)
      return;
    delete kept;
    kept = nullptr;
    UnSubscribeEvent(SNDEVENT_TYPE, event->GetSubject());
  }

  SNDINSTANCE* kept;
};

// A caller that, told an element ended, removes it and plays it again; it keeps what it plays of a
// stream. Its handler runs a bounded number of times, so that a loop of ends and plays cannot hang.
class REPLAYER : public XOBSERVER
{
public:
  explicit REPLAYER(SNDFACTORY* sound) : frontend(sound) {}

  void HandleEvent(XEVENT* event) override
  {
    SNDELEMENT* element = static_cast<SNDEVENT*>(event)->GetElement();
    if (!element || ++handled > 64)
      return;
    frontend->RemoveFile(element);
    SNDINSTANCE* again = frontend->PlaySound(element);
    if (again && element->IsStream())
      kept.emplace_back(again);
  }

  SNDFACTORY* frontend;
  int handled = 0;
  std::vector<std::unique_ptr<SNDINSTANCE>> kept;
};

// A program that shuts its sound down from a handler of the sound events, once an ended event has named
// its element that many times: it deletes the front end, after ending the sound system or not.
class FRONTENDDELETER : public XOBSERVER
{
public:
  FRONTENDDELETER(SNDELEMENT* element, int times, bool end) : target(element), ends(times), endfirst(end) {}

  void HandleEvent(XEVENT* event) override
  {
    SNDEVENT* sound = static_cast<SNDEVENT*>(event);
    if (deleted || sound->GetSubType() != SNDEVENT_ENDED || sound->GetElement() != target || --ends > 0)
      return;
    deleted = true;
    if (endfirst)
      SNDFACTORY::GetInstance()->End();
    SNDFACTORY::DelInstance();
  }

  SNDELEMENT* target;
  int ends;
  bool endfirst;
  bool deleted = false;
};

class SNDOpenALTest : public SOUNDFIXTURE
{
protected:
  void SetUp() override
  {
    SOUNDFIXTURE::SetUp();
    ASSERT_TRUE(frontend->HasDevice());
    ASSERT_TRUE(recorder.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));
  }

  void TearDown() override
  {
    recorder.UnSubscribeEvent(SNDEVENT_TYPE, OpenAL());
    SOUNDFIXTURE::TearDown();
  }

  // Reads the source under the sound mutex, as the threads that use it do.
  template <class READ> auto Locked(READ read)
  {
    XMUTEXLOCK lock(OpenAL()->GetMutex());
    return read();
  }

  uint32_t BoundSources()
  {
    return Locked(
        [this]
        {
          uint32_t count = 0;
          for (uint32_t index = 0; index < OpenAL()->GetSources().GetSize(); index++)
            count += OpenAL()->GetSources().Get(index)->GetElement() ? 1 : 0;
          return count;
        });
  }

  EVENTRECORDER recorder;
};
} // namespace

TEST_F(SNDOpenALTest, ThePoolHoldsThirtyTwoSoundsAndRefusesTheThirtyThird)
{
  SNDELEMENT* element = Load("tone-stereo-44100.ogg");
  SNDELEMENT* other = Load("tone440-mono-44100.ogg");
  ASSERT_NE(nullptr, element);
  ASSERT_NE(nullptr, other);
  element->SetLoop(true);
  ASSERT_EQ(static_cast<uint32_t>(SNDOPENAL_SOURCES), OpenAL()->GetSources().GetSize());

  std::vector<SNDINSTANCE*> instances;
  for (int index = 0; index < SNDOPENAL_SOURCES; index++)
  {
    instances.push_back(frontend->PlaySound(element));
    ASSERT_NE(nullptr, instances.back()) << index;
  }
  EXPECT_EQ(nullptr, frontend->PlaySound(element));
  EXPECT_TRUE(tracecapture::Traced("No available Source : tone-stereo-44100.ogg"));
  EXPECT_EQ(nullptr, frontend->PlaySound(other));
  EXPECT_TRUE(tracecapture::Traced("No available Source : tone440-mono-44100.ogg"));

  // Nothing was interrupted.
  frontend->Sweep();
  for (SNDINSTANCE* instance : instances)
    EXPECT_TRUE(instance->IsPlaying());
  EXPECT_EQ(static_cast<uint32_t>(SNDOPENAL_SOURCES), BoundSources());
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_TRUE(frontend->IsAnyPlaying());

  frontend->StopAll();
  frontend->Sweep();
  EXPECT_EQ(0u, BoundSources());
  EXPECT_EQ(static_cast<size_t>(SNDOPENAL_SOURCES), recorder.events.size());
  EXPECT_EQ(0u, frontend->GetInstanceCount());
  EXPECT_NE(nullptr, frontend->PlaySound(other));
}

TEST_F(SNDOpenALTest, AnEndedSoundIsPublishedOnceAndItsInstanceDeleted)
{
  SNDELEMENT* element = Load("tone440-mono-44100.ogg");
  ASSERT_NE(nullptr, element);
  SNDINSTANCE* instance = frontend->PlaySound(element);
  ASSERT_NE(nullptr, instance);
  EXPECT_TRUE(instance->IsPlaying());
  EXPECT_EQ(1u, frontend->GetInstanceCount());

  ASSERT_TRUE(SweepUntil([this] { return !recorder.events.empty(); }));
  ASSERT_EQ(1u, recorder.events.size());
  EXPECT_EQ(SNDEVENT_ENDED, recorder.events[0].subtype);
  EXPECT_EQ(element, recorder.events[0].element);
  EXPECT_EQ(instance, recorder.events[0].instance);
  // Deleted at the end of the sweep that published it.
  EXPECT_EQ(0u, frontend->GetInstanceCount());
  EXPECT_EQ(0u, BoundSources());

  for (int sweep = 0; sweep < 20; sweep++)
    frontend->Sweep();
  EXPECT_EQ(1u, recorder.events.size());
}

TEST_F(SNDOpenALTest, StopSoundEndsTheInstanceAtOnceAndTheNextUpdatePublishes)
{
  SNDELEMENT* element = Load("tone440-mono-44100.ogg");
  ASSERT_NE(nullptr, element);
  element->SetLoop(true);
  SNDINSTANCE* instance = frontend->PlaySound(element);
  ASSERT_NE(nullptr, instance);

  frontend->StopSound(element);
  EXPECT_FALSE(instance->IsPlaying());
  EXPECT_TRUE(recorder.events.empty());
  frontend->Sweep();
  ASSERT_EQ(1u, recorder.events.size());
  EXPECT_EQ(element, recorder.events[0].element);
  EXPECT_EQ(nullptr, recorder.events[0].instance);
  EXPECT_EQ(0u, frontend->GetInstanceCount());
  EXPECT_EQ(0u, BoundSources());
}

TEST_F(SNDOpenALTest, APausedSoundKeepsItsSourceAndDoesNotEnd)
{
  SNDOPENALELEMENT* element = static_cast<SNDOPENALELEMENT*>(Load("tone440-mono-44100.ogg"));
  SNDELEMENT* other = Load("tone-stereo-44100.ogg");
  ASSERT_NE(nullptr, element);
  SNDINSTANCE* instance = frontend->PlaySound(element);
  ASSERT_NE(nullptr, instance);
  EXPECT_EQ(instance, frontend->PauseSound(element));
  SNDOPENALSOURCE* paused = Locked([element] { return element->FindSource(); });
  ASSERT_NE(nullptr, paused);

  // Longer than the sound: a paused one never ends.
  const double pausedat = MixedSeconds();
  ASSERT_TRUE(WaitFor([pausedat] { return MixedSeconds() >= pausedat + 0.5; }));
  for (int sweep = 0; sweep < 10; sweep++)
    frontend->Sweep();
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_TRUE(instance->IsPlaying());
  EXPECT_TRUE(instance->IsPaused());
  EXPECT_TRUE(Locked([paused] { return paused->IsPaused() && paused->Update(); }));

  ASSERT_NE(nullptr, frontend->PlaySound(other));
  EXPECT_EQ(2u, BoundSources());
  EXPECT_EQ(element, Locked([paused] { return paused->GetElement(); }));

  // Only a paused playing resumes; resumed, it plays on to its end.
  EXPECT_EQ(nullptr, frontend->ResumeSound(other));
  EXPECT_EQ(nullptr, frontend->ResumeSound(nullptr));
  EXPECT_EQ(instance, frontend->ResumeSound(element));
  EXPECT_FALSE(instance->IsPaused());
  EXPECT_EQ(nullptr, frontend->ResumeSound(element));
  ASSERT_TRUE(SweepUntil([this] { return BoundSources() == 0; }));
  EXPECT_EQ(2u, recorder.events.size());
  EXPECT_EQ(nullptr, frontend->PauseSound(element));
}

TEST_F(SNDOpenALTest, AStoppedSoundPlaysAgainAtOnceAndTheNextStopStopsThatPlaying)
{
  // Stopped, played again and stopped again before any sweep: the second stop ends the second playing,
  // and the sweep publishes both ends, leaving every source free.
  for (bool stream : {false, true})
  {
    SCOPED_TRACE(stream ? "a stream" : "a static sound");
    recorder.events.clear();
    SNDELEMENT* element = stream ? Load("stream-stereo-44100.ogg", true) : Load("tone440-mono-44100.ogg");
    ASSERT_NE(nullptr, element);
    element->SetLoop(!stream);
    // Static instances are the sound system's, stream instances their caller's.
    std::unique_ptr<SNDINSTANCE> owned[2];
    SNDINSTANCE* playings[2] = {};
    for (int playing = 0; playing < 2; playing++)
    {
      playings[playing] = frontend->PlaySound(element);
      ASSERT_NE(nullptr, playings[playing]) << "playing " << playing + 1;
      if (stream)
        owned[playing].reset(playings[playing]);
      // Sounding: at once for a static sound, after the stream thread's first pump for a stream.
      SNDOPENALSOURCE* source = static_cast<SNDOPENALSOURCE*>(playings[playing]->GetSource());
      ASSERT_NE(nullptr, source);
      ASSERT_TRUE(WaitFor([&] { return Locked([&] { return !source->IsStopped(); }); }));
      EXPECT_TRUE(playings[playing]->IsPlaying());
      frontend->StopSound(element);
      EXPECT_FALSE(playings[playing]->IsPlaying());
    }
    EXPECT_TRUE(recorder.events.empty());
    frontend->Sweep();
    ASSERT_EQ(2u, recorder.events.size());
    EXPECT_EQ(element, recorder.events[0].element);
    EXPECT_EQ(element, recorder.events[1].element);
    EXPECT_EQ(0u, BoundSources());
    EXPECT_FALSE(frontend->IsAnyPlaying());
    EXPECT_EQ(stream ? 2u : 0u, frontend->GetInstanceCount());
  }
}

TEST_F(SNDOpenALTest, AddingANameAgainGivesTheSameElementUnchanged)
{
  SNDELEMENT* element = Load("tone440-mono-22050.ogg");
  ASSERT_NE(nullptr, element);
  EXPECT_EQ(Wide("tone440-mono-22050.ogg"), element->GetName());
  EXPECT_FALSE(element->IsStream());
  EXPECT_NEAR(0.3f, element->GetDuration(), 0.01f);
  element->SetLoop(true);
  element->SetVolume(0.25f);
  element->SetPitch(1.5f);

  EXPECT_EQ(element, Load("tone440-mono-22050.ogg"));
  EXPECT_TRUE(element->IsLoop());
  EXPECT_FLOAT_EQ(0.25f, element->GetVolume());
  EXPECT_FLOAT_EQ(1.5f, element->GetPitch());
  EXPECT_EQ(1u, OpenAL()->GetStaticCount());
  EXPECT_EQ(element, frontend->GetFile(XT("tone440-mono-22050.ogg"), false));
  // Names are exact, and the two registries are apart.
  EXPECT_EQ(nullptr, frontend->GetFile(XT("TONE440-mono-22050.ogg"), false));
  EXPECT_EQ(nullptr, frontend->GetFile(XT("tone440-mono-22050.ogg"), true));
  // A name is a file name: one with a folder in it is refused.
  EXPECT_EQ(nullptr, Load("../sound/tone440-mono-22050.ogg"));
  EXPECT_EQ(nullptr, Load("missing.ogg"));
  EXPECT_TRUE(tracecapture::Traced("Couldn't load missing.ogg"));
}

TEST_F(SNDOpenALTest, RemovingAPlayingElementReleasesEverySourceFirst)
{
  SNDELEMENT* element = Load("tone-stereo-44100.ogg");
  SNDELEMENT* other = Load("tone440-mono-44100.ogg");
  ASSERT_NE(nullptr, element);
  element->SetLoop(true);
  SNDINSTANCE* first = frontend->PlaySound(element);
  SNDINSTANCE* second = frontend->PlaySound(element);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);

  EXPECT_TRUE(frontend->RemoveFile(element));
  // Its name is found no more at once; its sources are released at the next update.
  EXPECT_EQ(nullptr, frontend->GetFile(XT("tone-stereo-44100.ogg"), false));
  EXPECT_EQ(1u, OpenAL()->GetStaticCount());
  frontend->Sweep();
  EXPECT_EQ(nullptr, frontend->GetFile(XT("tone-stereo-44100.ogg"), false));
  EXPECT_EQ(1u, OpenAL()->GetStaticCount());
  EXPECT_EQ(0u, BoundSources());
  EXPECT_EQ(2u, recorder.events.size());
  EXPECT_EQ(0u, frontend->GetInstanceCount());

  // The released sources play on.
  ASSERT_NE(nullptr, frontend->PlaySound(other));
  ASSERT_TRUE(SweepUntil([this] { return recorder.events.size() == 3; }));
}

TEST_F(SNDOpenALTest, AStreamStartsAfterItsPreRollAndPlaysToItsEnd)
{
  SNDOPENALSTREAMELEMENT* stream =
      static_cast<SNDOPENALSTREAMELEMENT*>(Load("stream-stereo-44100.ogg", true));
  ASSERT_NE(nullptr, stream);
  EXPECT_TRUE(stream->IsStream());
  EXPECT_EQ(2, stream->GetChannels());
  EXPECT_EQ(44100, stream->GetSampleRate());
  EXPECT_EQ(stream, frontend->GetFile(XT("stream-stereo-44100.ogg"), true));
  std::unique_ptr<SNDINSTANCE> instance;
  SNDSTREAMINSTANCE* pump = nullptr;
  {
    // This thread pumps the pre-roll, so that every step of it is seen.
    XMUTEXLOCK lock(OpenAL()->GetMutex());
    instance.reset(frontend->PlaySound(stream));
    ASSERT_NE(nullptr, instance);
    pump = static_cast<SNDSTREAMINSTANCE*>(instance.get());
    EXPECT_FALSE(instance->IsDeleteWhenEnded());
    // A playing stream gets no second source.
    EXPECT_EQ(nullptr, frontend->PlaySound(stream));
    SNDOPENALSOURCE* source = stream->GetSource();
    ASSERT_NE(nullptr, source);

    // The source stays silent with nothing queued until the first pump, which queues the pre-roll (a
    // packet past it at most) and starts it.
    EXPECT_TRUE(source->IsStopped());
    EXPECT_EQ(0, source->GetBuffersQueued());
    EXPECT_FALSE(pump->IsStarted());
    pump->Pump();
    EXPECT_TRUE(pump->IsStarted());
    EXPECT_GE(pump->GetQueuedTime(), SNDSTREAMINSTANCE_PREROLL);
    EXPECT_LT(pump->GetQueuedTime(), SNDSTREAMINSTANCE_PREROLL + 0.05f);
    EXPECT_GT(source->GetBuffersQueued(), 0);
    EXPECT_FALSE(source->IsStopped());
  }

  ASSERT_TRUE(SweepUntil([this] { return !recorder.events.empty(); }));
  ASSERT_EQ(1u, recorder.events.size());
  EXPECT_EQ(stream, recorder.events[0].element);
  EXPECT_EQ(instance.get(), recorder.events[0].instance);
  EXPECT_FALSE(instance->IsPlaying());
  // The whole file was queued in this playing, and it has played all of it.
  EXPECT_NEAR(3.0f, stream->GetDuration(), 0.05f);
  EXPECT_EQ(0.0f, pump->GetQueuedTime());
  Locked(
      [&]
      {
        EXPECT_EQ(nullptr, stream->GetSource());
        EXPECT_EQ(0u, stream->GetBufferCount());
        return true;
      });
  EXPECT_EQ(0u, BoundSources());
  // The stream instance stays its caller's; the file starts over for the next playing.
  EXPECT_EQ(1u, frontend->GetInstanceCount());
  instance.reset();
  std::unique_ptr<SNDINSTANCE> again(frontend->PlaySound(stream));
  ASSERT_NE(nullptr, again);
  ASSERT_TRUE(SweepUntil([&] { return Locked([&] { return stream->GetBufferCount() > 0; }); }));
  frontend->StopSound(stream);
  EXPECT_FALSE(again->IsPlaying());
  frontend->Sweep();
  EXPECT_EQ(2u, recorder.events.size());
  EXPECT_EQ(0u, BoundSources());
}

TEST_F(SNDOpenALTest, AStreamKeepsItsPreRollQueuedAheadOfWhatPlaysAndNoMore)
{
  // This thread is the stream thread: one pump for every 10 ms of sound the mixer mixes, with the mixer
  // held still while it pumps and looks at the queue, from the start to the end of the file. After
  // every pump before the end at least the pre-roll is queued ahead of what the source has played, so
  // that only a tick late by that much lets it run dry; after every pump no more than that and a packet
  // (23 ms at 44.1 kHz, 5 ms at 192 kHz), however long the file.
  constexpr double TICK = 0.01;
  constexpr double PACKET = 0.05;
  // A packet of 192 kHz sound holds less than a tick, one of 44.1 kHz more.
  for (const char* file : {"stream-stereo-192000.ogg", "stream-long-44100.ogg"})
  {
    SCOPED_TRACE(file);
    SNDOPENALSTREAMELEMENT* stream = static_cast<SNDOPENALSTREAMELEMENT*>(Load(file, true));
    ASSERT_NE(nullptr, stream);
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    std::unique_ptr<SNDINSTANCE> instance;
    {
      XMUTEXLOCK lock(OpenAL()->GetMutex());
      instance.reset(frontend->PlaySound(stream));
      ASSERT_NE(nullptr, instance);
      SNDSTREAMINSTANCE* pump = static_cast<SNDSTREAMINSTANCE*>(instance.get());
      SNDOPENALSOURCE* source = stream->GetSource();
      MEDIAFRAMEREADER* reader = stream->GetFile()->GetDecoder()->GetReader();
      double least = 1e9;
      double most = 0.0;
      int ticks = 0;
      const auto tick = [&]
      {
        pump->Pump();
        ticks++;
        const double ahead = QueuedAhead(stream, source);
        if (!reader->IsEOF())
          least = std::min(least, ahead);
        most = std::max(most, ahead);
      };
      alcDevicePauseSOFT(device);
      double ticked = MixedSeconds();
      tick();
      EXPECT_TRUE(pump->IsStarted());
      while (!reader->IsEOF())
      {
        alcDeviceResumeSOFT(device);
        ASSERT_TRUE(WaitFor([ticked] { return MixedSeconds() >= ticked + TICK; }));
        alcDevicePauseSOFT(device);
        for (; ticked + TICK <= MixedSeconds() && !reader->IsEOF(); ticked += TICK)
          tick();
      }
      alcDeviceResumeSOFT(device);
      EXPECT_GE(least, SNDSTREAMINSTANCE_PREROLL) << ticks << " ticks";
      EXPECT_LE(most, SNDSTREAMINSTANCE_PREROLL + PACKET) << ticks << " ticks";
    }
    ASSERT_TRUE(SweepUntil([&] { return !instance->IsPlaying() && BoundSources() == 0; }));
  }
}

TEST_F(SNDOpenALTest, AStreamShorterThanItsPreRollStillPlays)
{
  SNDELEMENT* stream = Load("stream-short-44100.ogg", true);
  ASSERT_NE(nullptr, stream);
  std::unique_ptr<SNDINSTANCE> instance;
  {
    // This thread pumps the whole file, which starts it at its end.
    XMUTEXLOCK lock(OpenAL()->GetMutex());
    instance.reset(frontend->PlaySound(stream));
    ASSERT_NE(nullptr, instance);
    SNDSTREAMINSTANCE* pump = static_cast<SNDSTREAMINSTANCE*>(instance.get());
    SNDOPENALSOURCE* source = static_cast<SNDOPENALSTREAMELEMENT*>(stream)->GetSource();
    ASSERT_NE(nullptr, source);
    for (int step = 0; step < 1000 && !pump->IsStarted(); step++)
    {
      EXPECT_FALSE(Played(source));
      pump->Pump();
    }
    EXPECT_TRUE(pump->IsStarted());
    EXPECT_TRUE(Played(source));
    EXPECT_LT(pump->GetQueuedTime(), SNDSTREAMINSTANCE_PREROLL);
  }
  ASSERT_TRUE(SweepUntil([this] { return !recorder.events.empty(); }));
  EXPECT_FALSE(instance->IsPlaying());
}

TEST_F(SNDOpenALTest, AStreamFedByItsCallerStartsOnceItHasDataAndEndsWhenItHasNoMore)
{
  // Without a source the data only counts: one second of 16-bit stereo at 44.1 kHz.
  SNDSTREAMELEMENT* counted = frontend->CreateStreamElement();
  ASSERT_NE(nullptr, counted);
  counted->SetChannels(2);
  counted->SetSampleRate(44100);
  std::vector<uint8_t> data(176400, 0);
  counted->AddData(static_cast<uint32_t>(data.size()), data.data());
  EXPECT_FLOAT_EQ(1.0f, counted->GetDuration());
  counted->AddData(0, data.data());
  EXPECT_FLOAT_EQ(1.0f, counted->GetDuration());

  SNDSTREAMELEMENT* stream = frontend->CreateStreamElement();
  ASSERT_NE(nullptr, stream);
  EXPECT_EQ(2u, OpenAL()->GetStreamCount());
  stream->SetChannels(1);
  stream->SetSampleRate(22050);
  std::unique_ptr<SNDINSTANCE> instance;
  {
    // This thread pumps, so that every pump is seen.
    XMUTEXLOCK lock(OpenAL()->GetMutex());
    instance.reset(frontend->PlaySound(stream));
    ASSERT_NE(nullptr, instance);
    SNDSTREAMINSTANCE* pump = static_cast<SNDSTREAMINSTANCE*>(instance.get());
    SNDOPENALSOURCE* source = static_cast<SNDOPENALSTREAMELEMENT*>(stream)->GetSource();
    ASSERT_NE(nullptr, source);
    // Nothing to play yet: the pump waits.
    for (int step = 0; step < 10; step++)
      pump->Pump();
    EXPECT_FALSE(pump->IsStarted());
    EXPECT_FALSE(Played(source));

    // A fifth of a second of a square wave: the next pump starts it.
    for (size_t index = 0; index < 8820; index += 2)
      data[index + 1] = (index / 100) % 2 ? 0x20 : 0xE0;
    stream->AddData(8820, data.data());
    EXPECT_EQ(1u, static_cast<SNDOPENALSTREAMELEMENT*>(stream)->GetBufferCount());
    pump->Pump();
    EXPECT_TRUE(pump->IsStarted());
    EXPECT_TRUE(Played(source));

    // Played all it had, the source ran dry: the stream still plays, waiting for more, however often it
    // is pumped or asked about.
    ASSERT_TRUE(WaitFor([source] { return source->IsStopped(); }));
    for (int step = 0; step < 10; step++)
    {
      pump->Pump();
      EXPECT_TRUE(frontend->IsAnyPlaying());
    }
    EXPECT_TRUE(instance->IsPlaying());
    // No more comes: it ends at the next pump, having let go of what it played.
    stream->EndData();
    pump->Pump();
    EXPECT_FALSE(instance->IsPlaying());
  }
  ASSERT_TRUE(SweepUntil([this] { return !recorder.events.empty(); }));
  EXPECT_EQ(stream, recorder.events[0].element);
  EXPECT_EQ(0u, Locked([stream] { return static_cast<SNDOPENALSTREAMELEMENT*>(stream)->GetBufferCount(); }));
  EXPECT_EQ(0u, BoundSources());

  // Told that no data comes before any came, it ends without having started.
  SNDSTREAMELEMENT* silent = frontend->CreateStreamElement();
  ASSERT_NE(nullptr, silent);
  silent->SetChannels(1);
  silent->SetSampleRate(22050);
  instance.reset(frontend->PlaySound(silent));
  ASSERT_NE(nullptr, instance);
  silent->EndData();
  ASSERT_TRUE(SweepUntil([this] { return recorder.events.size() == 2; }));
  EXPECT_EQ(silent, recorder.events[1].element);
  EXPECT_FALSE(instance->IsPlaying());
  EXPECT_FALSE(static_cast<SNDSTREAMINSTANCE*>(instance.get())->IsStarted());
}

TEST_F(SNDOpenALTest, AStreamsDurationIsThatOfOnePlaying)
{
  // A file: what the ffmpeg tool decodes of it, after each of two playings to the end, the second one
  // played as soon as the first one ended, before a sweep released its source.
  SNDELEMENT* stream = Load("stream-short-44100.ogg", true);
  ASSERT_NE(nullptr, stream);
  const double reference = static_cast<double>(ReferencePCM("stream-short-44100.ogg").size()) / 2.0 / 44100.0;
  ASSERT_GT(reference, 0.7);
  // Written by its caller: what was written in that playing.
  SNDSTREAMELEMENT* written = frontend->CreateStreamElement();
  ASSERT_NE(nullptr, written);
  written->SetChannels(1);
  written->SetSampleRate(22050);
  const std::vector<uint8_t> half(22050, 0x10);
  for (int playing = 1; playing <= 2; playing++)
  {
    SCOPED_TRACE("playing " + std::to_string(playing));
    std::unique_ptr<SNDINSTANCE> instance(frontend->PlaySound(stream));
    std::unique_ptr<SNDINSTANCE> writteninstance(frontend->PlaySound(written));
    ASSERT_NE(nullptr, instance);
    ASSERT_NE(nullptr, writteninstance);
    written->AddData(static_cast<uint32_t>(half.size()), half.data());
    written->EndData();
    ASSERT_TRUE(WaitFor([&] { return !instance->IsPlaying() && !writteninstance->IsPlaying(); }));
    EXPECT_NEAR(reference, stream->GetDuration(), 1e-4);
    EXPECT_NEAR(0.5, written->GetDuration(), 1e-4);
  }
  // Each playing's end is published once.
  ASSERT_TRUE(SweepUntil([&] { return BoundSources() == 0; }));
  EXPECT_EQ(4u, recorder.events.size());
}

TEST_F(SNDOpenALTest, AStreamEndedEarlyLetsGoOfEveryBuffer)
{
  // Ended by its caller in its pre-roll (held there by a pause: its source never played, its buffers
  // queued), while it plays, or while its source ran dry, paused then or not: its buffers are deleted
  // (every OpenAL call of the release succeeds: a buffer still queued could not be deleted), its source
  // is free with nothing queued, its instance has ended.
  enum HOW
  {
    STOPPEDINPREROLL,
    REMOVEDINPREROLL,
    STOPPEDWHILEDRY,
    STOPPEDPAUSEDWHILEDRY,
    INSTANCEDELETED,
    ALLSTOPPED
  };
  const struct
  {
    HOW how;
    const char* name;
  } cases[] = {{STOPPEDINPREROLL, "stopped in its pre-roll"},
               {REMOVEDINPREROLL, "removed in its pre-roll"},
               {STOPPEDWHILEDRY, "stopped while dry"},
               {STOPPEDPAUSEDWHILEDRY, "stopped once paused while dry"},
               {INSTANCEDELETED, "its instance deleted while it plays"},
               {ALLSTOPPED, "every sound stopped while it plays"}};
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.name);
    recorder.events.clear();
    SNDOPENALSTREAMELEMENT* stream =
        static_cast<SNDOPENALSTREAMELEMENT*>(Load("stream-stereo-44100.ogg", true));
    ASSERT_NE(nullptr, stream);
    std::unique_ptr<SNDINSTANCE> instance;
    SNDOPENALSOURCE* source = nullptr;
    {
      XMUTEXLOCK lock(OpenAL()->GetMutex());
      instance.reset(frontend->PlaySound(stream));
      ASSERT_NE(nullptr, instance);
      SNDSTREAMINSTANCE* pump = static_cast<SNDSTREAMINSTANCE*>(instance.get());
      source = stream->GetSource();
      ASSERT_NE(nullptr, source);
      const bool preroll = test.how == STOPPEDINPREROLL || test.how == REMOVEDINPREROLL;
      if (preroll)
      {
        EXPECT_EQ(instance.get(), frontend->PauseSound(stream));
      }
      for (int step = 0; step < 5; step++)
        pump->Pump();
      EXPECT_NE(preroll, pump->IsStarted());
      EXPECT_GT(stream->GetBufferCount(), 0u);
      if (test.how == STOPPEDWHILEDRY || test.how == STOPPEDPAUSEDWHILEDRY)
      {
        ASSERT_TRUE(WaitFor([source] { return source->IsStopped(); }));
      }
      if (test.how == STOPPEDPAUSEDWHILEDRY)
      {
        EXPECT_EQ(instance.get(), frontend->PauseSound(stream));
      }
      alGetError();
    }
    switch (test.how)
    {
    case STOPPEDINPREROLL:
    case STOPPEDWHILEDRY:
    case STOPPEDPAUSEDWHILEDRY:
      frontend->StopSound(stream);
      break;
    case REMOVEDINPREROLL:
      frontend->RemoveFile(stream);
      break;
    case INSTANCEDELETED:
      instance.reset();
      break;
    case ALLSTOPPED:
      frontend->StopAll();
      break;
    }
    ASSERT_TRUE(SweepUntil([this] { return BoundSources() == 0; }));
    ASSERT_EQ(1u, recorder.events.size());
    if (instance)
    {
      EXPECT_FALSE(instance->IsPlaying());
    }
    Locked(
        [&]
        {
          EXPECT_EQ(AL_NO_ERROR, alGetError());
          ALint queued = -1;
          alGetSourcei(source->GetName(), AL_BUFFERS_QUEUED, &queued);
          EXPECT_EQ(0, queued);
          if (test.how == REMOVEDINPREROLL)
            EXPECT_EQ(nullptr, frontend->GetFile(XT("stream-stereo-44100.ogg"), true));
          else
            EXPECT_EQ(0u, stream->GetBufferCount());
          return true;
        });
  }
}

TEST_F(SNDOpenALTest, AStreamInstanceIsItsCallersBeforeAndAfterTheFrontEndGoes)
{
  for (bool callerfirst : {true, false})
  {
    SCOPED_TRACE(callerfirst ? "the caller deletes first" : "the front end goes first");
    SNDELEMENT* stream = Load("stream-stereo-44100.ogg", true);
    ASSERT_NE(nullptr, stream);
    std::unique_ptr<SNDINSTANCE> instance(frontend->PlaySound(stream));
    ASSERT_NE(nullptr, instance);
    // Beside it a looping static sound, whose instance the sound system deletes itself.
    SNDELEMENT* loop = Load("tone440-mono-44100.ogg");
    ASSERT_NE(nullptr, loop);
    loop->SetLoop(true);
    ASSERT_NE(nullptr, frontend->PlaySound(loop));
    ASSERT_TRUE(SweepUntil(
        [&] {
          return Locked([&] { return static_cast<SNDOPENALSTREAMELEMENT*>(stream)->GetBufferCount() > 0; });
        }));

    if (callerfirst)
      instance.reset();
    recorder.UnSubscribeEvent(SNDEVENT_TYPE, OpenAL());
    DeleteFrontEnd();
    if (instance)
    {
      // Nothing plays any more; the instance is still there for its caller to delete.
      EXPECT_FALSE(instance->IsPlaying());
      EXPECT_EQ(nullptr, instance->GetSource());
      EXPECT_EQ(nullptr, instance->GetElement());
      instance.reset();
    }
    MakeFrontEnd();
    ASSERT_TRUE(recorder.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));
  }
}

TEST_F(SNDOpenALTest, ACallerMayDeleteItsInstanceInAHandlerOfTheEndedEventNamingIt)
{
  // A stream's instance, and a static sound's whose caller keeps it (not deleted when ended), deleted by
  // a subscriber of the sound events when the ended event names it: the sound played to its end, or
  // every sound was stopped. Nothing touches the instance after that; its source is free.
  const struct
  {
    bool stream;
    bool stopall;
    const char* name;
  } cases[] = {{true, false, "a stream that ended"},
               {true, true, "a stream stopped with every sound"},
               {false, false, "a kept static sound that ended"},
               {false, true, "a kept static sound stopped with every sound"}};
  const std::vector<uint8_t> tenth(4410, 0x10);
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.name);
    recorder.events.clear();
    SNDELEMENT* element = nullptr;
    SNDINSTANCE* instance = nullptr;
    if (test.stream)
    {
      // A tenth of a second written by its caller: it starts at once and ends when told no more comes.
      SNDSTREAMELEMENT* stream = frontend->CreateStreamElement();
      ASSERT_NE(nullptr, stream);
      stream->SetChannels(1);
      stream->SetSampleRate(22050);
      element = stream;
      instance = frontend->PlaySound(stream);
      ASSERT_NE(nullptr, instance);
      stream->AddData(static_cast<uint32_t>(tenth.size()), tenth.data());
      if (!test.stopall)
        stream->EndData();
      // Stopped before the stream thread started it, its next pump would start it anew.
      else
        ASSERT_TRUE(WaitFor([instance] { return static_cast<SNDSTREAMINSTANCE*>(instance)->IsStarted(); }));
    }
    else
    {
      element = Load("tone440-mono-44100.ogg");
      ASSERT_NE(nullptr, element);
      // Looping, it ends only when stopped.
      element->SetLoop(test.stopall);
      instance = frontend->PlaySound(element);
      ASSERT_NE(nullptr, instance);
      instance->SetDeleteWhenEnded(false);
    }
    ENDDELETER deleter(instance);
    ASSERT_TRUE(deleter.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));
    if (test.stopall)
      frontend->StopAll();

    ASSERT_TRUE(SweepUntil([&] { return !deleter.kept; }));
    ASSERT_EQ(1u, recorder.events.size());
    EXPECT_EQ(element, recorder.events[0].element);
    EXPECT_TRUE(recorder.events[0].instance == instance);
    EXPECT_EQ(0u, frontend->GetInstanceCount());
    EXPECT_EQ(0u, BoundSources());
    frontend->Sweep();
    EXPECT_EQ(1u, recorder.events.size());
  }
}

TEST_F(SNDOpenALTest, AHandlerMayRemoveAndReplayTheElementItsEndedEventNames)
{
  // Removed while it plays (a static sound on two sources, a stream on one): each release publishes an
  // ended event whose handler removes the element again and plays it again. The element goes in the
  // sweep after the removal, no source is left bound to it, and the sweeps after have nothing left of
  // it to do.
  for (bool stream : {false, true})
  {
    SCOPED_TRACE(stream ? "a stream" : "a static sound");
    recorder.events.clear();
    const char* name = stream ? "stream-stereo-44100.ogg" : "tone-stereo-44100.ogg";
    SNDELEMENT* element = Load(name, stream);
    ASSERT_NE(nullptr, element);
    std::unique_ptr<SNDINSTANCE> owned;
    if (stream)
    {
      owned.reset(frontend->PlaySound(element));
      ASSERT_NE(nullptr, owned);
    }
    else
    {
      element->SetLoop(true);
      ASSERT_NE(nullptr, frontend->PlaySound(element));
      ASSERT_NE(nullptr, frontend->PlaySound(element));
    }
    EXPECT_EQ(stream ? 1u : 2u, BoundSources());
    REPLAYER replayer(frontend);
    ASSERT_TRUE(replayer.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));

    EXPECT_TRUE(frontend->RemoveFile(element));
    frontend->Sweep();
    EXPECT_EQ(nullptr, frontend->GetFile(Wide(name).Get(), stream));
    EXPECT_EQ(0u, BoundSources());
    const size_t published = recorder.events.size();
    EXPECT_GT(published, 0u);
    for (int sweep = 0; sweep < 3; sweep++)
      frontend->Sweep();
    EXPECT_EQ(published, recorder.events.size());
    EXPECT_EQ(0u, BoundSources());
    EXPECT_EQ(0u, OpenAL()->GetStaticCount() + OpenAL()->GetStreamCount());
    EXPECT_EQ(replayer.kept.size() + (owned ? 1 : 0), frontend->GetInstanceCount());
    // Once its deletion has begun it plays no more.
    EXPECT_TRUE(tracecapture::Traced("SNDOPENAL::PlaySound : the element is not registered (removed)"));
    replayer.UnSubscribeEvent(SNDEVENT_TYPE, OpenAL());
  }
}

TEST_F(SNDOpenALTest, BuffersTakeMonoAndStereoOnly)
{
  const std::vector<int16_t> samples(600, 0);
  SNDOPENALBUFFER buffer;
  ASSERT_TRUE(buffer.Gen());
  EXPECT_TRUE(buffer.SetData(1, samples.data(), 1200, 96000));
  EXPECT_TRUE(buffer.SetData(2, samples.data(), 1200, 22050));
  for (uint16_t channels : {0, 3, 6})
    EXPECT_FALSE(buffer.SetData(channels, samples.data(), 1200, 44100)) << channels;
  EXPECT_TRUE(tracecapture::Traced("SNDOPENALBUFFER::SetData : 6 channels cannot be played"));
  buffer.Delete();
  EXPECT_EQ(0u, buffer.GetName());
}

TEST_F(SNDOpenALTest, TheSweepDeletesEachEndedInstanceOnceAndWarnsAboveAHundred)
{
  std::vector<SNDINSTANCE*> instances;
  for (int index = 0; index < 100; index++)
    instances.push_back(new SNDINSTANCE(frontend, nullptr, nullptr));
  frontend->Sweep();
  EXPECT_FALSE(tracecapture::Traced("WARNING: too many SNDINSTANCES"));
  instances.push_back(new SNDINSTANCE(frontend, nullptr, nullptr));
  frontend->Sweep();
  EXPECT_TRUE(tracecapture::Traced("WARNING: too many SNDINSTANCES"));

  // Events of another type and started events change nothing; an ended one twice queues it once.
  XEVENT other(nullptr, 0x1234);
  SNDEVENT started(OpenAL(), SNDEVENT_STARTED);
  SNDEVENT ended(OpenAL(), SNDEVENT_ENDED);
  for (SNDINSTANCE* instance : instances)
  {
    instance->HandleEvent(&other);
    instance->HandleEvent(&started);
    EXPECT_TRUE(instance->IsPlaying());
    instance->HandleEvent(&ended);
    instance->HandleEvent(&ended);
    EXPECT_FALSE(instance->IsPlaying());
  }
  frontend->Sweep();
  EXPECT_EQ(0u, frontend->GetInstanceCount());
}

TEST_F(SNDOpenALTest, AStaticInstanceKeptOnceItsEndWasNoticedIsNeverDeletedBySweep)
{
  // The end of a short sound is noticed before the sweep, by whichever call first asks its source, and
  // the caller keeps the instance then: the sweeps leave it, with its element, to its caller. Kept and
  // given back again before the sweep, the sweep deletes it; kept, it outlives the front end too.
  enum NOTICED
  {
    BYISANYPLAYING,
    BYPAUSESOUND,
    BYSTOPSOUND,
    GIVENBACK,
    FRONTENDGONE
  };
  const struct
  {
    NOTICED how;
    const char* name;
  } cases[] = {{BYISANYPLAYING, "noticed by IsAnyPlaying"},
               {BYPAUSESOUND, "noticed by PauseSound"},
               {BYSTOPSOUND, "stopped"},
               {GIVENBACK, "kept, then given back"},
               {FRONTENDGONE, "kept while the front end goes"}};
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.name);
    recorder.events.clear();
    SNDELEMENT* element = Load("tone440-mono-44100.ogg");
    ASSERT_NE(nullptr, element);
    SNDINSTANCE* instance = frontend->PlaySound(element);
    ASSERT_NE(nullptr, instance);
    if (test.how == BYSTOPSOUND)
      frontend->StopSound(element);
    else
    {
      // Played to its end in OpenAL, which the sound system has not asked yet: the next call notices.
      SNDOPENALSOURCE* source =
          Locked([instance] { return static_cast<SNDOPENALSOURCE*>(instance->GetSource()); });
      ASSERT_TRUE(WaitFor([&] { return Locked([source] { return source->IsStopped(); }); }));
      EXPECT_TRUE(instance->IsPlaying());
      if (test.how == BYPAUSESOUND)
        EXPECT_EQ(nullptr, frontend->PauseSound(element));
      else
        EXPECT_FALSE(frontend->IsAnyPlaying());
    }
    EXPECT_FALSE(instance->IsPlaying());

    instance->SetDeleteWhenEnded(false);
    if (test.how == GIVENBACK)
    {
      instance->SetDeleteWhenEnded(true);
      frontend->Sweep();
      EXPECT_EQ(0u, frontend->GetInstanceCount());
      continue;
    }
    if (test.how == FRONTENDGONE)
    {
      recorder.UnSubscribeEvent(SNDEVENT_TYPE, OpenAL());
      DeleteFrontEnd();
      EXPECT_FALSE(instance->IsPlaying());
      EXPECT_EQ(nullptr, instance->GetElement());
      delete instance;
      MakeFrontEnd();
      ASSERT_TRUE(recorder.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));
      continue;
    }
    for (int sweep = 0; sweep < 3; sweep++)
      frontend->Sweep();
    ASSERT_EQ(1u, recorder.events.size());
    EXPECT_EQ(1u, frontend->GetInstanceCount());
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_FALSE(instance->IsDeleteWhenEnded());
    EXPECT_EQ(element, Locked([instance] { return instance->GetElement(); }));
    EXPECT_EQ(0u, BoundSources());
    delete instance;
    EXPECT_EQ(0u, frontend->GetInstanceCount());
    frontend->Sweep();
  }
}

TEST_F(SNDOpenALTest, AfterTheEndNothingPlaysAndAfterIniEverySoundPlaysAtOnce)
{
  // A static sound, one its caller keeps, a file's stream and a caller's written stream, all playing when
  // the sound system ends: each instance has ended, with its end published (the file stream's caller
  // deletes its instance in the handler of that end); nothing plays and nothing is let play until Ini,
  // after which each of the four plays at once, without waiting for a sweep.
  SNDELEMENT* sound = Load("tone440-mono-44100.ogg");
  SNDELEMENT* kept = Load("tone-stereo-44100.ogg");
  SNDELEMENT* stream = Load("stream-stereo-44100.ogg", true);
  SNDSTREAMELEMENT* written = frontend->CreateStreamElement();
  ASSERT_TRUE(sound && kept && stream && written);
  sound->SetLoop(true);
  kept->SetLoop(true);
  written->SetChannels(1);
  written->SetSampleRate(22050);
  const std::vector<uint8_t> tenth(4410, 0x10);
  SNDELEMENT* const elements[] = {sound, kept, stream, written};
  const auto playall =
      [&](std::vector<SNDINSTANCE*>& instances, std::vector<std::unique_ptr<SNDINSTANCE>>& owned)
  {
    for (SNDELEMENT* element : elements)
    {
      instances.push_back(frontend->PlaySound(element));
      ASSERT_NE(nullptr, instances.back());
      if (element == kept)
        instances.back()->SetDeleteWhenEnded(false);
      if (element == kept || element->IsStream())
        owned.emplace_back(instances.back());
    }
    written->AddData(static_cast<uint32_t>(tenth.size()), tenth.data());
  };
  std::vector<SNDINSTANCE*> instances;
  std::vector<std::unique_ptr<SNDINSTANCE>> owned;
  playall(instances, owned);
  ASSERT_TRUE(WaitFor([&] { return static_cast<SNDSTREAMINSTANCE*>(instances[3])->IsStarted(); }));
  EXPECT_TRUE(frontend->IsAnyPlaying());
  ENDDELETER deleter(instances[2]);
  for (std::unique_ptr<SNDINSTANCE>& instance : owned)
    if (instance.get() == instances[2])
      instance.release();
  ASSERT_TRUE(deleter.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));

  frontend->End();
  EXPECT_FALSE(frontend->IsActive());
  EXPECT_EQ(nullptr, deleter.kept);
  for (size_t index : {0, 1, 3})
    EXPECT_FALSE(instances[index]->IsPlaying()) << index;
  EXPECT_FALSE(frontend->IsAnyPlaying());
  EXPECT_EQ(0u, BoundSources());
  EXPECT_EQ(4u, recorder.events.size());
  for (SNDELEMENT* element : elements)
  {
    const TRACEMARK mark;
    EXPECT_EQ(nullptr, frontend->PlaySound(element));
    EXPECT_EQ(std::vector<std::string>{"SNDOPENAL::PlaySound : the sound system is not running"},
              mark.Lines());
  }
  EXPECT_EQ(0u, BoundSources());

  frontend->Ini();
  std::vector<SNDINSTANCE*> again;
  playall(again, owned);
  EXPECT_EQ(4u, BoundSources());
  EXPECT_TRUE(frontend->IsAnyPlaying());
  for (size_t index = 0; index < 2; index++)
  {
    EXPECT_TRUE(again[index]->IsPlaying()) << index;
    EXPECT_TRUE(Locked([&] { return Played(static_cast<SNDOPENALSOURCE*>(again[index]->GetSource())); }))
        << index;
  }
  ASSERT_TRUE(WaitFor([&] { return static_cast<SNDSTREAMINSTANCE*>(again[2])->IsStarted(); }));
  ASSERT_TRUE(WaitFor([&] { return static_cast<SNDSTREAMINSTANCE*>(again[3])->IsStarted(); }));
  frontend->StopAll();
  frontend->Sweep();
}

TEST_F(SNDOpenALTest, AHandlerMayDeleteTheFrontEndFromTheEndedEvent)
{
  // A looping sound that plays on, one whose caller keeps its instance, a stream and the element the
  // handler waits for (a static sound or a stream, played last so that its end is published first) play.
  // All but the first are stopped or removed before a sweep, or ended together by End: the handler of the
  // first end deletes the front end while the others wait in the same sweep. A static sound played twice
  // and removed has one copy stopped, whose end comes first, and one that the sweep releases as it lets
  // go of the removed elements: the handler deletes the front end at that second end, with the other
  // removed elements still waiting. The sweep (or End) stops there: no observer after the handler hears
  // of that end, and the instances left to their callers are deleted safely after.
  enum HOW
  {
    STOP,
    REMOVE,
    END
  };
  const struct
  {
    const char* what;
    bool stream;
    HOW how;
    int copies;
  } cases[] = {{"a static sound stopped", false, STOP, 1},
               {"a stream stopped", true, STOP, 1},
               {"a static sound removed", false, REMOVE, 1},
               {"a stream removed", true, REMOVE, 1},
               {"a static sound removed while a second copy plays", false, REMOVE, 2},
               {"a static sound ended by End", false, END, 1},
               {"a stream ended by End", true, END, 1}};
  for (const auto& test : cases)
    for (bool endfirst : {false, true})
    {
      SCOPED_TRACE(std::string(test.what) + (endfirst ? ", the handler ends the sound system first" : ""));
      SNDELEMENT* looping = Load("tone440-mono-44100.ogg");
      SNDELEMENT* kept = Load("tone440-mono-22050.ogg");
      SNDELEMENT* stream = Load("stream-short-44100.ogg", true);
      SNDELEMENT* target =
          test.stream ? Load("stream-stereo-44100.ogg", true) : Load("tone-stereo-44100.ogg");
      ASSERT_TRUE(looping && kept && stream && target);
      looping->SetLoop(true);
      kept->SetLoop(true);
      target->SetLoop(true);
      std::vector<std::unique_ptr<SNDINSTANCE>> owned;
      std::vector<SNDELEMENT*> played = {looping, kept, stream};
      played.insert(played.end(), test.copies, target);
      for (SNDELEMENT* element : played)
      {
        SNDINSTANCE* instance = frontend->PlaySound(element);
        ASSERT_NE(nullptr, instance);
        if (element == kept)
          instance->SetDeleteWhenEnded(false);
        if (element == kept || element->IsStream())
          owned.emplace_back(instance);
      }
      FRONTENDDELETER deleter(target, test.copies, endfirst);
      ASSERT_TRUE(deleter.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));
      EVENTRECORDER late;
      ASSERT_TRUE(late.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));
      SNDOPENAL* const backend = OpenAL();

      if (test.how == END)
        frontend->End();
      else
      {
        for (SNDELEMENT* element : {target, kept, stream})
        {
          if (test.how == STOP)
            frontend->StopSound(element);
          else
            EXPECT_TRUE(frontend->RemoveFile(element));
        }
        frontend->Sweep();
      }
      frontend = nullptr;
      ASSERT_TRUE(deleter.deleted);
      EXPECT_EQ(nullptr, SNDFACTORY::GetInstance());
      EXPECT_EQ(test.copies - 1,
                std::count_if(late.events.begin(), late.events.end(),
                              [target](const PUBLISHED& event) { return event.element == target; }));
      // The back end's event went with it.
      EXPECT_FALSE(late.SubscribeEvent(SNDEVENT_TYPE, backend));
      for (std::unique_ptr<SNDINSTANCE>& instance : owned)
      {
        EXPECT_FALSE(instance->IsPlaying());
        EXPECT_EQ(nullptr, instance->GetSource());
        instance.reset();
      }

      MakeFrontEnd();
      ASSERT_TRUE(recorder.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));
      recorder.events.clear();
      SNDELEMENT* again = Load("tone-stereo-44100.ogg");
      ASSERT_NE(nullptr, again);
      EXPECT_NE(nullptr, frontend->PlaySound(again));
      frontend->StopAll();
      frontend->Sweep();
      EXPECT_EQ(1u, recorder.events.size());
    }
}

namespace
{
// A caller of the sound system that keeps its instances (the sweep never deletes them) and, from its
// handler of the sound events, acts once when an ended event names the instance it waits for. It looks
// at every end whether it holds the sound mutex: a publication made under it would keep every other
// thread that plays a sound waiting for whatever the handler does.
class WALKACTOR : public XOBSERVER
{
public:
  void HandleEvent(XEVENT* event) override
  {
    SNDFACTORY* sound = SNDFACTORY::GetInstance();
    XMUTEX* mutex = sound ? sound->GetMutex() : nullptr;
    if (mutex && mutex->UnLock())
    {
      heldacross = true;
      mutex->Lock();
    }
    SNDINSTANCE* instance = static_cast<SNDEVENT*>(event)->GetInstance();
    if (acted || !instance || instance != awaited)
      return;
    acted = true;
    action();
  }

  // Deletes a kept instance, as its caller may at any time.
  void Delete(SNDINSTANCE* instance)
  {
    for (std::unique_ptr<SNDINSTANCE>& owned : kept)
    {
      if (owned.get() == instance)
        owned.reset();
    }
  }

  std::vector<std::unique_ptr<SNDINSTANCE>> kept;
  SNDINSTANCE* awaited = nullptr;
  std::function<void()> action;
  bool acted = false;
  bool heldacross = false;
};
} // namespace

// The walks that release the sources of ended sounds, each end published as it is released: the sweep
// after every sound was stopped, End, and the sweep that lets go of removed elements. Three looping
// sounds end in one walk; the handler of the second end deletes the front end (the walk's owner), the
// instance that end names, the instance of the sound whose end comes next or came before, removes the
// element that ended (what the walk drives), or plays it again on another source. No end is published
// under the sound mutex; the walk stops once the front end went, publishes every other end once, and two
// more sweeps have nothing left to publish.
TEST_F(SNDOpenALTest, AHandlerMayDeleteOrReplayWhatTheReleaseOfEndedSoundsWorksOn)
{
  enum WALK
  {
    STOPPED,
    ENDED,
    REMOVED
  };
  enum ACTION
  {
    FRONTEND,
    CURRENT,
    NEXT,
    PREVIOUS,
    TARGET,
    PLAYEDAGAIN
  };
  const char* const files[] = {"tone440-mono-44100.ogg", "tone440-mono-22050.ogg", "tone-stereo-44100.ogg"};
  for (const WALK walk : {STOPPED, ENDED, REMOVED})
    for (const ACTION action : {FRONTEND, CURRENT, NEXT, PREVIOUS, TARGET, PLAYEDAGAIN})
    {
      SCOPED_TRACE(testing::Message() << "walk " << walk << ", action " << action);
      recorder.UnSubscribeEvent(SNDEVENT_TYPE, OpenAL());
      EVENTRECORDER before;
      WALKACTOR actor;
      EVENTRECORDER after;
      ASSERT_TRUE(before.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));
      ASSERT_TRUE(actor.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));
      ASSERT_TRUE(after.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));

      // Each sound on a source of its own (twice, for the removal: the copy RemoveFile stops is released
      // first, the other one by the walk under test), each kept by its caller.
      std::vector<SNDELEMENT*> elements;
      std::vector<SNDINSTANCE*> walked;
      for (const char* file : files)
      {
        SNDELEMENT* element = Load(file);
        ASSERT_NE(nullptr, element);
        element->SetLoop(true);
        elements.push_back(element);
        for (int copy = 0; copy < (walk == REMOVED ? 2 : 1); copy++)
        {
          SNDINSTANCE* instance = frontend->PlaySound(element);
          ASSERT_NE(nullptr, instance);
          instance->SetDeleteWhenEnded(false);
          actor.kept.emplace_back(instance);
        }
        walked.push_back(actor.kept.back().get());
      }
      // The sources go backwards, the removed elements in the order they were removed.
      if (walk != REMOVED)
      {
        std::reverse(elements.begin(), elements.end());
        std::reverse(walked.begin(), walked.end());
      }
      SNDELEMENT* const current = elements[1];
      SNDINSTANCE* const next = walked[2];
      SNDINSTANCE* replayed = nullptr;
      actor.awaited = walked[1];
      actor.action = [&]
      {
        switch (action)
        {
        case FRONTEND:
          frontend = nullptr;
          SNDFACTORY::DelInstance();
          break;
        case CURRENT:
          actor.Delete(walked[1]);
          break;
        case NEXT:
          actor.Delete(next);
          break;
        case PREVIOUS:
          actor.Delete(walked[0]);
          break;
        case TARGET:
          EXPECT_EQ(walk != REMOVED, frontend->RemoveFile(current));
          break;
        case PLAYEDAGAIN:
          replayed = frontend->PlaySound(current);
          EXPECT_EQ(walk == STOPPED, replayed != nullptr);
          actor.kept.emplace_back(replayed);
          break;
        }
      };

      if (walk == STOPPED)
      {
        frontend->StopAll();
        frontend->Sweep();
      }
      else if (walk == ENDED)
        frontend->End();
      else
      {
        for (SNDELEMENT* element : elements)
          EXPECT_TRUE(frontend->RemoveFile(element));
        frontend->Sweep();
      }
      ASSERT_TRUE(actor.acted);
      EXPECT_FALSE(actor.heldacross);

      // Each sound's end, once (after the end of the copy RemoveFile stopped, which the same sweep
      // releases first).
      const long stopped = walk == REMOVED ? 1 : 0;
      const auto ends = [](const EVENTRECORDER& recorded, SNDELEMENT* element)
      {
        return std::count_if(recorded.events.begin(), recorded.events.end(),
                             [element](const PUBLISHED& event) { return event.element == element; });
      };
      if (action == FRONTEND)
      {
        // The walk stopped at the second end: no later subscriber heard of it, nobody of the third.
        EXPECT_EQ(stopped + 1, ends(before, elements[1]));
        EXPECT_EQ(stopped, ends(before, elements[2]));
        EXPECT_EQ(stopped, ends(after, elements[1]));
        EXPECT_EQ(stopped, ends(after, elements[2]));
        for (std::unique_ptr<SNDINSTANCE>& instance : actor.kept)
          instance.reset();
        MakeFrontEnd();
      }
      else
      {
        for (SNDELEMENT* element : elements)
          EXPECT_EQ(stopped + 1, ends(after, element));
        ASSERT_FALSE(after.events.empty());
        EXPECT_EQ(elements[2], after.events.back().element);
        EXPECT_EQ(action == NEXT ? nullptr : next, after.events.back().instance);
      }
      const size_t published = after.events.size();
      for (int sweep = 0; sweep < 2; sweep++)
        frontend->Sweep();
      EXPECT_EQ(published, after.events.size());
      EXPECT_EQ(replayed ? 1u : 0u, BoundSources());
      if (replayed)
      {
        EXPECT_TRUE(replayed->IsPlaying());
      }
      for (std::unique_ptr<SNDINSTANCE>& instance : actor.kept)
        instance.reset();
      EXPECT_EQ(0u, frontend->GetInstanceCount());
      // The next case starts on a front end of its own, with none of these subscribers.
      DeleteFrontEnd();
      MakeFrontEnd();
      ASSERT_TRUE(recorder.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));
    }
}
