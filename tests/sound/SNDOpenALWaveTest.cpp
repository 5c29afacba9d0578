// What the back end plays, as openal-soft's wave writer records it (16-bit stereo at 44.1 kHz): each
// sound for its duration at its own frequency, scaled by its volume, looping until stopped, its stereo
// channels apart, and a stream exactly as its static decoding, also when its source ran dry, whether it
// streams a file or its caller writes it.
#include "MEDIACodec.h"
#include "MEDIAFrameReader.h"
#include "SNDElement.h"
#include "SNDFile.h"
#include "WaveTestSupport.h"
#include "XBuffer.h"

using namespace soundtest;

namespace
{
constexpr int RATE = 44100;

class SNDOpenALWaveTest : public WAVEFIXTURE
{
protected:
  SNDOpenALWaveTest() : WAVEFIXTURE(RATE) {}

  // Plays a file's stream: first its pre-roll, which starts it. Then either the whole file, as fast as it
  // decodes, so that the real-time mixer never overtakes the pump; or nothing until the source has
  // played all that was queued, as when the stream thread is held off that long, that many times (after
  // the first, it pumps until the source plays on).
  RECORDING StreamToTheEnd(SNDELEMENT* element, int rundries)
  {
    SNDOPENALSTREAMELEMENT* stream = static_cast<SNDOPENALSTREAMELEMENT*>(element);
    return PlayStream(stream,
                      [stream, rundries](SNDSTREAMINSTANCE* pump, SNDOPENALSOURCE* source)
                      {
                        MEDIAFRAMEREADER* reader = stream->GetFile()->GetDecoder()->GetReader();
                        while (!pump->IsStarted())
                          pump->Pump();
                        for (int dry = 0; dry < rundries; dry++)
                        {
                          // Pumps until it plays on: the pump that does lets go of the buffers played before
                          // the gap, where every other one adds a buffer while the source is dry.
                          for (uint32_t queued = 0;
                               dry > 0 && stream->GetBufferCount() > queued && !reader->IsEOF();)
                          {
                            queued = stream->GetBufferCount();
                            pump->Pump();
                          }
                          EXPECT_TRUE(WaitFor([source] { return source->IsStopped(); }));
                          // Ran dry before the end of the file.
                          EXPECT_FALSE(reader->IsEOF()) << "run dry " << dry + 1;
                        }
                        while (!rundries && !reader->IsEOF())
                          pump->Pump();
                      });
  }

  // The engine's own decoding of a file: 16-bit stereo at the device's rate.
  std::vector<uint8_t> Decoded(const char* file)
  {
    std::vector<uint8_t> pcm;
    SNDFILE* decoded = frontend->CreateFile();
    EXPECT_NE(nullptr, decoded);
    if (!decoded)
      return pcm;
    EXPECT_TRUE(decoded->LoadFile(Wide(DataPath(file)).Get(), Wide(file).Get(), false));
    EXPECT_EQ(2, decoded->GetChannels());
    EXPECT_EQ(RATE, decoded->GetSampleRate());
    if (decoded->GetPCM())
      pcm.assign(decoded->GetPCM()->Get(), decoded->GetPCM()->Get() + decoded->GetPCM()->GetSize());
    frontend->DeleteFile(decoded);
    return pcm;
  }

  // Writes the bytes from..to of the caller's data into its stream, in writes of 1024 frames, as a
  // caller decoding packets would make.
  static void Write(SNDSTREAMELEMENT* stream, const std::vector<uint8_t>& pcm, size_t from, size_t to)
  {
    for (size_t at = from; at < to; at += 4096)
      stream->AddData(static_cast<uint32_t>(std::min<size_t>(4096, to - at)), pcm.data() + at);
  }

