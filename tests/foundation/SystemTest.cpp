// System services: the base answers, the byte-order and memory arithmetic, and the Linux
// class on this machine: hardware type, language, memory, commands, programs and processes.
#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XLinuxSystem.h"
#include "XString.h"
#include "XSystem.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// System whose answers the test sets.
class SCRIPTEDSYSTEM : public XSYSTEM
{
public:
  int32_t GetTypeHardware(int32_t*) override { return hardware; }
  uint16_t GetSO() override { return so; }
  // Both figures are handed over even when memoryRead is false, so a test can pair a failed read
  // with plausible numbers and show that the caller goes by the return value.
  bool GetMemoryInfo(uint32_t& total, uint32_t& free) override
  {
    total = memoryTotal;
    free = memoryFree;
    return memoryRead;
  }
  int32_t hardware = 0;
  uint16_t so = 0;
  uint32_t memoryTotal = 0;
  uint32_t memoryFree = 0;
  bool memoryRead = true;
};

class FACTORYSCOPE
{
public:
  explicit FACTORYSCOPE(XFACTORY* factory) { XFACTORY::SetInstance(factory); }
  ~FACTORYSCOPE() { XFACTORY::SetInstance(nullptr); }
};

// Sets or clears environment variables for one test and puts the former values back.
class ENVIRONMENT
{
public:
  // The values go back in reverse order, so a name set twice ends with its oldest value: after
  // LANG goes from A to B to C, the undo writes B first and then A.
  ~ENVIRONMENT()
  {
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
    {
      if (it->wasSet)
      {
        setenv(it->name.c_str(), it->value.c_str(), 1);
      }
      else
      {
        unsetenv(it->name.c_str());
      }
    }
  }
  void Set(const char* name, const char* value)
  {
    const char* old = getenv(name);
    // The former value is copied before the change below, because the pointer from getenv may not
    // survive a setenv. The wasSet flag keeps a variable that was set but empty apart from one
    // that was not set at all; the destructor restores the first and unsets the second.
    saved.push_back({name, old ? old : "", old != nullptr});
    if (value)
    {
      setenv(name, value, 1);
    }
    else
    {
      unsetenv(name);
    }
  }

private:
  struct SAVED
  {
    std::string name;
    std::string value;
    bool wasSet;
  };
  std::vector<SAVED> saved;
};

// A fresh folder for one test, removed with what the test put in it.
class TEMPFOLDER
{
public:
  TEMPFOLDER()
  {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/ostrel-system-XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    path = made ? made : "";
  }
  // Only plain entries one level deep are removed. rmdir fails on a folder that is not empty, so a
  // test that made a subfolder here would leave it behind.
  ~TEMPFOLDER()
  {
    for (const std::string& name : Names())
    {
      unlink((path + "/" + name).c_str());
    }
    rmdir(path.c_str());
  }
  // Reads the folder anew on each call and keeps the order readdir gives, which is not sorted.
  // Comparing the result with a list is therefore dependable only for a single entry.
  std::vector<std::string> Names() const
  {
    std::vector<std::string> names;
    if (DIR* folder = opendir(path.c_str()))
    {
      while (dirent* entry = readdir(folder))
      {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
        {
          names.push_back(name);
        }
      }
      closedir(folder);
    }
    return names;
  }
  std::string path;
};

