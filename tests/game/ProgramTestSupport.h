// What the tests of the game as a program share: a folder with a copy of the built game beside its
// resources, the game started there on the test's display with its output kept, its log read, its
// window found and read back from the X server.
#pragma once

#include "../app/GLTestSupport.h"
#include "../foundation/ReadOnlyTestSupport.h"
#include "GameTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>

#include <array>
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

  // Presses and releases Space on the title until the fight has started; whether it did. A press
  // between two frames' looks at the keys is not seen, so the press is tried again.
  static bool StartFight(const std::function<bool()>& started)
  {
    using namespace std::chrono_literals;
    for (int attempt = 0; attempt < 5; attempt++)
    {
      Xdotool({"keydown", "space"});
      std::this_thread::sleep_for(300ms);
      Xdotool({"keyup", "space"});
      if (gametest::WaitFor(started, 15s))
        return true;
    }
    return false;
  }

  // Presses and releases Escape in the fight until the game has ended; its exit status, -1 when it
  // did not end within the patience. A frame that makes the fight's shaders can outlast one press, and
  // a press that ends within one frame is not seen (nor is a key already held when the fight first
  // looks), so the press is tried again every two seconds rather than waited on.
  int EndFight()
  {
    using namespace std::chrono_literals;
    const auto limit = std::chrono::steady_clock::now() + PATIENCE;
    while (std::chrono::steady_clock::now() < limit)
    {
      Xdotool({"keydown", "Escape"});
      std::this_thread::sleep_for(300ms);
      Xdotool({"keyup", "Escape"});
      const int status = WaitForEnd(2s);
      if (status != -1)
        return status;
    }
    return -1;
  }

  // Walks both fighters towards each other, and lets the girl jab, until her jab lands on the brute or
  // the limit passes; whether it landed. How many walks it takes depends on the frames each key hold
  // got.
  static bool WalkUntilAJabLands(const std::function<bool()>& landed,
                                 std::chrono::steady_clock::time_point limit)
  {
    using namespace std::chrono_literals;
    while (std::chrono::steady_clock::now() < limit)
    {
      Xdotool({"keydown", "Right", "a"});
      std::this_thread::sleep_for(1500ms);
      Xdotool({"keyup", "Right", "a"});
      Xdotool({"keydown", "b"});
      const bool jabbed = gametest::WaitFor(landed, 2s);
      Xdotool({"keyup", "b"});
      if (jabbed)
        return true;
    }
    return false;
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
