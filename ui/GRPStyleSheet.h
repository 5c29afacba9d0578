// One style sheet: its rules in source order, owned.
#pragma once

#include "XFString.h"
#include "XVector.h"

class GRPWIDGETSTYLECLASS;

class GRPSTYLESHEET
{
public:
  GRPSTYLESHEET() = default;
  // Deletes every rule.
  virtual ~GRPSTYLESHEET();
  GRPSTYLESHEET(const GRPSTYLESHEET&) = delete;
  GRPSTYLESHEET& operator=(const GRPSTYLESHEET&) = delete;

  // Appends the rule, which the sheet then owns; false only when the list cannot grow.
  bool AddStyleClass(GRPWIDGETSTYLECLASS* rule);
  XVECTOR<GRPWIDGETSTYLECLASS*>& GetRules() { return rules; }

  XFSTRING name;

private:
  XVECTOR<GRPWIDGETSTYLECLASS*> rules;
};
