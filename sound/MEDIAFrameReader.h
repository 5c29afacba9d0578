// Demuxes a media file into packets of the kinds a caller wants (video, audio, subtitles). The platform
// class does the work; this base reads nothing.
#pragma once

#include "MEDIAPacket.h"
#include "XPath.h"

// Calls out to nothing: the media library's reading.
class MEDIAFRAMEREADER
{
public:
  MEDIAFRAMEREADER();
  virtual ~MEDIAFRAMEREADER() = default;
  MEDIAFRAMEREADER(const MEDIAFRAMEREADER&) = delete;
  MEDIAFRAMEREADER& operator=(const MEDIAFRAMEREADER&) = delete;

  // Fills the record with the next packet of a wanted stream. False at the end of the file, after a
  // read error and for a packet that is not handed out (one of a kind not wanted, or of a stream not
  // chosen): the record is then left empty and a caller that loops until IsEOF simply reads on.
  virtual bool ReadPacket(MEDIAPACKET*) { return true; }
  // Opens the file and chooses its streams; false when it is no media file the reader can use.
  virtual bool Open(const XPATH&) { return false; }
  bool Open(const XCHAR* path) { return Open(XPATH(path)); }
  // True once a read found the end of the file (or failed).
  virtual bool IsEOF() { return true; }

  bool IsWantVideo() const { return wantvideo; }
  void SetWantVideo(bool flag) { wantvideo = flag; }
  bool IsWantAudio() const { return wantaudio; }
  void SetWantAudio(bool flag) { wantaudio = flag; }
  bool IsWantSubtitle() const { return wantsubtitle; }
  void SetWantSubtitle(bool flag) { wantsubtitle = flag; }

protected:
  void SetEOF(bool flag) { eof = flag; }
  bool GetEOF() const { return eof; }

private:
  void Clean();

  bool eof;
  bool wantvideo;
  bool wantaudio;
  bool wantsubtitle;
};
