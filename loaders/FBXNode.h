// One parsed line of an ASCII FBX file in the reader's tree: its text record, the children of a block,
// and the search cursor that lets successive lookups of consecutive children cost one comparison each.
// Records come from the reader's pools: a node owns neither its data nor its children.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class FBXData;

class FBXNode
{
public:
  FBXNode() = default;
  FBXNode(const FBXNode&) = delete;
  FBXNode& operator=(const FBXNode&) = delete;

  // Cursor 0, no data, no children list.
  void Clear();
  // The child at the index, null outside the list or without one.
  FBXNode* GetChild(uint32_t index) const;
  uint32_t GetChildCount() const { return children ? static_cast<uint32_t>(children->size()) : 0; }

  // Index just after the child that held the last successful search from this node.
  uint32_t cursor = 0;
  FBXData* data = nullptr;
  // Made for the root and every block; null for a line of its own.
  std::unique_ptr<std::vector<FBXNode*>> children;
};
