#include "GRPWidgetAligner.h"

#include "GRPNode.h"
#include "GRPWidget.h"

void GRPWIDGETALIGNER::Place(GRPWIDGET* child, float x, float y)
{
  GRPNODE* node = child->GetNode();
  if (!node)
    return;
  node->SetPosition(x, y, 0.0f);
  node->Update();
  node->SetVisible(child->GetProperty(GRPWIDGETSTYLETYPE_VISIBILITY) != GRPWIDGETVISIBILITY_HIDDEN);
}
