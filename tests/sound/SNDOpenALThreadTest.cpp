// The game's pattern under ThreadSanitizer: a load thread adds sounds and plays them while the main thread
// sweeps every frame and the stream thread pumps a stream; a caller's thread that writes a stream of its
// own while the stream thread pumps it; a caller that watches its stream, without any lock, until
// the stream thread ends it; a caller that deletes its stream instance while the stream thread is
// about to pump it; one that deletes it once the sound system has ended; one that deletes the front end
// from the sweep while the stream thread waits for it; and a thread that holds the sound mutex back to
// back while a stream plays.
#include "SNDEvent.h"
#include "SNDInstance.h"
#include "SNDOpenALSource.h"
#include "SNDOpenALStreamElement.h"
#include "SNDStreamElement.h"
#include "SNDStreamInstance.h"
#include "SoundTestSupport.h"
#include "XLinuxMutex.h"
#include "XObserver.h"
#include "XSharedMutexLock.h"
#include "XThread.h"
#include "../foundation/SpinTestSupport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <thread>

using namespace soundtest;

// openal-soft's mixer thread shares the library's own memory through atomics that ThreadSanitizer cannot
// see in the uninstrumented library; what the engine shares between its threads stays checked.
extern "C" const char* __tsan_default_suppressions()
{
  return "called_from_lib:libopenal.so.1\n";
}

namespace
{
class ENDCOUNTER : public XOBSERVER
{
public:
  void HandleEvent(XEVENT*) override { ended++; }
  std::atomic<int> ended{0};
};

struct LOADER
{
  SNDFACTORY* frontend = nullptr;
  XTHREAD* thread = nullptr;
  std::atomic<int> played{0};
  std::atomic<bool> done{false};
};

// The body of the load thread, run once: loads and plays, as the game's load thread does.
void LoadAndPlay(void* param)
{
  LOADER* loader = static_cast<LOADER*>(param);
  const char* files[] = {"tone440-mono-44100.ogg", "tone440-mono-22050.ogg", "tone-stereo-22050.ogg",
                         "tone440-mono-opus.ogg"};
  for (int round = 0; round < 3; round++)
  {
    for (const char* file : files)
    {
      SNDELEMENT* element = loader->frontend->AddFile(DataFolder(), Wide(file).Get(), false);
      if (element && loader->frontend->GetFile(Wide(file).Get(), false) == element &&
          loader->frontend->PlaySound(element))
        loader->played++;
    }
  }
  loader->done = true;
  loader->thread->Exit();
}

struct WRITER
{
  SNDSTREAMELEMENT* stream = nullptr;
  XTHREAD* thread = nullptr;
  std::atomic<bool> done{false};
};

// The body of the caller's thread, run once: two seconds of mono sound at 22,050 Hz in tenths of a
// second, as fast as it goes, then the end.
void Write(void* param)
{
  WRITER* writer = static_cast<WRITER*>(param);
  const std::vector<uint8_t> tenth(4410, 0x10);
  for (int piece = 0; piece < 20; piece++)
    writer->stream->AddData(static_cast<uint32_t>(tenth.size()), tenth.data());
  writer->stream->EndData();
  writer->done = true;
  writer->thread->Exit();
}

// A mutex that counts the passes of the stream thread, the one thread that waits for it by LockUnless,
// and whose clock a test may move ahead of the monotonic one, so that the threads queued up have waited
// the bound at once. The mutex itself tells how many threads have queued up behind a test that holds it.
class WATCHEDMUTEX : public XLINUXMUTEX
{
public:
  bool LockUnless(const std::atomic<bool>& stop, uint32_t milliseconds) override
  {
    const bool locked = XLINUXMUTEX::LockUnless(stop, milliseconds);
    if (locked)
      passes++;
    return locked;
  }

  void MoveClock(int64_t nanoseconds) { moved += nanoseconds; }

