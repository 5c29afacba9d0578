// What the tests that need a display of a kind the test's own display is not share: an X server
// started by the test, and DISPLAY naming it (or no display at all) for as long as the test wants.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

// A virtual display of its own, started by the test with the screen given (as Xvfb reads it, e.g.
// "640x480x16") and the further options given, and stopped with it. It does not reset when its last
// client leaves, so that one connection after another finds it.
class OwnXServer
{
public:
  explicit OwnXServer(const std::string& screen, const std::vector<std::string>& options = {})
  {
    int pipeends[2] = {-1, -1};
    if (pipe(pipeends) != 0)
      return;
    const std::string fd = std::to_string(pipeends[1]);
    std::vector<std::string> words = {"Xvfb", "-displayfd", fd,    "-screen", "0",
                                      screen, "-nolisten",  "tcp", "-noreset"};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> arguments;
    for (std::string& word : words)
      arguments.push_back(word.data());
    arguments.push_back(nullptr);
    // The server's own messages (a display number it finds taken on its way) are not the test's.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, arguments.data(), environ) != 0)
      pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeends[1]);
    // The server writes its display number once it accepts connections.
    char text[32] = {};
    size_t size = 0;
    pollfd reader = {pipeends[0], POLLIN, 0};
    while (pid > 0 && size < sizeof(text) - 1 && poll(&reader, 1, 30000) > 0)
    {
      const ssize_t got = read(pipeends[0], text + size, sizeof(text) - 1 - size);
      if (got <= 0)
        break;
      size += static_cast<size_t>(got);
      if (memchr(text, '\n', size))
        break;
    }
    close(pipeends[0]);
    if (size > 0 && memchr(text, '\n', size))
      name = std::string(":") + std::string(text, strcspn(text, "\n"));
  }

  ~OwnXServer()
  {
    if (pid > 0)
    {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }

  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;

  // ":n", or empty when the server did not start.
  const std::string& GetName() const { return name; }

private:
  pid_t pid = -1;
  std::string name;
};

// DISPLAY names the display given, or no display when the name is empty, for as long as it lives:
// the display of the test's environment comes back after it.
class DisplayVariable
{
public:
  explicit DisplayVariable(const std::string& name)
  {
    const char* given = getenv("DISPLAY");
    hadone = given != nullptr;
    if (hadone)
      display = given;
    if (name.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", name.c_str(), 1);
  }
  ~DisplayVariable()
  {
    if (hadone)
      setenv("DISPLAY", display.c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  DisplayVariable(const DisplayVariable&) = delete;
  DisplayVariable& operator=(const DisplayVariable&) = delete;

private:
  bool hadone = false;
  std::string display;
};