  // Pauses the stream, does what is to be done meanwhile, and runs the stream thread's pumps while the
  // mixer mixes half a second: none of them plays the source, and the stream neither ends nor stops
  // being paused. Then resumes it. The caller holds the sound mutex.
  void HoldPaused(SNDOPENALSTREAMELEMENT* stream, SNDSTREAMINSTANCE* pump, SNDOPENALSOURCE* source,
                  const std::function<void()>& meanwhile)
  {
    EXPECT_EQ(pump, frontend->PauseSound(stream));
    EXPECT_TRUE(pump->IsPaused());
    meanwhile();
    const double pausedat = MixedSeconds();
    bool sounded = false;
    EXPECT_TRUE(WaitFor(
        [&]
        {
          pump->Pump();
          ALint state = AL_INITIAL;
          alGetSourcei(source->GetName(), AL_SOURCE_STATE, &state);
          sounded = sounded || state == AL_PLAYING;
          return MixedSeconds() >= pausedat + 0.5;
        }));
    EXPECT_FALSE(sounded);
    EXPECT_TRUE(pump->IsPlaying());
    EXPECT_TRUE(pump->IsPaused());
    EXPECT_EQ(pump, frontend->ResumeSound(stream));
    EXPECT_FALSE(pump->IsPaused());
  }

  // Plays what a caller writes into a stream of its own, in that many pieces of about equal length:
  // after each piece but the last the source plays all it has, as when the caller is late; after the
  // last one too when endwhiledry is set, before the caller says the stream has no more.
  RECORDING WriteToTheEnd(const std::vector<uint8_t>& pcm, int pieces, bool endwhiledry)
  {
    SNDOPENALSTREAMELEMENT* stream = static_cast<SNDOPENALSTREAMELEMENT*>(frontend->CreateStreamElement());
    if (stream)
    {
      stream->SetChannels(2);
      stream->SetSampleRate(RATE);
    }
    return PlayStream(stream,
                      [&](SNDSTREAMINSTANCE* pump, SNDOPENALSOURCE* source)
                      {
                        // Whole frames of 4 bytes.
                        const size_t frames = pcm.size() / 4;
                        for (int piece = 0; piece < pieces; piece++)
                        {
                          Write(stream, pcm,
                                frames * static_cast<size_t>(piece) / static_cast<size_t>(pieces) * 4,
                                frames * static_cast<size_t>(piece + 1) / static_cast<size_t>(pieces) * 4);
                          // The first piece starts it; every other one plays on after the gap, which did not
                          // end it.
                          pump->Pump();
                          EXPECT_TRUE(pump->IsPlaying()) << "piece " << piece + 1;
                          if (piece + 1 < pieces || endwhiledry)
                          {
                            EXPECT_TRUE(WaitFor([source] { return source->IsStopped(); }));
                          }
                        }
                        stream->EndData();
                      });
  }
};
} // namespace

TEST_F(SNDOpenALWaveTest, AToneComesOutAtItsFrequencyForItsDuration)
{
  // 96 kHz plays at its own rate: cut to 16 bits, its rate would give about 140 Hz.
  for (const char* file : {"tone440-mono-44100.ogg", "tone440-mono-22050.ogg", "tone440-mono-96000.ogg"})
  {
    SCOPED_TRACE(file);
    SNDELEMENT* element = Load(file);
    ASSERT_NE(nullptr, element);
    const float duration = element->GetDuration();
    const RECORDING recording = PlayToTheEnd(element);
    const auto loud = recording.Loud(recording.left);
    const double seconds = static_cast<double>(loud.second - loud.first) / RATE;
    EXPECT_NEAR(duration, seconds, 2.0 * PERIOD / RATE);
    EXPECT_NEAR(440.0, recording.Frequency(recording.left, loud), 3.0);
    // A mono sound is in the middle: the same on both sides.
    EXPECT_EQ(recording.left, recording.right);
  }
}

