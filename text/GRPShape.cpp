/*
 * Keeps contours by pointer and frees them with the shape; points go into the last contour, while
 * copying and reversing take the contours one by one.
 */
#include "GRPShape.h"

#include <new>

GRPSHAPE::GRPSHAPE() : boundingbox(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f)
{
  contours.SetStep(10);
}

GRPSHAPE::~GRPSHAPE()
{
  // The contours go first, while the list still holds their pointers.
  contours.DeleteContents();
  contours.DeleteAll();
}

bool GRPSHAPE::AddPoint(int32_t type, const GRPPOINT& point)
{
  if (contours.IsEmpty())
  {
    GRPSPLINE* contour = new (std::nothrow) GRPSPLINE();
    if (!contour)
    {
      return false;
    }
    if (!contours.Add(contour))
    {
      delete contour;
      return false;
    }
  }
  // If this fails, a contour opened above stays in the list.
  return contours.GetLast()->Add(type, point);
}

GRPSHAPE* GRPSHAPE::Copy() const
{
  GRPSHAPE* copy = new (std::nothrow) GRPSHAPE();
  if (!copy)
  {
    return nullptr;
  }
  for (uint32_t c = 0; c < contours.GetSize(); c++)
  {
    GRPSPLINE* contour = new (std::nothrow) GRPSPLINE();
    // Room for every anchor at once: growing ten at a time costs time squared in the anchor count.
    if (contour)
    {
      contour->GetAnchors().SetStep(contours.Get(c)->GetAnchors().GetSize());
    }
    // Adding comes last, so after any failure the copy does not hold this contour and both are
    // deleted separately.
    if (!contour || !contour->CopyFrom(*contours.Get(c)) || !copy->contours.Add(contour))
    {
      delete contour;
      delete copy;
      return nullptr;
    }
  }
  return copy;
}

void GRPSHAPE::Reverse()
{
  for (uint32_t c = 0; c < contours.GetSize(); c++)
  {
    contours.Get(c)->Reverse();
  }
}

bool GRPSHAPE::MakeClockwise()
{
  // Reversing all together keeps holes wound opposite to their outer contour.
  if (!contours.IsEmpty() && contours.Get(0)->IsCounterClockwise())
  {
    Reverse();
  }
  return true;
}
