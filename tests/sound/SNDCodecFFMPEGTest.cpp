// Decoding sound files: the samples of every fixture equal the ffmpeg tool's 16-bit decoding of it, the
// reader hands out only the chosen streams' packets, and files that are no usable sound fail cleanly.
#include "SNDCodecFFMPEG.h"
#include "MEDIAFrameReaderLibAV.h"
#include "SNDFileFFMPEG.h"
#include "SNDLinuxResampler.h"
#include "SoundTestSupport.h"
#include "XBuffer.h"

#include <cmath>
#include <sstream>

using namespace soundtest;

namespace
{
class SNDCodecFFMPEGTest : public SOUNDFIXTURE
{
protected:
  // The counts of the packets of that stream, and the sum of their durations, as ffprobe reads them.
  static int ProbePackets(const std::string& file, const std::string& stream, double* seconds = nullptr)
  {
    const std::vector<uint8_t> text =
        RunCommand(std::string(OSTREL_FFPROBE) + " -v quiet -select_streams " + stream +
                   " -show_entries packet=duration_time -of csv=p=0 '" + DataPath(file) + "'");
    std::istringstream lines(std::string(text.begin(), text.end()));
    std::string line;
    int count = 0;
    double sum = 0.0;
    while (std::getline(lines, line))
    {
      if (line.empty())
        continue;
      count++;
      sum += std::atof(line.c_str());
    }
    if (seconds)
      *seconds = sum;
    return count;
  }

  std::unique_ptr<SNDFILEFFMPEG> LoadFile(const std::string& name, bool stream, bool* loaded)
  {
    std::unique_ptr<SNDFILEFFMPEG> file(new SNDFILEFFMPEG(frontend));
    *loaded = file->LoadFile(Wide(DataPath(name)).Get(), Wide(name).Get(), stream);
    return file;
  }
};
} // namespace

TEST_F(SNDCodecFFMPEGTest, StaticDecodingEqualsTheFfmpegTool)
{
  struct CASE
  {
    const char* file;
    uint16_t channels;
    int32_t rate;
  };
  // Vorbis and Opus in Ogg at several rates, FLAC without a length, and files with other streams in them.
  const CASE cases[] = {
      {"tone440-mono-44100.ogg", 1, 44100}, {"tone440-mono-22050.ogg", 1, 22050},
      {"tone440-mono-96000.ogg", 1, 96000}, {"tone-stereo-44100.ogg", 2, 44100},
      {"tone-stereo-22050.ogg", 2, 22050},  {"tone440-mono-opus.ogg", 1, 48000},
      {"tone-stereo-opus.ogg", 2, 48000},   {"unknown-duration.flac", 1, 44100},
      {"video-and-audio.ogg", 1, 44100},    {"two-audio-streams.ogg", 1, 44100},
  };
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(test.file);
    bool loaded = false;
    std::unique_ptr<SNDFILEFFMPEG> file = LoadFile(test.file, false, &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(test.channels, file->GetChannels());
    EXPECT_EQ(test.rate, file->GetSampleRate());
    EXPECT_EQ(Wide(test.file), file->GetName());
    // The decoder goes once the samples are there.
    EXPECT_EQ(nullptr, file->GetDecoder());

    const std::vector<uint8_t> reference = ReferencePCM(test.file);
    ASSERT_FALSE(reference.empty());
    ASSERT_NE(nullptr, file->GetPCM());
    const std::vector<uint8_t> decoded(file->GetPCM()->Get(),
                                       file->GetPCM()->Get() + file->GetPCM()->GetSize());
    EXPECT_EQ(reference.size(), decoded.size());
    EXPECT_TRUE(reference == decoded);
    // Counted from the samples themselves, never from the container's claim.
    EXPECT_EQ(static_cast<int32_t>(reference.size() / 2), file->GetTotalSamples());
  }
}

