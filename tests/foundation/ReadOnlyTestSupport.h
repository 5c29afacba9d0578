// Files and folders that stay read-only to the code under test even when the tests run as root.
// Root writes any file and searches any folder through its capabilities to override file modes:
// the helpers here take those away from the test's own thread for a while, or from a program the
// test starts, so that the modes hold as they hold for any other user. For other users they change
// nothing.
#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>

namespace readonlytest
{
// The capabilities by which root passes over file modes.
inline constexpr int OVERRIDES[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

// Folders 0555 and files 0444, the path itself and everything below it; or, when readOnly is false,
// back to 0755 and 0644. Whether every mode was set.
inline bool SetReadOnly(const std::filesystem::path& path, bool readOnly)
{
  namespace fs = std::filesystem;
  std::error_code error;
  bool done = true;
  const auto set = [&](const fs::path& item)
  {
    const bool folder = fs::is_directory(fs::symlink_status(item, error));
    const fs::perms mode = fs::perms(folder ? (readOnly ? 0555 : 0755) : (readOnly ? 0444 : 0644));
    fs::permissions(item, mode, fs::perm_options::replace, error);
    done = done && !error;
  };
  set(path);
  if (fs::is_directory(fs::symlink_status(path, error)))
  {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path, error))
      set(entry.path());
  }
  return done && !error;
}

// While it lives, the calling thread works without the override capabilities (they stay permitted,
// and come back when it ends). Capabilities belong to each thread: other threads keep theirs.
class WITHOUTOVERRIDE
{
public:
  WITHOUTOVERRIDE()
  {
    if (geteuid() != 0)
    {
      active = true;
      return;
    }
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    if (syscall(SYS_capget, &header, saved) != 0)
      return;
    __user_cap_data_struct lowered[_LINUX_CAPABILITY_U32S_3] = {saved[0], saved[1]};
    for (int capability : OVERRIDES)
      lowered[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    active = syscall(SYS_capset, &header, lowered) == 0;
    restore = active;
  }
  ~WITHOUTOVERRIDE()
  {
    if (restore)
      syscall(SYS_capset, &header, saved);
  }
  WITHOUTOVERRIDE(const WITHOUTOVERRIDE&) = delete;
  WITHOUTOVERRIDE& operator=(const WITHOUTOVERRIDE&) = delete;

  // Whether modes now hold for this thread.
  bool IsActive() const { return active; }

private:
  __user_cap_header_struct header = {};
  __user_cap_data_struct saved[_LINUX_CAPABILITY_U32S_3] = {};
  bool active = false;
  bool restore = false;
};

// For a child process between fork and exec: the program it runs will lack the override
// capabilities, root or not. Only system calls, as a child of a threaded process may make. Whether
// they are gone.
inline bool DropOverridesForProgram()
{
  if (geteuid() != 0)
    return true;
  for (int capability : OVERRIDES)
  {
    if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
      return false;
  }
  return true;
}
} // namespace readonlytest
