// Registration, subscription and synchronous delivery of events through the publisher.
#include "XPublisher.h"
#include "XEvent.h"
#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XObserver.h"
#include "XSubject.h"

#include "SpinTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

class FactoryEnvironment : public ::testing::Environment
{
public:
  void SetUp() override { XFACTORY::SetInstance(&factory); }
  void TearDown() override { XFACTORY::SetInstance(nullptr); }

private:
  XLINUXFACTORY factory;
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

// Writes its name into a shared journal for every event, then runs an optional action.
class JournalObserver : public XOBSERVER
{
public:
  JournalObserver(std::string name, std::vector<std::string>* journal)
      : name(std::move(name)), journal(journal)
  {
  }

  void HandleEvent(XEVENT* event) override
  {
    journal->push_back(name);
    last = event;
    // A copy: the action may delete this observer, and its action with it.
    if (std::function<void(XEVENT*)> call = action)
      call(event);
  }

  std::string name;
  std::vector<std::string>* journal;
  XEVENT* last = nullptr;
  std::function<void(XEVENT*)> action;
};

class XPublisherTest : public ::testing::Test
{
protected:
  void SetUp() override { publisher = XPUBLISHER::GetInstance(); }
  void TearDown() override { XPUBLISHER::DelInstance(); }

  XPUBLISHER* publisher = nullptr;
  std::vector<std::string> journal;
};

constexpr uint32_t RESIZED = 0x2004;
constexpr uint32_t SOUND = 0xE000;

} // namespace

TEST_F(XPublisherTest, SingletonIsCreatedOnFirstUseAndDeletedOnce)
{
  ASSERT_NE(publisher, nullptr);
  EXPECT_EQ(XPUBLISHER::GetInstance(), publisher);
  EXPECT_TRUE(publisher->IsActive());
  EXPECT_FALSE(publisher->IsPublishing());
  EXPECT_TRUE(XPUBLISHER::DelInstance());
  EXPECT_FALSE(XPUBLISHER::DelInstance());
}

TEST_F(XPublisherTest, RegistrationStoresEachPairOfTypeAndSubjectOnce)
{
  XSUBJECT screen;
  XSUBJECT viewport;

  EXPECT_TRUE(screen.RegisterEvent(RESIZED));
  EXPECT_FALSE(screen.RegisterEvent(RESIZED));
  EXPECT_TRUE(viewport.RegisterEvent(RESIZED));
  EXPECT_TRUE(screen.RegisterEvent(SOUND));

  EXPECT_TRUE(screen.DeRegisterEvent(RESIZED));
  EXPECT_FALSE(screen.DeRegisterEvent(RESIZED));
  // The other subject's registration of the same type stays.
  EXPECT_FALSE(viewport.RegisterEvent(RESIZED));
  EXPECT_TRUE(viewport.DeRegisterEvent(RESIZED));
  EXPECT_TRUE(screen.DeRegisterEvent(SOUND));
}

