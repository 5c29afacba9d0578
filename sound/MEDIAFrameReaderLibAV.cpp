/*
 * Demuxes a media file through libavformat, which gets its bytes only from callbacks on an XFILE.
 * Open closes what was open, opens the file, probes its format and picks at most one stream of
 * each wanted kind, so the want flags must be set before it. ReadPacket then copies packets one by
 * one out of a packet the library reuses. The I/O context points at the file, so the streams are
 * closed before the file.
 */
#include "MEDIAFrameReaderLibAV.h"

#include "XFactory.h"
#include "XFile.h"
#include "XTrace.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/mem.h>
}

#include <cstdio>  // Required for: SEEK_SET, SEEK_CUR, SEEK_END
#include <cstring> // Required for: memcpy
#include <mutex>   // Required for: std::call_once
#include <new>     // Required for: std::nothrow
#include <vector>

namespace
{
constexpr int IOBUFFERSIZE = 32768;
// Reads go to the library in whole multiples of this within the I/O buffer.
constexpr int MAXPACKETSIZE = IOBUFFERSIZE / 6144 * 6144;

// The library's own messages would repeat, on standard error, what the failing call reports here.
void QuietLibrary()
{
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Only the count decides: when nothing was read, for whatever cause, the library is told the file
// has ended, since it expects a code there and not 0.
int ReadFile(void* opaque, uint8_t* buffer, int size)
{
  XFILE* file = static_cast<XFILE*>(opaque);
  int32_t count = size;
  file->Read(buffer, &count);
  return count > 0 ? count : AVERROR_EOF;
}

int64_t SeekFile(void* opaque, int64_t offset, int whence)
{
  XFILE* file = static_cast<XFILE*>(opaque);
  // The library may add this flag to any whence; left in, it would match no case below.
  whence &= ~AVSEEK_FORCE;
  // A question for the size, not a seek: the position stays where it is.
  if (whence == AVSEEK_SIZE)
    return file->GetSize();

  int64_t base = 0;
  int32_t position = 0;
  switch (whence)
  {
  case SEEK_SET:
    break;
  case SEEK_CUR:
    if (!file->GetPosition(position))
      return AVERROR(EIO);
    base = position;
    break;
  case SEEK_END:
    base = file->GetSize();
    break;
  default:
    return AVERROR(EINVAL);
  }
  // A 64-bit target is never cut to 32 bits, and a failed seek is never reported as success.
  if (offset > INT32_MAX || offset < -static_cast<int64_t>(INT32_MAX))
    return AVERROR(EINVAL);
  // In a file of 1000 bytes, SEEK_END with -100 gives 900. The end itself, 1000, is accepted; 1001
  // is refused.
  const int64_t target = base + offset;
  if (target < 0 || target > file->GetSize())
    return AVERROR(EINVAL);
  if (!file->SetPosition(static_cast<int32_t>(target)))
    return AVERROR(EIO);
  return target;
}
} // namespace

MEDIAFRAMEREADERLIBAV::MEDIAFRAMEREADERLIBAV()
{
  Clean();
}

MEDIAFRAMEREADERLIBAV::~MEDIAFRAMEREADERLIBAV()
{
  CloseStreams();
  CloseFile();
  Clean();
}

bool MEDIAFRAMEREADERLIBAV::Open(const XPATH& newpath)
{
  CloseStreams();
  CloseFile();
  // This only nulls the pointers, so it must follow both closing calls or their objects would
  // leak. The want flags survive it.
  Clean();

  XFACTORY* factory = XFACTORY::GetInstance();
  file = factory ? factory->CreateFile() : nullptr;
  if (!file)
    return false;
  if (!file->Open(newpath, true))
  {
    factory->DeleteFile(file);
    file = nullptr;
    return false;
  }

  // Stored before the setup, which hands this path to the probe.
  path = newpath;
  if (!SetupStreams())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("MEDIAFRAMEREADERLIBAV::Open : %s is no media file the reader can use"),
                       newpath.Get());
    CloseStreams();
    CloseFile();
    return false;
  }
  return true;
}

