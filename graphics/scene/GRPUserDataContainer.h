// A node's user properties: text keys with text values that a 3D file attaches to a model, kept in
// insertion order. The container owns copies of every key and value.
#pragma once

#include "GRPNamed.h"
#include "XMap.h"
#include "XString.h"

class GRPUSERDATACONTAINER : public GRPNAMED
{
public:
  GRPUSERDATACONTAINER() = default;
  ~GRPUSERDATACONTAINER() override;
  GRPUSERDATACONTAINER(const GRPUSERDATACONTAINER&) = delete;
  GRPUSERDATACONTAINER& operator=(const GRPUSERDATACONTAINER&) = delete;

  // Deletes every key and value.
  void Clear();
  uint32_t GetCount() const;
  // Key i belongs to value i. Loaders that fill it directly hand over strings made with new.
  XMAP<XSTRING*, XSTRING*>& GetUserDataMap() { return userdata; }
  // The value of the first entry whose key equals the text exactly (with case); null when none.
  XSTRING* Get(const XCHAR* key) const;
  // Stores copies; an existing equal key gets the new value in place. Nothing is added when a copy
  // cannot be made.
  void Add(const XCHAR* key, const XCHAR* value);
  // Clear, then copies of the other container's entries in their order.
  void CopyFrom(const GRPUSERDATACONTAINER& other);

private:
  XMAP<XSTRING*, XSTRING*> userdata;
};