  std::atomic<int> passes{0};

protected:
  int64_t Now() const override { return XLINUXMUTEX::Now() + moved.load(); }

private:
  std::atomic<int64_t> moved{0};
};

class WATCHINGFACTORY : public XLINUXFACTORY
{
public:
  XMUTEX* CreateMutex() override { return new (std::nothrow) WATCHEDMUTEX; }
};

class WATCHINGFIXTURE : public SOUNDFIXTURE
{
protected:
  XLINUXFACTORY* NewFactory() override { return new WATCHINGFACTORY(); }
};

// Runs the step holding the mutex, with the stream thread queued up behind it, then lets the stream thread
// in. True once it is in: it holds the mutex, or has let go of it again, and nothing has ordered what the
// test does next after what it does there.
bool LetInAfter(WATCHEDMUTEX* mutex, const std::function<void()>& step)
{
  {
    XMUTEXLOCK lock(mutex);
    if (!SpinUntil([mutex] { return mutex->GetWaitingCount() == 1; }))
      return false;
    step();
  }
  return SpinUntil([mutex] { return mutex->GetWaitingCount() == 0; });
}

// Starts a platform thread that runs the body once with the work as its parameter: the body ends its own
// thread, which the work holds before the thread starts.
template <class WORK> bool StartOnce(XFACTORY* factory, WORK* work, const XCHAR* name, void (*body)(void*))
{
  work->thread = factory->CreateThread(0, name, body, work);
  return work->thread && work->thread->Ini(true);
}
} // namespace

using SNDOpenALThreadTest = WATCHINGFIXTURE;

TEST_F(SNDOpenALThreadTest, ALoadThreadAddsAndPlaysWhileTheMainThreadSweeps)
{
  ENDCOUNTER counter;
  ASSERT_TRUE(counter.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));
  std::unique_ptr<SNDINSTANCE> stream(frontend->PlaySound(Load("stream-short-44100.ogg", true)));
  ASSERT_NE(nullptr, stream);

  LOADER loader;
  loader.frontend = frontend;
  ASSERT_TRUE(StartOnce(factory, &loader, XT("load"), LoadAndPlay));

  // Every sound played ends once, the stream too; then nothing is left.
  EXPECT_TRUE(SweepUntil(
      [&]
      { return loader.done && counter.ended == loader.played + 1 && frontend->GetInstanceCount() == 1; }));
  EXPECT_EQ(12, loader.played.load());
  EXPECT_FALSE(stream->IsPlaying());
  factory->DeleteThread(0, loader.thread);
  counter.UnSubscribeEvent(SNDEVENT_TYPE, OpenAL());
}

TEST_F(SNDOpenALThreadTest, ACallersThreadWritesItsStreamWhileTheStreamThreadPumps)
{
  ENDCOUNTER counter;
  ASSERT_TRUE(counter.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));
  SNDSTREAMELEMENT* stream = frontend->CreateStreamElement();
  ASSERT_NE(nullptr, stream);
  stream->SetChannels(1);
  stream->SetSampleRate(22050);
  std::unique_ptr<SNDINSTANCE> instance(frontend->PlaySound(stream));
  ASSERT_NE(nullptr, instance);

  WRITER writer;
  writer.stream = stream;
  ASSERT_TRUE(StartOnce(factory, &writer, XT("write"), Write));

  // However the writes and the pumps fall, and however often the source runs dry meanwhile, the stream
  // ends once, after its end was said.
  EXPECT_TRUE(SweepUntil([&] { return writer.done && counter.ended == 1; }));
  EXPECT_FALSE(instance->IsPlaying());
  EXPECT_NEAR(2.0f, stream->GetDuration(), 0.001f);
  factory->DeleteThread(0, writer.thread);
  counter.UnSubscribeEvent(SNDEVENT_TYPE, OpenAL());
}

