#include "Shapes.h"

void Announce(GRPSUBJECT* subject)
{
  subject->Publish(1);
}

int SQUARE::GetSize() // fails: overrides a virtual marked
{
  Publish(2);
  return 4;
}

int CIRCLE::GetSize()
{
  Publish(3);
  return 3;
}
