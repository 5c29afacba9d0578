// A geometry algorithm of the object builder: turns contour 0 of a shape into a new element with a
// mesh of its own. The builder runs it over a shape one contour at a time.
#pragma once

class GRPELEMENT;
class GRPOBJECTBUILDER;
class GRPSHAPE;

class GRPOBJECTBUILDERALGORITHM
{
public:
  explicit GRPOBJECTBUILDERALGORITHM(GRPOBJECTBUILDER* builder) : builder(builder) {}
  virtual ~GRPOBJECTBUILDERALGORITHM() = default;
  GRPOBJECTBUILDERALGORITHM(const GRPOBJECTBUILDERALGORITHM&) = delete;
  GRPOBJECTBUILDERALGORITHM& operator=(const GRPOBJECTBUILDERALGORITHM&) = delete;

  // A new element (the caller owns it) made from contour 0 of the shape, or null.
  virtual GRPELEMENT* Execute(GRPSHAPE* shape) = 0;

protected:
  GRPOBJECTBUILDER* builder;
};
