/*
 * Deletes a command's variable values with it; its overlay statuses are plain numbers.
 */
#include "AICommand.h"

#include "XVariant.h"

namespace AI
{
COMMAND::~COMMAND()
{
  variablevalues.DeleteElementContents();
}
} // namespace AI
