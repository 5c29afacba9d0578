// Console: the layouts of the dump, messages and title banner, the key countdown, and the
// terminal console's output, escapes and key polling on a pseudo-terminal.
#include "XBuffer.h"
#include "XConsole.h"
#include "XDateTime.h"
#include "XFactory.h"
#include "XLinuxConsole.h"
#include "XLinuxFactory.h"
#include "XLinuxSleep.h"
#include "XSleep.h"
#include "XString.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace
{
// Console that keeps what is printed and plays a scripted keyboard.
class CAPTURECONSOLE : public XCONSOLE
{
public:
  // Each accepted call becomes one entry of its own, so tests can count calls as well as compare
  // text. Null and empty text are refused, as XLINUXCONSOLE refuses them in
  // PrintWritesUTF8Unchanged.
  bool Print(const XCHAR* text) override
  {
    if (!text || !text[0])
    {
      return false;
    }
    printed.emplace_back(text);
    return true;
  }
  // The first keyAfterPolls polls see no key, then keysQueued keys are waiting.
  bool IsKeyWaiting() override
  {
    // The poll counts itself before the comparison: with keyAfterPolls at 3, polls 1 to 3 see
    // nothing and poll 4 sees the key. At 0 a queued key shows on the first poll.
    polls++;
    return polls > keyAfterPolls && keysQueued > 0;
  }
  // Takes a queued key whatever the poll count says; 0 stands for no key. keysRead lets a test
  // tell keys taken from keys never queued.
  int32_t ReadKey() override
  {
    if (!keysQueued)
    {
      return 0;
    }
    keysQueued--;
    keysRead++;
    return 'k';
  }

  // Joins the entries in print order, for tests that do not care how the output was split into
  // calls.
  std::u16string All() const
  {
    std::u16string all;
    for (const std::u16string& text : printed)
    {
      all += text;
    }
    return all;
  }

  std::vector<std::u16string> printed;
  int polls = 0;
  int keyAfterPolls = 0;
  int keysQueued = 0;
  int keysRead = 0;
};

// Factory whose date-times hold a fixed year, or that makes none.
class YEARFACTORY : public XFACTORY
{
public:
  // A year of 0 makes CreateDateTime return null, which plays a platform without a clock.
  explicit YEARFACTORY(int32_t yearValue) : year(yearValue) {}
  XDATETIME* CreateDateTime() override
  {
    if (!year)
    {
      return nullptr;
    }
    XDATETIME* date = new XDATETIME;
    date->SetYear(year);
    return date;
  }
  bool DeleteDateTime(XDATETIME* date) override
  {
    // Deleting null does nothing in C++, so only the result tells the two cases apart.
    delete date;
    return date != nullptr;
  }
  int32_t year;
};

// Sets the global factory for one test and clears it afterwards.
class FACTORYSCOPE
{
public:
  // The scope does not own the factory, so the factory is declared before it and outlives it. The
  // destructor sets null rather than the earlier factory, so scopes must not be nested.
  explicit FACTORYSCOPE(XFACTORY* factory) { XFACTORY::SetInstance(factory); }
  ~FACTORYSCOPE() { XFACTORY::SetInstance(nullptr); }
};

// Collects the trace lines written while it lives.
class TRACECAPTURE
{
public:
  // The sink is a plain function without an object, so the text has to be static. It is emptied
  // here to keep lines of an earlier capture out, and only one capture can live at a time.
  TRACECAPTURE()
  {
    text.clear();
    XTRACE::SetSink(Collect);
  }
  ~TRACECAPTURE() { XTRACE::SetSink(nullptr); }
  static void Collect(const char* bytes, size_t size) { text.append(bytes, size); }
  static std::string text;
};
std::string TRACECAPTURE::text;

std::u16string Blanks(int count)
{
  return std::u16string(static_cast<size_t>(count), u' ');
}

// Takes what is already there and never waits for more, so the writer must have finished, or the
// caller must have waited as PTY::Output does.
std::string ReadAll(int fd)
{
  std::string bytes;
  char block[4096];
  while (true)
  {
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, 0) != 1)
    {
      break;
    }
    ssize_t size = read(fd, block, sizeof(block));
    // A pipe whose writers are gone keeps polling as ready while read returns 0; without this exit
    // the loop would never end.
    if (size <= 0)
    {
      break;
    }
    bytes.append(block, static_cast<size_t>(size));
  }
  return bytes;
}

