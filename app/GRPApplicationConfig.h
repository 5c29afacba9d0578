// The graphic application's INI configuration: the window ("screen") and sound ("sound") keys, kept
// in the application key's INI file in the resource root, which every start rewrites with exactly
// these keys (a file that can only be read is read and left as it is; where none can be made the
// defaults hold). Also the application's access to the process-wide sound-active flag that the sound
// users read.
#pragma once

#include "XFileConfig.h"

#include <memory>

class GRPLINUXDISPLAY;

class GRPAPPLICATIONCONFIG : public XFILECONFIG
{
public:
  // Binds the keys, sets their defaults, reads the file and writes it back (made when missing) when
  // it can be written.
  explicit GRPAPPLICATIONCONFIG(const XCHAR* key);
  ~GRPAPPLICATIONCONFIG() override = default;

  // Default, then the file's load and save as XFILECONFIG::Ini does, unless the file is there but
  // cannot be read (IsUnreadable): it holds settings that a save would lose, so it is left as it is,
  // and false, with why in GetUnreadableCause.
  bool Ini() override;
  // Why the last Ini found the file there but unreadable; empty when it read it or found none.
  const XSTRING& GetUnreadableCause() const { return unreadablecause; }
  using XFILECONFIG::Load;
  // XFILECONFIG::Load, then a window width or height that no window can have (below 1 or above the
  // largest side X allows) or, when windowed, that the display cannot show whole (wider or higher
  // than the desktop, GRPLINUXSCREEN::GetLargestWindowSize), becomes its default, told in one warning
  // line naming the file, the key, the range of sides kept and the value taken. The default itself is
  // always kept. The X connection of that check, opened in either window mode, stays open while the
  // configuration lives, for the window made after it to take (GRPLINUXDISPLAY).
  bool Load(const XPATH& path) override;
  // Full screen, 1280 x 720 at 0, 0; sound active, general volume 100.
  bool Default() override;

  bool IsFullScreen() const { return fullscreen; }
  int32_t GetPositionX() const { return positionx; }
  int32_t GetPositionY() const { return positiony; }
  int32_t GetResolutionX() const { return resolutionx; }
  int32_t GetResolutionY() const { return resolutiony; }
  bool IsSoundActive() const { return soundactive; }
  int32_t GetGeneralVolume() const { return generalvolume; }

  // The global sound-active flag (true at load), set from the configuration's "isactive" and read
  // by whatever touches the sound system, from any thread. The sound library keeps it (SNDFACTORY),
  // where the scene readers below the application read it as well.
  static bool GetGlobalSoundActive();
  static void SetGlobalSoundActive(bool active);

private:
  // The window side read into the variable when it is 1 to the largest side kept (or the default),
  // else the default.
  static void KeepWindowSide(const XPATH& path, const XCHAR* key, int32_t& side, int32_t defaultside,
                             uint32_t largest);

  bool fullscreen;
  int32_t positionx;
  int32_t positiony;
  int32_t resolutionx;
  int32_t resolutiony;
  bool soundactive;
  int32_t generalvolume;
  XSTRING unreadablecause;
  // The connection the window-size check asked through: a server that resets when its last client
  // leaves would refuse the window's own connection during the reset.
  std::shared_ptr<GRPLINUXDISPLAY> display;
};
