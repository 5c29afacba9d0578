// The per-frame rendering counters and the periodic frame-statistics trace line. They sit below the
// scene graph and the renderer, which both add to them, so that counting a draw or a node needs neither
// the other's headers. Main thread only, apart from the node count.
#pragma once

#include "XBase.h"

// Frame rates the average is taken over.
constexpr int GRPFRAMESTATISTICS_RATEWINDOW = 9;

// The per-frame counters (StartFrame zeroes them) and the frame counts. The drawing code of other
// classes adds to them directly.
struct GRPFRAMECOUNTERS
{
  uint32_t totalframes;    // every frame since start
  uint32_t intervalframes; // frames since the last statistics line
  int32_t passes;          // P
  int32_t scenes;          // scenes rendered
  int32_t programs;        // S: program selections
  int32_t bufferbinds;     // B: vertex buffer binds
  int32_t texturebinds;    // T
  int32_t statechanges;    // R
  int32_t m;               // M: reported, incremented by nothing
  int32_t faces;           // F: index count / 3 per draw
  int32_t drawcalls;       // Dc
  int32_t nodeupdates;     // node updates
  int32_t elementslisted;  // E, second number
  int32_t elementsskipped; // subtracted for E's first number
};

class GRPFRAMESTATISTICS
{
public:
  GRPFRAMESTATISTICS() = delete;

  // Zeroes the per-frame counters and counts one more frame.
  static void StartFrame();
  static GRPFRAMECOUNTERS& GetCounters();
  // N: nodes count themselves from any thread (loaders build them off the main thread), so their
  // counter is kept apart from the main thread's.
  static void AddNodes(int32_t count);
  static int32_t GetNodes();
  // Once the statistics interval has passed: computes frame time, rate and average rate and writes
  // the statistics line (when output is on), then starts a new interval.
  static void Write();
  static void SetInterval(int32_t seconds);
  static void SetOutput(bool on);
  static void DeleteTimer();
  // Milliseconds per frame, frames per second and the mean of the rate window, of the last interval.
  static double GetFrameTime();
  static uint32_t GetFrameRate();
  static double GetAverageFrameRate();
};
