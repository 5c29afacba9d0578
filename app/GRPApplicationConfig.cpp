#include "GRPApplicationConfig.h"

#include "GRPLinuxScreen.h"
#include "SNDFactory.h"
#include "XTrace.h"

namespace
{
constexpr int32_t DEFAULTRESOLUTIONX = 1280;
constexpr int32_t DEFAULTRESOLUTIONY = 720;
} // namespace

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

bool GRPAPPLICATIONCONFIG::Ini()
{
  Default();
  if (IsUnreadable(unreadablecause))
    return false;
  return XFILECONFIG::Ini();
}

bool GRPAPPLICATIONCONFIG::Load(const XPATH& path)
{
  const bool loaded = XFILECONFIG::Load(path);
  // A size no window can have, or a window the desktop cannot show whole, would stop this start or
  // crawl through it and, written back, every later one. Full screen shows the desktop whatever the
  // size, so only X's limit holds for it. The connection is kept in either mode: a configuration
  // read again may replace one that held it, and its going must not leave the server without a
  // client before the window is made.
  uint32_t largestx = GRPLINUXSCREEN::MAXSIDE;
  uint32_t largesty = GRPLINUXSCREEN::MAXSIDE;
  display = GRPLINUXSCREEN::GetLargestWindowSize(largestx, largesty);
  if (fullscreen)
  {
    largestx = GRPLINUXSCREEN::MAXSIDE;
    largesty = GRPLINUXSCREEN::MAXSIDE;
  }
  KeepWindowSide(path, XT("resolutionx"), resolutionx, DEFAULTRESOLUTIONX, largestx);
  KeepWindowSide(path, XT("resolutiony"), resolutiony, DEFAULTRESOLUTIONY, largesty);
  return loaded;
}

void GRPAPPLICATIONCONFIG::KeepWindowSide(const XPATH& path, const XCHAR* key, int32_t& side,
                                          int32_t defaultside, uint32_t largest)
{
  // The default is what a refused side becomes: on a desktop smaller than it, it is kept without a
  // word, or every start would tell of it again.
  if (side == defaultside || (side >= 1 && static_cast<uint32_t>(side) <= largest))
    return;
  XTRACE::PrintLevel(
      XTRACELEVEL_WARNING,
      XT("GRPAPPLICATIONCONFIG::Load: [%s] %s=%d is no window size (1 to %d); %d is taken instead"),
      path.Get(), key, side, static_cast<int32_t>(largest), defaultside);
  side = defaultside;
}

bool GRPAPPLICATIONCONFIG::Default()
{
  fullscreen = true;
  positionx = 0;
  positiony = 0;
  resolutionx = DEFAULTRESOLUTIONX;
  resolutiony = DEFAULTRESOLUTIONY;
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
