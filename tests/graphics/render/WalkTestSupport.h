// What the tests of the scene's and passes' walks share: an element, a node and a pass whose overridden
// calls run a test's action once from inside the walk (deleting, ending or moving anything, themselves
// included), an element that counts its draws where the test can read them after it went, and the
// scene's lists in their order.
#pragma once

#include "GRPElement.h"
#include "GRPNode.h"
#include "GRPPass.h"
#include "GRPScene.h"

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace walktest
{
// An action run once: taken out before it runs, since it may delete what holds it.
class ONCE
{
public:
  void Set(std::function<void()> value) { action = std::move(value); }
  // Whatever holds the action may be gone afterwards.
  void Run()
  {
    if (!action)
      return;
    const std::function<void()> once = std::move(action);
    action = nullptr;
    ran = true;
    once();
  }
  bool Ran() const { return ran; }

private:
  std::function<void()> action;
  bool ran = false;
};

// Counts its draws into the test's counter and runs its action once, after its own draw.
class ACTIONELEMENT : public GRPELEMENT
{
public:
  explicit ACTIONELEMENT(int* counter = nullptr) : draws(counter) {}

  bool Draw(GRPPASS* pass) override
  {
    GRPELEMENT::Draw(pass);
    return Drawn();
  }
  bool Draw(GRPMATRIX* view, GRPMATRIX* viewprojection, GRPMATRIX* projection) override
  {
    GRPELEMENT::Draw(view, viewprojection, projection);
    return Drawn();
  }

  int* draws;
  ONCE ondraw;

private:
  bool Drawn()
  {
    if (draws)
      (*draws)++;
    ondraw.Run();
    return true;
  }
};

// Runs its action once, after its own update.
class ACTIONNODE : public GRPNODE
{
public:
  void Update() override
  {
    GRPNODE::Update();
    onupdate.Run();
  }
  ONCE onupdate;
};

// Runs its action once, after its own handling of a notification of the code about the subject, or
// of its Add or Remove of the subject (any subject when none is given).
class ACTIONPASS : public GRPPASS
{
public:
  // What the pass acts on besides the notifications.
  static constexpr int32_t ADD = 0;
  static constexpr int32_t REMOVE = -1;

  ACTIONPASS() : GRPPASS(XT("acting")) {}

  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    GRPPASS::Notify(code, subject);
    Acted(code, subject);
    return true;
  }
  bool Add(GRPELEMENT* element) override
  {
    GRPPASS::Add(element);
    Acted(ADD, element);
    return true;
  }
  bool Remove(GRPELEMENT* element) override
  {
    const bool removed = GRPPASS::Remove(element);
    Acted(REMOVE, element);
    return removed;
  }

  int32_t actioncode = ADD;
  const GRPSUBJECT* actionsubject = nullptr;
  ONCE action;

private:
  void Acted(int32_t code, const GRPSUBJECT* subject)
  {
    if (code == actioncode && (!actionsubject || subject == actionsubject))
      action.Run();
  }
};

// A row of a walk's table: what a call out does from within the walk, on the test's state.
template <class STATE> struct CASE
{
  const char* name;
  std::function<void(STATE&)> act;
};

// Deletes the item at the index and forgets it.
template <class T, size_t N> void Gone(T* (&items)[N], size_t index)
{
  delete items[index];
  items[index] = nullptr;
}

// The scene's pass list in drawing order.
inline std::vector<GRPPASS*> Listed(GRPSCENE* scene)
{
  std::vector<GRPPASS*> listed;
  scene->Lock();
  for (XLISTDATA<GRPPASS*>* node = scene->GetPasses()->GetFirstNode(); node; node = node->GetNext())
    listed.push_back(node->GetData());
  scene->Unlock();
  return listed;
}

// The pass's elements in drawing order.
inline std::vector<GRPELEMENT*> Elements(GRPPASS* pass)
{
  std::vector<GRPELEMENT*> elements;
  if (GRPELEMENTLIST* list = pass->GetElementList())
    for (XLISTDATA<GRPELEMENT*>* node = list->GetFirstNode(); node; node = node->GetNext())
      elements.push_back(node->GetData());
  return elements;
}
} // namespace walktest
