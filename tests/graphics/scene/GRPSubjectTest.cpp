#include "GRPSubject.h"
#include "GRPObserver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
class TestSubject : public GRPSUBJECT
{
public:
  int32_t GetSubjectType() override { return 99; }
};

// A subject whose own destructor announces the destruction, as the complete engine classes do.
class SelfAnnouncingSubject : public GRPSUBJECT
{
public:
  ~SelfAnnouncingSubject() override { Publish(GRPMSG_DESTROYED); }
  int32_t GetSubjectType() override { return 98; }
};

struct Call
{
  int id;
  int32_t code;
  GRPSUBJECT* subject;
};

class RecordingObserver : public GRPOBSERVER
{
public:
  RecordingObserver(int id, std::vector<Call>& log) : id(id), log(log) {}

  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    log.push_back({id, code, subject});
    if (action)
    {
      action(code, subject);
    }
    return true;
  }

  int id;
  std::vector<Call>& log;
  // Run inside Notify, after the call has been logged.
  std::function<void(int32_t, GRPSUBJECT*)> action;
};

bool Linked(GRPSUBJECT& subject, GRPOBSERVER& observer)
{
  const bool onSubject = subject.GetObservers().Find(&observer) != -1;
  const bool onObserver = observer.GetSubjects().Find(&subject) != -1;
  EXPECT_EQ(onSubject, onObserver) << "the link must be symmetric";
  return onSubject && onObserver;
}

std::vector<int> Ids(const std::vector<Call>& log)
{
  std::vector<int> ids;
  for (const Call& call : log)
    ids.push_back(call.id);
  return ids;
}
} // namespace

TEST(GRPSubjectTest, PublishReachesEveryObserverOnceInOrder)
{
  std::vector<Call> log;
  TestSubject subject;
  RecordingObserver a(1, log), b(2, log), c(3, log);
  EXPECT_TRUE(subject.AddObserver(&a));
  EXPECT_TRUE(b.SubscribeTo(&subject));
  EXPECT_TRUE(subject.AddObserver(&c));

  EXPECT_TRUE(subject.Publish(GRPMSG_FINISHED));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(Ids(log), (std::vector<int>{1, 2, 3}));
  for (const Call& call : log)
  {
    EXPECT_EQ(call.code, 12);
    EXPECT_EQ(call.subject, &subject);
  }
  EXPECT_TRUE(Linked(subject, a));
  EXPECT_TRUE(Linked(subject, b));
  EXPECT_TRUE(Linked(subject, c));
  EXPECT_EQ(subject.GetObserverCount(), 3);
}

TEST(GRPSubjectTest, LinkingRules)
{
  std::vector<Call> log;
  TestSubject subject;
  RecordingObserver a(1, log), b(2, log);

  EXPECT_FALSE(subject.AddObserver(nullptr));
  EXPECT_FALSE(a.SubscribeTo(nullptr));
  EXPECT_EQ(subject.GetObservers().GetSize(), 0u);

  EXPECT_TRUE(subject.AddObserver(&a));
  EXPECT_TRUE(subject.AddObserver(&a));
  EXPECT_TRUE(a.SubscribeTo(&subject));
  EXPECT_EQ(subject.GetObservers().GetSize(), 1u);
  EXPECT_EQ(a.GetSubjects().GetSize(), 1u);
  EXPECT_EQ(subject.GetObserverCount(), 1);

  // Removing what is not linked changes nothing.
  EXPECT_TRUE(subject.RemoveObserver(&b));
  EXPECT_TRUE(subject.RemoveObserver(nullptr));
  b.RemoveSubject(&subject);
  EXPECT_TRUE(Linked(subject, a));
  EXPECT_EQ(subject.GetObserverCount(), 1);

  EXPECT_TRUE(subject.RemoveObserver(&a));
  EXPECT_FALSE(Linked(subject, a));
  EXPECT_EQ(subject.GetObserverCount(), 0);
}

