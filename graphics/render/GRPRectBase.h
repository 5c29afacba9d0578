// Rectangle of four corners x1, y1, x2, y2: clip boxes (x2, y2 inclusive), crops and pass rectangles.
#pragma once

template <class T> class GRPRECTBASE
{
public:
  GRPRECTBASE() = default;
  GRPRECTBASE(T left, T top, T right, T bottom) : x1(left), y1(top), x2(right), y2(bottom) {}
  virtual ~GRPRECTBASE() = default;

  void Set(T left, T top, T right, T bottom)
  {
    x1 = left;
    y1 = top;
    x2 = right;
    y2 = bottom;
  }

  T x1 = 0;
  T y1 = 0;
  T x2 = 0;
  T y2 = 0;
};
