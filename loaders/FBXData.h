// The text of one parsed line of an ASCII FBX file: its key and the fields its form fills, and the
// numbers of an array line.
#pragma once

#include "XString.h"

#include <cstdint>
#include <memory>
#include <vector>

class FBXData
{
public:
  FBXData() = default;
  FBXData(const FBXData&) = delete;
  FBXData& operator=(const FBXData&) = delete;

  // Empties every field and drops the arrays.
  void Clear();
  // The value text as an FBX id: the number when the text holds only digits and signs, else 0.
  uint64_t GetID() const;

  // The key; a property's name; a connection's kind ("OO", "OP").
  XSTRING name;
  // A property's type; an object-to-property connection's property name.
  XSTRING type;
  // Third field of a block header or a property.
  XSTRING subtype;
  // Second field of a block header; a property's flags; a connection's parent id.
  XSTRING label;
  // First field of a block header; a property's value; a connection's child id; an array's count;
  // the text after a plain key.
  XSTRING value;
  // The values of a decimal or an integer array; null when the line is no array that was read.
  std::unique_ptr<std::vector<double>> floats;
  std::unique_ptr<std::vector<int64_t>> integers;
};