// Points a standard descriptor somewhere else for the life of the object.
class REDIRECT
{
public:
  REDIRECT(int standardFd, int target) : fd(standardFd)
  {
    // Text still buffered in stdout belongs to the old target and has to leave before the
    // descriptor is switched.
    fflush(stdout);
    saved = dup(fd);
    dup2(target, fd);
  }
  ~REDIRECT()
  {
    // What was printed during the redirection must reach the target before the saved descriptor
    // comes back, so tests read the output only after this object is gone.
    fflush(stdout);
    dup2(saved, fd);
    close(saved);
  }

private:
  int fd;
  int saved;
};

// A pseudo-terminal: the console's side is the slave, the test plays the terminal on the master.
class PTY
{
public:
  // A fatal assertion cannot be used in a constructor, so a failed openpty is only recorded here
  // and the test runs on.
  PTY() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  ~PTY()
  {
    close(master);
    close(slave);
  }
  // What the console wrote, waiting at most a few seconds for the first bytes.
  std::string Output()
  {
    pollfd ready = {master, POLLIN, 0};
    // The result is not needed: after a timeout ReadAll finds nothing and the answer is an empty
    // string.
    poll(&ready, 1, 5000);
    return ReadAll(master);
  }
  int master = -1;
  int slave = -1;
};
} // namespace

TEST(ConsoleBase, DefaultsOfAConsoleWithoutPlatform)
{
  XCONSOLE console;
  // Both start at a value other than 0, which shows that GetSize clears them even though it fails.
  int32_t width = 7;
  int32_t height = 7;
  EXPECT_FALSE(console.GetSize(width, height));
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  EXPECT_FALSE(console.SetSize(640, 480));
  EXPECT_FALSE(console.Maximize());
  EXPECT_FALSE(console.Minimize());
  EXPECT_FALSE(console.Hide());
  EXPECT_FALSE(console.IsHidden());
  EXPECT_FALSE(console.Show());
  EXPECT_FALSE(console.Print(XT("text")));
  EXPECT_FALSE(console.Clear());
  EXPECT_FALSE(console.IsKeyWaiting());
  EXPECT_EQ(console.ReadKey(), 0);
  // The one call here that succeeds without a platform; the terminal console answers false when it
  // has no terminal.
  EXPECT_TRUE(console.SetCursorPosition(3, 4));
}

TEST(ConsoleDump, TwentyBytesMakeAFullLineAndAPaddedLine)
{
  const uint8_t data[20] = {0x48, 0x69, 0x25, 0x5C, 0x00, 0x1F, 0x20, 0x7E, 0x7F, 0x80,
                            0x81, 0xFF, 0x41, 0x42, 0x43, 0x0A, 0x31, 0x32, 0x33, 0x34};
  CAPTURECONSOLE console;
  // The numbers after the size are the margin and the columns per line, the flags turn on the
  // offset and the text. Each line is two prints, the content and its line feed. The second line
  // holds 4 of 16 bytes, so 12 missing ones are padded with 3 blanks each to keep the text column
  // aligned.
  ASSERT_TRUE(console.PrintDataBlock(data, sizeof(data), 0, 16, true, true));
  // Bytes below 32, above 128, '%' and the backslash show as '.'; 127 and 128 show as themselves.
  std::vector<std::u16string> expected = {
      u"0000   48 69 25 5C 00 1F 20 7E 7F 80 81 FF 41 42 43 0A  Hi.... ~\x7f\x80..ABC.", u"\n",
      u"0010   31 32 33 34 " + Blanks(12 * 3) + u" 1234", u"\n"};
  EXPECT_EQ(console.printed, expected);
}

