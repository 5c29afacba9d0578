/*
 * Starts a reader before the end, with no kind wanted.
 */
#include "MEDIAFrameReader.h"

MEDIAFRAMEREADER::MEDIAFRAMEREADER()
{
  Clean();
}

void MEDIAFRAMEREADER::Clean()
{
  eof = false;
  wantvideo = false;
  wantaudio = false;
  wantsubtitle = false;
}
