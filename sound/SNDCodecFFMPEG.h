// The audio decoder on FFmpeg's libavcodec: it decodes the audio stream of its frame reader's file and
// converts every frame to signed 16-bit interleaved samples, keeping the stream's channel layout and
// rate. Only mono and stereo sounds are decoded.
#pragma once

#include "SNDCodec.h"

class MEDIAFRAMEREADERLIBAV;
class SNDFACTORY;
class SNDRESAMPLER;
struct AVFrame;

// A static decode that would pass this many bytes of samples fails: longer sounds are streamed.
constexpr uint32_t SNDCODECFFMPEG_MAXDECODEDBYTES = 512u * 1024u * 1024u;
// A stated length beyond this many seconds is taken for no length at all.
constexpr double SNDCODECFFMPEG_MAXSECONDS = 1.0e7;
// The working buffer of a whole decode grows in steps of this many bytes.
constexpr uint32_t SNDCODECFFMPEG_DECODESTEP = 10000000u;

class SNDCODECFFMPEG : public SNDCODEC
{
public:
  // The front end makes the resampler; the decoder owns a new frame reader.
  explicit SNDCODECFFMPEG(SNDFACTORY* owner);
  // Deletes the reader and the resampler.
  ~SNDCODECFFMPEG() override;

  MEDIAFRAMEREADER* GetReader() override;
  // Opens the file for audio only; on failure "Can't Open File %s" and the reader is deleted.
  bool Open(const XCHAR* path) override;
  using MEDIACODEC::Open;
  // Opens the audio decoder and the resampler: false without an audio stream or decoder, when the
  // decoder cannot be opened, for a sound neither mono nor stereo ("AUDIO DECODE ERROR: no channel
  // information") and for a sample format or rate the resampler refuses.
  bool Ini() override;
  // Sends the packet to the decoder and appends every frame it gives, converted; a packet without data
  // at the end of the file drains the decoder. False when a frame does not match the stream (its
  // channels, format or rate changed).
  bool Decode(XBUFFER* output, MEDIAPACKET* packet) override;
  // Reads and decodes until the end of the file; false when a packet fails or the samples pass
  // SNDCODECFFMPEG_MAXDECODEDBYTES.
  bool DecodeAll(XBUFFER* output) override;

  float GetDuration() const { return duration; }
  int32_t GetTotalSamples() const { return totalsamples; }
  int32_t GetChannels() const { return channels; }
  int32_t GetSampleRate() const { return samplerate; }

private:
  void Clean();
  MEDIAFRAMEREADERLIBAV* GetLibAVReader() const;
  // Takes every frame the decoder has ready; false when one cannot be converted.
  bool ReceiveFrames(XBUFFER* output);
  bool ConvertFrame(AVFrame* frame, XBUFFER* output);

  SNDFACTORY* owner;
  SNDRESAMPLER* resampler;
  float duration;
  int32_t totalsamples;
  int32_t channels;
  int32_t samplerate;
  int32_t sampleformat;
  bool opened;
  bool drained;
  AVFrame* frame;
};
