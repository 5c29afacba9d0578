#include "XLinuxSystem.h"

#include "XFactory.h"
#include "XFile.h"
#include "XLinuxSignalStack.h"
#include "XString.h"
#include "XTrace.h"

#include <bit>       // Required for: std::endian
#include <cerrno>    // Required for: errno, EINTR, EACCES, EPERM
#include <cstdio>    // Required for: snprintf()
#include <cstdlib>   // Required for: getenv(), system(), strtol()
#include <cstring>   // Required for: strncmp(), strcmp(), strchr(), strrchr(), strcspn(), strspn(), memcpy()
#include <dirent.h>  // Required for: opendir(), readdir(), closedir()
#include <fcntl.h>   // Required for: open()
#include <memory>    // Required for: std::unique_ptr
#include <pthread.h> // Required for: pthread_create() of the child reaper
#include <spawn.h>   // Required for: posix_spawn()
#include <sys/sysinfo.h> // Required for: sysinfo()
#include <sys/wait.h>    // Required for: waitpid(), WIFEXITED(), WEXITSTATUS()
#include <unistd.h>      // Required for: read(), readlink(), close()

extern char** environ;

namespace
{
// Codes of the languages the system knows, by the ISO 639-1 name a locale starts with.
struct LANGUAGECODE
{
  char iso[3];
  int32_t code;
};

const LANGUAGECODE languageCodes[] = {
    {"ca", 9},  // Catalan
    {"cs", 13}, // Czech
    {"da", 14}, // Danish
    {"de", 24}, // German
    {"en", 16}, // English
    {"es", 53}, // Spanish
    {"fi", 20}, // Finnish
    {"fr", 21}, // French
    {"it", 34}, // Italian
    {"no", 44}, // Norwegian
    {"nb", 44}, // Norwegian Bokmal
    {"nn", 44}, // Norwegian Nynorsk
    {"pt", 47}, // Portuguese
    {"ru", 49}, // Russian
    {"sk", 51}, // Slovak
    {"tr", 59}, // Turkish
    {"eu", 5},  // Basque
    {"gl", 22}, // Galician
};

const int32_t unknownLanguage = 65;

// UTF-8 form of a wide text for the operating system; null when it cannot be made.
std::unique_ptr<char[]> CreateUTF8(const XCHAR* text)
{
  XSTRING string(text);
  int size = string.GetUTF8Size();
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size + 1]);
  if (!buffer)
  {
    return nullptr;
  }
  buffer[0] = 0;
  int count = 0;
  string.ConvertToUTF8(reinterpret_cast<uint8_t*>(buffer.get()), count);
  return buffer;
}

// Value of one "Name:   value kB" line of the kernel's memory figures.
bool FindMemoryField(const char* text, const char* name, uint64_t& value)
{
  size_t nameSize = strlen(name);
  for (const char* line = text; *line;)
  {
    if (!strncmp(line, name, nameSize))
    {
      const char* cursor = line + nameSize;
      while (*cursor == ' ' || *cursor == '\t')
      {
        cursor++;
      }
      if (*cursor < '0' || *cursor > '9')
      {
        return false;
      }
      value = 0;
      for (; *cursor >= '0' && *cursor <= '9'; cursor++)
      {
        // Saturate rather than wrap on an absurd figure.
        value = (value > (UINT64_MAX - 9) / 10) ? UINT64_MAX : value * 10 + (*cursor - '0');
      }
      return true;
    }
    const char* end = strchr(line, '\n');
    if (!end)
    {
      break;
    }
    line = end + 1;
  }
  return false;
}

