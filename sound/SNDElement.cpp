#include "SNDElement.h"

SNDELEMENT::SNDELEMENT()
{
  Clean();
  volume = 1.0f;
  pitch = 1.0f;
}

void SNDELEMENT::Clean()
{
  file = nullptr;
  loop = false;
  volume = 0.0f;
  pitch = 0.0f;
  duration = 0.0f;
  samplecount = 0;
  stream = false;
}