TEST(ConsoleDump, MarginWithoutOffsetOrText)
{
  const uint8_t data[5] = {1, 2, 3, 0xAB, 0xCD};
  CAPTURECONSOLE console;
  ASSERT_TRUE(console.PrintDataBlock(data, sizeof(data), 2, 4, false, false));
  // CD is followed by its own blank and by 3 times 3 blanks for the missing bytes, 10 in all, even
  // with no text column to align.
  EXPECT_EQ(console.All(), u"  01 02 03 AB \n  CD          \n");
}

TEST(ConsoleDump, StopsAfterTheLineThatPassesTenThousandTwoHundredFortyBytes)
{
  // Longer than the limit for every width below, so that with 16 and 7 columns the limit ends the
  // dump and not the data: 16 columns would otherwise take 1250 lines.
  std::vector<uint8_t> data(20000, 0x41);
  struct CASE
  {
    int32_t columns;
    size_t lines;
  };
  // 16 columns: after 640 lines exactly 10,240 bytes are out, so one more line follows.
  // 7 columns: line 1463 takes the count from 10,234 to 10,241.
  for (CASE test : {CASE{16, 641}, CASE{7, 1463}, CASE{20000, 1}})
  {
    CAPTURECONSOLE console;
    ASSERT_TRUE(console.PrintDataBlock(data.data(), static_cast<uint32_t>(data.size()), 0, test.columns, true,
                                       false));
    // Content and line feed are separate prints, so 641 lines give 1282 entries. With 20000
    // columns the single line holds all the data, since the count is only checked between lines.
    EXPECT_EQ(console.printed.size(), test.lines * 2) << "columns " << test.columns;
  }
}

TEST(ConsoleDump, ByteBufferShowsItsIntegersBigEndian)
{
  XBUFFER buffer;
  ASSERT_TRUE(buffer.AddDWORD(0x01020304));
  ASSERT_TRUE(buffer.AddWORD(0x4142));
  CAPTURECONSOLE console;
  ASSERT_TRUE(console.PrintDataBlock(buffer, 1, 4, true, true));
  // The offset counts bytes, not the integers added: the second line starts at byte 4, where the
  // WORD 0x4142 shows as 41 42.
  EXPECT_EQ(console.All(), u" 0000   01 02 03 04  ....\n 0004   41 42        AB\n");
  XBUFFER empty;
  EXPECT_TRUE(console.PrintDataBlock(empty, 1, 4, true, true));
}

TEST(ConsoleDump, RefusesADumpItCannotMake)
{
  const uint8_t data[4] = {1, 2, 3, 4};
  CAPTURECONSOLE console;
  EXPECT_FALSE(console.PrintDataBlock(data, sizeof(data), 0, 0, true, true));
  EXPECT_FALSE(console.PrintDataBlock(data, sizeof(data), 0, -3, true, true));
  EXPECT_FALSE(console.PrintDataBlock(nullptr, 4, 0, 16, true, true));
  EXPECT_TRUE(console.printed.empty());
  // A null pointer is refused only when bytes are asked of it; with size 0 it is an empty dump,
  // which succeeds and prints nothing.
  EXPECT_TRUE(console.PrintDataBlock(nullptr, 0, 0, 16, true, true));
  EXPECT_TRUE(console.printed.empty());
}

