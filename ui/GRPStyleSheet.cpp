#include "GRPStyleSheet.h"

#include "GRPWidgetStyleClass.h"

GRPSTYLESHEET::~GRPSTYLESHEET()
{
  for (uint32_t i = 0; i < rules.GetSize(); i++)
    delete rules.Get(i);
  rules.DeleteAll();
}

bool GRPSTYLESHEET::AddStyleClass(GRPWIDGETSTYLECLASS* rule)
{
  return rules.Add(rule);
}
