#include "Shapes.h"

namespace
{
void DrawOne(SHAPE* shape)
{
  shape->Draw();
}

void DrawIndirectly(SHAPE* shape)
{
  DrawOne(shape);
}
} // namespace

void DrawEach(SHAPE** shapes, int count)
{
  for (int index = 0; index < count; index++) // fails: the virtual
    shapes[index]->Draw();
}

void DrawThroughHelpers(SHAPE** shapes, int count)
{
  int index = 0;
  while (index < count) // fails: the virtual
    DrawIndirectly(shapes[index++]);
}

void DrawMarked(SHAPE** shapes, int count)
{
  // Each shape here is drawn by the fixture's own code.
  // Calls out to nothing: the fixture's shapes draw nothing of anyone else.
  for (int index = 0; index < count; index++) // passes
  {
    for (int again = 0; again < 2; again++) // passes
      shapes[index]->Draw();
  }
}

void LISTED::Walk()
{
  for (SHAPE* shape : shapes) // passes
    shape->Draw();
}

int Measure(SHAPE** shapes, int count)
{
  int total = 0;
  SHAPE local;
  for (int index = 0; index < count; index++) // passes
  {
    total += shapes[index]->Area() + shapes[index]->GetSize();
    shapes[index]->SHAPE::Draw();
    local.Draw();
  }
  return total;
}

void DeleteEach(SHAPE** shapes, int count)
{
  do // fails: the deletion
  {
    delete shapes[--count];
  } while (count > 0);
}

void CallEach(const std::function<void()>* calls, int count)
{
  for (int index = 0; index < count; index++) // fails: a std::function
    calls[index]();
}

void AnnounceEach(GRPSUBJECT** subjects, int count)
{
  for (int index = 0; index < count; index++) // fails: publishes
    Announce(subjects[index]);
}
