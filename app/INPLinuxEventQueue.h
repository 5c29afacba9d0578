// The key and button events of one window, kept between two polls of the input devices: the X server
// sends each press and release as it happens, and a device that polls once a frame reads from them
// what went down and up since its last poll, taps shorter than a frame included.
#pragma once

#include "XBase.h"

#include <deque>
#include <vector>

class INPBUTTON;

// The kinds of event kept, each in a queue of its own: the keyboard takes the keys, the mouse the
// buttons.
constexpr int32_t INPLINUXEVENT_KEY = 0;
constexpr int32_t INPLINUXEVENT_BUTTON = 1;
// Events kept of each kind. A window nobody polls is sent events all the same: past this many the
// oldest go, so a screen no device polls any more keeps a bounded queue.
constexpr size_t INPLINUXEVENTQUEUE_CAPACITY = 1024;

class INPLINUXEVENTQUEUE
{
public:
  // One press or release: the X keycode or button number, and Xlib's serial of the event (the last
  // request the server had read from this connection when it sent the event).
  struct EVENT
  {
    bool down;
    uint32_t code;
    unsigned long serial;
  };

  // Keeps the event at the end of its kind's queue; false, keeping nothing, for an unknown kind.
  bool Add(int32_t kind, const EVENT& event);
  // Moves the events of that kind the server sent before the request numbered `before` to the end of
  // `taken`, oldest first; later ones stay for the next poll.
  void Take(int32_t kind, unsigned long before, std::vector<EVENT>& taken);
  // Drops every event of every kind.
  void Clear();
  // How many events of that kind are kept; 0 for an unknown kind.
  size_t GetSize(int32_t kind) const;

  // Polls a key or button from what one query and the events taken with it say: down as the server read
  // the query, and pressed since the previous poll (an event took it down from up). One that went down
  // and up again since then reads down now and up at the next poll; one that went down again after it
  // read down is a new press. At the first look at a window, one down reads held: it went down before
  // the look. Returns whether it read down, the downBefore of the next poll.
  static bool PollButton(INPBUTTON* button, bool down, bool pressedSince, bool firstLook, bool downBefore);

private:
  std::deque<EVENT> queues[2];
};