TEST_F(SNDCodecFFMPEGTest, TheReaderHandsOutOnlyTheChosenStreams)
{
  struct CASE
  {
    const char* file;
    bool video;
    const char* audiostream;
    const char* videostream;
  };
  // The second audio stream and, unless wanted, the video stream never come out.
  const CASE cases[] = {
      {"two-audio-streams.ogg", false, "a:0", nullptr},
      {"video-and-audio.ogg", false, "a:0", nullptr},
      {"video-and-audio.ogg", true, "a:0", "v:0"},
  };
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(std::string(test.file) + (test.video ? " with video" : ""));
    MEDIAFRAMEREADERLIBAV reader;
    reader.SetWantAudio(true);
    reader.SetWantVideo(test.video);
    ASSERT_TRUE(reader.Open(Wide(DataPath(test.file)).Get()));

    int audio = 0;
    int video = 0;
    double seconds = 0.0;
    for (int guard = 0; guard < 10000 && !reader.IsEOF(); guard++)
    {
      MEDIAPACKET packet;
      if (!reader.ReadPacket(&packet))
      {
        EXPECT_EQ(nullptr, packet.data);
        continue;
      }
      ASSERT_TRUE(packet.kind == MEDIAPACKETKIND_AUDIO || packet.kind == MEDIAPACKETKIND_VIDEO);
      if (packet.kind == MEDIAPACKETKIND_AUDIO)
      {
        audio++;
        seconds += packet.duration;
      }
      else
        video++;
      packet.Release();
    }
    EXPECT_TRUE(reader.IsEOF());
    double probed = 0.0;
    EXPECT_EQ(ProbePackets(test.file, test.audiostream, &probed), audio);
    EXPECT_NEAR(probed, seconds, 1e-4);
    EXPECT_EQ(test.videostream ? ProbePackets(test.file, test.videostream) : 0, video);
    EXPECT_EQ(audio + video, reader.GetPacketsRead());
    if (test.video)
    {
      EXPECT_EQ(64, reader.GetVideoWidth());
      EXPECT_EQ(48, reader.GetVideoHeight());
      EXPECT_FALSE(reader.GetVideoExtraData().empty());
    }

    // Past the end nothing more comes.
    MEDIAPACKET after;
    EXPECT_FALSE(reader.ReadPacket(&after));
    EXPECT_EQ(nullptr, after.data);
  }
}

TEST_F(SNDCodecFFMPEGTest, FilesThatAreNoUsableSoundFailCleanly)
{
  struct CASE
  {
    const char* file;
    const char* trace; // the line that says why, or null
  };
  const CASE cases[] = {
      {"empty.ogg", "Can't Open File"},
      {"not-a-sound.ogg", "Can't Open File"},
      {"truncated.ogg", nullptr},
      {"video-only.ogg", "no audio stream"},
      {"surround-5.1.ogg", "AUDIO DECODE ERROR: no channel information"},
      // A missing file fails before any decoder is made.
      {"missing.ogg", nullptr},
  };
  for (const CASE& test : cases)
  {
    for (bool stream : {false, true})
    {
      SCOPED_TRACE(std::string(test.file) + (stream ? " streamed" : " static"));
      tracecapture::StartCapture();
      bool loaded = true;
      std::unique_ptr<SNDFILEFFMPEG> file = LoadFile(test.file, stream, &loaded);
      EXPECT_FALSE(loaded);
      EXPECT_EQ(nullptr, file->GetDecoder());
      EXPECT_EQ(nullptr, file->GetPCM());
      if (test.trace)
      {
        EXPECT_TRUE(tracecapture::Traced(test.trace));
      }
      if (std::string(test.file) == "missing.ogg")
      {
        EXPECT_FALSE(tracecapture::Traced("Can't Open File"));
      }
    }
  }
}

