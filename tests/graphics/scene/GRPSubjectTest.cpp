#include "GRPSubject.h"
#include "GRPObserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <random>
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
// publication. Observers 1 to 4 are registered in that order, then, in the long run, observers 5 on;
// observer 2 acts. Unless the case says so, the observers after 4 are all called.
struct ChangeDuringPublish
{
  const char* what;
  std::function<void(TestSubject&, std::vector<std::unique_ptr<RecordingObserver>>&, std::vector<Call>&)> act;
  std::vector<int> called;
  bool laterCalled = true;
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
      {"removes every observer", [](TestSubject& s, auto&, auto&) { s.RemoveAllObservers(); }, {1, 2}, false},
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
  // Four observers, and a list long enough to be indexed, with gaps left by what goes.
  for (const int count : {4, 150})
    for (const ChangeDuringPublish& change : cases)
    {
      std::vector<Call> log;
      TestSubject subject;
      std::vector<std::unique_ptr<RecordingObserver>> observers;
      observers.reserve(static_cast<size_t>(count) + 4);
      for (int id = 1; id <= count; id++)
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
      EXPECT_TRUE(subject.Publish(GRPMSG_PROGRESS));
      std::vector<int> called = change.called;
      for (int id = 5; id <= count && change.laterCalled; id++)
        called.push_back(id);
      EXPECT_EQ(Ids(log), called) << change.what << ", " << count << " observers";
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
  // Beyond the few observers a publication copies on the stack; beyond those a list keeps unindexed,
  // where most observers going leaves the list closed up during the publication.
  for (const int count : {40, 300})
  {
    std::vector<Call> log;
    TestSubject subject;
    std::vector<std::unique_ptr<RecordingObserver>> observers;
    for (int id = 0; id < count; id++)
    {
      observers.push_back(std::make_unique<RecordingObserver>(id, log));
      subject.AddObserver(observers.back().get());
    }
    // Observer 10 destroys every observer after it but one in four; observer 11 is gone before its
    // turn.
    observers[10]->action = [&](int32_t, GRPSUBJECT*)
    {
      for (int id = 11; id < count; id++)
        if (id % 4 != 0)
          observers[static_cast<size_t>(id)].reset();
    };
    EXPECT_TRUE(subject.Publish(GRPMSG_PROGRESS));
    std::vector<int> expected;
    for (int id = 0; id < count; id++)
    {
      if (id <= 10 || id % 4 == 0)
        expected.push_back(id);
    }
    EXPECT_EQ(Ids(log), expected) << count;
    EXPECT_EQ(subject.GetObservers().GetSize(), expected.size());
    EXPECT_EQ(subject.GetObserverCount(), static_cast<int32_t>(expected.size()));
    // The next publication reaches the same observers, in the same order.
    log.clear();
    subject.Publish(GRPMSG_STARTED);
    EXPECT_EQ(Ids(log), expected) << count;
  }
}

// Room for one observer at a time: the next one made there has the address of the one deleted there,
// as an allocator that hands a freed block straight back gives it.
class ObserverSlot
{
public:
  ~ObserverSlot() { Delete(); }
  RecordingObserver* Make(int id, std::vector<Call>& log)
  {
    Delete();
    observer = new (storage) RecordingObserver(id, log);
    return observer;
  }
  void Delete()
  {
    if (observer)
      observer->~RecordingObserver();
    observer = nullptr;
  }
  RecordingObserver* Get() const { return observer; }

private:
  alignas(RecordingObserver) unsigned char storage[sizeof(RecordingObserver)];
  RecordingObserver* observer = nullptr;
};

// Observer 2 deletes observer 3 and subscribes observer 99, made where 3 was, so with its address. 99
// was not registered when the publication began: that publication passes it by, and the next one calls
// it once, last. When the publication announces the subject's destruction, 99 is told only by a
// publication that begins after it subscribed (the base part's, after a subject's own), and it ends
// unlinked all the same. With a short list and with one that keeps places by address.
TEST(GRPSubjectTest, AnObserverMadeWhereADeletedOneWasWaitsForTheNextPublication)
{
  enum ENDING
  {
    PUBLISHED,
    SUBJECTDELETED,
    SELFANNOUNCINGSUBJECTDELETED
  };
  for (const int count : {4, 150})
    for (const ENDING ending : {PUBLISHED, SUBJECTDELETED, SELFANNOUNCINGSUBJECTDELETED})
    {
      SCOPED_TRACE(testing::Message() << count << " observers, ending " << ending);
      std::vector<Call> log;
      std::unique_ptr<GRPSUBJECT> subject;
      if (ending == SELFANNOUNCINGSUBJECTDELETED)
        subject = std::make_unique<SelfAnnouncingSubject>();
      else
        subject = std::make_unique<TestSubject>();
      ObserverSlot slot;
      std::vector<std::unique_ptr<RecordingObserver>> observers;
      for (int id = 1; id <= count; id++)
      {
        RecordingObserver* observer = nullptr;
        if (id == 3)
          observer = slot.Make(id, log);
        else
        {
          observers.push_back(std::make_unique<RecordingObserver>(id, log));
          observer = observers.back().get();
        }
        subject->AddObserver(observer);
      }
      bool acted = false;
      observers[1]->action = [&](int32_t, GRPSUBJECT* told)
      {
        if (acted)
          return;
        acted = true;
        const RecordingObserver* deleted = slot.Get();
        ASSERT_EQ(slot.Make(99, log), deleted);
        told->AddObserver(slot.Get());
      };
      std::vector<int> expected = {1, 2};
      for (int id = 4; id <= count; id++)
        expected.push_back(id);
      if (ending == PUBLISHED)
      {
        EXPECT_TRUE(subject->Publish(GRPMSG_PROGRESS));
        EXPECT_EQ(Ids(log), expected);
        EXPECT_TRUE(Linked(*subject, *slot.Get()));
        log.clear();
        subject->Publish(GRPMSG_STARTED);
        expected.push_back(99);
        EXPECT_EQ(Ids(log), expected);
        continue;
      }
      subject.reset();
      if (ending == SELFANNOUNCINGSUBJECTDELETED)
        expected.push_back(99);
      EXPECT_EQ(Ids(log), expected);
      EXPECT_TRUE(slot.Get()->GetSubjects().IsEmpty());
    }
}

// Links made and broken at random (from a fixed seed) on a subject of up to a few hundred observers:
// its list, and what a publication reaches, stay those of a plain list of the observers in the order
// they subscribed.
TEST(GRPSubjectTest, GeneratedLinksKeepTheOrderOfAPlainList)
{
  std::mt19937 random(60);
  std::vector<Call> log;
  TestSubject subject;
  std::vector<std::unique_ptr<RecordingObserver>> pool;
  for (int id = 0; id < 400; id++)
    pool.push_back(std::make_unique<RecordingObserver>(id, log));
  std::vector<int> model;
  for (int round = 0; round < 20000; round++)
  {
    const int id = static_cast<int>(random() % pool.size());
    const auto found = std::find(model.begin(), model.end(), id);
    switch (random() % 8)
    {
    case 0:
    case 1:
    case 2:
      ASSERT_TRUE(subject.AddObserver(pool[static_cast<size_t>(id)].get()));
      if (found == model.end())
        model.push_back(id);
      break;
    case 3:
    case 4:
      ASSERT_TRUE(subject.RemoveObserver(pool[static_cast<size_t>(id)].get()));
      if (found != model.end())
        model.erase(found);
      break;
    case 5:
      pool[static_cast<size_t>(id)]->UnsubscribeAll();
      if (found != model.end())
        model.erase(found);
      break;
    case 6:
      // Destroyed, and another at its place.
      pool[static_cast<size_t>(id)] = std::make_unique<RecordingObserver>(id, log);
      if (found != model.end())
        model.erase(found);
      break;
    default:
    {
      log.clear();
      subject.Publish(GRPMSG_PROGRESS);
      ASSERT_EQ(Ids(log), model) << "round " << round;
      break;
    }
    }
    ASSERT_EQ(subject.GetObserverCount(), static_cast<int32_t>(model.size())) << "round " << round;
  }
  XVECTOR<GRPOBSERVER*>& listed = subject.GetObservers();
  ASSERT_EQ(listed.GetSize(), model.size());
  for (size_t index = 0; index < model.size(); index++)
    EXPECT_EQ(listed.Get(static_cast<uint32_t>(index)), pool[static_cast<size_t>(model[index])].get());
  for (const int id : model)
    EXPECT_TRUE(Linked(subject, *pool[static_cast<size_t>(id)]));
}

// An observer deletes the subject it is told 12 of: every observer up to it has heard 12, no later one
// does; the deletion tells every observer still linked of the end, the one deleting among them.
struct SubjectGoesDuringPublish
{
  const char* what;
  int actor; // 0: the last observer
  std::function<void(std::unique_ptr<TestSubject>&)> act;
  bool endTold;
};

TEST(GRPSubjectTest, AnObserverDeletesTheSubjectItIsToldOf)
{
  const auto destroy = [](std::unique_ptr<TestSubject>& subject) { subject.reset(); };
  const std::vector<SubjectGoesDuringPublish> cases = {
      {"the first observer", 1, destroy, true},
      {"the second observer", 2, destroy, true},
      {"the last observer", 0, destroy, true},
      {"the second observer, once every observer left the subject", 2,
       [](std::unique_ptr<TestSubject>& subject)
       {
         subject->RemoveAllObservers();
         subject.reset();
       },
       false},
  };
  // A short list copied on the stack, and a long indexed one.
  for (const int count : {4, 150})
    for (const SubjectGoesDuringPublish& change : cases)
    {
      const int actor = change.actor ? change.actor : count;
      std::vector<Call> log;
      auto subject = std::make_unique<TestSubject>();
      std::vector<std::unique_ptr<RecordingObserver>> observers;
      for (int id = 1; id <= count; id++)
      {
        observers.push_back(std::make_unique<RecordingObserver>(id, log));
        subject->AddObserver(observers.back().get());
      }
      observers[static_cast<size_t>(actor - 1)]->action = [&](int32_t code, GRPSUBJECT*)
      {
        if (code == GRPMSG_FINISHED)
          change.act(subject);
      };
      EXPECT_FALSE(subject->Publish(GRPMSG_FINISHED)) << change.what;
      EXPECT_FALSE(subject);
      std::vector<std::pair<int, int32_t>> expected;
      for (int id = 1; id <= actor; id++)
        expected.emplace_back(id, GRPMSG_FINISHED);
      for (int id = 1; id <= count && change.endTold; id++)
        expected.emplace_back(id, GRPMSG_DESTROYED);
      std::vector<std::pair<int, int32_t>> logged;
      for (const Call& call : log)
        logged.emplace_back(call.id, call.code);
      EXPECT_EQ(logged, expected) << change.what << ", " << count << " observers";
      for (const auto& observer : observers)
        EXPECT_TRUE(observer->GetSubjects().IsEmpty()) << change.what;
    }
}

TEST(GRPSubjectTest, ASubjectDeletedInANestedPublication)
{
  // Observer 2 makes the subject publish 11 while it is told 12; observer 3 deletes it when told 11.
  // Both publications stop; the outer one reaches neither observer 3 nor 4 with 12.
  std::vector<Call> log;
  auto subject = std::make_unique<TestSubject>();
  std::vector<std::unique_ptr<RecordingObserver>> observers;
  for (int id = 1; id <= 4; id++)
  {
    observers.push_back(std::make_unique<RecordingObserver>(id, log));
    subject->AddObserver(observers.back().get());
  }
  bool innerkept = true;
  observers[1]->action = [&](int32_t code, GRPSUBJECT*)
  {
    if (code == GRPMSG_FINISHED)
      innerkept = subject->Publish(GRPMSG_MILESTONE);
  };
  observers[2]->action = [&](int32_t code, GRPSUBJECT*)
  {
    if (code == GRPMSG_MILESTONE)
      subject.reset();
  };
  EXPECT_FALSE(subject->Publish(GRPMSG_FINISHED));
  EXPECT_FALSE(innerkept);
  std::vector<std::pair<int, int32_t>> logged;
  for (const Call& call : log)
    logged.emplace_back(call.id, call.code);
  const std::vector<std::pair<int, int32_t>> expected = {
      {1, GRPMSG_FINISHED},  {2, GRPMSG_FINISHED},  {1, GRPMSG_MILESTONE},
      {2, GRPMSG_MILESTONE}, {3, GRPMSG_MILESTONE}, {1, GRPMSG_DESTROYED},
      {2, GRPMSG_DESTROYED}, {3, GRPMSG_DESTROYED}, {4, GRPMSG_DESTROYED}};
  EXPECT_EQ(logged, expected);
}

TEST(GRPSubjectTest, EveryPublicationStopsWhenItsSubjectIsDeleted)
{
  // A relay publishing with another subject, and the publication of the end itself, whose unlinking
  // must then not run.
  for (const int32_t code : {GRPMSG_PROGRESS, GRPMSG_DESTROYED})
    for (const bool withparam : {false, true})
    {
      std::vector<Call> log;
      TestSubject other;
      auto subject = std::make_unique<SelfAnnouncingSubject>();
      RecordingObserver first(1, log), second(2, log);
      subject->AddObserver(&first);
      subject->AddObserver(&second);
      bool acted = false;
      first.action = [&](int32_t, GRPSUBJECT*)
      {
        if (!acted)
        {
          acted = true;
          subject.reset();
        }
      };
      const bool kept = withparam ? subject->PublishWithParam(code, &other) : subject->Publish(code);
      EXPECT_FALSE(kept) << code << " " << withparam;
      EXPECT_TRUE(first.GetSubjects().IsEmpty());
      EXPECT_TRUE(second.GetSubjects().IsEmpty());
      // The second observer heard only of the end, once.
      EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const Call& call) { return call.id == 2; }), 1);
    }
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
