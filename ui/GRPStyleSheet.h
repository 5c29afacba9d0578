// One style sheet: its rules in source order, owned, and an index of them by what their selectors
// name, so that the rules that may apply to a widget are found without reading the others.
#pragma once

#include "XFString.h"
#include "XVector.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class GRPWIDGETSTYLECLASS;

class GRPSTYLESHEET
{
public:
  GRPSTYLESHEET() = default;
  // Deletes every rule.
  virtual ~GRPSTYLESHEET();
  GRPSTYLESHEET(const GRPSTYLESHEET&) = delete;
  GRPSTYLESHEET& operator=(const GRPSTYLESHEET&) = delete;

  // Appends the rule, whole (its selector read), which the sheet then owns; false only when the list
  // cannot grow.
  bool AddStyleClass(GRPWIDGETSTYLECLASS* rule);
  const XVECTOR<GRPWIDGETSTYLECLASS*>& GetRules() const { return rules; }
  // Appends the positions in the rules, in source order, of the rules of a selector kind: the tag, id
  // or class rules whose bare name is the text, or every universal rule (the text is not read). Rules
  // written "@" are never found.
  void FindRules(int32_t kind, const XSTRING& text, std::vector<uint32_t>& positions) const;

  XFSTRING name;

private:
  static constexpr uint32_t NORULE = UINT32_MAX;
  // The first and the last rule of one selector kind and name; each rule names the next one.
  struct CHAIN
  {
    uint32_t first = NORULE;
    uint32_t last = NORULE;
  };

  XVECTOR<GRPWIDGETSTYLECLASS*> rules;
  // For each rule, the position of the next rule of its chain.
  std::vector<uint32_t> next;
  CHAIN universal;
  // By selector kind (tag, id, class), by the hash of the bare name: names of one hash share a chain,
  // which the search tells apart.
  std::unordered_map<size_t, CHAIN> named[3];
};
