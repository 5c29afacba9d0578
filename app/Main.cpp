/*
 * Default steps that succeed without doing anything, and the parameter list's cleanup.
 */
#include "Main.h"

MAIN::~MAIN()
{
  MAIN::End();
  params.DeleteAll();
}

bool MAIN::Update()
{
  return true;
}

bool MAIN::End()
{
  return true;
}

void MAIN::DeleteParams()
{
  if (params.IsEmpty())
    return;
  params.DeleteContents();
  params.DeleteAll();
}