// Collects the trace lines written while it lives.
class TRACECAPTURE
{
public:
  // The collected text is static and shared by all captures, so each new one starts by emptying
  // it. Captures must not be nested: the inner one would clear the outer one's text and, when it
  // ends, remove the sink for both.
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

// The same text as XCHAR, for ASCII and UTF-8 test texts.
std::u16string Wide(const std::string& text)
{
  // The return statement builds a separate u16string, because the XSTRING and its buffer end with
  // this function. Callers keep that result in a variable while they pass its c_str().
  XSTRING string;
  string.ConvertFromUTF8(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
  return std::u16string(string.Get());
}

// Follows the /proc link to the program file of a process. readlink adds no terminating zero, so
// the string is built from the returned size; a failure, for instance because the process has
// gone, gives an empty string.
std::string ExePath(int32_t pid)
{
  char target[4096];
  ssize_t size = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof(target) - 1);
  return size > 0 ? std::string(target, static_cast<size_t>(size)) : std::string();
}

// The mode counts only when the target is created, and the umask can narrow it. The tests use it
// to make a copy that can be executed (0755) or one that cannot (0644).
bool CopyFile(const std::string& from, const std::string& to, mode_t mode)
{
  int source = open(from.c_str(), O_RDONLY);
  int target = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  bool copied = source != -1 && target != -1;
  char block[65536];
  ssize_t size = 0;
  // The copied flag is tested first, so nothing more is read after a failed or short write, or
  // when either file did not open.
  while (copied && (size = read(source, block, sizeof(block))) > 0)
  {
    copied = write(target, block, static_cast<size_t>(size)) == size;
  }
  if (source != -1)
  {
    close(source);
  }
  if (target != -1)
  {
    close(target);
  }
  // A size of 0 means that the loop reached the end of the source; a read error leaves -1 there
  // and makes the copy a failure.
  return copied && size == 0;
}

// Polls a condition for up to half a minute: a started program needs a moment to appear.
template <typename CONDITION> bool Eventually(CONDITION condition)
{
  // 3000 rounds of 10 ms make the 30 seconds. The condition is tried before the first pause, so
  // one that already holds costs no wait. It may also store results through its captures, as the
  // search for a process id does.
  for (int wait = 0; wait < 3000; wait++)
  {
    if (condition())
    {
      return true;
    }
    usleep(10000);
  }
  return false;
}
} // namespace

TEST(SystemBase, AnswersOfAnUnknownMachine)
{
  XSYSTEM system;
  // The presets of 5 and 9 show which arguments the base class writes: the subtype and the exit
  // code keep their values, while the two memory figures are set to 0 although the call fails.
  int32_t subType = 5;
  EXPECT_EQ(system.GetTypeHardware(&subType), 0);
  EXPECT_EQ(subType, 5);
  EXPECT_EQ(system.GetSO(), 0);
  EXPECT_EQ(system.GetLanguage(), 65);
  uint32_t total = 9;
  uint32_t free = 9;
  EXPECT_FALSE(system.GetMemoryInfo(total, free));
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(free, 0u);
  int32_t code = 9;
  EXPECT_FALSE(system.MakeCommand(XT("true"), &code));
  EXPECT_EQ(code, 9);
  EXPECT_FALSE(system.ExecuteApplication(XT("/bin/true"), XT(""), false));
  EXPECT_FALSE(system.IsApplicationRunning(XT("init"), &code));
  EXPECT_FALSE(system.ShutDown(3));
  EXPECT_FALSE(system.HardwareUseLittleEndian());
  EXPECT_EQ(system.GetFreeMemoryPercent(), 0);
}

TEST(SystemBase, LittleEndianHardwareTypes)
{
  // The index is the hardware type, so types 1, 2, 4, 5 and 7 count as little-endian. The value -1
  // lies outside the table and is checked after the loop.
  const bool littleEndian[] = {false, true, true, false, true, true, false, true, false, false};
  for (int32_t type = 0; type < 10; type++)
  {
    SCRIPTEDSYSTEM system;
    system.hardware = type;
    EXPECT_EQ(system.HardwareUseLittleEndian(), littleEndian[type]) << "type " << type;
  }
  SCRIPTEDSYSTEM system;
  system.hardware = -1;
  EXPECT_FALSE(system.HardwareUseLittleEndian());
}

TEST(SystemBase, IsSOLooksAtTheLowSixteenBitsOfTheMask)
{
  SCRIPTEDSYSTEM system;
  // 0x0103 has bits 0x0100, 0x0002 and 0x0001. The mask 0x10000 is 0 in its low sixteen bits and
  // matches nothing, while 0x10100 is cut to 0x0100 and matches.
  system.so = 0x0103;
  EXPECT_TRUE(system.IsSO(0x0100));
  EXPECT_TRUE(system.IsSO(0x0001));
  EXPECT_FALSE(system.IsSO(0x0004));
  EXPECT_FALSE(system.IsSO(0x10000));
  EXPECT_TRUE(system.IsSO(0x10100));
  system.so = 0;
  EXPECT_FALSE(system.IsSO(0xFFFF));
}

