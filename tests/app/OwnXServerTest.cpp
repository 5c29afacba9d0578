// The tests' own X server ends with the program that started it, also when that program never gets
// to stop it: killed, crashed, or gone without running its destructors.
#include "XServerTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
// How long a server may take to end once its program is gone: it only catches one that stays.
constexpr int PATIENCEMILLISECONDS = 60000;

// How the program that started the server ends.
enum class END
{
  KILLED,  // SIGKILL from another process
  CRASHED, // its own abort
  LEFT,    // _exit, without the server's destructor
};

// Runs in the forked program: starts a server, tells its process through the report pipe, then ends
// as asked once the test writes to the command pipe (or is killed while it waits).
[[noreturn]] void StartServerAndEnd(END end, int report, int command)
{
  OwnXServer server("320x240x16");
  const pid_t process = server.GetName().empty() ? -1 : server.GetProcess();
  if (write(report, &process, sizeof(process)) != static_cast<ssize_t>(sizeof(process)) || process < 0)
    _exit(1);
  char word = 0;
  if (read(command, &word, 1) != 1)
    _exit(1);
  if (end == END::CRASHED)
  {
    // A crash leaves no core file behind.
    const rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    abort();
  }
  _exit(0);
}
} // namespace

TEST(OwnXServerTest, EndsWithTheProgramThatStartedItHoweverItEnds)
{
  for (END end : {END::KILLED, END::CRASHED, END::LEFT})
  {
    SCOPED_TRACE(end == END::KILLED ? "killed" : end == END::CRASHED ? "crashed" : "left");
    int report[2] = {-1, -1};
    int command[2] = {-1, -1};
    ASSERT_EQ(0, pipe2(report, O_CLOEXEC));
    ASSERT_EQ(0, pipe2(command, O_CLOEXEC));
    const pid_t program = fork();
    ASSERT_LE(0, program);
    if (program == 0)
      StartServerAndEnd(end, report[1], command[0]);
    close(report[1]);
    close(command[0]);

    pid_t server = -1;
    const bool told = read(report[0], &server, sizeof(server)) == static_cast<ssize_t>(sizeof(server));
    close(report[0]);
    // Its program neither waits for it nor ends before the word below: the process is the server.
    // (The C library's own wrappers of the pidfd calls lack C linkage in C++ here.)
    const int watcher = told && server > 0 ? static_cast<int>(syscall(SYS_pidfd_open, server, 0)) : -1;

    if (end == END::KILLED)
      kill(program, SIGKILL);
    else
      EXPECT_EQ(1, write(command[1], "x", 1));
    close(command[1]);
    int status = 0;
    ASSERT_EQ(program, waitpid(program, &status, 0));
    ASSERT_TRUE(told && server > 0) << "the program did not start a server";
    ASSERT_LE(0, watcher) << strerror(errno);
    if (end == END::LEFT)
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    else
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == (end == END::KILLED ? SIGKILL : SIGABRT))
          << status;

    pollfd ended = {watcher, POLLIN, 0};
    const bool gone = poll(&ended, 1, PATIENCEMILLISECONDS) == 1;
    // A server left behind is ended here, so that the test leaves nothing either way.
    if (!gone)
      syscall(SYS_pidfd_send_signal, watcher, SIGKILL, nullptr, 0);
    close(watcher);
    EXPECT_TRUE(gone) << "the server outlived the program that started it";
  }
}