TEST(ConsoleText, MessagesAndPrintf)
{
  struct CASE
  {
    int32_t indent;
    bool prompt;
    bool lineFeed;
    const XCHAR* expected;
  };
  // The pieces come in the order indent, prompt, text, line feed. A negative indent counts as
  // none, and the '%' of the text must come through as it is.
  for (CASE test : {CASE{0, false, false, XT("50% done")}, CASE{3, false, false, XT("   50% done")},
                    CASE{0, true, false, XT("> 50% done")}, CASE{2, true, true, XT("  > 50% done\n")},
                    CASE{-1, false, true, XT("50% done\n")}})
  {
    CAPTURECONSOLE console;
    XSTRING out;
    ASSERT_TRUE(console.FormatMessage(XT("50% done"), test.indent, test.prompt, test.lineFeed, out));
    EXPECT_EQ(std::u16string(out.Get()), std::u16string(test.expected));
    EXPECT_TRUE(console.PrintMessage(XT("50% done"), test.indent, test.prompt, test.lineFeed));
    EXPECT_EQ(console.All(), std::u16string(test.expected));
  }

  CAPTURECONSOLE console;
  XSTRING out;
  EXPECT_FALSE(console.FormatMessage(nullptr, 0, true, true, out));
  EXPECT_FALSE(console.PrintMessage(nullptr, 0, true, true));
  EXPECT_FALSE(console.Printf(nullptr));
  // Only the format is interpreted: the %s inside the argument is copied as plain text.
  EXPECT_TRUE(console.Printf(XT("%d%% of %s"), 75, XT("50%s")));
  EXPECT_EQ(console.All(), u"75% of 50%s");
}

TEST(ConsoleTitle, OneYearOrARangeAndBetaBeforeVersionOne)
{
  YEARFACTORY factory(2025);
  FACTORYSCOPE scope(&factory);
  struct CASE
  {
    int32_t firstYear;
    int32_t major;
    const XCHAR* expected;
  };
  // With the clock fixed at 2025, a range appears only when the first year is earlier: 2019 gives
  // 2019-2025, while 2025 and the later 2030 stand alone. Beta shows for a major version below 1,
  // so for 0 and for -1.
  for (CASE test : {CASE{2025, 0, XT(" Fistgale 0.9.3 (Beta) Copyright (C) 2025 Ostrel 100%")},
                    CASE{2019, 1, XT(" Fistgale 1.9.3 Copyright (C) 2019-2025 Ostrel 100%")},
                    CASE{2030, 2, XT(" Fistgale 2.9.3 Copyright (C) 2030 Ostrel 100%")},
                    CASE{2024, -1, XT(" Fistgale -1.9.3 (Beta) Copyright (C) 2024-2025 Ostrel 100%")}})
  {
    CAPTURECONSOLE console;
    XSTRING title;
    ASSERT_TRUE(
        console.FormatTitle(test.firstYear, XT("Fistgale"), test.major, 9, 3, XT("Ostrel 100%"), title));
    EXPECT_EQ(std::u16string(title.Get()), std::u16string(test.expected));
    ASSERT_TRUE(console.PrintTitle(test.firstYear, XT("Fistgale"), test.major, 9, 3, XT("Ostrel 100%")));
    EXPECT_EQ(console.All(), std::u16string(test.expected));
  }
}

TEST(ConsoleTitle, PercentInTheNameIsKeptAndMissingPiecesFail)
{
  CAPTURECONSOLE console;
  XSTRING title;
  {
    YEARFACTORY factory(2025);
    FACTORYSCOPE scope(&factory);
    // If the finished title were used as a format again, %s and %n would read or write through
    // arguments that were never passed.
    ASSERT_TRUE(console.PrintTitle(2025, XT("%s%d%n"), 1, 0, 0, XT("%s")));
    EXPECT_EQ(console.All(), u" %s%d%n 1.0.0 Copyright (C) 2025 %s");
    EXPECT_FALSE(console.FormatTitle(2025, nullptr, 1, 0, 0, XT("owner"), title));
    EXPECT_FALSE(console.FormatTitle(2025, XT("name"), 1, 0, 0, nullptr, title));
  }
  {
    YEARFACTORY noDates(0);
    FACTORYSCOPE scope(&noDates);
    EXPECT_FALSE(console.FormatTitle(2025, XT("name"), 1, 0, 0, XT("owner"), title));
    EXPECT_FALSE(console.PrintTitle(2025, XT("name"), 1, 0, 0, XT("owner")));
  }
  // Both scopes have ended, so there is no factory at all, which must fail in the same way as one
  // that makes no dates.
  EXPECT_FALSE(console.FormatTitle(2025, XT("name"), 1, 0, 0, XT("owner"), title));
}

