#include "GRPApplicationConfig.h"

#include "SNDFactory.h"

GRPAPPLICATIONCONFIG::GRPAPPLICATIONCONFIG(const XCHAR* key) : XFILECONFIG(key)
{
  Default();
  // The file lists the keys in this order, section "screen" before section "sound".
  AddValue(XFILECONFIGVALUETYPE_BOOLEAN, XT("screen"), XT("isfull"), &fullscreen);
  AddValue(XFILECONFIGVALUETYPE_INT, XT("screen"), XT("positionx"), &positionx);
  AddValue(XFILECONFIGVALUETYPE_INT, XT("screen"), XT("positiony"), &positiony);
  AddValue(XFILECONFIGVALUETYPE_INT, XT("screen"), XT("resolutionx"), &resolutionx);
  AddValue(XFILECONFIGVALUETYPE_INT, XT("screen"), XT("resolutiony"), &resolutiony);
  AddValue(XFILECONFIGVALUETYPE_BOOLEAN, XT("sound"), XT("isactive"), &soundactive);
  AddValue(XFILECONFIGVALUETYPE_INT, XT("sound"), XT("generalvolume"), &generalvolume);
  Ini();
}

bool GRPAPPLICATIONCONFIG::Default()
{
  fullscreen = true;
  positionx = 0;
  positiony = 0;
  resolutionx = 1280;
  resolutiony = 720;
  soundactive = true;
  generalvolume = 100;
  return true;
}

bool GRPAPPLICATIONCONFIG::GetGlobalSoundActive()
{
  return SNDFACTORY::GetGlobalSoundActive();
}

void GRPAPPLICATIONCONFIG::SetGlobalSoundActive(bool active)
{
  SNDFACTORY::SetGlobalSoundActive(active);
}