// For 2 of 3 the result is 200 / 3, cut to 66, and 3999999999 of 4000000000 stays at 99 instead of
// rounding up to 100. Free times 100 does not fit 32 bits for the large figures. The last case
// would be 50 percent by its numbers but gives 0 because the read failed.
TEST(SystemBase, FreeMemoryPercent)
{
  struct CASE
  {
    uint32_t total;
    uint32_t free;
    bool read;
    int32_t percent;
  };
  // Whole percentages, cut; figures near 2^32 KiB must not overflow; a total of 0 answers 0.
  for (CASE test : {CASE{1000, 250, true, 25}, CASE{3, 2, true, 66}, CASE{4000000000u, 3999999999u, true, 99},
                    CASE{4294967295u, 4294967295u, true, 100}, CASE{0, 0, true, 0}, CASE{0, 50, true, 0},
                    CASE{1000, 500, false, 0}})
  {
    SCRIPTEDSYSTEM system;
    system.memoryTotal = test.total;
    system.memoryFree = test.free;
    system.memoryRead = test.read;
    EXPECT_EQ(system.GetFreeMemoryPercent(), test.percent) << test.total << " " << test.free;
  }
}

TEST(LinuxSystem, LittleEndianPCOnThisMachine)
{
  XLINUXSYSTEM system;
  int32_t subType = 0;
  uint16_t probe = 1;
  // The value 1 in sixteen bits has its 1 in the first byte only on a little-endian machine. The
  // ASSERT below ends the test otherwise, since the expected type depends on it.
  bool little = *reinterpret_cast<uint8_t*>(&probe) == 1;
  ASSERT_TRUE(little) << "these tests expect a little-endian machine";
  EXPECT_EQ(system.GetTypeHardware(&subType), 1);
  EXPECT_EQ(subType, -1);
  EXPECT_EQ(system.GetTypeHardware(nullptr), 1);
  EXPECT_TRUE(system.HardwareUseLittleEndian());
  EXPECT_EQ(system.GetSO(), 0);
  EXPECT_FALSE(system.IsSO(0xFFFF));
}

// LC_ALL goes before LC_MESSAGES, and that before LANG; an empty value is passed over like an
// unset one, so "", "" and ca_ES.UTF-8 give 9. Territory, encoding and modifier do not hinder the
// match, as gl_ES@euro shows. Both "C" and a language such as ja_JP end at 65, the base class's
// answer.
TEST(LinuxSystem, LanguageFromTheLocaleEnvironment)
{
  struct CASE
  {
    const char* all;
    const char* messages;
    const char* lang;
    int32_t code;
  };
  for (CASE test : {
           CASE{nullptr, nullptr, "de_DE.UTF-8", 24},
           CASE{nullptr, nullptr, "es_ES", 53},
           CASE{nullptr, nullptr, "gl_ES@euro", 22},
           CASE{nullptr, nullptr, "eu", 5},
           CASE{nullptr, nullptr, "nb_NO.UTF-8", 44},
           CASE{nullptr, nullptr, "C", 65},
           CASE{nullptr, nullptr, "C.UTF-8", 65},
           CASE{nullptr, nullptr, "POSIX", 65},
           CASE{nullptr, nullptr, "ja_JP.UTF-8", 65},
           CASE{nullptr, nullptr, "", 65},
           CASE{nullptr, nullptr, nullptr, 65},
           CASE{nullptr, "fr_FR.UTF-8", "en_GB.UTF-8", 21},
           CASE{"pt_BR.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8", 47},
           CASE{"", "", "ca_ES.UTF-8", 9},
           CASE{"", "", "tr_TR", 59},
       })
  {
    // Made inside the loop, so every case starts from the real environment again. The system
    // object comes after the three settings and so sees them whether it reads them when made or
    // when asked.
    ENVIRONMENT environment;
    environment.Set("LC_ALL", test.all);
    environment.Set("LC_MESSAGES", test.messages);
    environment.Set("LANG", test.lang);
    XLINUXSYSTEM system;
    EXPECT_EQ(system.GetLanguage(), test.code) << (test.lang ? test.lang : "(unset)");
  }
}

TEST(LinuxSystem, MemoryFiguresMatchThePhysicalPages)
{
  XLINUXSYSTEM system;
  uint32_t total = 0;
  uint32_t free = 0;
  ASSERT_TRUE(system.GetMemoryInfo(total, free));
  // The cast makes the product 64 bits wide before the division: 2097152 pages of 4096 bytes are 8
  // GiB, which gives 8388608 KiB. A total beyond 32 bits is expected to be held at UINT32_MAX.
  uint64_t pagesKiB = static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / 1024;
  EXPECT_EQ(total, pagesKiB > UINT32_MAX ? UINT32_MAX : pagesKiB);
  EXPECT_GT(free, 0u);
  EXPECT_LE(free, total);
  int32_t percent = system.GetFreeMemoryPercent();
  EXPECT_GT(percent, 0);
  EXPECT_LE(percent, 100);
}