TEST(ConsoleTitle, CurrentYearComesFromThePlatformClock)
{
  XLINUXFACTORY factory;
  FACTORYSCOPE scope(&factory);
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  // tm_year counts from 1900, so 125 stands for 2025. Local time is used because the title is
  // expected to show the local year.
  int year = local.tm_year + 1900;
  CAPTURECONSOLE console;
  XSTRING title;
  ASSERT_TRUE(console.FormatTitle(2000, XT("Fistgale"), 1, 0, 0, XT("Ostrel"), title));
  XSTRING expected;
  expected.Format(XT(" Fistgale 1.0.0 Copyright (C) 2000-%d Ostrel"), year);
  EXPECT_EQ(std::u16string(title.Get()), std::u16string(expected.Get()));
}

class ConsoleWaitKey : public ::testing::Test
{
protected:
  // WaitKey fails unless both services are set, as NeedsATimerAndTheSleepService shows. The
  // objects are members of the fixture, and TearDown clears the global pointers before they are
  // destroyed.
  void SetUp() override
  {
    XFACTORY::SetInstance(&factory);
    XSLEEP::SetInstance(&sleep);
  }
  void TearDown() override
  {
    XSLEEP::SetInstance(nullptr);
    XFACTORY::SetInstance(nullptr);
  }
  XLINUXFACTORY factory;
  XLINUXSLEEP sleep;
};

TEST_F(ConsoleWaitKey, WithoutLimitWaitsForAKeyAndDropsEveryWaitingKey)
{
  CAPTURECONSOLE console;
  console.keyAfterPolls = 3;
  console.keysQueued = 2;
  // A limit of 0 means no time limit, and %d then shows 0. Three empty polls print the text three
  // times, the fourth finds the keys, and the wiping line makes four entries.
  ASSERT_TRUE(console.WaitKey(XT("Press a key (%d)"), 2, true, 0));
  EXPECT_EQ(console.keysRead, 2);
  ASSERT_EQ(console.printed.size(), 4u);
  for (int line = 0; line < 3; line++)
  {
    // The carriage return lets the next print overwrite this one; the trailing blanks cover what a
    // longer text before it would leave behind.
    EXPECT_EQ(console.printed[line], u"  > Press a key (0)" + Blanks(28) + u"\r");
  }
  EXPECT_EQ(console.printed[3], Blanks(78) + u"\r");
}

TEST_F(ConsoleWaitKey, AKeyAlreadyWaitingEndsAtOnce)
{
  CAPTURECONSOLE console;
  console.keysQueued = 1;
  ASSERT_TRUE(console.WaitKey(XT("%d"), 0, false, 5));
  EXPECT_EQ(console.keysRead, 1);
  ASSERT_EQ(console.printed.size(), 1u);
  // The key is looked for before the first countdown line is printed, so only the wiping line
  // appears.
  EXPECT_EQ(console.printed[0], Blanks(78) + u"\r");
}

TEST_F(ConsoleWaitKey, CountsDownAndFailsWhenTheTimeRunsOut)
{
  CAPTURECONSOLE console;
  EXPECT_FALSE(console.WaitKey(XT("%d s left, 100%% sure"), 0, false, 1));
  // How often the line is repeated within the second depends on timing, so only a minimum is
  // checked: the text with 1, the text with 0 and the wiping line.
  ASSERT_GE(console.printed.size(), 3u);
  EXPECT_EQ(console.printed.front(), u"1 s left, 100% sure" + Blanks(28) + u"\r");
  EXPECT_EQ(console.printed[console.printed.size() - 2], u"0 s left, 100% sure" + Blanks(28) + u"\r");
  EXPECT_EQ(console.printed.back(), Blanks(78) + u"\r");
}