TEST_F(SNDOpenALThreadTest, ACallerWatchesItsStreamUntilTheStreamThreadEndsIt)
{
  // A file the stream thread reads to its end, and a stream a caller's thread writes and ends: the
  // caller reads what its instance and element say as often as it likes, from its own thread, while the
  // stream thread starts the stream, adds to it and ends it; and pauses and resumes it once started.
  for (bool written : {false, true})
  {
    SCOPED_TRACE(written ? "written by a caller's thread" : "a file");
    ENDCOUNTER counter;
    ASSERT_TRUE(counter.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));
    SNDSTREAMELEMENT* stream = nullptr;
    if (written)
    {
      stream = frontend->CreateStreamElement();
      ASSERT_NE(nullptr, stream);
      stream->SetChannels(1);
      stream->SetSampleRate(22050);
    }
    else
      stream = static_cast<SNDSTREAMELEMENT*>(Load("stream-short-44100.ogg", true));
    ASSERT_NE(nullptr, stream);
    std::unique_ptr<SNDINSTANCE> instance(frontend->PlaySound(stream));
    ASSERT_NE(nullptr, instance);
    const SNDSTREAMINSTANCE* pump = static_cast<SNDSTREAMINSTANCE*>(instance.get());
    WRITER writer;
    writer.stream = stream;
    if (written)
    {
      ASSERT_TRUE(StartOnce(factory, &writer, XT("write"), Write));
    }

    // A stream that ended before the pause (on a loaded machine) is not paused.
    EXPECT_TRUE(WaitFor([pump] { return pump->IsStarted(); }));
    if (frontend->PauseSound(stream))
    {
      EXPECT_TRUE(instance->IsPaused());
      EXPECT_EQ(instance.get(), frontend->ResumeSound(stream));
    }
    else
      EXPECT_FALSE(instance->IsPlaying());
    bool started = false;
    float queued = 0.0f;
    EXPECT_TRUE(WaitFor(
        [&]
        {
          started = started || pump->IsStarted();
          queued = std::max(queued, pump->GetQueuedTime());
          return !instance->IsPlaying() && !instance->IsPaused() && stream->GetDuration() > 0.0f;
        }));
    EXPECT_TRUE(started || pump->IsStarted());
    // Only the stream thread's own decoding counts as queued.
    if (!written)
    {
      EXPECT_GT(std::max(queued, pump->GetQueuedTime()), 0.0f);
    }
    EXPECT_TRUE(SweepUntil([&] { return counter.ended == 1; }));
    if (written)
    {
      EXPECT_TRUE(SweepUntil([&] { return writer.done.load(); }));
      factory->DeleteThread(0, writer.thread);
    }
    counter.UnSubscribeEvent(SNDEVENT_TYPE, OpenAL());
  }
}

TEST_F(SNDOpenALThreadTest, AStreamInstanceDeletedWhileItPlaysIsNeverPumpedHalfDestroyed)
{
  // Each round the stream thread, then a caller's thread deleting the instance of a playing stream,
  // queue up behind the sound mutex that the test holds; both have waited the bound when it is released
  // (the test moves the mutex's clock on), so the stream thread, first in the queue, is handed the mutex
  // first, while the deletion waits. Whatever the deletion did before it took the mutex, the stream
  // thread must find the instance whole. A written stream: its pump costs next to nothing, so that many
  // rounds stay fast.
  SNDSTREAMELEMENT* stream = frontend->CreateStreamElement();
  ASSERT_NE(nullptr, stream);
  stream->SetChannels(1);
  stream->SetSampleRate(22050);
  const std::vector<uint8_t> tenth(4410, 0x10);
  WATCHEDMUTEX* mutex = static_cast<WATCHEDMUTEX*>(OpenAL()->GetMutex());
  ASSERT_NE(nullptr, mutex);
  for (int round = 0; round < 200; round++)
  {
    SCOPED_TRACE(round);
    SNDINSTANCE* instance = frontend->PlaySound(stream);
    ASSERT_NE(nullptr, instance);
    stream->AddData(static_cast<uint32_t>(tenth.size()), tenth.data());
    std::thread deleter;
    bool queued = false;
    {
      XMUTEXLOCK lock(mutex);
      if (SpinUntil([mutex] { return mutex->GetWaitingCount() == 1; }))
      {
        deleter = std::thread([instance] { delete instance; });
        queued = SpinUntil([mutex] { return mutex->GetWaitingCount() == 2; });
      }
      mutex->MoveClock(XLINUXMUTEX::FAIRAFTER);
    }
    if (deleter.joinable())
      deleter.join();
    ASSERT_TRUE(queued);
    EXPECT_EQ(0u, frontend->GetInstanceCount());
    // The next sweep lets go of the stream's source, which then plays the next round.
    frontend->Sweep();
    XMUTEXLOCK lock(mutex);
    ASSERT_EQ(nullptr, static_cast<SNDOPENALSTREAMELEMENT*>(stream)->GetSource());
  }
}