TEST_F(SNDOpenALWaveTest, VolumeAndMasterVolumeScaleTheOutput)
{
  const RECORDING full = PlayToTheEnd(Load("tone440-mono-44100.ogg"));
  const double reference = RECORDING::RMS(full.left, full.Loud(full.left));
  ASSERT_GT(reference, 1000.0);

  SNDELEMENT* element = Load("tone440-mono-44100.ogg");
  element->SetVolume(0.5f);
  const RECORDING half = PlayToTheEnd(element);
  EXPECT_NEAR(0.5, RECORDING::RMS(half.left, half.Loud(half.left)) / reference, 0.02);

  element = Load("tone440-mono-44100.ogg");
  element->SetVolume(0.5f);
  frontend->SetMasterVolume(0.5f);
  EXPECT_FLOAT_EQ(0.5f, frontend->GetMasterVolume());
  const RECORDING quarter = PlayToTheEnd(element);
  EXPECT_NEAR(0.25, RECORDING::RMS(quarter.left, quarter.Loud(quarter.left)) / reference, 0.02);
}

TEST_F(SNDOpenALWaveTest, ALoopPlaysUntilItIsStopped)
{
  SNDELEMENT* element = Load("tone440-mono-44100.ogg");
  ASSERT_NE(nullptr, element);
  element->SetLoop(true);
  const double beforeplay = MixedSeconds();
  ASSERT_NE(nullptr, frontend->PlaySound(element));
  const double played = MixedSeconds();
  // Until over three times the sound's length is mixed.
  ASSERT_TRUE(WaitFor([played] { return MixedSeconds() >= played + 1.0; }));
  frontend->StopSound(element);
  const double stopped = MixedSeconds();
  frontend->Sweep();
  ASSERT_TRUE(WaitFor([stopped] { return MixedSeconds() >= stopped + 0.3; }));
  const RECORDING recording = Record();

  // It sounded from the mix after the play to the mix after the stop, and no longer.
  const double margin = 2.0 * PERIOD / RATE;
  const auto loud = recording.Loud(recording.left);
  const double seconds = static_cast<double>(loud.second - loud.first) / RATE;
  EXPECT_GT(seconds, 1.0 - margin);
  EXPECT_LT(seconds, stopped - beforeplay + margin);
  EXPECT_NEAR(440.0, recording.Frequency(recording.left, loud), 3.0);
  // Silence after the stop, for as long as the mixer ran on.
  EXPECT_GT(static_cast<double>(recording.left.size() - loud.second) / RATE, 0.3 - margin);
}

TEST_F(SNDOpenALWaveTest, StereoChannelsStayOnTheirSides)
{
  const RECORDING recording = PlayToTheEnd(Load("tone-stereo-44100.ogg"));
  EXPECT_NEAR(440.0, recording.Frequency(recording.left, recording.Loud(recording.left)), 3.0);
  EXPECT_NEAR(660.0, recording.Frequency(recording.right, recording.Loud(recording.right)), 3.0);
}

TEST_F(SNDOpenALWaveTest, AStreamSoundsExactlyAsItsStaticDecoding)
{
  // Its source run dry after the pre-roll or not: a silence in the middle at most, the sound itself
  // heard once, to its end. A file shorter than the pre-roll, or as long as it, starts at its end; one
  // just longer runs dry with a few packets left, which play on at the end of the file; the longest
  // plays on after a new pre-roll and runs dry once more.
  const struct
  {
    const char* file;
    int rundries;
  } cases[] = {{"stream-short-44100.ogg", 0},
               {"stream-preroll-44100.ogg", 0},
               {"stream-past-preroll-44100.ogg", 1},
               {"stream-stereo-44100.ogg", 1},
               {"stream-long-44100.ogg", 2}};
  for (const auto& test : cases)
  {
    const std::vector<std::pair<int16_t, int16_t>> whole = PlayToTheEnd(Load(test.file)).Heard();
    ASSERT_GT(whole.size(), static_cast<size_t>(0.7 * RATE)) << test.file;
    for (int rundries = 0; rundries <= test.rundries; rundries++)
    {
      SCOPED_TRACE(std::string(test.file) + ", run dry " + std::to_string(rundries) + " times");
      ExpectSameFrames(whole, StreamToTheEnd(Load(test.file, true), rundries).Heard());
    }
  }
}

