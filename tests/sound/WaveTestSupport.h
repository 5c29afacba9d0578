// What the wave-file programs share: openal-soft's wave writer records what the back end mixes (16-bit
// stereo at the rate of the program's configuration) into a file the test reads back, the mixer's own
// clock, and the ways a sound or a stream is played to its end and recorded.
//
// The mixer runs in real time beside the test, so the tests wait on the mixer's own clock and hold the
// stream thread off (by holding the sound mutex) instead of assuming how fast either one goes.
#pragma once

#include "SNDInstance.h"
#include "SNDOpenALSource.h"
#include "SNDOpenALStreamElement.h"
#include "SNDStreamInstance.h"
#include "SoundTestSupport.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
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

namespace soundtest
{
// Above the mixer's dither and rounding: a sample this loud is sound.
constexpr int LOUD = 200;
// The mixer works in periods of about this many frames, so timing is exact to about one period.
constexpr int PERIOD = 1024;

// The seconds of sound the device has mixed since it opened: its clock advances only as it mixes, however
// late a loaded machine lets it run.
inline double MixedSeconds()
{
  ALCint64SOFT nanoseconds = 0;
  alcGetInteger64vSOFT(alcGetContextsDevice(alcGetCurrentContext()), ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
  return static_cast<double>(nanoseconds) / 1e9;
}

// One recording: the left and right samples, at the device's rate.
struct RECORDING
{
  int rate = 0;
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
  double Frequency(const std::vector<int16_t>& channel, std::pair<size_t, size_t> range) const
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
    return static_cast<double>(crossings - 1) * rate / static_cast<double>(lastcrossing - firstcrossing);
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

using FRAMES = std::vector<std::pair<int16_t, int16_t>>;

// Frame for frame the same, to the end: the same frames, each once, in the same order.
inline void ExpectSameFrames(const FRAMES& whole, const FRAMES& streamed)
{
  EXPECT_EQ(whole.size(), streamed.size());
  size_t differing = 0;
  for (size_t index = 0; index < std::min(whole.size(), streamed.size()); index++)
    differing += whole[index] != streamed[index] ? 1 : 0;
  EXPECT_EQ(0u, differing);
}

// A program's device writes to a wave file at the rate its configuration gives.
class WAVEFIXTURE : public SOUNDFIXTURE
{
protected:
  explicit WAVEFIXTURE(int devicerate) : rate(devicerate) {}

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
    recording.rate = rate;
    std::ifstream in(Path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GE(bytes.size(), 12u);
    EXPECT_EQ(0, memcmp(bytes.data(), "RIFF", 4));
    EXPECT_EQ(0, memcmp(bytes.data() + 8, "WAVE", 4));
    size_t position = 12;
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t filerate = 0;
    while (position + 8 <= bytes.size())
    {
      const uint32_t size = bytes[position + 4] | bytes[position + 5] << 8 | bytes[position + 6] << 16 |
                            static_cast<uint32_t>(bytes[position + 7]) << 24;
      const uint8_t* chunk = bytes.data() + position + 8;
      if (!memcmp(bytes.data() + position, "fmt ", 4))
      {
        channels = static_cast<uint16_t>(chunk[2] | chunk[3] << 8);
        filerate = chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<uint32_t>(chunk[7]) << 24;
        bits = static_cast<uint16_t>(chunk[14] | chunk[15] << 8);
      }
      else if (!memcmp(bytes.data() + position, "data", 4))
      {
        EXPECT_EQ(2, channels);
        EXPECT_EQ(16, bits);
        EXPECT_EQ(static_cast<uint32_t>(rate), filerate);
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

  // The device's rate, which the recording has.
  const int rate;
};
} // namespace soundtest
