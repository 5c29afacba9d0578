/*
 * Threads the rules of one selector kind and name hash into a chain of positions, so that a lookup
 * walks one chain instead of the whole sheet. AddStyleClass appends at the tail, which keeps
 * source order, and FindRules follows the links from the head. Both hash the name, so a rule's
 * kind and name must not change once it is added.
 */
#include "GRPStyleSheet.h"

#include "GRPWidgetStyleClass.h"

#include <string_view>

namespace
{
size_t Hash(const XSTRING& text)
{
  return std::hash<std::u16string_view>()(std::u16string_view(text.Get(), static_cast<size_t>(text.GetSize())));
}

// Also guards the index into named, which has three slots.
bool Named(int32_t kind)
{
  return kind == GRPWIDGETSELECTORKIND_TAG || kind == GRPWIDGETSELECTORKIND_ID || kind == GRPWIDGETSELECTORKIND_CLASS;
}
} // namespace

GRPSTYLESHEET::~GRPSTYLESHEET()
{
  for (uint32_t i = 0; i < rules.GetSize(); i++)
    delete rules.Get(i);
  rules.DeleteAll();
}

bool GRPSTYLESHEET::AddStyleClass(GRPWIDGETSTYLECLASS* rule)
{
  if (!rule)
    return false;
  // The list grows by half its size at a time: a sheet of many rules is read in time linear in them.
  rules.SetStep(rules.GetSize() / 2 + 10);
  if (!rules.Add(rule))
    return false;
  const uint32_t position = rules.GetSize() - 1;
  // One link per rule, even for a rule no chain takes, so that a position indexes both lists.
  next.push_back(NORULE);
  const int32_t kind = rule->selector.kind;
  // Rules written "@" are never collected, and no chain holds them.
  CHAIN* chain = nullptr;
  if (kind == GRPWIDGETSELECTORKIND_UNIVERSAL)
    chain = &universal;
  else if (Named(kind))
    chain = &named[kind][Hash(rule->name)];
  if (!chain)
    return true;
  // Rules 0 and 2 of one name give first 0, last 2 and next[0] 2; next[2] stays NORULE and ends
  // the walk.
  if (chain->first == NORULE)
    chain->first = position;
  else
    next[chain->last] = position;
  chain->last = position;
  return true;
}

void GRPSTYLESHEET::FindRules(int32_t kind, const XSTRING& text, std::vector<uint32_t>& positions) const
{
  const CHAIN* chain = nullptr;
  if (kind == GRPWIDGETSELECTORKIND_UNIVERSAL)
    chain = &universal;
  else if (Named(kind))
  {
    const auto found = named[kind].find(Hash(text));
    if (found != named[kind].end())
      chain = &found->second;
  }
  for (uint32_t position = chain ? chain->first : NORULE; position != NORULE; position = next[position])
    if (kind == GRPWIDGETSELECTORKIND_UNIVERSAL || rules.Get(position)->name.Compare(text) == 0)
      positions.push_back(position);
}
