// The fixture's engine: a subject, a class with a virtual that calls out and one marked as not, and
// plain code.
#pragma once

#include <functional>

class GRPSUBJECT
{
public:
  virtual ~GRPSUBJECT();
  bool Publish(int code);
};

class SHAPE : public GRPSUBJECT
{
public:
  virtual void Draw();
  // Calls out to nothing: an override answers the size it holds.
  virtual int GetSize();
  int Area() const;
};

class SQUARE : public SHAPE
{
public:
  int GetSize() override;
};

// Its override of a marked virtual is marked too: the check takes its author's word.
class CIRCLE : public SHAPE
{
public:
  // Calls out to nothing: it publishes only to itself while nothing watches it.
  int GetSize() override;
};

class LISTED
{
public:
  void Walk();

private:
  SHAPE* shapes[4] = {};
};

void Announce(GRPSUBJECT* subject);
