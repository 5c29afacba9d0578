// A skin made by a scene reader. The reader's clusters and poses outlive the reader, so the skin they
// were given to owns them: it deletes them with itself (the element that holds the skin deletes it).
#pragma once

#include "GRPSkin.h"

class GRPLOADEDSKIN : public GRPSKIN
{
public:
  GRPLOADEDSKIN() = default;
  // Deletes every cluster and pose it holds.
  ~GRPLOADEDSKIN() override;
};