bool MEDIAFRAMEREADERLIBAV::SetupStreams()
{
  QuietLibrary();
  if (!file->SetPosition(0))
    return false;

  uint8_t* buffer = static_cast<uint8_t*>(av_malloc(IOBUFFERSIZE));
  if (!buffer)
    return false;
  // Once this succeeds the context holds the buffer and CloseStreams frees both; until then the
  // buffer must be freed here.
  io = avio_alloc_context(buffer, IOBUFFERSIZE, 0, file, ReadFile, nullptr, SeekFile);
  if (!io)
  {
    av_free(buffer);
    return false;
  }
  // 32768 / 6144 is 5 in whole numbers, so the limit is 30720 bytes.
  io->max_packet_size = MAXPACKETSIZE;
  io->write_flag = 0;

  // The path only helps the probe (by its extension) and names the file in the library; the library
  // never opens it.
  std::vector<uint8_t> url(static_cast<size_t>(path.GetUTF8Size()) + 1, 0);
  int urlsize = 0;
  path.ConvertToUTF8(url.data(), urlsize);
  const char* name = reinterpret_cast<const char*>(url.data());
  const AVInputFormat* detected = nullptr;
  // The probe reads ahead and then rewinds the context, so the open below starts again at the
  // first byte.
  if (av_probe_input_buffer(io, &detected, name, nullptr, 0, 0) < 0 || !detected)
    return false;

  format = avformat_alloc_context();
  packet = av_packet_alloc();
  if (!format || !packet)
    return false;
  // Must be set before the open: with an I/O context in place the library reads through the
  // callbacks instead of opening the name itself.
  format->pb = io;
  // On failure the library frees the context and clears the pointer.
  if (avformat_open_input(&format, name, detected, nullptr) < 0)
    return false;
  // Some formats tell a stream's parameters only in its packets. This reads some ahead for
  // ChooseStreams; they are kept and still come out of av_read_frame.
  if (avformat_find_stream_info(format, nullptr) < 0)
    return false;

  ChooseStreams();
  packetsread = 0;
  return true;
}

void MEDIAFRAMEREADERLIBAV::ChooseStreams()
{
  // A kind the file lacks gives a negative index, which is no failure: the file still opens.
  videoindex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  audioindex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  subtitleindex = av_find_best_stream(format, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);

  if (IsWantVideo() && videoindex >= 0)
  {
    videostream = format->streams[videoindex];
    const AVCodecParameters* parameters = videostream->codecpar;
    videotimebasenum = videostream->time_base.num;
    videotimebaseden = videostream->time_base.den;
    videowidth = parameters->width;
    videoheight = parameters->height;
    // Copied, because the stream's own bytes go with the format context, while this copy stays
    // until the next Clean.
    if (parameters->extradata && parameters->extradata_size > 0)
      extradata.assign(parameters->extradata, parameters->extradata + parameters->extradata_size);
    videodecoder = avcodec_find_decoder(parameters->codec_id);
  }
  if (IsWantAudio() && audioindex >= 0)
  {
    audiostream = format->streams[audioindex];
    audiodecoder = avcodec_find_decoder(audiostream->codecpar->codec_id);
    if (audiodecoder)
    {
      audiocontext = avcodec_alloc_context3(audiodecoder);
      // Leaves the context either filled or null, never half set. It is not opened for decoding
      // here.
      if (audiocontext && avcodec_parameters_to_context(audiocontext, audiostream->codecpar) < 0)
        avcodec_free_context(&audiocontext);
      // The decoder needs the unit of the packets' timestamps, which the codec parameters do not
      // carry.
      if (audiocontext)
        audiocontext->pkt_timebase = audiostream->time_base;
    }
  }
  if (IsWantSubtitle() && subtitleindex >= 0)
  {
    subtitlestream = format->streams[subtitleindex];
    subtitledecoder = avcodec_find_decoder(subtitlestream->codecpar->codec_id);
  }

  // The demuxer need not even hand over what nobody reads.
  for (unsigned index = 0; index < format->nb_streams; index++)
  {
    if (GetKind(static_cast<int32_t>(index)) == MEDIAPACKETKIND_NONE)
      format->streams[index]->discard = AVDISCARD_ALL;
  }
}

int32_t MEDIAFRAMEREADERLIBAV::GetKind(int32_t streamindex) const
{
  // Absent streams have negative indices too, which a negative argument could otherwise match.
  if (streamindex < 0)
    return MEDIAPACKETKIND_NONE;
  if (streamindex == audioindex && IsWantAudio())
    return MEDIAPACKETKIND_AUDIO;
  if (streamindex == videoindex && IsWantVideo())
    return MEDIAPACKETKIND_VIDEO;
  if (streamindex == subtitleindex && IsWantSubtitle())
    return MEDIAPACKETKIND_SUBTITLE;
  return MEDIAPACKETKIND_NONE;
}