TEST_F(ConsoleWaitKey, RefusesATextThatIsNotACountdownFormat)
{
  // Each of these would read an argument the countdown never passes, or one of another size.
  for (const XCHAR* text : {XT("%s"), XT("%d and %d"), XT("%ld"), XT("%*d"), XT("%n"), XT("%f"), XT("100%")})
  {
    TRACECAPTURE trace;
    CAPTURECONSOLE console;
    // A key is ready, so a text that got past the check would make WaitKey succeed and take the
    // key.
    console.keysQueued = 1;
    EXPECT_FALSE(console.WaitKey(text, 0, false, 1));
    EXPECT_TRUE(console.printed.empty());
    EXPECT_EQ(console.keysRead, 0);
    // A search from the end limited to position 0 matches only if the trace begins with this name.
    EXPECT_EQ(trace.text.rfind("XCONSOLE::WaitKey", 0), 0u) << trace.text;
  }
  CAPTURECONSOLE console;
  EXPECT_FALSE(console.WaitKey(nullptr, 0, false, 1));
}

TEST(ConsoleWaitKeyServices, NeedsATimerAndTheSleepService)
{
  CAPTURECONSOLE console;
  console.keysQueued = 1;
  // Three incomplete setups follow: neither service, the sleep service with only the base factory,
  // and the full factory without the sleep service. A key waits throughout, so the failures come
  // from the missing service and not from the time limit.
  EXPECT_FALSE(console.WaitKey(XT("%d"), 0, false, 1));
  XLINUXSLEEP sleep;
  XSLEEP::SetInstance(&sleep);
  {
    XFACTORY bare;
    FACTORYSCOPE scope(&bare);
    EXPECT_FALSE(console.WaitKey(XT("%d"), 0, false, 1));
  }
  XSLEEP::SetInstance(nullptr);
  {
    XLINUXFACTORY factory;
    FACTORYSCOPE scope(&factory);
    EXPECT_FALSE(console.WaitKey(XT("%d"), 0, false, 1));
  }
  EXPECT_EQ(console.keysRead, 0);
}

TEST(LinuxConsole, WindowOperationsAreNotSupported)
{
  TRACECAPTURE trace;
  XLINUXCONSOLE console;
  int32_t width = 5;
  int32_t height = 5;
  EXPECT_FALSE(console.GetSize(width, height));
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  EXPECT_FALSE(console.SetSize(800, 600));
  EXPECT_FALSE(console.Maximize());
  EXPECT_FALSE(console.Minimize());
  EXPECT_FALSE(console.Hide());
  EXPECT_FALSE(console.IsHidden());
  // Six calls but five lines: IsHidden answers false without a trace.
  EXPECT_EQ(trace.text, "XLINUXCONSOLE::GetSize: not supported on a terminal\n"
                        "XLINUXCONSOLE::SetSize: not supported on a terminal\n"
                        "XLINUXCONSOLE::Maximize: not supported on a terminal\n"
                        "XLINUXCONSOLE::Minimize: not supported on a terminal\n"
                        "XLINUXCONSOLE::Hide: not supported on a terminal\n");
}

TEST(LinuxConsole, PrintWritesUTF8Unchanged)
{
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  {
    // The inner block ends the redirection before the pipe is read, which flushes stdout into the
    // pipe and gives the test its own output back.
    REDIRECT out(STDOUT_FILENO, pipeEnds[1]);
    XLINUXCONSOLE console;
    EXPECT_TRUE(console.Print(XT("100% \u00e9\u20ac %s\n")));
    EXPECT_FALSE(console.Print(XT("")));
    EXPECT_FALSE(console.Print(nullptr));
    // Without a terminal there is no screen and no cursor: nothing is written.
    EXPECT_FALSE(console.Clear());
    EXPECT_FALSE(console.SetCursorPosition(1, 1));
    EXPECT_FALSE(console.Show());
  }
  close(pipeEnds[1]);
  // UTF-8 of U+00E9 is C3 A9 and of U+20AC is E2 82 AC.
  EXPECT_EQ(ReadAll(pipeEnds[0]), "100% \xc3\xa9\xe2\x82\xac %s\n");
  close(pipeEnds[0]);
}

