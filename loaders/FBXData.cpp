#include "FBXData.h"

void FBXData::Clear()
{
  name.Empty();
  type.Empty();
  subtype.Empty();
  label.Empty();
  value.Empty();
  floats.reset();
  integers.reset();
}

uint64_t FBXData::GetID() const
{
  // Ids are unsigned; a file that writes a negative one gets its two's complement, as it always did.
  uint64_t id = 0;
  bool negative = false;
  const int size = value.GetSize();
  if (!size)
    return 0;
  for (int index = 0; index < size; index++)
  {
    const XCHAR character = value.GetCharacter(index);
    if (character == '-')
      negative = !negative;
    else if (character >= '0' && character <= '9')
      id = id * 10 + static_cast<uint64_t>(character - '0');
    else if (character != '+')
      return 0;
  }
  return negative ? ~id + 1 : id;
}