bool MEDIAFRAMEREADERLIBAV::ReadPacket(MEDIAPACKET* record)
{
  // Emptied before any test, so that no false return leaves an earlier packet's values behind.
  if (record)
    *record = MEDIAPACKET();
  if (!format || !packet || GetEOF())
  {
    // Also set when no file is open, so a caller looping until IsEOF ends.
    SetEOF(true);
    return false;
  }
  if (av_read_frame(format, packet) < 0)
  {
    av_packet_unref(packet);
    SetEOF(true);
    return false;
  }

  // Packets of another stream (a second audio stream, data) never reach the caller's decoder.
  const int32_t kind = GetKind(packet->stream_index);
  // False without the end flag: the caller reads on. The packet must be released first, since the
  // next read reuses it.
  if (kind == MEDIAPACKETKIND_NONE || !record)
  {
    av_packet_unref(packet);
    return false;
  }

  // The payload is copied because the unref below gives up the library's bytes. An empty packet is
  // still handed out, without data.
  if (packet->size > 0)
  {
    record->data = new (std::nothrow) uint8_t[packet->size];
    if (!record->data)
    {
      av_packet_unref(packet);
      return false;
    }
    memcpy(record->data, packet->data, static_cast<size_t>(packet->size));
    record->size = packet->size;
  }
  size_t sidesize = 0;
  const uint8_t* skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &sidesize);
  // Two little-endian 32-bit counts of samples to drop, at the start and at the end. The bytes 40
  // 04 00 00 (hexadecimal) read as 1088 on any processor.
  if (skip && sidesize >= 8)
  {
    record->skipstart = AV_RL32(skip);
    record->skipend = AV_RL32(skip + 4);
  }
  record->pts = packet->pts;
  record->dts = packet->dts;
  record->kind = kind;
  // The duration is in ticks of the stream's time base: 1024 ticks of 1/48000 give about 0.0213
  // seconds. The test asks whether audio is wanted, not whether this packet is audio.
  if (IsWantAudio() && packet->duration > 0)
  {
    const AVRational base = format->streams[packet->stream_index]->time_base;
    const double seconds =
        base.den > 0 && base.num > 0 ? static_cast<double>(packet->duration) * av_q2d(base) : 0.0;
    // A packet longer than a minute is no packet of sound: its duration is not counted.
    record->duration = seconds < 60.0 ? static_cast<float>(seconds) : 0.0;
  }
  av_packet_unref(packet);
  packetsread++;
  return true;
}

void MEDIAFRAMEREADERLIBAV::CloseStreams()
{
  // The library's free calls here accept null and reset the pointer, so this may run after a setup
  // that stopped half-way, and again later.
  avcodec_free_context(&audiocontext);
  // The library keeps a caller's I/O context open: it is freed here, with whatever buffer it holds now
  // (the library may have replaced the one given to it).
  avformat_close_input(&format);
  if (io)
  {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
  av_packet_free(&packet);
  // The streams belonged to the format context just closed, so these pointers would dangle. The
  // decoders are the library's static descriptions and are not freed.
  videostream = nullptr;
  audiostream = nullptr;
  subtitlestream = nullptr;
  videodecoder = nullptr;
  audiodecoder = nullptr;
  subtitledecoder = nullptr;
}

void MEDIAFRAMEREADERLIBAV::CloseFile()
{
  if (!file)
    return;
  file->Close();
  XFACTORY* factory = XFACTORY::GetInstance();
  if (factory)
    factory->DeleteFile(file);
  else
    delete file;
  // Makes a second call, such as the destructor's after a failed Open, return at once.
  file = nullptr;
}

void MEDIAFRAMEREADERLIBAV::Clean()
{
  // An earlier file's end must not carry over, or ReadPacket would refuse the first read of the
  // next one.
  SetEOF(false);
  extradata.clear();
  packetsread = 0;
  file = nullptr;
  videoindex = -1;
  audioindex = -1;
  subtitleindex = -1;
  videowidth = 0;
  videoheight = 0;
  videotimebasenum = 0;
  videotimebaseden = 0;
  videostream = nullptr;
  audiostream = nullptr;
  subtitlestream = nullptr;
  format = nullptr;
  io = nullptr;
  packet = nullptr;
  videodecoder = nullptr;
  audiodecoder = nullptr;
  subtitledecoder = nullptr;
  audiocontext = nullptr;
}
