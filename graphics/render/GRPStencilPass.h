// A pass that writes its elements into the stencil buffer only and leaves a stencil equality test on,
// so the passes after it draw only over those elements.
#pragma once
#include "GRPPass.h"

class GRPSTENCILPASS : public GRPPASS
{
public:
  // Named "stencil": priority GRPPASSPRIORITY_FIRST, stencil states in the render-state word, drawn with
  // "BAS".
  GRPSTENCILPASS();

  // Each element writes the pass's reference.
  void PrepareElement(GRPELEMENT* element) override;
  // Stencil only: no colour, no depth; the stencil cleared first.
  void Begin() override;
  // The stencil test equal to the reference, without stencil writes, for the passes that follow.
  void Finish() override;

  // The low 32 bits of the pass's identifier, or 1 when it has none.
  int32_t GetReference();
};
