// The game's program: the process entry runs the one application the program makes.
#include "Fistgale.h"
#include "LinuxMain.h"

#include <new> // Required for: std::nothrow

XAPPLICATION* XAPPLICATION::Create()
{
  return new (std::nothrow) FISTGALE();
}

int main(int argc, char* argv[])
{
  return LinuxMain(argc, argv);
}
