// The frame reader on FFmpeg's libavformat. The media library never opens files by name: every byte
// comes through an I/O context whose read and seek callbacks use the engine's own file class. It
// chooses the best video, audio and subtitle streams; packets of any other stream are never handed out.
#pragma once

#include "MEDIAFrameReader.h"

#include <vector>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVStream;
class XFILE;

class MEDIAFRAMEREADERLIBAV : public MEDIAFRAMEREADER
{
public:
  MEDIAFRAMEREADERLIBAV();
  // Closes the file and everything of the media library.
  ~MEDIAFRAMEREADERLIBAV() override;

  // Opens the file read-only through the platform factory, probes it and finds its streams. False,
  // with one trace line, when the file cannot be opened or the media library takes it for no media file;
  // a media file without audio opens (the decoder then finds no audio stream).
  bool Open(const XPATH& path) override;
  using MEDIAFRAMEREADER::Open;
  bool ReadPacket(MEDIAPACKET* record) override;
  bool IsEOF() override { return GetEOF(); }

  const XPATH& GetPath() const { return path; }
  int32_t GetPacketsRead() const { return packetsread; }

  // The chosen streams' indices, -1 when the file has none of that kind.
  int32_t GetVideoIndex() const { return videoindex; }
  int32_t GetAudioIndex() const { return audioindex; }
  int32_t GetSubtitleIndex() const { return subtitleindex; }
  // Size, time base and codec extra data of the video stream, when video is wanted.
  int32_t GetVideoWidth() const { return videowidth; }
  int32_t GetVideoHeight() const { return videoheight; }
  int32_t GetVideoTimeBaseNum() const { return videotimebasenum; }
  int32_t GetVideoTimeBaseDen() const { return videotimebaseden; }
  const std::vector<uint8_t>& GetVideoExtraData() const { return extradata; }

  // What the audio decoder needs: the format, the audio stream, its decoder and a decoding context made
  // from the stream's parameters (null when the file has no audio or no decoder exists for it).
  AVFormatContext* GetFormatContext() const { return format; }
  AVStream* GetAudioStream() const { return audiostream; }
  const AVCodec* GetAudioDecoder() const { return audiodecoder; }
  AVCodecContext* GetAudioCodecContext() const { return audiocontext; }

private:
  void Clean();
  // The media library's side of the open file; false when it takes the file for no media file.
  bool SetupStreams();
  void ChooseStreams();
  // Frees everything of the media library; the engine file stays.
  void CloseStreams();
  void CloseFile();
  // The kind of a packet of that stream, or none when the stream is not one of the chosen ones.
  int32_t GetKind(int32_t streamindex) const;

  XPATH path;
  std::vector<uint8_t> extradata;
  int32_t packetsread;
  XFILE* file;
  int32_t videoindex;
  int32_t audioindex;
  int32_t subtitleindex;
  int32_t videowidth;
  int32_t videoheight;
  int32_t videotimebasenum;
  int32_t videotimebaseden;
  AVStream* videostream;
  AVStream* audiostream;
  AVStream* subtitlestream;
  AVFormatContext* format;
  AVIOContext* io;
  AVPacket* packet;
  const AVCodec* videodecoder;
  const AVCodec* audiodecoder;
  const AVCodec* subtitledecoder;
  AVCodecContext* audiocontext;
};