TEST(LinuxSystem, CommandsRunThroughTheShellAndGiveTheirExitCode)
{
  struct CASE
  {
    const XCHAR* command;
    int32_t code;
  };
  // Harmless constant commands only. A command ended by a signal reports 128 + the signal,
  // as the shell does; UTF-8 reaches the shell intact (C3 A9 is U+00E9).
  for (CASE test :
       {CASE{XT("true"), 0}, CASE{XT("false"), 1}, CASE{XT("exit 3"), 3}, CASE{XT("exit 255"), 255},
        CASE{XT("kill -9 $$"), 137}, CASE{XT("[ \"\u00e9\" = \"$(printf '\\303\\251')\" ]"), 0},
        CASE{XT("no-such-command-in-any-path 2>/dev/null"), 127}})
  {
    XLINUXSYSTEM system;
    // No command can exit with -1, so a code that was never written would show. MakeCommand
    // answers true even for a command that fails: its result tells that the command ran, and the
    // code tells how it ended, such as 127 from the shell for an unknown command.
    int32_t code = -1;
    ASSERT_TRUE(system.MakeCommand(test.command, &code)) << "code " << test.code;
    EXPECT_EQ(code, test.code);
  }
  XLINUXSYSTEM system;
  EXPECT_TRUE(system.MakeCommand(XT("exit 4"), nullptr));
  EXPECT_FALSE(system.MakeCommand(nullptr, nullptr));
}

class LinuxSystemPrograms : public ::testing::Test
{
protected:
  // Starting a program needs the global factory, as the last check of
  // ProgramThatCannotStartIsAFailure shows. The instance points at a member of this fixture, so
  // TearDown clears it before that member is destroyed.
  void SetUp() override { XFACTORY::SetInstance(&factory); }
  void TearDown() override { XFACTORY::SetInstance(nullptr); }
  XLINUXFACTORY factory;
  XLINUXSYSTEM system;
  TEMPFOLDER folder;
};

TEST_F(LinuxSystemPrograms, ParametersReachTheProgramAsOneArgumentNoShellReadsThem)
{
  // A shell would split this, run the commands in it, redirect and expand; the program gets
  // it unchanged as its one argument and makes exactly one file of that name.
  const std::string name = "a b;touch c|d&e $(touch f)`touch g` >h *'i'\"j\"";
  std::u16string params = Wide(folder.path + "/" + name);
  ASSERT_TRUE(system.ExecuteApplication(XT("/usr/bin/touch"), params.c_str(), false));
  // The call may return before touch has made its file, hence the polling.
  ASSERT_TRUE(Eventually([&] { return !folder.Names().empty(); }));
  // Gives stray files such as f or g, which a shell would have made from the same text, time to
  // appear before the whole listing is compared.
  usleep(200000);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{name});
}

TEST_F(LinuxSystemPrograms, ProgramThatCannotStartIsAFailure)
{
  std::string text = folder.path + "/notes.txt";
  // The second source is tried only if the first cannot be copied. Mode 0644 sets no execute bit,
  // and that is what makes this case fail.
  ASSERT_TRUE(CopyFile("/etc/hostname", text, 0644) || CopyFile("/etc/passwd", text, 0644));
  std::string missing = folder.path + "/missing";
  // No such file; a folder; a file that is no program (not executable): nothing starts.
  for (const std::string& path : {missing, folder.path, text})
  {
    std::u16string program = Wide(path);
    EXPECT_FALSE(system.ExecuteApplication(program.c_str(), XT(""), false)) << path;
  }
  EXPECT_FALSE(system.ExecuteApplication(nullptr, XT(""), false));
  // Without a global factory even an existing program is not started. This comes last because the
  // cases above need the instance.
  XFACTORY::SetInstance(nullptr);
  EXPECT_FALSE(system.ExecuteApplication(XT("/usr/bin/true"), XT(""), false));
}