TEST(LinuxConsole, ClearAndCursorOnATerminal)
{
  PTY pty;
  std::string output;
  {
    REDIRECT out(STDOUT_FILENO, pty.slave);
    XLINUXCONSOLE console;
    // Succeeds on a terminal but writes nothing: the expected output starts with the sequence of
    // Clear.
    EXPECT_TRUE(console.Show());
    EXPECT_TRUE(console.Clear());
    EXPECT_TRUE(console.SetCursorPosition(0, 0));
    // The column comes first and both count from 0, while the escape names the row first and
    // counts from 1: (9, 4) becomes 5;10.
    EXPECT_TRUE(console.SetCursorPosition(9, 4));
    EXPECT_FALSE(console.SetCursorPosition(-1, 4));
    EXPECT_TRUE(console.Print(XT("x")));
  }
  // Erase the display, home, then rows and columns counted from 1.
  EXPECT_EQ(pty.Output(), "\x1b[2J\x1b[H\x1b[1;1H\x1b[5;10Hx");
}

TEST(LinuxConsole, KeysArriveWithoutEnterOrEchoAndTheModeIsRestored)
{
  PTY pty;
  termios before;
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  // The terminal has to start in line mode with echo, or the comparison at the end could not show
  // that anything was restored.
  ASSERT_TRUE(before.c_lflag & ICANON);
  ASSERT_TRUE(before.c_lflag & ECHO);
  {
    // Declared before the console and so destroyed after it: standard input is still this terminal
    // while the console's destructor runs.
    REDIRECT in(STDIN_FILENO, pty.slave);
    XLINUXCONSOLE console;
    EXPECT_FALSE(console.IsKeyWaiting());
    EXPECT_EQ(console.ReadKey(), 0);
    // No line end is sent. In line mode the terminal would hold these bytes back, so reading them
    // proves that the console switched the mode.
    ASSERT_EQ(write(pty.master, "ab", 2), 2);
    // The bytes may take a moment to cross the terminal; 500 rounds of 10 ms give them up to 5
    // seconds before the read below fails the test.
    for (int wait = 0; wait < 500 && !console.IsKeyWaiting(); wait++)
    {
      usleep(10000);
    }
    EXPECT_EQ(console.ReadKey(), 'a');
    for (int wait = 0; wait < 500 && !console.IsKeyWaiting(); wait++)
    {
      usleep(10000);
    }
    EXPECT_EQ(console.ReadKey(), 'b');
    EXPECT_FALSE(console.IsKeyWaiting());
    EXPECT_EQ(console.ReadKey(), 0);
    // The keys were taken without being echoed to the terminal.
    EXPECT_EQ(ReadAll(pty.master), "");
  }
  termios after;
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}

TEST(LinuxConsole, KeysFromAPipe)
{
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(write(pipeEnds[1], "q", 1), 1);
  // With the only writer closed, the pipe holds one key followed by the end of the input.
  close(pipeEnds[1]);
  {
    REDIRECT in(STDIN_FILENO, pipeEnds[0]);
    XLINUXCONSOLE console;
    EXPECT_TRUE(console.IsKeyWaiting());
    EXPECT_EQ(console.ReadKey(), 'q');
    // At the end of the input nothing is waiting, so a wait for keys cannot spin on it.
    EXPECT_FALSE(console.IsKeyWaiting());
    EXPECT_EQ(console.ReadKey(), 0);
  }
  close(pipeEnds[0]);
}

TEST(LinuxConsole, MadeAndDeletedThroughTheFactory)
{
  XLINUXFACTORY factory;
  XCONSOLE* console = factory.CreateConsole();
  ASSERT_NE(console, nullptr);
  // The factory hands out the base type, so the cast checks that the terminal console is behind
  // it.
  EXPECT_NE(dynamic_cast<XLINUXCONSOLE*>(console), nullptr);
  EXPECT_TRUE(factory.DeleteConsole(console));
  EXPECT_FALSE(factory.DeleteConsole(nullptr));
}
