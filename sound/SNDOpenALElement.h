// A static sound: the whole decoded sound in one OpenAL buffer, with the sources it has been played on.
// Changing its loop flag, volume or pitch also changes its current playing; removed, it refuses them.
#pragma once

#include "SNDElement.h"
#include "XVector.h"

#include <memory>

class SNDOPENAL;
class SNDOPENALBUFFER;
class SNDOPENALSOURCE;
class XMUTEX;

class SNDOPENALELEMENT : public SNDELEMENT
{
public:
  // Generates its buffer; the back end's mutex guards the settings applied to a playing source. The
  // element shares the mutex: it may outlive the back end (a holder shares it), removed, and still
  // takes the mutex to refuse a setting.
  explicit SNDOPENALELEMENT(SNDOPENAL* owner);
  // Deletes the buffer, when Release has not.
  ~SNDOPENALELEMENT() override;

  void SetLoop(bool flag) override;
  void SetVolume(float value) override;
  void SetPitch(float value) override;
  // Uploads the file's samples with its channels and rate, and takes its name; the element keeps no
  // reference to the file.
  void SetFile(SNDFILE* newfile) override;
  // Whether the last SetFile reached OpenAL (never without an audio device).
  bool IsUploaded() const { return uploaded; }

  // Remembers the source (once) as the last one played on.
  void RecordSource(SNDOPENALSOURCE* source);
  // The first source played on that still has this element bound and still plays it (or is paused);
  // failing that, the first one still bound (stopped, not yet released); or null. A copy stopped and
  // played again before the next update is found, not the source of the stopped one.
  SNDOPENALSOURCE* FindSource();
  void PlayOnLastSource();
  // Removed, once no source holds its buffer any more: deletes the buffer and forgets the sources (the
  // back end, under its mutex). What a holder still shares of it plays nothing again.
  void Release();
  SNDOPENALBUFFER* GetBuffer() const { return buffer; }
  const XSTRING& GetFileName() const { return filename; }

private:
  std::shared_ptr<XMUTEX> mutex;
  SNDOPENALBUFFER* buffer;
  XVECTOR<SNDOPENALSOURCE*> sources;
  SNDOPENALSOURCE* lastsource;
  XSTRING filename;
  bool uploaded;
};