TEST_F(SNDCodecFFMPEGTest, AnUnknownLengthIsTakenFromTheSamples)
{
  bool loaded = false;
  std::unique_ptr<SNDFILEFFMPEG> stream = LoadFile("unknown-duration.flac", true, &loaded);
  ASSERT_TRUE(loaded);
  // Not known before decoding: 0, never a huge negative figure.
  EXPECT_EQ(0.0f, stream->GetDuration());
  EXPECT_EQ(0, stream->GetTotalSamples());

  std::unique_ptr<SNDFILEFFMPEG> decoded = LoadFile("unknown-duration.flac", false, &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(22050, decoded->GetTotalSamples());
  EXPECT_FLOAT_EQ(0.5f, decoded->GetDuration());
}

TEST_F(SNDCodecFFMPEGTest, AResetStreamReadsItsFirstPacketAgain)
{
  bool loaded = false;
  std::unique_ptr<SNDFILEFFMPEG> file = LoadFile("stream-stereo-44100.ogg", true, &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(nullptr, file->GetPCM());
  ASSERT_NE(nullptr, file->GetCodec());
  EXPECT_NEAR(3.0f, file->GetDuration(), 0.01f);

  auto firstpacket = [&file]
  {
    MEDIAPACKET packet;
    EXPECT_TRUE(file->GetCodec()->GetReader()->ReadPacket(&packet));
    std::vector<uint8_t> bytes(packet.data, packet.data + packet.size);
    packet.Release();
    return bytes;
  };
  const std::vector<uint8_t> first = firstpacket();
  ASSERT_FALSE(first.empty());
  // Decode on, to the end of the file.
  while (!file->GetCodec()->GetReader()->IsEOF())
  {
    MEDIAPACKET packet;
    file->GetCodec()->GetReader()->ReadPacket(&packet);
    XBUFFER out;
    EXPECT_TRUE(file->GetCodec()->Decode(&out, &packet));
    EXPECT_EQ(nullptr, packet.data);
  }
  ASSERT_TRUE(file->Reset());
  EXPECT_EQ(first, firstpacket());
}

TEST_F(SNDCodecFFMPEGTest, AStreamDecodedPacketByPacketEqualsTheStaticDecoding)
{
  bool loaded = false;
  std::unique_ptr<SNDFILEFFMPEG> file = LoadFile("tone-stereo-44100.ogg", true, &loaded);
  ASSERT_TRUE(loaded);
  XBUFFER all;
  int empty = 0;
  while (!file->GetCodec()->GetReader()->IsEOF())
  {
    MEDIAPACKET packet;
    file->GetCodec()->GetReader()->ReadPacket(&packet);
    if (!packet.data)
      empty++;
    ASSERT_TRUE(file->GetCodec()->Decode(&all, &packet));
  }
  // The packet read at the end has no data: it drains what the decoder still holds.
  EXPECT_GE(empty, 1);
  const std::vector<uint8_t> reference = ReferencePCM("tone-stereo-44100.ogg");
  EXPECT_TRUE(all.Compare(reference.data(), static_cast<uint32_t>(reference.size())));
}

TEST_F(SNDCodecFFMPEGTest, FormatCodesFollowTheLibraryOrderAndRefuseTheRest)
{
  SNDLINUXRESAMPLER resampler;
  // The library's formats 0 to 9 (U8 ... DBLP) are codes 1 to 10; 64-bit and unknown formats are 0.
  for (int32_t format = 0; format <= 9; format++)
    EXPECT_EQ(format + 1, resampler.FormatCode(format));
  for (int32_t format : {-1, 10, 11, 12})
    EXPECT_EQ(SNDSAMPLEFORMAT_NONE, resampler.FormatCode(format));

  EXPECT_FALSE(resampler.Setup(SNDCHANNELLAYOUT_STEREO, SNDSAMPLEFORMAT_S16, 44100, SNDCHANNELLAYOUT_STEREO,
                               SNDSAMPLEFORMAT_NONE, 44100));
  EXPECT_FALSE(resampler.Setup(SNDCHANNELLAYOUT_STEREO, SNDSAMPLEFORMAT_S16, 44100, SNDCHANNELLAYOUT_STEREO,
                               11, 44100));
  ASSERT_TRUE(resampler.Setup(SNDCHANNELLAYOUT_STEREO, SNDSAMPLEFORMAT_S16, 44100, SNDCHANNELLAYOUT_STEREO,
                              SNDSAMPLEFORMAT_FLTP, 44100));

  // Planar floats to interleaved 16-bit: full scale left, minus half scale right.
  float left[4] = {1.0f, 0.5f, 0.0f, -1.0f};
  float right[4] = {-0.5f, -0.5f, 0.25f, 0.0f};
  const uint8_t* planes[2] = {reinterpret_cast<uint8_t*>(left), reinterpret_cast<uint8_t*>(right)};
  uint8_t** block = nullptr;
  int32_t linesize = 0;
  ASSERT_GE(resampler.AllocSamples(&block, &linesize, 2, 4, SNDSAMPLEFORMAT_S16), 16);
  ASSERT_EQ(4, resampler.Convert(block, 4, planes, 4));
  const int16_t* samples = reinterpret_cast<const int16_t*>(block[0]);
  const int16_t expected[8] = {32767, -16384, 16384, -16384, 0, 8192, -32768, 0};
  for (int index = 0; index < 8; index++)
    EXPECT_EQ(expected[index], samples[index]) << index;
  resampler.FreeSamples(block);
}
