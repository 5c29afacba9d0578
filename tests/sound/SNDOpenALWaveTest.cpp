// What the back end plays, as openal-soft's wave writer records it (16-bit stereo at 44.1 kHz): each
// sound for its duration at its own frequency, scaled by its volume, looping until stopped, its stereo
// channels apart, and a stream exactly as its static decoding.
#include "SNDElement.h"
#include "SNDInstance.h"
#include "SNDOpenALSource.h"
#include "SoundTestSupport.h"

#include <unistd.h> // Required for: getpid

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

  static double RMS(const std::vector<int16_t>& channel, std::pair<size_t, size_t> range)
  {
    double sum = 0.0;
    for (size_t index = range.first; index < range.second; index++)
      sum += static_cast<double>(channel[index]) * channel[index];
    return range.second > range.first ? std::sqrt(sum / static_cast<double>(range.second - range.first))
                                      : 0.0;
  }
};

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

  // Plays the element once to its end, then records.
  RECORDING PlayToTheEnd(SNDELEMENT* element)
  {
    EXPECT_NE(nullptr, element);
    if (!element)
      return RECORDING();
    SNDINSTANCE* instance = frontend->PlaySound(element);
    EXPECT_NE(nullptr, instance);
    // A stream's instance is its caller's to delete.
    std::unique_ptr<SNDINSTANCE> stream(element->IsStream() ? instance : nullptr);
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
    Sleep(0.1);
    stream.reset();
    return Record();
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
  ASSERT_NE(nullptr, frontend->PlaySound(element));
  // Over three times the sound's length.
  Sleep(1.0);
  frontend->StopSound(element);
  frontend->Sweep();
  Sleep(0.3);
  const RECORDING recording = Record();

  const auto loud = recording.Loud(recording.left);
  const double seconds = static_cast<double>(loud.second - loud.first) / RATE;
  EXPECT_GT(seconds, 0.9);
  EXPECT_LT(seconds, 1.3);
  EXPECT_NEAR(440.0, RECORDING::Frequency(recording.left, loud), 3.0);
  // Silence after the stop.
  EXPECT_GT(static_cast<double>(recording.left.size() - loud.second) / RATE, 0.2);
}

TEST_F(SNDOpenALWaveTest, StereoChannelsStayOnTheirSides)
{
  const RECORDING recording = PlayToTheEnd(Load("tone-stereo-44100.ogg"));
  EXPECT_NEAR(440.0, RECORDING::Frequency(recording.left, recording.Loud(recording.left)), 3.0);
  EXPECT_NEAR(660.0, RECORDING::Frequency(recording.right, recording.Loud(recording.right)), 3.0);
}

TEST_F(SNDOpenALWaveTest, AStreamSoundsExactlyAsItsStaticDecoding)
{
  const RECORDING whole = PlayToTheEnd(Load("stream-stereo-44100.ogg"));
  const RECORDING streamed = PlayToTheEnd(Load("stream-stereo-44100.ogg", true));

  // Aligned at their first loud frame, frame for frame the same, to the end.
  const auto a = whole.Loud(whole.left);
  const auto b = streamed.Loud(streamed.left);
  ASSERT_GT(a.second - a.first, static_cast<size_t>(2.9 * RATE));
  EXPECT_EQ(a.second - a.first, b.second - b.first);
  const size_t length = std::min(a.second - a.first, b.second - b.first);
  size_t differing = 0;
  for (size_t index = 0; index < length; index++)
  {
    differing += whole.left[a.first + index] != streamed.left[b.first + index] ? 1 : 0;
    differing += whole.right[a.first + index] != streamed.right[b.first + index] ? 1 : 0;
  }
  EXPECT_EQ(0u, differing);
}