TEST_F(SNDOpenALThreadTest, NothingPumpsAfterTheEndAndAStreamInstanceMayBeDeletedThen)
{
  // The test plays a written stream with data enough to start, and ends the sound system, while it holds
  // the sound mutex with the stream thread queued up behind it: let in after the end, the stream thread
  // must leave the stream alone. The caller deletes its instance as the process entry's end lets it:
  // after the end, just as the stream thread is let in once more (the deletion must take the mutex), or
  // once the front end is deleted too. Started again, the sound system pumps again.
  const std::vector<uint8_t> tenth(4410, 0x10);
  for (bool frontendgone : {false, true})
  {
    SCOPED_TRACE(frontendgone ? "deleted after the front end" : "deleted after the end");
    SNDSTREAMELEMENT* stream = frontend->CreateStreamElement();
    ASSERT_NE(nullptr, stream);
    stream->SetChannels(1);
    stream->SetSampleRate(22050);
    WATCHEDMUTEX* mutex = static_cast<WATCHEDMUTEX*>(OpenAL()->GetMutex());
    ASSERT_NE(nullptr, mutex);
    std::unique_ptr<SNDINSTANCE> instance;
    SNDOPENALSOURCE* source = nullptr;
    ASSERT_TRUE(LetInAfter(mutex,
                           [&]
                           {
                             instance.reset(frontend->PlaySound(stream));
                             source = static_cast<SNDOPENALSTREAMELEMENT*>(stream)->GetSource();
                             stream->AddData(static_cast<uint32_t>(tenth.size()), tenth.data());
                             frontend->End();
                           }));
    ASSERT_NE(nullptr, instance);
    ASSERT_NE(nullptr, source);
    {
      XMUTEXLOCK lock(mutex);
      EXPECT_FALSE(static_cast<SNDSTREAMINSTANCE*>(instance.get())->IsStarted());
      EXPECT_FALSE(source->IsActive());
    }
    if (frontendgone)
    {
      DeleteFrontEnd();
      instance.reset();
      MakeFrontEnd();
      continue;
    }
    ASSERT_TRUE(LetInAfter(mutex, [] {}));
    instance.reset();
    {
      XMUTEXLOCK lock(mutex);
      EXPECT_EQ(nullptr, source->GetInstance());
    }
    EXPECT_EQ(0u, frontend->GetInstanceCount());

    frontend->Ini();
    instance.reset(frontend->PlaySound(stream));
    ASSERT_NE(nullptr, instance);
    stream->AddData(static_cast<uint32_t>(tenth.size()), tenth.data());
    const SNDSTREAMINSTANCE* pump = static_cast<SNDSTREAMINSTANCE*>(instance.get());
    EXPECT_TRUE(WaitFor([pump] { return pump->IsStarted(); }));
  }
}

