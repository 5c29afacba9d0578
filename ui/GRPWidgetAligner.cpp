#include "GRPWidgetAligner.h"

#include "GRPNode.h"
#include "GRPWidget.h"

void GRPWIDGETALIGNER::Place(GRPWIDGET* child, float x, float y)
{
  GRPNODE* node = child->GetNode();
  if (!node)
    return;
  // A place is a length too: the sum of the margins, borders and offsets that lead to it is held.
  node->SetPosition(GRPWIDGETBOX::Sum(x), GRPWIDGETBOX::Sum(y), 0.0f);
  node->Update();
  node->SetVisible(child->GetProperty(GRPWIDGETSTYLETYPE_VISIBILITY) != GRPWIDGETVISIBILITY_HIDDEN);
}
