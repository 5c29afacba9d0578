#include "SNDAnimationListener.h"

#include "SNDElement.h"
#include "SNDFactory.h"
#include "XPath.h"
#include "XPathsManager.h"

SNDANIMATIONLISTENER::SNDANIMATIONLISTENER()
{
  isremote = false;
  islocal = true;
  Clean();
  frontend = SNDFACTORY::GetInstance();
}

SNDANIMATIONLISTENER::~SNDANIMATIONLISTENER()
{
  // Told while still a listener: an observer may ask what is going.
  Publish(GRPMSG_DESTROYED);
  sounds.DeleteAll();
}

int32_t SNDANIMATIONLISTENER::GetSubjectType()
{
  return GRPSUBJECTTYPE_SOUNDLISTENER;
}

void SNDANIMATIONLISTENER::Clean()
{
  GRPANIMATIONSTACKMILESTONE::Clean();
  SetDisabled(false);
  key = 0;
  soundtype = SNDANIMATIONLISTENER_PLAY;
  loop = false;
  volume = 1.0f;
  frontend = nullptr;
}

void SNDANIMATIONLISTENER::OnEnter(int64_t)
{
  SetPassCount(GetPassCount() + 1);
  if (GetPassCount() < GetPasses())
    return;
  // An observer may delete the listener: it is then left alone.
  if (!Publish(GRPMSG_STARTED))
    return;
  SetPassCount(0);
  // Inside from now on, so that the stack calls OnExit when playback leaves the range.
  SetInside(true);
  switch (soundtype)
  {
  case SNDANIMATIONLISTENER_PLAY:
  case SNDANIMATIONLISTENER_PLAYLIST:
    Play();
    break;
  case SNDANIMATIONLISTENER_STOP:
    Stop();
    break;
  default:
    break;
  }
}

void SNDANIMATIONLISTENER::OnExit(int64_t)
{
  SetInside(false);
  if (soundtype == SNDANIMATIONLISTENER_STOPONEXIT)
    Stop();
}

void SNDANIMATIONLISTENER::OnActivate(bool)
{
  SetDisabled(false);
}

bool SNDANIMATIONLISTENER::LoadSound()
{
  if (soundtype == SNDANIMATIONLISTENER_PLAYLIST)
    return true;
  SNDELEMENT* element = FindOrLoad(file);
  if (!element)
    return false;
  sounds.Add(0, element);
  key = 0;
  // Elements are shared by name: the last listener loaded for a file decides its loop flag and volume.
  element->SetLoop(loop);
  element->SetPlayVolume(volume);
  return true;
}

bool SNDANIMATIONLISTENER::AddSound(uint32_t samplekey, const XSTRING* samplefile)
{
  SNDELEMENT* element = samplefile ? FindOrLoad(*samplefile) : nullptr;
  if (!element)
    return false;
  return sounds.Add(samplekey, element);
}

SNDELEMENT* SNDANIMATIONLISTENER::FindOrLoad(const XSTRING& name)
{
  if (!frontend || name.IsEmpty())
    return nullptr;
  SNDELEMENT* element = frontend->GetFile(name.Get(), false);
  if (element)
    return element;
  XPATH folder;
  folder.Create(XPATHSMANAGERSECTIONTYPE_SOUNDS, 0);
  return frontend->AddFile(folder, name.Get(), false);
}

void SNDANIMATIONLISTENER::Play()
{
  if (!Publish(GRPMSG_SOUNDPLAYED))
    return;
  if (!islocal || !frontend)
    return;
  SNDELEMENT* element = sounds.Get(key);
  if (!element)
    return;
  // The volume goes to this playing alone; a copy another listener started keeps its own.
  element->SetPlayVolume(volume);
  frontend->PlaySound(element);
}

void SNDANIMATIONLISTENER::Stop()
{
  if (!Publish(GRPMSG_SOUNDSTOPPED))
    return;
  if (frontend)
    frontend->StopSound(sounds.Get(key));
}