TEST_F(LinuxSystemPrograms, RunningProgramIsFoundByItsNameInsideAPathIgnoringCase)
{
  // The process id in the name keeps the probe apart from other programs and from another run of
  // these tests at the same time.
  std::string probeName = "OstrelProbe" + std::to_string(getpid());
  std::string probe = folder.path + "/" + probeName;
  ASSERT_TRUE(CopyFile("/usr/bin/sleep", probe, 0755));
  std::u16string program = Wide(probe);
  // If an ASSERT ends the test before the kill below, the probe still stops by itself after 60
  // seconds.
  ASSERT_TRUE(system.ExecuteApplication(program.c_str(), XT("60"), false));

  // The executable name only has to occur in the text: a longer path in other letter case.
  std::string upper = "/ELSEWHERE/" + probeName + ".BIN";
  for (char& c : upper)
  {
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  }
  std::u16string query = Wide(upper);
  int32_t pid = 0;
  ASSERT_TRUE(Eventually([&] { return system.IsApplicationRunning(query.c_str(), &pid); }));
  // Only the process this test started is ended, by its id.
  ASSERT_EQ(ExePath(pid), probe);

  struct CASE
  {
    std::string text;
    bool found;
  };
  // The name counts as a whole file name: at the start or after a separator, and not running
  // on into more letters or digits.
  for (const CASE& test :
       {CASE{probeName, true}, CASE{"c:\\games\\" + probeName + ".exe", true},
        CASE{probeName + " --fast", true}, CASE{"x" + probeName, false}, CASE{"/games/no" + probeName, false},
        CASE{probeName + "9", false}, CASE{probeName + "s.exe", false}})
  {
    std::u16string text = Wide(test.text);
    // A search that finds nothing must leave the id alone, so -1 is expected back for those cases.
    int32_t found = -1;
    EXPECT_EQ(system.IsApplicationRunning(text.c_str(), &found), test.found) << test.text;
    EXPECT_EQ(found, test.found ? pid : -1) << test.text;
  }

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_TRUE(Eventually([&] { return !system.IsApplicationRunning(query.c_str(), nullptr); }));
  // The ended program is reaped: no zombie is left in the process table.
  std::string entry = "/proc/" + std::to_string(pid);
  struct stat status;
  // A zombie keeps its /proc entry until its parent collects it, so stat starts to fail only once
  // the process has been reaped.
  EXPECT_TRUE(Eventually([&] { return stat(entry.c_str(), &status) != 0; }));
}

TEST(LinuxSystem, OwnProcessIsRunningAndUnknownNamesAreNot)
{
  XLINUXSYSTEM system;
  std::string own = ExePath(getpid());
  ASSERT_FALSE(own.empty());
  for (char& c : own)
  {
    // Lower case here and upper case in the probe test cover both directions of the comparison.
    // The cast is needed because tolower is undefined for negative char values.
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  }
  std::u16string query = Wide(own);
  EXPECT_TRUE(system.IsApplicationRunning(query.c_str(), nullptr));
  int32_t pid = 0;
  EXPECT_TRUE(system.IsApplicationRunning(query.c_str(), &pid));
  EXPECT_GT(pid, 0);

  // The preset -7 must survive an unknown name, an empty text and a null pointer alike.
  pid = -7;
  EXPECT_FALSE(system.IsApplicationRunning(XT("\u00a7\u00a7\u00a7"), &pid));
  EXPECT_EQ(pid, -7);
  EXPECT_FALSE(system.IsApplicationRunning(XT(""), &pid));
  EXPECT_FALSE(system.IsApplicationRunning(nullptr, &pid));
  EXPECT_EQ(pid, -7);
}

TEST(LinuxSystem, ShuttingDownIsNotSupported)
{
  XLINUXSYSTEM system;
  // Reboot, log off, power off, and types that ask for nothing known: none is done.
  for (int32_t type : {1, 2, 3, 4, -1, 1000})
  {
    // A new capture for each type empties the text, so the comparison sees exactly one line.
    TRACECAPTURE trace;
    EXPECT_FALSE(system.ShutDown(type)) << "type " << type;
    EXPECT_EQ(trace.text, "XLINUXSYSTEM::ShutDown: not supported (type " + std::to_string(type) + ")\n");
  }
  // Type 0 is refused as well, but without a trace line.
  TRACECAPTURE trace;
  EXPECT_FALSE(system.ShutDown(0));
  EXPECT_EQ(trace.text, "");
}

TEST(LinuxSystem, MadeAndDeletedThroughTheFactory)
{
  XLINUXFACTORY factory;
  XSYSTEM* system = factory.CreateSystem();
  ASSERT_NE(system, nullptr);
  // The base class answers false here, so true shows that the factory made the Linux class behind
  // the base pointer.
  EXPECT_TRUE(system->HardwareUseLittleEndian());
  EXPECT_TRUE(factory.DeleteSystem(system));
  EXPECT_FALSE(factory.DeleteSystem(nullptr));
}
