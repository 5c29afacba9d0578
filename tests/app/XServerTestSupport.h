// What the tests that need a display of a kind the test's own display is not share: an X server
// started by the test, and DISPLAY naming it (or no display at all) for as long as the test wants.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// What the server does when its last client leaves.
enum class XSERVERLASTCLIENT
{
  STAYS,  // it goes on as it is, so that one connection after another finds it (-noreset)
  RESETS, // it resets and refuses connections meanwhile, as a server started without -noreset does
  ENDS,   // it ends (-terminate): a program that lets its last connection go cannot connect again
};

// A virtual display of its own, started by the test with the screen given (as Xvfb reads it, e.g.
// "640x480x16") and the further options given, and stopped with it. It ends with the program that
// started it too, when that program is killed or crashes: the server gets SIGTERM when the thread
// that made it ends, so it is made on a thread that lives as long as it is needed (the test's own).
class OwnXServer
{
public:
  explicit OwnXServer(const std::string& screen, const std::vector<std::string>& options = {},
                      XSERVERLASTCLIENT lastclient = XSERVERLASTCLIENT::STAYS)
  {
    int pipeends[2] = {-1, -1};
    if (pipe2(pipeends, O_CLOEXEC) != 0)
      return;
    const std::string fd = std::to_string(pipeends[1]);
    std::vector<std::string> words = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
    if (lastclient == XSERVERLASTCLIENT::STAYS)
      words.push_back("-noreset");
    else if (lastclient == XSERVERLASTCLIENT::ENDS)
      words.push_back("-terminate");
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> arguments;
    for (std::string& word : words)
      arguments.push_back(word.data());
    arguments.push_back(nullptr);
    // The server's own messages (a display number it finds taken on its way) are not the test's.
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t parent = getpid();
    // The parent-death signal is set between fork and exec, where only async-signal-safe calls run.
    pid = quiet >= 0 ? fork() : -1;
    if (pid == 0)
    {
      // A parent gone before the signal was set would never send it.
      if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent || dup2(quiet, 1) < 0 ||
          dup2(quiet, 2) < 0 || fcntl(pipeends[1], F_SETFD, 0) != 0)
        _exit(127);
      execvp("Xvfb", arguments.data());
      _exit(127);
    }
    if (quiet >= 0)
      close(quiet);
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

  // Whether the server ended by itself, as one that ENDS does once its last client has left, within
  // the milliseconds given (a limit that only catches a server that stays).
  bool WaitForEnd(int milliseconds)
  {
    // (The C library's own pidfd wrappers lack C linkage in C++ here.)
    const int watcher = pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
    if (watcher < 0)
      return false;
    pollfd ended = {watcher, POLLIN, 0};
    const bool gone = poll(&ended, 1, milliseconds) == 1;
    close(watcher);
    if (gone)
    {
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    return gone;
  }

  // ":n", or empty when the server did not start.
  const std::string& GetName() const { return name; }
  // The server's process, -1 when it could not be started.
  pid_t GetProcess() const { return pid; }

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