// A subject of many observers and an observer of many subjects: a link asked for again is found on
// either side and kept once.
TEST(GRPSubjectTest, RepeatedLinksBetweenLongAndShortListsAreKeptOnce)
{
  std::vector<Call> log;
  TestSubject crowded;
  RecordingObserver busy(0, log);
  std::vector<std::unique_ptr<RecordingObserver>> watchers;
  std::vector<std::unique_ptr<TestSubject>> watched;
  for (int i = 1; i <= 50; i++)
  {
    watchers.push_back(std::make_unique<RecordingObserver>(i, log));
    ASSERT_TRUE(crowded.AddObserver(watchers.back().get()));
    watched.push_back(std::make_unique<TestSubject>());
    ASSERT_TRUE(watched.back()->AddObserver(&busy));
  }
  ASSERT_TRUE(crowded.AddObserver(&busy));
  for (int round = 0; round < 2; round++)
  {
    EXPECT_TRUE(crowded.AddObserver(&busy));
    EXPECT_TRUE(busy.SubscribeTo(&crowded));
    for (size_t i = 0; i < watchers.size(); i++)
    {
      EXPECT_TRUE(crowded.AddObserver(watchers[i].get()));
      EXPECT_TRUE(watched[i]->AddObserver(&busy));
    }
  }
  EXPECT_EQ(crowded.GetObservers().GetSize(), 51u);
  EXPECT_EQ(crowded.GetObserverCount(), 51);
  EXPECT_EQ(busy.GetSubjects().GetSize(), 51u);
  EXPECT_TRUE(Linked(crowded, busy));
  crowded.Publish(GRPMSG_FINISHED);
  ASSERT_EQ(log.size(), 51u);
  for (size_t i = 0; i < watchers.size(); i++)
    EXPECT_EQ(log[i].id, static_cast<int>(i) + 1);
  EXPECT_EQ(log.back().id, 0);
}

TEST(GRPSubjectTest, UnlinkingOperationsLeaveBothSidesClean)
{
  std::vector<Call> log;
  TestSubject first, second;
  RecordingObserver a(1, log), b(2, log);
  for (GRPSUBJECT* subject : {static_cast<GRPSUBJECT*>(&first), static_cast<GRPSUBJECT*>(&second)})
  {
    subject->AddObserver(&a);
    subject->AddObserver(&b);
  }

  EXPECT_TRUE(first.RemoveAllObservers());
  EXPECT_FALSE(Linked(first, a));
  EXPECT_FALSE(Linked(first, b));
  EXPECT_EQ(first.GetObserverCount(), 0);
  EXPECT_TRUE(Linked(second, a));

  a.RemoveSubject(&second);
  EXPECT_FALSE(Linked(second, a));
  EXPECT_TRUE(Linked(second, b));

  first.AddObserver(&b);
  b.UnsubscribeAll();
  EXPECT_FALSE(Linked(first, b));
  EXPECT_FALSE(Linked(second, b));
  EXPECT_EQ(b.GetSubjects().GetSize(), 0u);
  EXPECT_EQ(second.GetObserverCount(), 0);
  EXPECT_EQ(first.GetObserverCount(), 0);
}

// An observer of many subjects (a scene of every node, a page of every widget) keeps where each one
// stands: subjects that go in any order, that are unlinked, and that are linked again, leave it with
// exactly the others, each once, linked on both sides.
TEST(GRPSubjectTest, AnObserverOfManySubjectsLosesEachAsItGoes)
{
  constexpr int COUNT = 200;
  std::vector<Call> log;
  RecordingObserver many(1, log);
  std::vector<std::unique_ptr<TestSubject>> subjects;
  for (int i = 0; i < COUNT; i++)
  {
    subjects.push_back(std::make_unique<TestSubject>());
    ASSERT_TRUE(many.SubscribeTo(subjects.back().get()));
  }
  ASSERT_EQ(many.GetSubjects().GetSize(), static_cast<uint32_t>(COUNT));
  // A link made again stays one.
  EXPECT_TRUE(subjects[5]->AddObserver(&many));
  EXPECT_TRUE(many.SubscribeTo(subjects[150].get()));
  EXPECT_EQ(many.GetSubjects().GetSize(), static_cast<uint32_t>(COUNT));

  // Every third one unlinked, then linked again: at most once, wherever it stood.
  for (int i = 0; i < COUNT; i += 3)
    many.RemoveSubject(subjects[static_cast<size_t>(i)].get());
  many.RemoveSubject(subjects[0].get());
  for (int i = 0; i < COUNT; i += 3)
  {
    EXPECT_FALSE(Linked(*subjects[static_cast<size_t>(i)], many)) << i;
    EXPECT_TRUE(many.SubscribeTo(subjects[static_cast<size_t>(i)].get()));
  }
  EXPECT_EQ(many.GetSubjects().GetSize(), static_cast<uint32_t>(COUNT));

  // Destroyed in an order that jumps over the whole list (37 and 200 share no factor).
  std::vector<bool> gone(COUNT, false);
  for (int step = 0; step < COUNT; step++)
  {
    const size_t index = static_cast<size_t>(step * 37 % COUNT);
    subjects[index].reset();
    gone[index] = true;
    if (step % 20 != 0)
      continue;
    ASSERT_EQ(many.GetSubjects().GetSize(), static_cast<uint32_t>(COUNT - step - 1)) << step;
    for (int i = 0; i < COUNT; i++)
      if (!gone[static_cast<size_t>(i)])
      {
        EXPECT_TRUE(Linked(*subjects[static_cast<size_t>(i)], many)) << i;
        EXPECT_EQ(subjects[static_cast<size_t>(i)]->GetObserverCount(), 1) << i;
      }
  }
  EXPECT_TRUE(many.GetSubjects().IsEmpty());
  EXPECT_EQ(log.size(), static_cast<size_t>(COUNT));

  // Emptied, it keeps many again.
  TestSubject again;
  EXPECT_TRUE(many.SubscribeTo(&again));
  EXPECT_TRUE(Linked(again, many));
  many.UnsubscribeAll();
  EXPECT_FALSE(Linked(again, many));
}

