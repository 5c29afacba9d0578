// Something that others watch: it keeps the observers registered with it and calls each one's Notify
// with a notification code, at once and in the calling thread. Also the codes every subject and
// observer shares.
//
// An observer may delete the subject it is told of, from within its Notify, whatever the subject's
// class: the publication notices that its subject is gone, calls no further observer, touches nothing
// of the subject and answers false. The code that published learns it from that answer (or from a
// GRPWATCH it holds on its own object) and must then leave the subject, and whatever the deletion took
// with it, alone. An observer may also unlink, delete or add observers, itself included, and make the
// subject publish again: each observer registered when a publication begins is called once, in list
// order, if it is still registered when its turn comes. An observer subscribed during the publication
// is not among them, even one made at the address of one deleted meanwhile; one that was, unlinked and
// subscribed again before its turn, still is.
//
// docs/LIFETIMES.md lists every pointer the engine keeps to an object that can go first, and how its
// holder learns that it went: a watch like this one, a share, ownership or a stated contract.
#pragma once

#include "GRPNamed.h"
#include "GRPObserverList.h"
#include "GRPWatchable.h"
#include "XVector.h"

class GRPOBSERVER;

// What a notification says; the sender and the receiver agree on the meaning of each code.
enum GRPMSGTYPE : int32_t
{
  GRPMSG_DESTROYED = 2, // the subject is going away (its destructor sends it)
  GRPMSG_REMOVED = 4,   // element removed; an attachable leaving its parent node
  GRPMSG_CHANGED = 6,   // element changed
  GRPMSG_ATTACHED = 7,  // attached to a scene
  GRPMSG_DRAWABLECHANGED = 9,
  GRPMSG_STARTED = 10,   // also playback entering a milestone's range
  GRPMSG_MILESTONE = 11, // playback inside the milestone's range
  GRPMSG_FINISHED = 12,  // also a loader task's end or abort, and playback leaving a milestone's range
  GRPMSG_RESTARTED = 13,
  GRPMSG_TRACKENDED = 14,   // animation track ended (stack end mode 5)
  GRPMSG_MILESTONEON = 15,  // a milestone enabled
  GRPMSG_MILESTONEOFF = 16, // a milestone disabled
  GRPMSG_PROGRESS = 17,     // also sent before a render
  GRPMSG_MILESTONEREACHED = 18,
  GRPMSG_LIGHTSRESET = 19,
  GRPMSG_LOADED = 20,          // loading finished
  GRPMSG_PASSBEGUN = 27,       // a pass applied its states and cleared, before it draws
  GRPMSG_VARIABLECHANGED = 30, // animation-logic variable changed
  GRPMSG_SOUNDPLAYED = 31,
  GRPMSG_SOUNDSTOPPED = 32,
  GRPMSG_TRACKEND = 51,
};

// What GetSubjectType answers, by the kind of subject.
enum GRPSUBJECTTYPE : int32_t
{
  GRPSUBJECTTYPE_ELEMENT = 8, // drawable and text elements
  GRPSUBJECTTYPE_OBJECT = 10, // loaded objects, text boxes
  GRPSUBJECTTYPE_NODE = 18,   // nodes, skin limbs
  GRPSUBJECTTYPE_CONSOLE = 20,
  GRPSUBJECTTYPE_CAMERA = 21,
  GRPSUBJECTTYPE_LIGHT = 22,
  GRPSUBJECTTYPE_SCENE = 26,
  GRPSUBJECTTYPE_MILESTONE = 27, // animation milestone
  GRPSUBJECTTYPE_PASS = 31,      // every render pass
  GRPSUBJECTTYPE_OBJECTLIBRARY = 32,
  GRPSUBJECTTYPE_FILE3D = 33, // 3D file readers and loader tasks
  GRPSUBJECTTYPE_LOADER = 34, // loader queue, loading screen
  GRPSUBJECTTYPE_WIDGET = 38, // widgets and widget pages
  GRPSUBJECTTYPE_LOGIC = 39,
  GRPSUBJECTTYPE_CONTROLLER = 40,
  GRPSUBJECTTYPE_ANIMATION = 41,
  GRPSUBJECTTYPE_STATE = 42,
  GRPSUBJECTTYPE_OVERLAY = 43,
  GRPSUBJECTTYPE_SOUNDLISTENER = 45, // milestone sound listener
};

class GRPSUBJECT : public virtual GRPNAMED, public GRPWATCHABLE
{
public:
  // Empty list; AddObserver lists an observer once.
  GRPSUBJECT();
  // Publishes GRPMSG_DESTROYED, then unlinks whatever is still registered (an observer that
  // subscribed during that publication). By then the subject is no more than this base, which answers
  // no type: every subject class publishes GRPMSG_DESTROYED itself first thing in its own destructor,
  // and this publication reaches only observers that subscribed during that one.
  ~GRPSUBJECT() override;
  GRPSUBJECT(const GRPSUBJECT&) = delete;
  GRPSUBJECT& operator=(const GRPSUBJECT&) = delete;

  // Links both sides; false for null. An observer already present stays listed once (still true).
  bool AddObserver(GRPOBSERVER* observer);
  // Unlinks both sides when they are linked; true.
  bool RemoveObserver(GRPOBSERVER* observer);
  bool RemoveAllObservers();

  // Notify with the code and the given subject on every observer registered when the call begins,
  // in list order; one that an earlier Notify unlinked or destroyed is not called. True; false when an
  // observer deleted this subject, which ends the publication there: the caller must not touch it.
  virtual bool PublishWithParam(int32_t code, GRPSUBJECT* subject);
  // As PublishWithParam with this subject; after GRPMSG_DESTROYED every observer is unlinked.
  virtual bool Publish(int32_t code);
  // Calls out to nothing: each class answers its constant.
  virtual int32_t GetSubjectType() = 0;
  // Count 0; subclasses add their own fields.
  virtual void Clean();

  // The observers in the order they subscribed, to be read: links are made and broken through the
  // calls above.
  XVECTOR<GRPOBSERVER*>& GetObservers() { return observers.Compact(); }
  int32_t GetObserverCount() const { return observercount; }

private:
  friend class GRPOBSERVER;

  // Calls Notify on the observers registered now; with unlink, every one of them still linked
  // afterwards is unlinked. False when an observer deleted this subject: the walk stops there.
  bool NotifyObservers(int32_t code, GRPSUBJECT* subject, bool unlink);
  // Takes the observer off this side's list alone; true when it was there.
  bool Unlist(const GRPOBSERVER* observer);
  // Unlinks every observer still registered, on both sides.
  void UnlinkAll();

  GRPOBSERVERLIST observers;
  int32_t observercount;
};