TEST_F(XPublisherTest, SubscriptionNeedsARegisteredPairAndIsMadeOnce)
{
  XSUBJECT screen;
  XSUBJECT scene;
  JournalObserver application("application", &journal);
  JournalObserver console("console", &journal);
  ASSERT_TRUE(screen.RegisterEvent(RESIZED));

  struct Case
  {
    const char* what;
    uint32_t type;
    XSUBJECT* subject;
    XOBSERVER* observer;
    bool expected;
  };
  const Case cases[] = {
      {"type the subject did not register", SOUND, &screen, &application, false},
      {"subject that registered nothing", RESIZED, &scene, &application, false},
      {"null subject", RESIZED, nullptr, &application, false},
      {"null observer", RESIZED, &screen, nullptr, false},
      {"first subscription", RESIZED, &screen, &application, true},
      {"same subscription again", RESIZED, &screen, &application, false},
      {"second observer of the pair", RESIZED, &screen, &console, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(publisher->SubscribeEvent(c.type, c.subject, c.observer), c.expected) << c.what;

  EXPECT_TRUE(application.UnSubscribeEvent(RESIZED, &screen));
  EXPECT_FALSE(application.UnSubscribeEvent(RESIZED, &screen));
  EXPECT_FALSE(console.UnSubscribeEvent(SOUND, &screen));
  // Once removed, the subscription can be made again.
  EXPECT_TRUE(application.SubscribeEvent(RESIZED, &screen));
  EXPECT_TRUE(screen.DeRegisterEvent(RESIZED));
}

TEST_F(XPublisherTest, PostingReachesTheSubscribersOfThatSubjectInSubscriptionOrder)
{
  XSUBJECT screen;
  XSUBJECT viewport;
  JournalObserver first("first", &journal);
  JournalObserver second("second", &journal);
  JournalObserver other("other", &journal);
  ASSERT_TRUE(screen.RegisterEvent(RESIZED));
  ASSERT_TRUE(viewport.RegisterEvent(RESIZED));

  XEVENT event(&screen, RESIZED, 7);
  EXPECT_FALSE(screen.PostEvent(&event)) << "nobody subscribed";
  EXPECT_TRUE(journal.empty());

  ASSERT_TRUE(second.SubscribeEvent(RESIZED, &screen));
  ASSERT_TRUE(first.SubscribeEvent(RESIZED, &screen));
  ASSERT_TRUE(other.SubscribeEvent(RESIZED, &viewport));

  EXPECT_TRUE(screen.PostEvent(&event));
  EXPECT_EQ(journal, (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(second.last, &event);
  EXPECT_EQ(second.last->GetFamily(), 7);
  EXPECT_EQ(second.last->GetSubject(), &screen);

  // The subject passed in decides, not the event's subject field.
  journal.clear();
  EXPECT_TRUE(viewport.PostEvent(&event));
  EXPECT_EQ(journal, (std::vector<std::string>{"other"}));

  // Registration is not needed to post: an unregistered type simply reaches nobody.
  journal.clear();
  XEVENT unregistered(&screen, SOUND);
  EXPECT_FALSE(screen.PostEvent(&unregistered));
  EXPECT_FALSE(publisher->PublishEvent(nullptr, &screen));
  EXPECT_TRUE(journal.empty());
}

TEST_F(XPublisherTest, InactivePublisherDeliversNothing)
{
  XSUBJECT screen;
  JournalObserver application("application", &journal);
  ASSERT_TRUE(screen.RegisterEvent(RESIZED));
  ASSERT_TRUE(application.SubscribeEvent(RESIZED, &screen));

  XEVENT event(&screen, RESIZED);
  publisher->SetActive(false);
  EXPECT_FALSE(screen.PostEvent(&event));
  EXPECT_TRUE(journal.empty());
  publisher->SetActive(true);
  EXPECT_TRUE(screen.PostEvent(&event));
  EXPECT_EQ(journal.size(), 1u);
}

TEST_F(XPublisherTest, DeregisteringRemovesTheSubscriptionsOfThePair)
{
  XSUBJECT screen;
  XSUBJECT viewport;
  JournalObserver application("application", &journal);
  JournalObserver console("console", &journal);
  ASSERT_TRUE(screen.RegisterEvent(RESIZED));
  ASSERT_TRUE(viewport.RegisterEvent(RESIZED));
  ASSERT_TRUE(application.SubscribeEvent(RESIZED, &screen));
  ASSERT_TRUE(console.SubscribeEvent(RESIZED, &viewport));

  ASSERT_TRUE(screen.DeRegisterEvent(RESIZED));
  ASSERT_TRUE(screen.RegisterEvent(RESIZED));
  XEVENT event(&screen, RESIZED);
  EXPECT_FALSE(screen.PostEvent(&event));
  EXPECT_FALSE(application.UnSubscribeEvent(RESIZED, &screen));
  // Only the pair's own subscriptions went.
  EXPECT_TRUE(viewport.PostEvent(&event));
  EXPECT_EQ(journal, (std::vector<std::string>{"console"}));

  EXPECT_TRUE(publisher->DeRegisterAllEvents());
  EXPECT_FALSE(viewport.PostEvent(&event));
  EXPECT_FALSE(console.SubscribeEvent(RESIZED, &viewport)) << "registrations are gone too";
}

TEST_F(XPublisherTest, HandlerThatUnsubscribesItselfIsCalledForThisEventOnly)
{
  XSUBJECT screen;
  JournalObserver once("once", &journal);
  JournalObserver always("always", &journal);
  ASSERT_TRUE(screen.RegisterEvent(RESIZED));
  ASSERT_TRUE(once.SubscribeEvent(RESIZED, &screen));
  ASSERT_TRUE(always.SubscribeEvent(RESIZED, &screen));
  once.action = [&](XEVENT*) { EXPECT_TRUE(once.UnSubscribeEvent(RESIZED, &screen)); };

  XEVENT event(&screen, RESIZED);
  EXPECT_TRUE(screen.PostEvent(&event));
  EXPECT_TRUE(screen.PostEvent(&event));
  EXPECT_EQ(journal, (std::vector<std::string>{"once", "always", "always"}));
}

TEST_F(XPublisherTest, ObserverRemovedAndDeletedByAnEarlierHandlerIsNotCalled)
{
  XSUBJECT screen;
  JournalObserver owner("owner", &journal);
  auto* child = new JournalObserver("child", &journal);
  ASSERT_TRUE(screen.RegisterEvent(RESIZED));
  ASSERT_TRUE(owner.SubscribeEvent(RESIZED, &screen));
  ASSERT_TRUE(child->SubscribeEvent(RESIZED, &screen));
  // The owner rebuilds its child on a resize: the old one unsubscribes and dies mid-delivery.
  owner.action = [&](XEVENT*)
  {
    child->UnSubscribeEvent(RESIZED, &screen);
    delete child;
    child = nullptr;
  };

  XEVENT event(&screen, RESIZED);
  EXPECT_TRUE(screen.PostEvent(&event));
  EXPECT_EQ(journal, (std::vector<std::string>{"owner"}));
}

TEST_F(XPublisherTest, SubscriptionMadeDuringDeliveryWaitsForTheNextEvent)
{
  XSUBJECT screen;
  JournalObserver first("first", &journal);
  JournalObserver late("late", &journal);
  ASSERT_TRUE(screen.RegisterEvent(RESIZED));
  ASSERT_TRUE(first.SubscribeEvent(RESIZED, &screen));
  first.action = [&](XEVENT*) { late.SubscribeEvent(RESIZED, &screen); };

  XEVENT event(&screen, RESIZED);
  EXPECT_TRUE(screen.PostEvent(&event));
  EXPECT_EQ(journal, (std::vector<std::string>{"first"}));
  EXPECT_TRUE(screen.PostEvent(&event));
  EXPECT_EQ(journal, (std::vector<std::string>{"first", "first", "late"}));
}

TEST_F(XPublisherTest, HandlerMayPostAgainAndStaysInsideThePublishing)
{
  XSUBJECT screen;
  XSUBJECT sound;
  JournalObserver resized("resized", &journal);
  JournalObserver ended("ended", &journal);
  ASSERT_TRUE(screen.RegisterEvent(RESIZED));
  ASSERT_TRUE(sound.RegisterEvent(SOUND));
  ASSERT_TRUE(resized.SubscribeEvent(RESIZED, &screen));
  ASSERT_TRUE(ended.SubscribeEvent(SOUND, &sound));

  bool publishingafterinner = false;
  resized.action = [&](XEVENT*)
  {
    XEVENT inner(&sound, SOUND);
    EXPECT_TRUE(sound.PostEvent(&inner));
    publishingafterinner = publisher->IsPublishing();
  };

  XEVENT event(&screen, RESIZED);
  EXPECT_TRUE(screen.PostEvent(&event));
  EXPECT_EQ(journal, (std::vector<std::string>{"resized", "ended"}));
  EXPECT_TRUE(publishingafterinner) << "the outer delivery was still running";
  EXPECT_FALSE(publisher->IsPublishing());
}

TEST_F(XPublisherTest, WorksWithoutAFactoryAndSoWithoutALock)
{
  XPUBLISHER::DelInstance();
  XFACTORY* factory = XFACTORY::GetInstance();
  XFACTORY::SetInstance(nullptr);
  XPUBLISHER* unlocked = XPUBLISHER::GetInstance();
  XFACTORY::SetInstance(factory);
  ASSERT_NE(unlocked, nullptr);

  XSUBJECT screen;
  JournalObserver application("application", &journal);
  EXPECT_TRUE(screen.RegisterEvent(RESIZED));
  EXPECT_TRUE(application.SubscribeEvent(RESIZED, &screen));
  XEVENT event(&screen, RESIZED);
  EXPECT_TRUE(screen.PostEvent(&event));
  EXPECT_EQ(journal.size(), 1u);
}

// Counts the events it gets; safe to call from several threads at once.
class CountingObserver : public XOBSERVER
{
public:
  void HandleEvent(XEVENT*) override { count++; }
  std::atomic<int> count{0};
};

TEST_F(XPublisherTest, ThreadsRegisterSubscribeAndPostAtTheSameTime)
{
  constexpr int threads = 4;
  constexpr int posts = 500;
  XSUBJECT subjects[threads];
  CountingObserver observers[threads];
  XSUBJECT shared;
  CountingObserver churn;
  ASSERT_TRUE(shared.RegisterEvent(SOUND));

  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; t++)
  {
    workers.emplace_back(
        [&, t]
        {
          while (!go)
            std::this_thread::yield();
          EXPECT_TRUE(subjects[t].RegisterEvent(RESIZED));
          EXPECT_TRUE(observers[t].SubscribeEvent(RESIZED, &subjects[t]));
          XEVENT event(&subjects[t], RESIZED);
          for (int p = 0; p < posts; p++)
          {
            EXPECT_TRUE(subjects[t].PostEvent(&event));
            XEVENT sound(&shared, SOUND);
            shared.PostEvent(&sound);
          }
          EXPECT_TRUE(subjects[t].DeRegisterEvent(RESIZED));
        });
  }
  // One more thread keeps subscribing and unsubscribing to what the others post.
  workers.emplace_back(
      [&]
      {
        while (!go)
          std::this_thread::yield();
        for (int p = 0; p < posts; p++)
        {
          EXPECT_TRUE(churn.SubscribeEvent(SOUND, &shared));
          EXPECT_TRUE(churn.UnSubscribeEvent(SOUND, &shared));
        }
      });
  go = true;
  for (std::thread& worker : workers)
    worker.join();

  for (int t = 0; t < threads; t++)
    EXPECT_EQ(observers[t].count, posts) << "subject " << t;
  EXPECT_LE(churn.count, threads * posts);
  EXPECT_FALSE(publisher->IsPublishing());
}

// A handler deletes or moves, from within a publication, what the publication works on: the publisher
// itself, the subject, the observer being called, the next or the previous one, or the next one with
// another observer subscribed at its address; or it moves the observer being called to another subject.
// The publication stops, touching nothing, once the publisher went, calls no observer that left and none
// that came meanwhile, and the two posts after it reach whoever is subscribed then.
TEST_F(XPublisherTest, AHandlerMayDeleteOrMoveWhatThePublicationWorksOn)
{
  // What the second observer's handler does: delete the publisher or the subject, delete an observer (by
  // its place, the second being the one called), or move itself.
  enum ACTION
  {
    PUBLISHER,
    SUBJECT,
    OBSERVER,
    NEXTREPLACED,
    MOVED
  };
  using JOURNAL = std::vector<std::string>;
  const struct
  {
    ACTION action;
    int observer;
    const char* what;
    JOURNAL first;
    JOURNAL after;
  } cases[] = {
      {PUBLISHER, -1, "the publisher", {"first", "second"}, {}},
      {SUBJECT, -1, "the subject", {"first", "second"}, {}},
      {OBSERVER, 1, "the observer being called", {"first", "second", "third"}, {"first", "third"}},
      {OBSERVER, 2, "the next observer", {"first", "second"}, {"first", "second"}},
      {OBSERVER, 0, "the previous observer", {"first", "second", "third"}, {"second", "third"}},
      {NEXTREPLACED,
       2,
       "the next observer, another subscribed at its address",
       {"first", "second"},
       {"first", "second", "newcomer"}},
      {MOVED,
       -1,
       "the observer being called moved to another subject",
       {"first", "second", "third"},
       {"first", "third"}},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.what);
    journal.clear();
    publisher = XPUBLISHER::GetInstance();
    ASSERT_NE(nullptr, publisher);
    auto subject = std::make_unique<XSUBJECT>();
    XSUBJECT other;
    ASSERT_TRUE(subject->RegisterEvent(RESIZED));
    ASSERT_TRUE(other.RegisterEvent(RESIZED));
    // In place, so that a newcomer can take the very address of the one it replaces.
    std::optional<JournalObserver> observers[3];
    const char* const names[] = {"first", "second", "third"};
    for (int index = 0; index < 3; index++)
    {
      observers[index].emplace(names[index], &journal);
      ASSERT_TRUE(observers[index]->SubscribeEvent(RESIZED, subject.get()));
    }
    const auto drop = [&](int index)
    {
      EXPECT_TRUE(observers[index]->UnSubscribeEvent(RESIZED, subject.get()));
      observers[index].reset();
    };
    bool acted = false;
    observers[1]->action = [&](XEVENT*)
    {
      if (acted)
        return;
      acted = true;
      switch (test.action)
      {
      case PUBLISHER:
        EXPECT_TRUE(XPUBLISHER::DelInstance());
        break;
      case SUBJECT:
        EXPECT_TRUE(subject->DeRegisterEvent(RESIZED));
        subject.reset();
        break;
      case OBSERVER:
        drop(test.observer);
        break;
      case NEXTREPLACED:
        drop(test.observer);
        observers[2].emplace("newcomer", &journal);
        EXPECT_TRUE(observers[2]->SubscribeEvent(RESIZED, subject.get()));
        break;
      case MOVED:
        EXPECT_TRUE(observers[1]->UnSubscribeEvent(RESIZED, subject.get()));
        EXPECT_TRUE(observers[1]->SubscribeEvent(RESIZED, &other));
        break;
      }
    };

    XSUBJECT* const posted = subject.get();
    XEVENT event(posted, RESIZED);
    EXPECT_TRUE(posted->PostEvent(&event));
    EXPECT_EQ(test.first, journal);
    for (int again = 0; again < 2; again++)
    {
      journal.clear();
      if (subject)
      {
        EXPECT_EQ(!test.after.empty(), subject->PostEvent(&event));
      }
      EXPECT_EQ(test.after, journal);
    }
    if (test.action == MOVED)
    {
      journal.clear();
      XEVENT moved(&other, RESIZED);
      EXPECT_TRUE(other.PostEvent(&moved));
      EXPECT_EQ(JOURNAL{"second"}, journal);
    }
    EXPECT_FALSE(XPUBLISHER::GetInstance()->IsPublishing());
    XPUBLISHER::DelInstance();
  }
}

namespace
{
// Blocks, on the thread that publishes to it first, until it may go on; says when it was inside and
// when its call on that thread had returned. Calls on other threads run its action.
class HeldObserver : public XOBSERVER
{
public:
  void HandleEvent(XEVENT* event) override
  {
    if (!held.exchange(true))
    {
      inside = true;
      while (!mayreturn())
        std::this_thread::yield();
      returned = true;
      return;
    }
    // A copy: the action may delete this observer, and its action with it.
    if (std::function<void(XEVENT*)> call = action)
      call(event);
  }

  std::atomic<bool> held{false};
  std::atomic<bool> inside{false};
  std::atomic<bool> returned{false};
  std::function<bool()> mayreturn;
  std::function<void(XEVENT*)> action;
};
} // namespace

// An unsubscription while another thread calls the observer: it returns once that call has returned,
// so that the observer may be deleted then; made from within a call of its own on this thread, it
// waits for the other thread's call only. The observer's call goes on until the unsubscription waits
// (or, wrongly, has returned).
TEST_F(XPublisherTest, AnUnsubscriptionReturnsOnceNoOtherThreadCallsTheObserver)
{
  for (const bool fromowncall : {false, true})
  {
    SCOPED_TRACE(fromowncall ? "from a call of its own on this thread" : "from a thread not calling it");
    auto subject = std::make_unique<XSUBJECT>();
    auto* observer = new HeldObserver();
    ASSERT_TRUE(subject->RegisterEvent(RESIZED));
    ASSERT_TRUE(observer->SubscribeEvent(RESIZED, subject.get()));
    std::atomic<bool> unsubscribed{false};
    std::atomic<bool> returnedfirst{false};
    observer->mayreturn = [&]() { return XPUBLISHER::GetWaitingCount() == 1 || unsubscribed; };
    const auto unsubscribe = [&]()
    {
      EXPECT_TRUE(observer->UnSubscribeEvent(RESIZED, subject.get()));
      returnedfirst = observer->returned.load();
      unsubscribed = true;
      delete observer;
    };
    std::thread publishing(
        [&]()
        {
          XEVENT event(subject.get(), RESIZED);
          EXPECT_TRUE(subject->PostEvent(&event));
        });
    ASSERT_TRUE(SpinUntil([&]() { return observer->inside.load(); }));
    if (fromowncall)
    {
      observer->action = [&](XEVENT*) { unsubscribe(); };
      XEVENT event(subject.get(), RESIZED);
      EXPECT_TRUE(subject->PostEvent(&event));
    }
    else
      unsubscribe();
    publishing.join();
    EXPECT_TRUE(returnedfirst) << "the unsubscription returned while another thread called the observer";
    EXPECT_EQ(0u, XPUBLISHER::GetWaitingCount());
    EXPECT_TRUE(subject->DeRegisterEvent(RESIZED));
  }
}

// The publisher deleted on one thread while another publishes through it: the deletion returns once
// that publication has returned, which calls no observer after the one it was calling (ASan: nothing of
// the publisher is touched after it went; TSan: the instance is read and written without a race).
TEST_F(XPublisherTest, ADeletionOnAnotherThreadWaitsForThePublicationsInProgress)
{
  XSUBJECT subject;
  HeldObserver first;
  CountingObserver second;
  ASSERT_TRUE(subject.RegisterEvent(RESIZED));
  ASSERT_TRUE(first.SubscribeEvent(RESIZED, &subject));
  ASSERT_TRUE(second.SubscribeEvent(RESIZED, &subject));
  std::atomic<bool> deleted{false};
  first.mayreturn = [&]() { return XPUBLISHER::GetWaitingCount() == 1 || deleted; };
  std::atomic<bool> published{false};
  std::thread publishing(
      [&]()
      {
        XEVENT event(&subject, RESIZED);
        EXPECT_TRUE(subject.PostEvent(&event));
        published = true;
      });
  ASSERT_TRUE(SpinUntil([&]() { return first.inside.load(); }));
  EXPECT_TRUE(XPUBLISHER::DelInstance());
  EXPECT_TRUE(first.returned) << "the deletion returned while the publication was calling an observer";
  deleted = true;
  publishing.join();
  EXPECT_TRUE(published);
  EXPECT_EQ(0, second.count);
  EXPECT_EQ(0u, XPUBLISHER::GetWaitingCount());
}

// Observers whose handlers, told of an event, subscribe, unsubscribe, unsubscribe and delete (a new one
// then taking the same place, often the same address), or post again: every publication calls, in
// order, each subscription it began with that is still there at its turn, and no other. The model
// keeps the subscriptions as numbered entries and walks a copy of those it began with; the publisher is
// followed step by step against it. Seeded: each seed is one fixed sequence.
TEST_F(XPublisherTest, EveryPublicationCallsWhatItBeganWithThatIsStillThere)
{
  constexpr int observercount = 6;
  constexpr int maxdepth = 3;
  for (uint32_t seed = 1; seed <= 300; seed++)
  {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 generator(seed);
    XSUBJECT subject;
    ASSERT_TRUE(subject.RegisterEvent(RESIZED));

    struct MODEL
    {
      int observer;
      uint64_t number;
    };
    std::vector<MODEL> subscribed;
    uint64_t numbers = 0;
    // The walks in progress, innermost last: what each began with, and how far it got.
    struct WALK
    {
      std::vector<MODEL> began;
      size_t next = 0;
    };
    std::vector<WALK> walks;
    std::vector<std::string> mismatches;
    int steps = 0;
    // The observers whose handlers are running, outermost first: none of them is deleted.
    std::vector<int> calling;

    struct ACTOR : public XOBSERVER
    {
      explicit ACTOR(std::function<void(int)>* told, int index) : told(told), index(index) {}
      void HandleEvent(XEVENT*) override { (*told)(index); }
      std::function<void(int)>* told;
      int index;
    };
    std::optional<ACTOR> actors[observercount];
    std::function<void(int)> told;
    const auto isin = [&](const MODEL& entry)
    {
      return std::any_of(subscribed.begin(), subscribed.end(),
                         [&](const MODEL& other) { return other.number == entry.number; });
    };
    const auto find = [&](int observer)
    {
      return std::find_if(subscribed.begin(), subscribed.end(),
                          [&](const MODEL& entry) { return entry.observer == observer; });
    };
    const auto subscribe = [&](int observer)
    {
      const bool expected = find(observer) == subscribed.end();
      if (expected)
        subscribed.push_back({observer, ++numbers});
      if (actors[observer]->SubscribeEvent(RESIZED, &subject) != expected)
        mismatches.push_back("subscription of " + std::to_string(observer));
    };
    const auto unsubscribe = [&](int observer)
    {
      const auto found = find(observer);
      const bool expected = found != subscribed.end();
      if (expected)
        subscribed.erase(found);
      if (actors[observer]->UnSubscribeEvent(RESIZED, &subject) != expected)
        mismatches.push_back("unsubscription of " + std::to_string(observer));
    };
    // The next subscription the innermost walk calls: the first of those it began with still there.
    const auto expectnext = [&]() -> int
    {
      WALK& walk = walks.back();
      while (walk.next < walk.began.size() && !isin(walk.began[walk.next]))
        walk.next++;
      return walk.next < walk.began.size() ? walk.began[walk.next++].observer : -1;
    };
    std::function<void()> post = [&]()
    {
      walks.push_back({subscribed});
      XEVENT event(&subject, RESIZED);
      const bool answer = subject.PostEvent(&event);
      if (answer != !walks.back().began.empty())
        mismatches.push_back("the post's answer");
      if (expectnext() != -1)
        mismatches.push_back("a subscription still there was not called");
      walks.pop_back();
    };
    told = [&](int observer)
    {
      if (expectnext() != observer)
        mismatches.push_back("called " + std::to_string(observer) + " out of turn");
      calling.push_back(observer);
      const int acts = static_cast<int>(generator() % 3);
      for (int act = 0; act < acts && steps < 60; act++, steps++)
      {
        const int target = static_cast<int>(generator() % observercount);
        switch (generator() % 5)
        {
        case 0:
          subscribe(target);
          break;
        case 1:
          unsubscribe(target);
          break;
        case 2:
          // Unsubscribed and deleted, a new one takes its place (its address, most often).
          if (std::find(calling.begin(), calling.end(), target) == calling.end())
          {
            unsubscribe(target);
            actors[target].reset();
            actors[target].emplace(&told, target);
          }
          break;
        case 3:
          if (walks.size() < maxdepth)
            post();
          break;
        default:
          break;
        }
      }
      calling.pop_back();
    };
    for (int index = 0; index < observercount; index++)
    {
      actors[index].emplace(&told, index);
      if (generator() % 2)
        subscribe(index);
    }
    for (int round = 0; round < 4; round++)
      post();
    EXPECT_EQ(std::vector<std::string>{}, mismatches);
    for (int index = 0; index < observercount; index++)
      unsubscribe(index);
    EXPECT_EQ(std::vector<std::string>{}, mismatches);
    EXPECT_FALSE(publisher->IsPublishing());
    EXPECT_TRUE(subject.DeRegisterEvent(RESIZED));
  }
}