// What one observer does inside its Notify, and who must have been called by the end of the
// publication. Observers 1 to 4 are registered in that order; observer 2 acts.
struct ChangeDuringPublish
{
  const char* what;
  std::function<void(TestSubject&, std::vector<std::unique_ptr<RecordingObserver>>&, std::vector<Call>&)> act;
  std::vector<int> called;
};

TEST(GRPSubjectTest, ObserversChangingDuringAPublication)
{
  const std::vector<ChangeDuringPublish> cases = {
      {"removes itself", [](TestSubject& s, auto& o, auto&) { s.RemoveObserver(o[1].get()); }, {1, 2, 3, 4}},
      {"unsubscribes itself from every subject",
       [](TestSubject&, auto& o, auto&) { o[1]->UnsubscribeAll(); },
       {1, 2, 3, 4}},
      {"removes a later observer",
       [](TestSubject& s, auto& o, auto&) { s.RemoveObserver(o[2].get()); },
       {1, 2, 4}},
      {"removes an earlier observer",
       [](TestSubject& s, auto& o, auto&) { s.RemoveObserver(o[0].get()); },
       {1, 2, 3, 4}},
      {"destroys a later observer", [](TestSubject&, auto& o, auto&) { o[2].reset(); }, {1, 2, 4}},
      {"destroys itself", [](TestSubject&, auto& o, auto&) { o[1].reset(); }, {1, 2, 3, 4}},
      {"removes every observer", [](TestSubject& s, auto&, auto&) { s.RemoveAllObservers(); }, {1, 2}},
      {"adds a new observer, which waits for the next publication",
       [](TestSubject& s, auto& o, auto& log)
       {
         o.push_back(std::make_unique<RecordingObserver>(5, log));
         s.AddObserver(o.back().get());
       },
       {1, 2, 3, 4}},
      {"removes a later observer and adds it again: registered when its turn comes",
       [](TestSubject& s, auto& o, auto&)
       {
         s.RemoveObserver(o[2].get());
         s.AddObserver(o[2].get());
       },
       {1, 2, 3, 4}},
  };
  for (const ChangeDuringPublish& change : cases)
  {
    std::vector<Call> log;
    TestSubject subject;
    std::vector<std::unique_ptr<RecordingObserver>> observers;
    observers.reserve(8);
    for (int id = 1; id <= 4; id++)
    {
      observers.push_back(std::make_unique<RecordingObserver>(id, log));
      subject.AddObserver(observers.back().get());
    }
    bool acted = false;
    observers[1]->action = [&](int32_t, GRPSUBJECT*)
    {
      if (!acted)
      {
        acted = true;
        change.act(subject, observers, log);
      }
    };
    subject.Publish(GRPMSG_PROGRESS);
    EXPECT_EQ(Ids(log), change.called) << change.what;
    // The link stays symmetric for whoever is still alive.
    for (const auto& observer : observers)
    {
      if (observer)
        Linked(subject, *observer);
    }
    EXPECT_EQ(subject.GetObserverCount(), static_cast<int32_t>(subject.GetObservers().GetSize()))
        << change.what;
  }
}

TEST(GRPSubjectTest, LongListsChangingDuringAPublication)
{
  // Beyond the few observers a publication copies on the stack.
  std::vector<Call> log;
  TestSubject subject;
  std::vector<std::unique_ptr<RecordingObserver>> observers;
  for (int id = 0; id < 40; id++)
  {
    observers.push_back(std::make_unique<RecordingObserver>(id, log));
    subject.AddObserver(observers.back().get());
  }
  // Observer 10 destroys every odd observer after it; observer 11 is gone before its turn.
  observers[10]->action = [&](int32_t, GRPSUBJECT*)
  {
    for (int id = 11; id < 40; id += 2)
      observers[id].reset();
  };
  subject.Publish(GRPMSG_PROGRESS);
  std::vector<int> expected;
  for (int id = 0; id < 40; id++)
  {
    if (id <= 10 || id % 2 == 0)
      expected.push_back(id);
  }
  EXPECT_EQ(Ids(log), expected);
  EXPECT_EQ(subject.GetObservers().GetSize(), expected.size());
}