TEST_F(SNDOpenALWaveTest, AStreamItsCallerWritesSoundsAsWrittenAcrossItsGaps)
{
  // The engine's own decoding of a file, written by the caller: heard as the same file played whole,
  // every frame once and in order, however often the caller was late, and whether it says the stream
  // has no more with its last piece or once that has played.
  const char* file = "tone-stereo-44100.ogg";
  const std::vector<uint8_t> pcm = Decoded(file);
  ASSERT_FALSE(pcm.empty());
  const std::vector<std::pair<int16_t, int16_t>> whole = PlayToTheEnd(Load(file)).Heard();
  ASSERT_GT(whole.size(), static_cast<size_t>(0.25 * RATE));
  for (int pieces : {1, 2, 3})
  {
    for (bool endwhiledry : {false, true})
    {
      SCOPED_TRACE(std::to_string(pieces) + " pieces" + (endwhiledry ? ", the end said while dry" : ""));
      ExpectSameFrames(whole, WriteToTheEnd(pcm, pieces, endwhiledry).Heard());
    }
  }
}

TEST_F(SNDOpenALWaveTest, AStreamTheStreamThreadDecodesAloneSoundsAsItsStaticDecoding)
{
  // The stream thread keeps the pre-roll queued ahead as the stream plays; run dry or not, should a
  // loaded machine hold it off that long, every frame is heard once, in order.
  for (const char* file : {"stream-stereo-44100.ogg", "stream-long-44100.ogg"})
  {
    SCOPED_TRACE(file);
    const FRAMES whole = PlayToTheEnd(Load(file)).Heard();
    ASSERT_GT(whole.size(), static_cast<size_t>(2.9 * RATE));
    ExpectSameFrames(whole, PlayStream(static_cast<SNDOPENALSTREAMELEMENT*>(Load(file, true)),
                                       [](SNDSTREAMINSTANCE*, SNDOPENALSOURCE*) {})
                                .Heard());
  }
}

TEST_F(SNDOpenALWaveTest, APausedStreamStaysPausedInEveryStateAndResumesWhereItPaused)
{
  // Paused before it started, while it plays, or once its source ran dry (the stream thread held off),
  // a file's stream sounds nothing until it is resumed, however often it is pumped meanwhile; then it
  // is heard on from where it paused, every frame once, in order.
  enum WHEN
  {
    INPREROLL,
    WHILEPLAYING,
    WHILEDRY
  };
  const struct
  {
    WHEN when;
    const char* name;
  } cases[] = {
      {INPREROLL, "in its pre-roll"}, {WHILEPLAYING, "while it plays"}, {WHILEDRY, "while it ran dry"}};
  const char* file = "stream-stereo-44100.ogg";
  const FRAMES whole = PlayToTheEnd(Load(file)).Heard();
  ASSERT_GT(whole.size(), static_cast<size_t>(2.9 * RATE));
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.name);
    SNDOPENALSTREAMELEMENT* stream = static_cast<SNDOPENALSTREAMELEMENT*>(Load(file, true));
    ExpectSameFrames(
        whole, PlayStream(stream,
                          [&](SNDSTREAMINSTANCE* pump, SNDOPENALSOURCE* source)
                          {
                            if (test.when != INPREROLL)
                              pump->Pump();
                            const double started = MixedSeconds();
                            if (test.when == WHILEPLAYING)
                            {
                              EXPECT_TRUE(WaitFor([started] { return MixedSeconds() >= started + 0.5; }));
                            }
                            if (test.when == WHILEDRY)
                            {
                              EXPECT_TRUE(WaitFor([source] { return source->IsStopped(); }));
                            }
                            HoldPaused(stream, pump, source, [] {});
                          })
                   .Heard());
  }

  // Written by its caller, paused while it waits for more, and more written while it is paused.
  const char* written = "tone-stereo-44100.ogg";
  const std::vector<uint8_t> pcm = Decoded(written);
  ASSERT_FALSE(pcm.empty());
  const FRAMES writtenwhole = PlayToTheEnd(Load(written)).Heard();
  SCOPED_TRACE("written, paused while it waits for more");
  SNDOPENALSTREAMELEMENT* stream = static_cast<SNDOPENALSTREAMELEMENT*>(frontend->CreateStreamElement());
  ASSERT_NE(nullptr, stream);
  stream->SetChannels(2);
  stream->SetSampleRate(RATE);
  const size_t half = pcm.size() / 8 * 4;
  ExpectSameFrames(writtenwhole, PlayStream(stream,
                                            [&](SNDSTREAMINSTANCE* pump, SNDOPENALSOURCE* source)
                                            {
                                              Write(stream, pcm, 0, half);
                                              pump->Pump();
                                              EXPECT_TRUE(WaitFor([source] { return source->IsStopped(); }));
                                              HoldPaused(stream, pump, source,
                                                         [&] { Write(stream, pcm, half, pcm.size()); });
                                              stream->EndData();
                                            })
                                     .Heard());
}

