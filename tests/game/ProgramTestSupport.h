// What the tests of the game as a program share: a folder with a copy of the built game beside its
// resources, the game started there on the test's display with its output kept, its log read, its
// window found and read back from the X server, and keys held down until the game shows that it took
// them, within one patience.
#pragma once

#include "../app/GLTestSupport.h"
#include "../foundation/ReadOnlyTestSupport.h"
#include "GameTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace programtest
{
// How long a test waits for the game to start, draw, load or end. An ASan build of the game on a
// machine whose every core is busy has taken over a minute to get its window up: the limit only
// catches a game that hangs.
constexpr std::chrono::seconds PATIENCE(240);

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

using PIXEL = std::array<int, 4>;

// An image of WIDTH x HEIGHT pixels, top row first, red, green, blue and alpha 0 to 255.
struct PICTURE
{
  std::vector<uint8_t> bytes;
  bool IsEmpty() const { return bytes.size() != static_cast<size_t>(WIDTH * HEIGHT * 4); }
  PIXEL At(int x, int y) const
  {
    const size_t at = (static_cast<size_t>(y) * WIDTH + static_cast<size_t>(x)) * 4;
    return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
  }
};

// The window's pixels read back from the X server; empty when it cannot be read (the game may have
// closed it).
inline PICTURE Screenshot(Display* display, Window window)
{
  PICTURE picture;
  XImage* image = nullptr;
  {
    XErrorGuard guard(display);
    image = XGetImage(display, window, 0, 0, WIDTH, HEIGHT, AllPlanes, ZPixmap);
  }
  if (!image)
    return picture;
  auto channel = [](unsigned long pixel, unsigned long mask)
  {
    int shift = 0;
    while (mask && !(mask & 1))
    {
      mask >>= 1;
      shift++;
    }
    return static_cast<uint8_t>((pixel >> shift) & mask);
  };
  picture.bytes.reserve(static_cast<size_t>(WIDTH * HEIGHT * 4));
  for (int y = 0; y < HEIGHT; y++)
  {
    for (int x = 0; x < WIDTH; x++)
    {
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.bytes.push_back(channel(pixel, image->red_mask));
      picture.bytes.push_back(channel(pixel, image->green_mask));
      picture.bytes.push_back(channel(pixel, image->blue_mask));
      picture.bytes.push_back(255);
    }
  }
  XDestroyImage(image);
  return picture;
}

// Writes the picture as a PNG through ImageMagick, for a person to look at; whether it was written.
inline bool SavePicture(const PICTURE& picture, const std::filesystem::path& file)
{
  const std::string command = "convert-im6.q16 -size " + std::to_string(WIDTH) + "x" +
                              std::to_string(HEIGHT) + " -depth 8 rgba:- '" + file.string() + "'";
  FILE* pipe = popen(command.c_str(), "w");
  if (!pipe)
    return false;
  fwrite(picture.bytes.data(), 1, picture.bytes.size(), pipe);
  return pclose(pipe) == 0;
}

inline bool Near(const PIXEL& a, const PIXEL& b, int tolerance)
{
  for (int c = 0; c < 3; c++)
  {
    if (std::abs(a[c] - b[c]) > tolerance)
      return false;
  }
  return true;
}

inline int Brightness(const PIXEL& pixel)
{
  return pixel[0] + pixel[1] + pixel[2];
}

// Where a point of the arena lands in the window: the arena's camera (eye and aim of its file under the
// game's scale, the 54.46 degrees of its 35 mm lens across the width) through glm's own projection,
// which takes the field of view across the height.
inline glm::vec2 Project(float x, float y, float z)
{
  const glm::mat4 view =
      glm::lookAt(glm::vec3(0.0f, 60.0f, 365.0f), glm::vec3(0.0f, 40.0f, 50.0f), glm::vec3(0.0f, 1.0f, 0.0f));
  const float aspect = static_cast<float>(WIDTH) / HEIGHT;
  const float vertical = 2.0f * std::atan(std::tan(glm::radians(54.46f) / 2.0f) / aspect);
  const glm::mat4 projection = glm::perspective(vertical, aspect, 1.0f, 2000.0f);
  const glm::vec4 clip = projection * view * glm::vec4(x, y, z, 1.0f);
  return {(clip.x / clip.w + 1.0f) * 0.5f * WIDTH, (1.0f - clip.y / clip.w) * 0.5f * HEIGHT};
}

// A box of the arena (x and y ranges at the fighters' depth) as a window rectangle.
struct AREA
{
  int x0, y0, x1, y1;
};

inline AREA AreaOf(float x0, float x1, float y0, float y1)
{
  const glm::vec2 a = Project(x0, y1, 50.0f);
  const glm::vec2 b = Project(x1, y0, 50.0f);
  return {std::max(0, static_cast<int>(a.x)), std::max(0, static_cast<int>(a.y)),
          std::min(WIDTH, static_cast<int>(b.x)), std::min(HEIGHT, static_cast<int>(b.y))};
}

// The share of the area's pixels that differ clearly between two pictures.
inline double Differing(const PICTURE& a, const PICTURE& b, const AREA& area)
{
  int count = 0;
  int differ = 0;
  for (int y = area.y0; y < area.y1; y++)
  {
    for (int x = area.x0; x < area.x1; x++)
    {
      count++;
      differ += Near(a.At(x, y), b.At(x, y), 30) ? 0 : 1;
    }
  }
  return count ? static_cast<double>(differ) / count : 0.0;
}

// Where the title's name stands, over the flame.
constexpr AREA TITLENAME = {100, 70, 540, 120};

// The share of the area's pixels in the warm colours of the title's name and flame; the arena's night
// sky has none.
inline double WarmShare(const PICTURE& picture, const AREA& area)
{
  int count = 0;
  int warm = 0;
  for (int y = area.y0; y < area.y1; y++)
  {
    for (int x = area.x0; x < area.x1; x++)
    {
      const PIXEL pixel = picture.At(x, y);
      count++;
      warm += pixel[0] > 150 && pixel[0] > pixel[2] + 40 ? 1 : 0;
    }
  }
  return count ? static_cast<double>(warm) / count : 0.0;
}

// The middle of the arena at chest height, between the fighters' places at the start: they cover it
// once they have walked up to each other.
const AREA MIDDLE = AreaOf(-12.0f, 12.0f, 35.0f, 55.0f);

// Whether the window is the mapped game window: viewable, of the screen's class and the size given
// (the test's window size unless told otherwise); false for a window that is gone.
inline bool IsGameWindow(Display* display, Window window, int width = WIDTH, int height = HEIGHT)
{
  XErrorGuard guard(display);
  XClassHint hint = {};
  if (!XGetClassHint(display, window, &hint))
    return false;
  XWindowAttributes attributes = {};
  const bool game = hint.res_class && !strcmp(hint.res_class, "LINUXScreen") &&
                    XGetWindowAttributes(display, window, &attributes) &&
                    attributes.map_state == IsViewable && attributes.width == width &&
                    attributes.height == height;
  XFree(hint.res_name);
  XFree(hint.res_class);
  return game;
}

// The mapped game window of that size: the one game window among the root's children; 0 while there
// is none. A child can be destroyed after the list is made: it is then not the game window.
inline Window FindGameWindow(Display* display, int width = WIDTH, int height = HEIGHT)
{
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return 0;
  for (unsigned int index = 0; index < count && !found; index++)
  {
    if (IsGameWindow(display, children[index], width, height))
      found = children[index];
  }
  XFree(children);
  return found;
}

// A program folder with a copy of the game in it, the game started there and ended at the latest
// when the test ends.
class ProgramTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    std::error_code error;
    program = folder.Root() / "fistgale";
    std::filesystem::copy_file(OSTREL_GAME_PROGRAM, program, error);
    ASSERT_FALSE(error) << error.message();
  }

  void TearDown() override
  {
    // A game the test did not see end is ended here.
    if (child > 0)
    {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (display)
      XCloseDisplay(display);
  }

  // Starts the copied program with its output in "output.txt" of the folder; each variable given
  // ("NAME=value") replaces the one of the test's environment, and a name alone removes it.
  void Start(const std::vector<std::string>& replaced = {})
  {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = (folder.Root() / "output.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);

    // The GL driver unloads itself at the end and leaves blocks that LeakSanitizer cannot place; the
    // game's own leaks are the in-process tests' to find.
    std::vector<std::string> names = {"ASAN_OPTIONS="};
    for (const std::string& variable : replaced)
      names.push_back(variable.substr(0, variable.find('=')) + "=");
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; variable++)
    {
      bool kept = true;
      for (const std::string& name : names)
        kept = kept && strncmp(*variable, name.c_str(), name.size()) != 0;
      if (kept)
        variables.push_back(*variable);
    }
    for (const std::string& variable : replaced)
    {
      if (variable.find('=') != std::string::npos)
        variables.push_back(variable);
    }
    const char* asan = getenv("ASAN_OPTIONS");
    variables.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& variable : variables)
      envp.push_back(variable.data());
    envp.push_back(nullptr);

    std::string program = this->program.string();
    char* argv[] = {program.data(), nullptr};
    if (withoutoverride)
    {
      posix_spawn_file_actions_destroy(&actions);
      // The capabilities go between fork and exec, where posix_spawn runs nothing of the caller's.
      const int outputfile = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ASSERT_LE(0, outputfile) << strerror(errno);
      child = fork();
      if (child == 0)
      {
        if (!readonlytest::DropOverridesForProgram() || dup2(outputfile, 1) < 0 || dup2(outputfile, 2) < 0)
          _exit(126);
        execve(program.c_str(), argv, envp.data());
        _exit(127);
      }
      const int error = errno;
      close(outputfile);
      ASSERT_LT(0, child) << strerror(error);
      return;
    }
    const int result = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(0, result) << strerror(result);
  }

  // Copies the game's own graphics, sounds and fonts beside the program.
  void CopyGameResources()
  {
    for (const char* part : {"graphics", "sounds", "fonts"})
    {
      std::error_code error;
      std::filesystem::copy(std::filesystem::path(OSTREL_RESOURCES) / part, folder.Resources() / part,
                            std::filesystem::copy_options::overwrite_existing |
                                std::filesystem::copy_options::recursive,
                            error);
      ASSERT_FALSE(error) << part << ": " << error.message();
    }
  }

  // The first picture of the fight: once the arena has replaced the title, where the title's name
  // stood over the flame the night sky shows; whether it came within the patience.
  bool WaitForTheArena(Window window, PICTURE& start) const
  {
    return gametest::WaitFor(
        [&]
        {
          start = Screenshot(display, window);
          return !start.IsEmpty() && WarmShare(start, TITLENAME) < 0.02;
        },
        PATIENCE);
  }

  // Holds the keys down until the game shows that it took them (the condition), or the limit passes,
  // then lets them go; whether it showed it.
  static bool HoldUntil(const std::vector<std::string>& keys, const std::function<bool()>& taken,
                        std::chrono::steady_clock::time_point limit)
  {
    std::vector<std::string> down = {"keydown"};
    std::vector<std::string> up = {"keyup"};
    down.insert(down.end(), keys.begin(), keys.end());
    up.insert(up.end(), keys.begin(), keys.end());
    Xdotool(down);
    const bool shown = gametest::WaitUntil(taken, limit);
    Xdotool(up);
    return shown;
  }

  // Presses and releases the key, which the game takes at its release, and waits within the patience
  // for the game to show that it took it; whether it showed it. The game sees a press however short,
  // whatever its frames.
  static bool Tap(const std::string& key, const std::function<bool()>& taken)
  {
    Xdotool({"keydown", key, "keyup", key});
    return gametest::WaitFor(taken, PATIENCE);
  }

  // Space on the title, until the fight has started; whether it did.
  static bool StartFight(const std::function<bool()>& started) { return Tap("space", started); }

  // Escape in the fight, until the game has ended; its exit status, -1 when it did not end within the
  // patience.
  int EndFight()
  {
    int status = -1;
    Tap("Escape", [&] { return Ended(status); });
    return status;
  }

  // The fighters walk towards each other until they have met: the middle of the arena between them,
  // empty in the picture of the fight's start, shows them at chest height. Then the girl jabs, the brute
  // walking on to her, until her jab lands. Whether it landed within the patience, which covers both.
  bool WalkUntilAJabLands(Window window, const PICTURE& start, const std::function<bool()>& landed)
  {
    const auto limit = std::chrono::steady_clock::now() + PATIENCE;
    const bool met = HoldUntil(
        {"Right", "a"},
        [&]
        {
          const PICTURE now = Screenshot(display, window);
          return !now.IsEmpty() && Differing(start, now, MIDDLE) > 0.4;
        },
        limit);
    return met && HoldUntil({"Right", "b"}, landed, limit);
  }

  // Whether the game has ended; its exit status then goes to status, and a later call answers true
  // without it.
  bool Ended(int& status)
  {
    if (child <= 0)
      return true;
    if (waitpid(child, &status, WNOHANG) != child)
      return false;
    child = 0;
    return true;
  }

  // The last lines of the game's output, which tell where it was when a wait ran out.
  std::string OutputTail(size_t lines = 40) const
  {
    const std::string output = Output();
    size_t start = output.size();
    size_t found = 0;
    while (start > 0)
    {
      if (output[start - 1] == '\n' && ++found > lines)
        break;
      start--;
    }
    return "the game's output ends with:\n" + output.substr(start);
  }

  std::vector<std::string> LogLines() const { return folder.ReadLines("Fistgale.log"); }

  bool LogHas(const std::string& text) const { return FindLine(LogLines(), text) != -1; }

  // Waits for the game's end; its exit status, -1 when it did not end within the limit.
  int WaitForEnd(std::chrono::seconds limit = PATIENCE)
  {
    int status = -1;
    const bool ended = gametest::WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, limit);
    if (!ended)
      return -1;
    child = 0;
    return status;
  }

  std::string Output() const
  {
    std::ifstream in(folder.Root() / "output.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  ProgramFolder folder;
  // The copy that Start starts.
  std::filesystem::path program;
  // Start starts the program so that read-only files stay read-only to it even when the test runs as
  // root.
  bool withoutoverride = false;
  Display* display = nullptr;
  pid_t child = 0;
};
} // namespace programtest
