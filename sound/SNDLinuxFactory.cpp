/*
 * Passes sound operations to the OpenAL back end and supplies the Linux resampler and FFmpeg
 * files. The forwarding methods test openal first, because a failed allocation leaves it null, and
 * then answer null, false or zero, or do nothing. Ini and End also switch the active flag, after
 * the back end has done its part.
 */
#include "SNDLinuxFactory.h"

#include "GRPWatch.h"
#include "SNDFileFFMPEG.h"
#include "SNDLinuxResampler.h"
#include "SNDOpenAL.h"

#include <new> // Required for: std::nothrow

SNDLINUXFACTORY::SNDLINUXFACTORY()
{
  openal = new (std::nothrow) SNDOPENAL(this);
}

SNDLINUXFACTORY::~SNDLINUXFACTORY()
{
  // Runs before the base destructor, so the front end's registry still stands while the back end
  // goes.
  delete openal;
  openal = nullptr;
}

SNDELEMENT* SNDLINUXFACTORY::AddFile(const XPATH& folder, const XCHAR* name, bool stream)
{
  return openal ? openal->AddFile(folder, name, stream) : nullptr;
}

SNDELEMENT* SNDLINUXFACTORY::GetFile(const XCHAR* name, bool stream)
{
  return openal ? openal->GetFile(name, stream) : nullptr;
}

bool SNDLINUXFACTORY::RemoveFile(SNDELEMENT* element)
{
  return openal ? openal->RemoveFile(element) : false;
}

SNDSTREAMELEMENT* SNDLINUXFACTORY::CreateStreamElement()
{
  return openal ? openal->CreateStreamElement() : nullptr;
}

SNDINSTANCE* SNDLINUXFACTORY::PlaySound(SNDELEMENT* element)
{
  return openal ? openal->PlaySound(element) : nullptr;
}

void SNDLINUXFACTORY::StopSound(SNDELEMENT* element)
{
  if (openal)
    openal->StopSound(element);
}

SNDINSTANCE* SNDLINUXFACTORY::PauseSound(SNDELEMENT* element)
{
  return openal ? openal->PauseSound(element) : nullptr;
}

SNDINSTANCE* SNDLINUXFACTORY::ResumeSound(SNDELEMENT* element)
{
  return openal ? openal->ResumeSound(element) : nullptr;
}

bool SNDLINUXFACTORY::IsAnyPlaying()
{
  return openal ? openal->IsAnyPlaying() : false;
}

void SNDLINUXFACTORY::StopAll()
{
  if (openal)
    openal->StopAll();
}

void SNDLINUXFACTORY::SetMasterVolume(float volume)
{
  if (openal)
    openal->SetMasterVolume(volume);
}

float SNDLINUXFACTORY::GetMasterVolume()
{
  return openal ? openal->GetMasterVolume() : 0.0f;
}

void SNDLINUXFACTORY::Ini()
{
  if (!openal)
    return;
  openal->Ini();
  // Set without asking HasDevice, so active alone does not mean that a device was opened.
  SetActive(true);
}

void SNDLINUXFACTORY::End()
{
  if (!openal)
    return;
  // A subscriber of the ends it publishes may delete the front end.
  const GRPWATCH watch(this);
  openal->End();
  // The watch is a local and can still be read when this object is gone; SetActive would then
  // write to freed memory.
  if (!watch.IsGone())
    SetActive(false);
}

SNDRESAMPLER* SNDLINUXFACTORY::CreateResampler()
{
  return new (std::nothrow) SNDLINUXRESAMPLER();
}

SNDFILE* SNDLINUXFACTORY::CreateFile()
{
  return new (std::nothrow) SNDFILEFFMPEG(this);
}

void SNDLINUXFACTORY::DeleteFile(SNDFILE* file)
{
  // The destructor is virtual, so this also frees the decoder of an SNDFILEFFMPEG.
  delete file;
}

void SNDLINUXFACTORY::Update()
{
  // Nothing of this object may be used after this call: a subscriber of what it publishes may
  // delete the front end.
  if (openal)
    openal->Update();
}

bool SNDLINUXFACTORY::HasDevice()
{
  return openal && openal->HasDevice();
}
