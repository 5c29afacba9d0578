// What the game tests share: a program folder whose resources hold the game's title images, key
// presses and close requests through the X server, and waiting for a condition with a generous limit.
#pragma once

#include "../app/ApplicationTestSupport.h"
#include "../app/XClientTestSupport.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace gametest
{
// The title images of the game, as the repository's resources hold them.
inline const char* const TITLEIMAGES[] = {"city.jpg", "fistgale.png", "noise.png", "fistgale2.png"};

inline std::filesystem::path RepositoryGraphics()
{
  return std::filesystem::path(OSTREL_RESOURCES) / "graphics";
}

// Copies the repository's title images into the folder's graphics folder; false when one is missing.
inline bool CopyTitleImages(const ProgramFolder& folder)
{
  for (const char* name : TITLEIMAGES)
  {
    std::error_code error;
    std::filesystem::copy_file(RepositoryGraphics() / name, folder.Resources() / "graphics" / name,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error)
      return false;
  }
  return true;
}

// The game's sounds, as the repository's resources hold them.
inline const char* const GAMESOUNDS[] = {"TitleMusic.ogg", "FightMusic.ogg", "ReadyFight.ogg"};

// Copies the repository's game sounds into the folder's sounds folder; false when one is missing.
inline bool CopyGameSounds(const ProgramFolder& folder)
{
  for (const char* name : GAMESOUNDS)
  {
    std::error_code error;
    std::filesystem::copy_file(std::filesystem::path(OSTREL_RESOURCES) / "sounds" / name,
                               folder.Resources() / "sounds" / name,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error)
      return false;
  }
  return true;
}

// The configuration of a 640 x 480 window at the top left corner of the screen, with sound on or off.
inline void WriteWindowConfig(const ProgramFolder& folder, bool sound = true)
{
  folder.Write("fistgale.ini", std::string("[screen]\r\nisfull=no\r\npositionx=0\r\npositiony=0\r\n"
                                           "resolutionx=640\r\nresolutiony=480\r\n[sound]\r\nisactive=") +
                                   (sound ? "yes" : "no") + "\r\n");
}

// Polls the condition every 20 ms until it holds or the end passes; whether it became true.
template <typename CONDITION> bool WaitUntil(CONDITION condition, std::chrono::steady_clock::time_point end)
{
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The same for at most the limit from now.
template <typename CONDITION>
bool WaitFor(CONDITION condition, std::chrono::seconds limit = std::chrono::seconds(60))
{
  return WaitUntil(condition, std::chrono::steady_clock::now() + limit);
}
} // namespace gametest