TEST_F(SNDOpenALThreadTest, ACallersThreadNoticesTheEndOfAStaticSoundAndKeepsItsInstance)
{
  // The caller's thread asks whether anything plays until its short sound has ended, which queues the
  // instance, and keeps the instance then; the main thread's sweeps that follow leave it to its caller.
  SNDELEMENT* element = Load("tone440-mono-44100.ogg");
  ASSERT_NE(nullptr, element);
  SNDINSTANCE* instance = frontend->PlaySound(element);
  ASSERT_NE(nullptr, instance);
  std::thread caller(
      [this, instance]
      {
        if (SpinUntil([this] { return !frontend->IsAnyPlaying(); }))
          instance->SetDeleteWhenEnded(false);
      });
  caller.join();
  ASSERT_FALSE(instance->IsDeleteWhenEnded());
  EXPECT_FALSE(instance->IsPlaying());
  for (int sweep = 0; sweep < 3; sweep++)
    frontend->Sweep();
  EXPECT_EQ(1u, frontend->GetInstanceCount());
  std::thread([instance] { delete instance; }).join();
  EXPECT_EQ(0u, frontend->GetInstanceCount());
}

namespace
{
struct SHARER
{
  SNDFACTORY* frontend = nullptr;
  XTHREAD* thread = nullptr;
  std::atomic<bool> done{false};
};

// The body of a load thread, run once: takes a share of a sound, loading it when it is not registered,
// and plays, sets and stops it, whether or not the main thread has removed it meanwhile.
void ShareAndPlay(void* param)
{
  SHARER* sharer = static_cast<SHARER*>(param);
  for (int round = 0; round < 50; round++)
  {
    std::shared_ptr<SNDELEMENT> element =
        sharer->frontend->ShareFile(DataFolder(), XT("tone440-mono-44100.ogg"), false);
    // Removed by the main thread between its load and its share, the sound may not be there.
    if (!element)
      continue;
    sharer->frontend->PlaySound(element.get());
    element->SetVolume(0.5f);
    sharer->frontend->PauseSound(element.get());
    sharer->frontend->ResumeSound(element.get());
    sharer->frontend->StopSound(element.get());
  }
  sharer->done = true;
  sharer->thread->Exit();
}
} // namespace

TEST_F(SNDOpenALThreadTest, ALoadThreadUsesItsShareWhileTheMainThreadRemovesTheSoundAndSweeps)
{
  // Whatever the main thread removes and deletes between two of the load thread's calls, the load
  // thread's share stays whole, and the sound system refuses it once removed.
  SHARER sharer;
  sharer.frontend = frontend;
  ASSERT_TRUE(StartOnce(factory, &sharer, XT("share"), ShareAndPlay));
  EXPECT_TRUE(SpinUntil(
      [&]
      {
        if (SNDELEMENT* element = frontend->GetFile(XT("tone440-mono-44100.ogg"), false))
          frontend->RemoveFile(element);
        frontend->Sweep();
        return sharer.done.load();
      }));
  factory->DeleteThread(0, sharer.thread);
  frontend->Sweep();
  EXPECT_EQ(0u, frontend->GetInstanceCount());
  EXPECT_LE(OpenAL()->GetStaticCount(), 1u);
}

namespace
{
// Told that its stream ended, it takes the sound mutex (a share of it, which outlives the back end),
// waits until the stream thread has queued up behind it, then deletes the front end while it holds it.
class WAITINGDELETER : public XOBSERVER
{
public:
  WAITINGDELETER(SNDOPENAL* openal, SNDELEMENT* element) : backend(openal), target(element) {}

  void HandleEvent(XEVENT* event) override
  {
    if (deleted || static_cast<SNDEVENT*>(event)->GetElement() != target)
      return;
    const XSHAREDMUTEXLOCK hold(backend->ShareMutex());
    WATCHEDMUTEX* mutex = static_cast<WATCHEDMUTEX*>(backend->GetMutex());
    queued = SpinUntil([mutex] { return mutex->GetWaitingCount() == 1; });
    deleted = true;
    SNDFACTORY::DelInstance();
  }

  SNDOPENAL* backend;
  SNDELEMENT* target;
  bool queued = false;
  bool deleted = false;
};
} // namespace

