// The sound front end on Linux: owns the OpenAL back end, which it makes at construction (opening the
// audio device and starting the stream thread), and forwards every operation to it. Without a back end
// every operation gives the front end's empty result.
#pragma once

#include "SNDFactory.h"

class SNDLINUXFACTORY : public SNDFACTORY
{
public:
  SNDLINUXFACTORY();
  // Deletes the back end: the stream thread ends, sources and buffers are freed, the device closes.
  ~SNDLINUXFACTORY() override;

  SNDELEMENT* AddFile(const XPATH& folder, const XCHAR* name, bool stream) override;
  SNDELEMENT* GetFile(const XCHAR* name, bool stream) override;
  bool RemoveFile(SNDELEMENT* element) override;
  SNDSTREAMELEMENT* CreateStreamElement() override;
  SNDINSTANCE* PlaySound(SNDELEMENT* element) override;
  void StopSound(SNDELEMENT* element) override;
  SNDINSTANCE* PauseSound(SNDELEMENT* element) override;
  SNDINSTANCE* ResumeSound(SNDELEMENT* element) override;
  bool IsAnyPlaying() override;
  void StopAll() override;
  void SetMasterVolume(float volume) override;
  float GetMasterVolume() override;
  // The back end's Ini, then active.
  void Ini() override;
  // The back end's End, then inactive; nothing more when a subscriber of the ends it published deleted
  // the front end.
  void End() override;
  // A new libswresample converter.
  SNDRESAMPLER* CreateResampler() override;
  // A new FFmpeg sound file of this front end.
  SNDFILE* CreateFile() override;
  void DeleteFile(SNDFILE* file) override;
  void Update() override;
  bool HasDevice() override;

  // The back end this front end owns; null only when it could not be made.
  SNDOPENAL* GetOpenAL() const { return openal; }

private:
  SNDOPENAL* openal;
};
