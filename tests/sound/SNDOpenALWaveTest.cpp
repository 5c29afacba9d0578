// What the back end plays, as openal-soft's wave writer records it (16-bit stereo at 44.1 kHz): each
// sound for its duration at its own frequency, scaled by its volume, looping until stopped, its stereo
// channels apart, and a stream exactly as its static decoding, also when its source ran dry, whether it
// streams a file or its caller writes it.
//
// The mixer runs in real time beside the test, so the tests wait on the mixer's own clock and hold the
// stream thread off (by holding the sound mutex) instead of assuming how fast either one goes.
#include "MEDIACodec.h"
#include "MEDIAFrameReader.h"
#include "SNDElement.h"
#include "SNDFile.h"
#include "SNDInstance.h"
#include "SNDOpenALSource.h"
#include "SNDOpenALStreamElement.h"
#include "SNDStreamInstance.h"
#include "SoundTestSupport.h"
#include "XBuffer.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alc.h>
#include <AL/alext.h>

#include <unistd.h> // Required for: getpid

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

using namespace soundtest;

namespace
{
constexpr int RATE = 44100;
// Above the mixer's dither and rounding: a sample this loud is sound.
constexpr int LOUD = 200;
// The mixer works in periods of about this many frames, so timing is exact to about one period.
constexpr int PERIOD = 1024;

// The seconds of sound the device has mixed since it opened: its clock advances only as it mixes, however
// late a loaded machine lets it run.
double MixedSeconds()
{
  ALCint64SOFT nanoseconds = 0;
  alcGetInteger64vSOFT(alcGetContextsDevice(alcGetCurrentContext()), ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
  return static_cast<double>(nanoseconds) / 1e9;
}

// One recording: the left and right samples.
struct RECORDING
{
  std::vector<int16_t> left;
  std::vector<int16_t> right;

  // First and one past the last loud frame of the channel; 0, 0 when silent.
  std::pair<size_t, size_t> Loud(const std::vector<int16_t>& channel) const
  {
    size_t first = 0;
    size_t last = 0;
    bool found = false;
    for (size_t index = 0; index < channel.size(); index++)
    {
      if (std::abs(channel[index]) < LOUD)
        continue;
      if (!found)
        first = index;
      found = true;
      last = index + 1;
    }
    return {first, last};
  }

  // The frequency by zero crossings between the loud frames.
  static double Frequency(const std::vector<int16_t>& channel, std::pair<size_t, size_t> range)
  {
    size_t crossings = 0;
    size_t firstcrossing = 0;
    size_t lastcrossing = 0;
    for (size_t index = range.first + 1; index < range.second; index++)
    {
      if (channel[index - 1] < 0 && channel[index] >= 0)
      {
        if (!crossings)
          firstcrossing = index;
        lastcrossing = index;
        crossings++;
      }
    }
    if (crossings < 2)
      return 0.0;
    return static_cast<double>(crossings - 1) * RATE / static_cast<double>(lastcrossing - firstcrossing);
  }

  // The frames from the first to the last loud one, left and right together, without those silent on
  // both sides: what a stream that ran dry and played on has in the middle.
  std::vector<std::pair<int16_t, int16_t>> Heard() const
  {
    std::vector<std::pair<int16_t, int16_t>> frames;
    const auto loud = Loud(left);
    for (size_t index = loud.first; index < loud.second; index++)
    {
      if (left[index] || right[index])
        frames.emplace_back(left[index], right[index]);
    }
    return frames;
  }

  static double RMS(const std::vector<int16_t>& channel, std::pair<size_t, size_t> range)
  {
    double sum = 0.0;
    for (size_t index = range.first; index < range.second; index++)
      sum += static_cast<double>(channel[index]) * channel[index];
    return range.second > range.first ? std::sqrt(sum / static_cast<double>(range.second - range.first))
                                      : 0.0;
  }
};

// Frame for frame the same, to the end: the same frames, each once, in the same order.
void ExpectSameFrames(const std::vector<std::pair<int16_t, int16_t>>& whole,
                      const std::vector<std::pair<int16_t, int16_t>>& streamed)
{
  EXPECT_EQ(whole.size(), streamed.size());
  size_t differing = 0;
  for (size_t index = 0; index < std::min(whole.size(), streamed.size()); index++)
    differing += whole[index] != streamed[index] ? 1 : 0;
  EXPECT_EQ(0u, differing);
}

class SNDOpenALWaveTest : public SOUNDFIXTURE
{
protected:
  // Every device the process opens writes to this file; the configuration reads the variable at the
  // first call into the sound library, which comes after this.
  static void SetUpTestSuite()
  {
    Path() = "/tmp/ostrel-sound-wave-" + std::to_string(getpid()) + ".wav";
    setenv("WAVE_OUT", Path().c_str(), 1);
  }

  static void TearDownTestSuite() { std::remove(Path().c_str()); }

  static std::string& Path()
  {
    static std::string path;
    return path;
  }

  // Closes the device, which finishes the file, and reads it; then a new front end for the next part.
  RECORDING Record()
  {
    DeleteFrontEnd();
    RECORDING recording;
    std::ifstream in(Path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GE(bytes.size(), 12u);
    EXPECT_EQ(0, memcmp(bytes.data(), "RIFF", 4));
    EXPECT_EQ(0, memcmp(bytes.data() + 8, "WAVE", 4));
    size_t position = 12;
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t rate = 0;
    while (position + 8 <= bytes.size())
    {
      const uint32_t size = bytes[position + 4] | bytes[position + 5] << 8 | bytes[position + 6] << 16 |
                            static_cast<uint32_t>(bytes[position + 7]) << 24;
      const uint8_t* chunk = bytes.data() + position + 8;
      if (!memcmp(bytes.data() + position, "fmt ", 4))
      {
        channels = static_cast<uint16_t>(chunk[2] | chunk[3] << 8);
        rate = chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<uint32_t>(chunk[7]) << 24;
        bits = static_cast<uint16_t>(chunk[14] | chunk[15] << 8);
      }
      else if (!memcmp(bytes.data() + position, "data", 4))
      {
        EXPECT_EQ(2, channels);
        EXPECT_EQ(16, bits);
        EXPECT_EQ(static_cast<uint32_t>(RATE), rate);
        const size_t frames = std::min<size_t>(size, bytes.size() - position - 8) / 4;
        for (size_t frame = 0; frame < frames; frame++)
        {
          int16_t pair[2];
          memcpy(pair, chunk + frame * 4, 4);
          recording.left.push_back(pair[0]);
          recording.right.push_back(pair[1]);
        }
        break;
      }
      position += 8 + size + (size & 1);
    }
    MakeFrontEnd();
    return recording;
  }

  // Plays a static element once to its end, then records.
  RECORDING PlayToTheEnd(SNDELEMENT* element)
  {
    EXPECT_NE(nullptr, element);
    if (!element)
      return RECORDING();
    EXPECT_NE(nullptr, frontend->PlaySound(element));
    WaitUntilPlayed();
    return Record();
  }

  // Plays a stream to its end, then records. This thread first plays it and runs the step while holding
  // the sound mutex, so that the stream thread waits; the stream thread pumps the rest.
  RECORDING PlayStream(SNDOPENALSTREAMELEMENT* stream,
                       const std::function<void(SNDSTREAMINSTANCE* pump, SNDOPENALSOURCE* source)>& step)
  {
    EXPECT_NE(nullptr, stream);
    if (!stream)
      return RECORDING();
    std::unique_ptr<SNDINSTANCE> instance;
    {
      XMUTEXLOCK lock(OpenAL()->GetMutex());
      instance.reset(frontend->PlaySound(stream));
      EXPECT_NE(nullptr, instance);
      if (!instance)
        return RECORDING();
      step(static_cast<SNDSTREAMINSTANCE*>(instance.get()), stream->GetSource());
    }
    WaitUntilPlayed();
    // The stream's instance is its caller's.
    instance.reset();
    return Record();
  }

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
    return PlayStream(
        stream,
        [&](SNDSTREAMINSTANCE* pump, SNDOPENALSOURCE* source)
        {
          // Whole frames of 4 bytes, in writes of 1024 frames, as a caller decoding packets would make.
          const size_t frames = pcm.size() / 4;
          for (int piece = 0; piece < pieces; piece++)
          {
            const size_t end = frames * static_cast<size_t>(piece + 1) / static_cast<size_t>(pieces) * 4;
            for (size_t at = frames * static_cast<size_t>(piece) / static_cast<size_t>(pieces) * 4; at < end;
                 at += 4096)
              stream->AddData(static_cast<uint32_t>(std::min<size_t>(4096, end - at)), pcm.data() + at);
            // The first piece starts it; every other one plays on after the gap, which did not end it.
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

  // Sweeps until every source is free again: the mixer has mixed every sound to its end, and what it
  // mixed reaches the file when the device closes.
  void WaitUntilPlayed()
  {
    EXPECT_TRUE(SweepUntil(
        [this]
        {
          XMUTEXLOCK lock(OpenAL()->GetMutex());
          for (uint32_t index = 0; index < OpenAL()->GetSources().GetSize(); index++)
          {
            if (OpenAL()->GetSources().Get(index)->GetElement())
              return false;
          }
          return true;
        }));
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
    EXPECT_NEAR(440.0, RECORDING::Frequency(recording.left, loud), 3.0);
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
  EXPECT_NEAR(440.0, RECORDING::Frequency(recording.left, loud), 3.0);
  // Silence after the stop, for as long as the mixer ran on.
  EXPECT_GT(static_cast<double>(recording.left.size() - loud.second) / RATE, 0.3 - margin);
}

TEST_F(SNDOpenALWaveTest, StereoChannelsStayOnTheirSides)
{
  const RECORDING recording = PlayToTheEnd(Load("tone-stereo-44100.ogg"));
  EXPECT_NEAR(440.0, RECORDING::Frequency(recording.left, recording.Loud(recording.left)), 3.0);
  EXPECT_NEAR(660.0, RECORDING::Frequency(recording.right, recording.Loud(recording.right)), 3.0);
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
  std::vector<uint8_t> pcm;
  {
    SNDFILE* decoded = frontend->CreateFile();
    ASSERT_NE(nullptr, decoded);
    ASSERT_TRUE(decoded->LoadFile(Wide(DataPath(file)).Get(), Wide(file).Get(), false));
    ASSERT_EQ(2, decoded->GetChannels());
    ASSERT_EQ(RATE, decoded->GetSampleRate());
    pcm.assign(decoded->GetPCM()->Get(), decoded->GetPCM()->Get() + decoded->GetPCM()->GetSize());
    frontend->DeleteFile(decoded);
  }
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
