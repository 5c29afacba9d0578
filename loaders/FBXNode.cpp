/*
 * Resets a node, dropping only pointers, and bounds-checks child lookups.
 */
#include "FBXNode.h"

void FBXNode::Clear()
{
  cursor = 0;
  data = nullptr;
  children.reset();
}

FBXNode* FBXNode::GetChild(uint32_t index) const
{
  return children && index < children->size() ? (*children)[index] : nullptr;
}
