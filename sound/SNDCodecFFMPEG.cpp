/*
 * Turns the packets of one audio stream into interleaved 16-bit samples. Open and then Ini must
 * succeed before Decode yields anything; DecodeAll loops over the reader and calls Decode for each
 * packet. Decode sends the packet to libavcodec, ReceiveFrames empties the decoder into one reused
 * frame, and ConvertFrame passes that frame through the resampler to the output. The decoding
 * context comes from the reader, so nothing can be decoded once the reader is deleted.
 */
#include "SNDCodecFFMPEG.h"

#include "MEDIAFrameReaderLibAV.h"
#include "SNDFactory.h"
#include "SNDResampler.h"
#include "XBuffer.h"
#include "XTrace.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm> // Required for: std::max, std::min
#include <new>       // Required for: std::nothrow
#include <vector>

SNDCODECFFMPEG::SNDCODECFFMPEG(SNDFACTORY* newowner)
{
  // First, because Clean sets every field, owner and reader included, without freeing anything.
  Clean();
  owner = newowner;
  reader = new (std::nothrow) MEDIAFRAMEREADERLIBAV();
}

SNDCODECFFMPEG::~SNDCODECFFMPEG()
{
  delete reader;
  delete resampler;
  av_frame_free(&frame);
  Clean();
}

MEDIAFRAMEREADER* SNDCODECFFMPEG::GetReader()
{
  return reader;
}

MEDIAFRAMEREADERLIBAV* SNDCODECFFMPEG::GetLibAVReader() const
{
  return static_cast<MEDIAFRAMEREADERLIBAV*>(reader);
}

bool SNDCODECFFMPEG::Open(const XCHAR* path)
{
  if (!reader)
    return false;
  reader->SetWantAudio(true);
  if (reader->Open(path))
    return true;
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Can't Open File %s"), path);
  // Without a reader, later calls to Open, Ini, Decode and DecodeAll return false.
  delete reader;
  reader = nullptr;
  return false;
}

bool SNDCODECFFMPEG::Ini()
{
  MEDIAFRAMEREADERLIBAV* libav = GetLibAVReader();
  AVCodecContext* context = libav ? libav->GetAudioCodecContext() : nullptr;
  if (!context || !libav->GetAudioDecoder())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDCODECFFMPEG::Ini : no audio stream that can be decoded"));
    return false;
  }
  // A decoder that cannot be opened decodes nothing: the load fails here instead of after a useless decode.
  if (avcodec_open2(context, libav->GetAudioDecoder(), nullptr) < 0)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Error Opening Audio Codec"));
    return false;
  }
  // Lets Decode through together with frame, which is made last: if a later step here fails, frame
  // stays null and Decode still refuses.
  opened = true;

  const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  uint64_t layout = 0;
  // The channel count catches streams that state two channels but no standard layout; they are
  // treated as stereo. Mono works the same way below.
  if (av_channel_layout_compare(&context->ch_layout, &stereo) == 0 || context->ch_layout.nb_channels == 2)
  {
    channels = 2;
    layout = SNDCHANNELLAYOUT_STEREO;
  }
  else if (av_channel_layout_compare(&context->ch_layout, &mono) == 0 || context->ch_layout.nb_channels == 1)
  {
    channels = 1;
    layout = SNDCHANNELLAYOUT_MONO;
  }
  else
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("AUDIO DECODE ERROR: no channel information"));
    return false;
  }

  samplerate = context->sample_rate;
  sampleformat = context->sample_fmt;

  // An unknown duration (none in the stream, none in the container) counts as 0, never as a huge
  // negative length.
  const AVStream* stream = libav->GetAudioStream();
  // The stream's length comes first, in its own time base: 441000 at 1/44100 is 10 seconds. The
  // container's is in units of AV_TIME_BASE: 10500000 is 10.5 seconds. The range test is written
  // negated so that a NaN fails it too.
  double seconds = 0.0;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  else if (libav->GetFormatContext()->duration != AV_NOPTS_VALUE && libav->GetFormatContext()->duration > 0)
    seconds = static_cast<double>(libav->GetFormatContext()->duration) / AV_TIME_BASE;
  // A time base or length out of all reason counts as unknown too.
  if (!(seconds > 0.0 && seconds < SNDCODECFFMPEG_MAXSECONDS))
    seconds = 0.0;
  duration = static_cast<float>(seconds);

  // Layout and rate are the same on both sides, so only the sample format changes and a frame
  // gives as many samples as it holds.
  resampler = owner ? owner->CreateResampler() : nullptr;
  if (!resampler || !resampler->Setup(layout, SNDSAMPLEFORMAT_S16, samplerate, layout,
                                      resampler->FormatCode(sampleformat), samplerate))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("SNDCODECFFMPEG::Ini : sample format %d at %d Hz cannot be converted"),
                       sampleformat, samplerate);
    return false;
  }

  // Counts the samples of all channels: 10 seconds of stereo at 44100 Hz make 882000. Capped
  // before the cast, as a double beyond the int32_t range has no defined conversion.
  const double samples = static_cast<double>(samplerate) * duration * channels;
  totalsamples = static_cast<int32_t>(std::min(samples, static_cast<double>(INT32_MAX)));
  frame = av_frame_alloc();
  return frame != nullptr;
}

