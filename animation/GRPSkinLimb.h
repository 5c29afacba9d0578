// A bone of a skeleton: a scene-graph node whose world matrix is the bone matrix a skin uploads.
#pragma once

#include "GRPNode.h"

class GRPSKINLIMB : public GRPNODE
{
public:
  // Size 1.
  GRPSKINLIMB();
  ~GRPSKINLIMB() override = default;

  // 24.
  virtual int32_t GetType();

  // The skeleton's display size, from the file.
  float GetSize() const { return size; }
  void SetSize(float value) { size = value; }

private:
  float size;
};
