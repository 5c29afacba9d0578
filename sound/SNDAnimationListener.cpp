#include "SNDAnimationListener.h"

#include "SNDElement.h"
#include "SNDFactory.h"
#include "XMutexLock.h"
#include "XPath.h"
#include "XPathsManager.h"
#include "XTrace.h"

SNDANIMATIONLISTENER::SNDANIMATIONLISTENER()
{
  isremote = false;
  islocal = true;
  Clean();
}

SNDANIMATIONLISTENER::~SNDANIMATIONLISTENER()
{
  // Told while still a listener: an observer may ask what is going.
  Publish(GRPMSG_DESTROYED);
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
  const std::shared_ptr<SNDELEMENT> element = FindOrLoad(file);
  if (!element)
    return false;
  Keep(0, element);
  key = 0;
  // Elements are shared by name: the last listener loaded for a file decides its loop flag and volume.
  element->SetLoop(loop);
  element->SetPlayVolume(volume);
  return true;
}

bool SNDANIMATIONLISTENER::AddSound(uint32_t samplekey, const XSTRING* samplefile)
{
  std::shared_ptr<SNDELEMENT> element = samplefile ? FindOrLoad(*samplefile) : nullptr;
  if (!element)
    return false;
  return Keep(samplekey, std::move(element));
}

bool SNDANIMATIONLISTENER::Keep(uint32_t soundkey, std::shared_ptr<SNDELEMENT> element)
{
  std::shared_ptr<SNDELEMENT>& kept = sounds[soundkey];
  if (kept && !kept->IsRemoved())
    return false;
  kept = std::move(element);
  return true;
}

SNDELEMENT* SNDANIMATIONLISTENER::GetSound(uint32_t soundkey) const
{
  const auto found = sounds.find(soundkey);
  return found == sounds.end() ? nullptr : found->second.get();
}

std::shared_ptr<SNDELEMENT> SNDANIMATIONLISTENER::FindOrLoad(const XSTRING& name)
{
  SNDFACTORY* frontend = SNDFACTORY::GetInstance();
  if (!frontend || name.IsEmpty())
    return nullptr;
  XPATH folder;
  folder.Create(XPATHSMANAGERSECTIONTYPE_SOUNDS, 0);
  return frontend->ShareFile(folder, name.Get(), false);
}

void SNDANIMATIONLISTENER::Play()
{
  if (!Publish(GRPMSG_SOUNDPLAYED))
    return;
  SNDELEMENT* element = islocal ? GetSound(key) : nullptr;
  if (!element)
    return;
  SNDFACTORY* frontend = SNDFACTORY::GetInstance();
  // Under the sound mutex, so that no removal comes between the test and the playing.
  XMUTEXLOCK lock(frontend ? frontend->GetMutex() : nullptr);
  // Removed also when the front end it was loaded from went.
  if (element->IsRemoved())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDANIMATIONLISTENER::Play : the sound %s was removed"),
                       element->GetName().Get());
    return;
  }
  if (!frontend)
    return;
  // The volume goes to this playing alone; a copy another listener started keeps its own.
  element->SetPlayVolume(volume);
  frontend->PlaySound(element);
}

void SNDANIMATIONLISTENER::Stop()
{
  if (!Publish(GRPMSG_SOUNDSTOPPED))
    return;
  SNDELEMENT* element = GetSound(key);
  // A removed element is refused there.
  if (SNDFACTORY* frontend = SNDFACTORY::GetInstance())
    frontend->StopSound(element);
  // Without a front end, its sound went with the one it was loaded from.
  else if (element && element->IsRemoved())
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDANIMATIONLISTENER::Stop : the sound %s was removed"),
                       element->GetName().Get());
}