TEST_F(SNDOpenALWaveTest, AStoppedStreamPlaysAgainAtOnceFromItsStart)
{
  // Played again straight after it was stopped, before any sweep: stopped in its pre-roll, it is heard
  // once, whole; stopped while it plays, its first playing is heard from its start until the stop, then
  // the second one whole, nothing of the first one's queue in it.
  const char* file = "stream-stereo-44100.ogg";
  const RECORDING played = PlayToTheEnd(Load(file));
  const FRAMES whole = played.Heard();
  ASSERT_GT(whole.size(), static_cast<size_t>(2.9 * RATE));
  // The frames of a playing's start before its first loud one that are not silent on both sides.
  size_t quiet = 0;
  for (size_t index = 0; index < played.Loud(played.left).first; index++)
    quiet += played.left[index] || played.right[index] ? 1 : 0;
  for (bool whileplaying : {false, true})
  {
    SCOPED_TRACE(whileplaying ? "stopped while it plays" : "stopped in its pre-roll");
    SNDOPENALSTREAMELEMENT* stream = static_cast<SNDOPENALSTREAMELEMENT*>(Load(file, true));
    ASSERT_NE(nullptr, stream);
    std::unique_ptr<SNDINSTANCE> first;
    std::unique_ptr<SNDINSTANCE> second;
    {
      XMUTEXLOCK lock(OpenAL()->GetMutex());
      first.reset(frontend->PlaySound(stream));
      ASSERT_NE(nullptr, first);
      if (whileplaying)
      {
        static_cast<SNDSTREAMINSTANCE*>(first.get())->Pump();
        const double started = MixedSeconds();
        EXPECT_TRUE(WaitFor([started] { return MixedSeconds() >= started + 0.5; }));
      }
      frontend->StopSound(stream);
      second.reset(frontend->PlaySound(stream));
      ASSERT_NE(nullptr, second);
      EXPECT_FALSE(first->IsPlaying());
      EXPECT_TRUE(second->IsPlaying());
    }
    WaitUntilPlayed();
    first.reset();
    second.reset();
    const FRAMES frames = Record().Heard();
    if (!whileplaying)
    {
      ExpectSameFrames(whole, frames);
      continue;
    }
    ASSERT_GT(frames.size(), whole.size() + quiet + static_cast<size_t>(0.4 * RATE));
    ExpectSameFrames(whole, FRAMES(frames.end() - static_cast<std::ptrdiff_t>(whole.size()), frames.end()));
    const size_t head = frames.size() - whole.size() - quiet;
    ExpectSameFrames(FRAMES(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(head)),
                     FRAMES(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(head)));
  }
}