uint32_t SaturateToDWord(uint64_t value)
{
  return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

// Waits for a started program so that it does not linger as a zombie once it ends.
void* ReapChild(void* param)
{
  // Like every thread of the platform layer, it has a signal stack for the crash report.
  const XLINUXSIGNALSTACK signalstack;
  pid_t pid = static_cast<pid_t>(reinterpret_cast<intptr_t>(param));
  int status = 0;
  while (waitpid(pid, &status, 0) == -1 && errno == EINTR)
  {
  }
  return nullptr;
}

// Executable file name of a running process: the name of its program file, or its command
// name when the program file may not be read; false for kernel threads and ended processes.
bool GetProcessName(const char* pid, char* name, size_t size)
{
  char path[64];
  char target[4096];
  snprintf(path, sizeof(path), "/proc/%s/exe", pid);
  ssize_t length = readlink(path, target, sizeof(target) - 1);
  if (length > 0)
  {
    target[length] = 0;
    // The kernel marks a program file removed since the start; its name is what counts.
    static const char deleted[] = " (deleted)";
    size_t deletedSize = sizeof(deleted) - 1;
    if (static_cast<size_t>(length) > deletedSize && !strcmp(target + length - deletedSize, deleted))
    {
      target[length - deletedSize] = 0;
    }
    const char* slash = strrchr(target, '/');
    const char* fileName = slash ? slash + 1 : target;
    size_t nameLength = strnlen(fileName, size - 1);
    memcpy(name, fileName, nameLength);
    name[nameLength] = 0;
    return nameLength != 0;
  }
  if (errno != EACCES && errno != EPERM)
  {
    return false;
  }
  snprintf(path, sizeof(path), "/proc/%s/comm", pid);
  int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file == -1)
  {
    return false;
  }
  ssize_t nameSize = read(file, name, size - 1);
  close(file);
  if (nameSize <= 0)
  {
    return false;
  }
  name[nameSize] = 0;
  if (name[nameSize - 1] == '\n')
  {
    name[nameSize - 1] = 0;
  }
  return name[0] != 0;
}
// True when name occurs in text, ignoring case, as a whole file name: at the start of the text
// or of a path part, and not running on into more letters or digits. "sleep" is found in
// "/BIN/SLEEP", "sleep.exe" and "sleep 60", but not in "nosleep" or "sleeper"; a program named
// "t" is not found in every text holding a 't'.
bool ContainsFileName(const XSTRING& text, const XSTRING& name)
{
  const XCHAR* characters = text.Get();
  for (int index = text.Find(name, true, 0); index != -1; index = text.Find(name, true, index + 1))
  {
    XCHAR before = index ? characters[index - 1] : XCHAR('/');
    int end = index + name.GetSize();
    XCHAR after = end < text.GetSize() ? characters[end] : XCHAR(0);
    if ((before == '/' || before == '\\') && !XSTRING::Character_IsAlpha(after) &&
        !XSTRING::Character_IsDigit(after))
    {
      return true;
    }
  }
  return false;
}
} // namespace

int32_t XLINUXSYSTEM::GetTypeHardware(int32_t* subType)
{
  if (subType)
  {
    *subType = -1;
  }
  return std::endian::native == std::endian::little ? 1 : 0;
}

int32_t XLINUXSYSTEM::GetLanguage()
{
  const char* locale = nullptr;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
  {
    locale = getenv(variable);
    if (locale && locale[0])
    {
      break;
    }
  }
  if (!locale)
  {
    return unknownLanguage;
  }
  // The language is the part before the territory, codeset or modifier: "pt_BR.UTF-8" is "pt".
  size_t length = strcspn(locale, "_.@");
  if (length != 2)
  {
    return unknownLanguage;
  }
  char iso[3] = {static_cast<char>(locale[0] | 0x20), static_cast<char>(locale[1] | 0x20), 0};
  for (const LANGUAGECODE& language : languageCodes)
  {
    if (!strcmp(language.iso, iso))
    {
      return language.code;
    }
  }
  return unknownLanguage;
}

