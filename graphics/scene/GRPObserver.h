// Something that watches subjects: it keeps the subjects it is registered with, so that whichever
// side is destroyed first unlinks itself and no pointer is left behind.
#pragma once

#include "XVector.h"

class GRPSUBJECT;

class GRPOBSERVER
{
public:
  GRPOBSERVER() = default;
  // Unsubscribes from every subject.
  virtual ~GRPOBSERVER();
  GRPOBSERVER(const GRPOBSERVER&) = delete;
  GRPOBSERVER& operator=(const GRPOBSERVER&) = delete;

  // The subject's AddObserver with this observer; false for null.
  bool SubscribeTo(GRPSUBJECT* subject);
  // Unlinks this observer from the subject on both sides.
  void RemoveSubject(GRPSUBJECT* subject);
  // Unlinks this observer from every subject and frees the list.
  void UnsubscribeAll();

  XVECTOR<GRPSUBJECT*>& GetSubjects() { return subjects; }

  // Called by a subject's publication; true when handled (the publication ignores it).
  virtual bool Notify(int32_t code, GRPSUBJECT* subject) = 0;

private:
  friend class GRPSUBJECT;

  XVECTOR<GRPSUBJECT*> subjects;
};