bool SNDCODECFFMPEG::Decode(XBUFFER* output, MEDIAPACKET* packet)
{
  MEDIAFRAMEREADERLIBAV* libav = GetLibAVReader();
  AVCodecContext* context = libav ? libav->GetAudioCodecContext() : nullptr;
  bool result = false;
  if (context && opened && frame && output)
  {
    // Stays true when there is simply nothing to output: a refused packet, an empty one before the
    // end of the file, or another empty one after the drain.
    result = true;
    if (packet && packet->data && packet->size > 0)
    {
      AVPacket* sent = av_packet_alloc();
      if (sent)
      {
        // Not reference-counted: the library copies the payload (with its padding) before it returns.
        sent->data = packet->data;
        sent->size = packet->size;
        sent->pts = packet->pts;
        sent->dts = packet->dts;
        if (packet->skipstart || packet->skipend)
        {
          // The two counts are stored little-endian at offsets 0 and 4, and the decoder trims its
          // frames by them. If this allocation fails, the packet is decoded untrimmed.
          uint8_t* skip = av_packet_new_side_data(sent, AV_PKT_DATA_SKIP_SAMPLES, 10);
          if (skip)
          {
            AV_WL32(skip, packet->skipstart);
            AV_WL32(skip + 4, packet->skipend);
          }
        }
        // A packet the decoder refuses as broken is skipped, as the library's own tools do.
        if (avcodec_send_packet(context, sent) >= 0)
          result = ReceiveFrames(output);
        // Frees the side data but not the payload, which still belongs to the caller's record.
        av_packet_free(&sent);
      }
    }
    else if (reader->IsEOF() && !drained)
    {
      // A null packet starts the drain and the decoder then accepts no more input, so it is sent
      // only once.
      drained = true;
      if (avcodec_send_packet(context, nullptr) >= 0)
        result = ReceiveFrames(output);
    }
  }
  // The payload is freed on every path, failures included; the caller must not use it afterwards.
  if (packet)
    packet->Release();
  return result;
}

bool SNDCODECFFMPEG::ReceiveFrames(XBUFFER* output)
{
  AVCodecContext* context = GetLibAVReader()->GetAudioCodecContext();
  bool result = true;
  while (avcodec_receive_frame(context, frame) >= 0)
  {
    // After a failed conversion the remaining frames are still taken, and dropped, so that the
    // decoder is left empty.
    if (result)
      result = ConvertFrame(frame, output);
    av_frame_unref(frame);
  }
  return result;
}

bool SNDCODECFFMPEG::ConvertFrame(AVFrame* decoded, XBUFFER* output)
{
  // The converter was set up for the stream; a frame of other channels, format or rate would make it
  // read planes that are not there.
  if (decoded->ch_layout.nb_channels != channels || decoded->format != sampleformat ||
      decoded->sample_rate != samplerate)
  {
    XTRACE::PrintLevel(
        XTRACELEVEL_ERROR,
        XT("SNDCODECFFMPEG::Decode : a frame of %d channels, format %d at %d Hz in a stream of %d "
           "channels, format %d at %d Hz"),
        decoded->ch_layout.nb_channels, decoded->format, decoded->sample_rate, channels, sampleformat,
        samplerate);
    return false;
  }
  if (decoded->nb_samples <= 0)
    return true;

  uint8_t** block = nullptr;
  int32_t linesize = 0;
  if (resampler->AllocSamples(&block, &linesize, channels, decoded->nb_samples, SNDSAMPLEFORMAT_S16) < 0)
    return false;
  bool result = true;
  if (linesize)
  {
    const int32_t converted = resampler->Convert(
        block, decoded->nb_samples, const_cast<const uint8_t**>(decoded->extended_data), decoded->nb_samples);
    // Interleaved samples lie in the first plane alone. The converted count is per channel, at 2
    // bytes a sample: 1024 stereo samples are 4096 bytes.
    if (converted > 0)
      result = output->Add(block[0], static_cast<uint32_t>(converted) * static_cast<uint32_t>(channels) * 2u);
    else if (converted < 0)
      result = false;
  }
  resampler->FreeSamples(block);
  return result;
}

bool SNDCODECFFMPEG::DecodeAll(XBUFFER* output)
{
  if (!reader || !output)
    return false;
  // Gathered here and added to the output once, so a failed decode leaves the output untouched.
  // The vector's size is the room, written the part in use: after a first output of 4096 bytes
  // they are 10000000 and 4096.
  std::vector<uint8_t> working;
  size_t written = 0;
  bool result = true;
  while (result && !reader->IsEOF())
  {
    MEDIAPACKET packet;
    reader->ReadPacket(&packet);
    XBUFFER decoded;
    // When the end is reached and the read gave no payload, this call drains the decoder before
    // the loop ends.
    result = Decode(&decoded, &packet);
    const uint32_t size = decoded.GetSize();
    if (!result || !size)
      continue;
    // Tested before growing; the limit of 536870912 bytes also keeps the final cast to uint32_t
    // exact.
    if (written + size > SNDCODECFFMPEG_MAXDECODEDBYTES)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDCODECFFMPEG::DecodeAll : more than %d bytes of samples"),
                         static_cast<int32_t>(SNDCODECFFMPEG_MAXDECODEDBYTES));
      result = false;
      continue;
    }
    // Grown in whole steps, and by more than a step when one output is larger.
    if (working.size() < written + size)
      working.resize(std::max(working.size() + SNDCODECFFMPEG_DECODESTEP, written + size));
    std::copy(decoded.Get(), decoded.Get() + size, working.begin() + static_cast<std::ptrdiff_t>(written));
    written += size;
  }
  // A file that decodes to no samples at all succeeds and adds nothing.
  if (result && written)
    result = output->Add(working.data(), static_cast<uint32_t>(written));
  return result;
}

// Frees nothing, so it may run only before anything is owned or after the destructor's deletes.
void SNDCODECFFMPEG::Clean()
{
  owner = nullptr;
  reader = nullptr;
  resampler = nullptr;
  duration = 0.0f;
  totalsamples = 0;
  channels = 0;
  samplerate = 0;
  sampleformat = -1;
  opened = false;
  drained = false;
  frame = nullptr;
}