bool XLINUXSYSTEM::GetMemoryInfo(uint32_t& total, uint32_t& free)
{
  total = 0;
  free = 0;

  char text[8192];
  ssize_t size = -1;
  int file = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (file != -1)
  {
    size = read(file, text, sizeof(text) - 1);
    close(file);
  }
  uint64_t totalKiB = 0;
  uint64_t freeKiB = 0;
  if (size > 0)
  {
    text[size] = 0;
    if (FindMemoryField(text, "MemTotal:", totalKiB) && FindMemoryField(text, "MemAvailable:", freeKiB))
    {
      total = SaturateToDWord(totalKiB);
      free = SaturateToDWord(freeKiB);
      return true;
    }
  }

  // Without the kernel's figures file (no /proc mounted), the system call still answers.
  struct sysinfo info;
  if (sysinfo(&info) != 0)
  {
    return false;
  }
  total = SaturateToDWord(static_cast<uint64_t>(info.totalram) * info.mem_unit / 1024);
  free = SaturateToDWord(static_cast<uint64_t>(info.freeram) * info.mem_unit / 1024);
  return true;
}

bool XLINUXSYSTEM::MakeCommand(const XCHAR* command, int32_t* result)
{
  if (!command)
  {
    return false;
  }
  std::unique_ptr<char[]> text = CreateUTF8(command);
  if (!text)
  {
    return false;
  }
  int status = system(text.get());
  if (status == -1)
  {
    return false;
  }
  int32_t code = 0;
  if (WIFEXITED(status))
  {
    code = WEXITSTATUS(status);
  }
  else if (WIFSIGNALED(status))
  {
    code = 128 + WTERMSIG(status);
  }
  if (result)
  {
    *result = code;
  }
  return true;
}

bool XLINUXSYSTEM::ExecuteApplication(const XCHAR* path, const XCHAR* params, bool)
{
  if (!path)
  {
    return false;
  }
  XFACTORY* factory = XFACTORY::GetInstance();
  if (!factory)
  {
    return false;
  }
  XFILE* file = factory->CreateFile();
  if (!file)
  {
    return false;
  }
  bool exists = file->Open(path, true);
  if (exists)
  {
    file->Close();
  }
  factory->DeleteFile(file);
  if (!exists)
  {
    return false;
  }

  std::unique_ptr<char[]> program = CreateUTF8(path);
  std::unique_ptr<char[]> argument = (params && params[0]) ? CreateUTF8(params) : nullptr;
  if (!program || (params && params[0] && !argument))
  {
    return false;
  }
  char* argv[] = {program.get(), argument.get(), nullptr};
  pid_t pid = 0;
  // A start that fails (a file that is no program, no right to run it) is a failure.
  if (posix_spawn(&pid, program.get(), nullptr, nullptr, argv, environ) != 0)
  {
    return false;
  }

  pthread_attr_t attributes;
  pthread_t reaper;
  if (!pthread_attr_init(&attributes))
  {
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_create(&reaper, &attributes, ReapChild, reinterpret_cast<void*>(static_cast<intptr_t>(pid)));
    pthread_attr_destroy(&attributes);
  }
  return true;
}

bool XLINUXSYSTEM::IsApplicationRunning(const XCHAR* name, int32_t* id)
{
  if (!name)
  {
    return false;
  }
  DIR* processes = opendir("/proc");
  if (!processes)
  {
    return false;
  }
  XSTRING text(name);
  bool found = false;
  while (dirent* entry = readdir(processes))
  {
    const char* pid = entry->d_name;
    if (!pid[0] || strspn(pid, "0123456789") != strlen(pid))
    {
      continue;
    }
    char exe[256];
    if (!GetProcessName(pid, exe, sizeof(exe)))
    {
      continue;
    }
    XSTRING exeName;
    if (!exeName.ConvertFromUTF8(reinterpret_cast<const uint8_t*>(exe), static_cast<int>(strlen(exe))))
    {
      continue;
    }
    if (ContainsFileName(text, exeName))
    {
      found = true;
      if (id)
      {
        *id = static_cast<int32_t>(strtol(pid, nullptr, 10));
      }
    }
  }
  closedir(processes);
  return found;
}

bool XLINUXSYSTEM::ShutDown(int32_t type)
{
  if (type == 0)
  {
    return false;
  }
  XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLINUXSYSTEM::ShutDown: not supported (type %d)"), type);
  return false;
}
