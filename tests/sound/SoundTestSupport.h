// What the sound tests share: the platform factory and a sound front end on openal-soft's output of
// the program's environment (null, a wave file, or none), trace capture, the fixture folder, waits for
// the real-time mixer, and the ffmpeg tool as the reference decoder.
#pragma once

#include "../foundation/TraceCapture.h"
#include "SNDFactory.h"
#include "SNDLinuxFactory.h"
#include "SNDOpenAL.h"
#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XMutexLock.h"
#include "XPath.h"
#include "XPublisher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace soundtest
{
inline std::string DataPath(const std::string& name)
{
  return std::string(OSTREL_TEST_DATA) + "/sound/" + name;
}

inline XPATH DataFolder()
{
  const std::string folder = std::string(OSTREL_TEST_DATA) + "/sound";
  return XPATH(folder.c_str());
}

inline XSTRING Wide(const std::string& text)
{
  return XSTRING(text.c_str());
}

// Runs the step until the condition holds, at most for the limit: the mixer runs in real time, so a test
// waits for what must happen instead of assuming how long it takes. The limit only ends a test that would
// wait for ever, far above what a loaded machine takes. True when it held.
inline bool WaitFor(
    const std::function<bool()>& condition, const std::function<void()>& step = [] {}, double seconds = 60.0)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > end)
      return false;
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline void Sleep(double seconds)
{
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The standard output of a command, as bytes.
inline std::vector<uint8_t> RunCommand(const std::string& command)
{
  std::vector<uint8_t> output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return output;
  uint8_t chunk[65536];
  size_t count = 0;
  while ((count = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
    output.insert(output.end(), chunk, chunk + count);
  pclose(pipe);
  return output;
}

// The ffmpeg tool's 16-bit decoding of the file (its first audio stream unless told otherwise).
inline std::vector<uint8_t> ReferencePCM(const std::string& file, const std::string& options = "")
{
  return RunCommand(std::string(OSTREL_FFMPEG) + " -v quiet -nostdin -i '" + DataPath(file) + "' " + options +
                    " -f s16le -acodec pcm_s16le -");
}

// The trace lines written since it was made, each without its line break.
class TRACEMARK
{
public:
  TRACEMARK() : start(Text().size()) {}

  std::vector<std::string> Lines() const
  {
    const std::string text = Text();
    std::vector<std::string> lines;
    for (size_t begin = std::min(start, text.size()); begin < text.size();)
    {
      size_t end = text.find('\n', begin);
      if (end == std::string::npos)
        end = text.size();
      lines.push_back(text.substr(begin, end - begin));
      begin = end + 1;
    }
    return lines;
  }

private:
  static std::string Text()
  {
    std::lock_guard<std::mutex> hold(tracecapture::TraceMutex());
    return tracecapture::TracedText();
  }

  size_t start;
};

// Platform factory and a front end made the way the process entry makes them, for one test.
class SOUNDFIXTURE : public ::testing::Test
{
protected:
  void SetUp() override
  {
    tracecapture::StartCapture();
    factory = NewFactory();
    XFACTORY::SetInstance(factory);
    MakeFrontEnd();
  }

  void TearDown() override
  {
    DeleteFrontEnd();
    XPUBLISHER::DelInstance();
    XFACTORY::SetInstance(nullptr);
    delete factory;
    XTRACE::SetSink(nullptr);
  }

  // The platform factory of the test; a fixture that watches what the sound system makes gives its own.
  virtual XLINUXFACTORY* NewFactory() { return new XLINUXFACTORY(); }

  void MakeFrontEnd()
  {
    frontend = new SNDLINUXFACTORY();
    SNDFACTORY::SetInstance(frontend);
    frontend->Ini();
  }

  void DeleteFrontEnd()
  {
    if (!frontend)
      return;
    frontend->End();
    SNDFACTORY::DelInstance();
    frontend = nullptr;
  }

  SNDOPENAL* OpenAL() const { return frontend->GetOpenAL(); }

  SNDELEMENT* Load(const char* name, bool stream = false)
  {
    return frontend->AddFile(DataFolder(), Wide(name).Get(), stream);
  }

  // Sweeps once a frame (about 5 ms) until the condition holds.
  bool SweepUntil(const std::function<bool()>& condition, double seconds = 60.0)
  {
    return WaitFor(
        condition, [this] { frontend->Sweep(); }, seconds);
  }

  XLINUXFACTORY* factory = nullptr;
  SNDLINUXFACTORY* frontend = nullptr;
};
} // namespace soundtest