TEST_F(SNDOpenALThreadTest, AHandlerDeletesTheFrontEndWhileTheStreamThreadWaitsForTheSweep)
{
  // The deletion ends the stream thread, which is waiting for the mutex that the handler holds on the
  // same thread as the deletion (the sweep publishes without it): the stream thread gives up waiting,
  // the deletion goes on, and the sweep stops where the handler returns. The caller deletes its stream's
  // instance after.
  SNDELEMENT* stream = Load("stream-short-44100.ogg", true);
  ASSERT_NE(nullptr, stream);
  std::unique_ptr<SNDINSTANCE> instance(frontend->PlaySound(stream));
  ASSERT_NE(nullptr, instance);
  WAITINGDELETER deleter(OpenAL(), stream);
  ASSERT_TRUE(deleter.SubscribeEvent(SNDEVENT_TYPE, OpenAL()));
  frontend->StopSound(stream);
  frontend->Sweep();
  frontend = nullptr;
  EXPECT_TRUE(deleter.deleted);
  EXPECT_TRUE(deleter.queued);
  EXPECT_EQ(nullptr, SNDFACTORY::GetInstance());
  EXPECT_FALSE(instance->IsPlaying());
  instance.reset();
  MakeFrontEnd();
}

TEST_F(SNDOpenALThreadTest, AStreamPlaysOnWhileAnotherThreadHoldsTheMutexBackToBack)
{
  // A thread holds the sound mutex back to back, as the game's load thread may: each hold lasts until
  // the source has played a tenth of a second more (or ran dry) and the stream thread waits for the
  // mutex, then it is released and taken again at once, 30 times: 3 s of sound, past the 2 s pre-roll.
  // The stream thread has then waited the bound (the test moves the mutex's clock on by it, however
  // little a loaded machine has let it wait), so each release must hand it the mutex, and it pumps
  // before the holder has it again: the source then never plays more than a tenth of a second between
  // two pumps, far from the 2 s they keep queued, and never runs dry. The holder waits on what the
  // source has played and on the mutex's queue, never on a clock.
  SNDSTREAMELEMENT* stream = static_cast<SNDSTREAMELEMENT*>(Load("stream-long-44100.ogg", true));
  ASSERT_NE(nullptr, stream);
  std::unique_ptr<SNDINSTANCE> instance(frontend->PlaySound(stream));
  ASSERT_NE(nullptr, instance);
  const SNDSTREAMINSTANCE* pump = static_cast<SNDSTREAMINSTANCE*>(instance.get());
  ASSERT_TRUE(WaitFor([pump] { return pump->IsStarted(); }));
  WATCHEDMUTEX* mutex = static_cast<WATCHEDMUTEX*>(OpenAL()->GetMutex());
  SNDOPENALSOURCE* source = static_cast<SNDOPENALSTREAMELEMENT*>(stream)->GetSource();
  ASSERT_NE(nullptr, source);
  const int32_t tenth = stream->GetSampleRate() / 10;

  int missed = 0;
  int dry = 0;
  std::thread holder(
      [&]
      {
        XMUTEXLOCK lock(mutex);
        for (int round = 0; round < 30; round++)
        {
          const int32_t start = source->GetSampleOffset();
          EXPECT_TRUE(WaitFor(
              [&]
              {
                return mutex->GetWaitingCount() == 1 &&
                       (source->IsStopped() || source->GetSampleOffset() - start >= tenth);
              }));
          if (source->IsStopped())
            dry++;
          const int passes = mutex->passes;
          mutex->MoveClock(XLINUXMUTEX::FAIRAFTER);
          EXPECT_TRUE(mutex->UnLock());
          EXPECT_TRUE(mutex->Lock());
          if (mutex->passes == passes)
            missed++;
        }
      });
  holder.join();
  EXPECT_EQ(0, missed) << "holds the stream thread did not come in after";
  EXPECT_EQ(0, dry) << "holds that ended with the source run dry";
  EXPECT_TRUE(instance->IsPlaying());
}