TEST(GRPSubjectTest, PublishWithParamPassesTheGivenSubjectAndNeverUnlinks)
{
  std::vector<Call> log;
  TestSubject subject, other;
  RecordingObserver a(1, log);
  subject.AddObserver(&a);
  EXPECT_TRUE(subject.PublishWithParam(GRPMSG_DESTROYED, &other));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].code, 2);
  EXPECT_EQ(log[0].subject, &other);
  EXPECT_TRUE(Linked(subject, a));
}

TEST(GRPSubjectTest, PublishingDestroyedUnlinksEveryObserver)
{
  std::vector<Call> log;
  TestSubject subject;
  RecordingObserver a(1, log), b(2, log);
  subject.AddObserver(&a);
  subject.AddObserver(&b);
  subject.Publish(GRPMSG_DESTROYED);
  EXPECT_EQ(Ids(log), (std::vector<int>{1, 2}));
  EXPECT_FALSE(Linked(subject, a));
  EXPECT_FALSE(Linked(subject, b));
  EXPECT_EQ(subject.GetObserverCount(), 0);
}

TEST(GRPSubjectTest, DestroyingTheSubjectFirst)
{
  std::vector<Call> log;
  RecordingObserver a(1, log), b(2, log), c(3, log);
  TestSubject keeper;
  GRPSUBJECT* gone = nullptr;
  {
    TestSubject subject;
    gone = &subject;
    for (RecordingObserver* observer : {&a, &b, &c})
    {
      subject.AddObserver(observer);
      keeper.AddObserver(observer);
    }
  }
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(Ids(log), (std::vector<int>{1, 2, 3}));
  for (const Call& call : log)
  {
    EXPECT_EQ(call.code, GRPMSG_DESTROYED);
    EXPECT_EQ(call.subject, gone);
  }
  for (RecordingObserver* observer : {&a, &b, &c})
  {
    EXPECT_EQ(observer->GetSubjects().Find(gone), -1);
    EXPECT_TRUE(Linked(keeper, *observer));
  }
}

TEST(GRPSubjectTest, ASubjectThatAnnouncesItsOwnDestructionNotifiesOnce)
{
  std::vector<Call> log;
  RecordingObserver a(1, log), b(2, log), c(3, log);
  {
    SelfAnnouncingSubject subject;
    subject.AddObserver(&a);
    subject.AddObserver(&b);
    subject.AddObserver(&c);
  }
  EXPECT_EQ(Ids(log), (std::vector<int>{1, 2, 3}));
  for (RecordingObserver* observer : {&a, &b, &c})
    EXPECT_EQ(observer->GetSubjects().GetSize(), 0u);
}

TEST(GRPSubjectTest, ChangesWhileTheSubjectIsBeingDestroyed)
{
  std::vector<Call> log;
  auto a = std::make_unique<RecordingObserver>(1, log);
  auto b = std::make_unique<RecordingObserver>(2, log);
  RecordingObserver late(3, log);
  {
    TestSubject subject;
    subject.AddObserver(a.get());
    subject.AddObserver(b.get());
    // Observer 1 destroys observer 2 and subscribes a newcomer to the dying subject.
    a->action = [&](int32_t code, GRPSUBJECT* dying)
    {
      if (code == GRPMSG_DESTROYED)
      {
        b.reset();
        late.SubscribeTo(dying);
      }
    };
  }
  EXPECT_EQ(Ids(log), (std::vector<int>{1}));
  EXPECT_EQ(a->GetSubjects().GetSize(), 0u);
  EXPECT_EQ(late.GetSubjects().GetSize(), 0u);
}

TEST(GRPSubjectTest, DestroyingTheObserverFirst)
{
  std::vector<Call> log;
  TestSubject subject;
  RecordingObserver kept(1, log);
  subject.AddObserver(&kept);
  {
    RecordingObserver gone(2, log);
    subject.AddObserver(&gone);
    EXPECT_EQ(subject.GetObserverCount(), 2);
  }
  EXPECT_EQ(subject.GetObservers().GetSize(), 1u);
  EXPECT_EQ(subject.GetObserverCount(), 1);
  subject.Publish(GRPMSG_STARTED);
  EXPECT_EQ(Ids(log), (std::vector<int>{1}));
}
