// Something that watches subjects: it keeps the subjects it is registered with, so that whichever
// side is destroyed first unlinks itself and no pointer is left behind.
#pragma once

#include "XVector.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class GRPSUBJECT;

class GRPOBSERVER
{
public:
  // Takes the next serial number.
  GRPOBSERVER();
  // Unsubscribes from every subject.
  virtual ~GRPOBSERVER();
  GRPOBSERVER(const GRPOBSERVER&) = delete;
  GRPOBSERVER& operator=(const GRPOBSERVER&) = delete;

  // The subject's AddObserver with this observer; false for null.
  bool SubscribeTo(GRPSUBJECT* subject);
  // Unlinks this observer from the subject on both sides. The last subject of the list takes the
  // place of the one that leaves: the list keeps no order.
  void RemoveSubject(GRPSUBJECT* subject);
  // Unlinks this observer from every subject and frees the list.
  void UnsubscribeAll();

  XVECTOR<GRPSUBJECT*>& GetSubjects() { return subjects; }

  // Called by a subject's publication; true when handled (the publication ignores it).
  virtual bool Notify(int32_t code, GRPSUBJECT* subject) = 0;

private:
  friend class GRPSUBJECT;

  // This side of a link alone: whether the subject is listed, listing it at the end, and taking it off
  // (the last subject moves into its place; false when it was not listed).
  bool HoldsSubject(const GRPSUBJECT* subject) const;
  bool ListSubject(GRPSUBJECT* subject);
  bool UnlistSubject(const GRPSUBJECT* subject);

  // The serial number the next observer made will take. An observer made after this was read has
  // that number or a higher one, whatever address it gets: a publication tells by it an observer
  // made while it runs, at the address of one deleted meanwhile, from the one it had listed.
  static uint64_t NextSerial();
  bool MadeBefore(uint64_t mark) const { return serial < mark; }

  // Observers are numbered in the order they are made, on whatever thread.
  const uint64_t serial;
  XVECTOR<GRPSUBJECT*> subjects;
  // Where each subject stands in the list, kept once the list is long (a scene watches every node, a
  // page every widget): a subject that goes is found at once instead of searched for among thousands.
  std::unique_ptr<std::unordered_map<const GRPSUBJECT*, uint32_t>> places;
};
