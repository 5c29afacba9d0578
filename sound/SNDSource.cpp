/*
 * Holds a voice's two borrowed bindings, element and instance, initially null.
 */
#include "SNDSource.h"

#include "SNDInstance.h"

SNDSOURCE::SNDSOURCE()
{
  Clean();
}

bool SNDSOURCE::IsInstancePlaying() const
{
  return instance && instance->IsPlaying();
}

void SNDSOURCE::Clean()
{
  element = nullptr;
  instance = nullptr;
}
