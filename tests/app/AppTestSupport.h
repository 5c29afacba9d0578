// What the window-layer tests share: the platform factory that the publisher needs, and the lines of
// the trace channel captured through its sink.
#pragma once

#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

class FactoryEnvironment : public ::testing::Environment
{
public:
  void SetUp() override { XFACTORY::SetInstance(&factory); }
  void TearDown() override { XFACTORY::SetInstance(nullptr); }

private:
  XLINUXFACTORY factory;
};

// Collects trace lines while it exists.
class TraceCapture
{
public:
  TraceCapture()
  {
    Lines().clear();
    Pending().clear();
    XTRACE::SetSink(Receive);
  }
  ~TraceCapture() { XTRACE::SetSink(nullptr); }

  std::vector<std::string> GetLines() const
  {
    std::lock_guard<std::mutex> lock(Mutex());
    return Lines();
  }

  bool Contains(const std::string& text) const
  {
    for (const std::string& line : GetLines())
    {
      if (line.find(text) != std::string::npos)
        return true;
    }
    return false;
  }

private:
  // The sink gets the text of a line, then its line feed in a call of its own.
  static void Receive(const char* text, size_t size)
  {
    std::lock_guard<std::mutex> lock(Mutex());
    if (size == 1 && text[0] == '\n')
    {
      Lines().push_back(Pending());
      Pending().clear();
      return;
    }
    Pending().append(text, size);
  }

  static std::mutex& Mutex()
  {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<std::string>& Lines()
  {
    static std::vector<std::string> lines;
    return lines;
  }
  static std::string& Pending()
  {
    static std::string pending;
    return pending;
  }
};
