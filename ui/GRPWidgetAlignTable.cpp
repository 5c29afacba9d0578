#include "GRPWidgetAlignTable.h"

#include "GRPWidget.h"
#include "GRPWidgetStyle.h"

#include <algorithm>
#include <vector>

namespace
{
int32_t Trunc(float value)
{
  return GRPWIDGETSTYLE::Truncate(value);
}

int32_t Signed(uint32_t value)
{
  return static_cast<int32_t>(value);
}

// Where a cell sits in the grid.
struct SLOT
{
  GRPWIDGET* cell;
  uint32_t row;
  uint32_t column;
};

// Assigns every cell its first column: the next one of its row that no cell of an earlier row spans
// down into. Cells past MAXCOLUMNS are left out.
std::vector<SLOT> AssignSlots(XVECTOR<GRPWIDGET*>& rows, uint32_t& columns)
{
  std::vector<SLOT> slots;
  // Per column, the last row a spanning cell covers (-1: none).
  std::vector<int64_t> coveredthrough;
  columns = 0;
  for (uint32_t r = 0; r < rows.GetSize(); r++)
  {
    XVECTOR<GRPWIDGET*>& cells = rows.Get(r)->GetChildren();
    uint32_t column = 0;
    for (uint32_t c = 0; c < cells.GetSize(); c++)
    {
      GRPWIDGET* cell = cells.Get(c);
      while (column < coveredthrough.size() && coveredthrough[column] >= static_cast<int64_t>(r))
        column++;
      const uint32_t extracolumns = cell->GetProperty(GRPWIDGETSTYLETYPE_COLSPAN);
      const uint32_t extrarows = cell->GetProperty(GRPWIDGETSTYLETYPE_ROWSPAN);
      if (column + extracolumns >= GRPWIDGETALIGNTABLE::MAXCOLUMNS)
        break;
      slots.push_back({cell, r, column});
      const uint32_t end = column + 1 + extracolumns;
      if (coveredthrough.size() < end)
        coveredthrough.resize(end, -1);
      for (uint32_t i = column; i < end; i++)
        coveredthrough[i] = std::max<int64_t>(coveredthrough[i], static_cast<int64_t>(r) + extrarows);
      column = end;
      columns = std::max(columns, column);
    }
  }
  return slots;
}

// Each size not fixed yet (-1) gets an equal share of what the fixed ones and the spacings leave;
// the total the fixed ones and the spacings take.
int64_t Share(XVECTOR<int32_t>& sizes, int64_t room, int32_t spacing)
{
  int64_t total = spacing;
  uint32_t free = 0;
  for (uint32_t i = 0; i < sizes.GetSize(); i++)
  {
    total += spacing;
    if (sizes.Get(i) < 0)
      free++;
    else
      total += sizes.Get(i);
  }
  const int64_t share = free ? std::max<int64_t>(0, room - total) / free : 0;
  for (uint32_t i = 0; i < sizes.GetSize(); i++)
    if (sizes.Get(i) < 0)
      sizes.Set(i, static_cast<int32_t>(std::min<int64_t>(share, INT32_MAX)));
  return total;
}
} // namespace

bool GRPWIDGETALIGNTABLE::Align(GRPWIDGET* table)
{
  table->ClearDirty(GRPWIDGETDIRTY_LAYOUT);
  const GRPWIDGETBOX& box = table->GetBox();
  XVECTOR<GRPWIDGET*>& rows = table->GetChildren();
  XVECTOR<int32_t>& widths = table->GetColumnWidths();
  XVECTOR<int32_t>& heights = table->GetRowHeights();

  // Measure: declared row heights and declared cell widths, by the columns the cells sit in.
  uint32_t columns = 0;
  const std::vector<SLOT> slots = AssignSlots(rows, columns);
  std::vector<int32_t> declaredwidths(columns, -1);
  std::vector<int32_t> declaredheights(rows.GetSize(), -1);
  for (uint32_t r = 0; r < rows.GetSize(); r++)
  {
    GRPWIDGET* row = rows.Get(r);
    if (row->IsDeclared(GRPWIDGETSTYLETYPE_HEIGHT))
      declaredheights[r] = Trunc(row->GetOuterHeight());
  }
  // A cell's declared width is that of its box as its rules give it, not as the table grew it.
  for (const SLOT& slot : slots)
    if (slot.cell->IsDeclared(GRPWIDGETSTYLETYPE_WIDTH))
    {
      const GRPWIDGETBOX& cellbox = slot.cell->GetBox();
      const float outer =
          GRPWIDGETBOX::Sum(slot.cell->GetBaseWidth(), cellbox.GetOuterWidth(), -cellbox.width);
      declaredwidths[slot.column] = std::max(declaredwidths[slot.column], Trunc(outer));
    }
  const auto measure = [](XVECTOR<int32_t>& sizes, const std::vector<int32_t>& declared)
  {
    sizes.DeleteAll();
    for (int32_t size : declared)
      sizes.Add(size);
  };

  // Columns. A table too narrow for its fixed columns grows once to hold them and shares what its grown
  // width leaves; one that cannot grow as far is placed as it is.
  const int32_t sx = Signed(table->GetProperty(GRPWIDGETSTYLETYPE_BORDERSPACINGX));
  const int32_t sy = Signed(table->GetProperty(GRPWIDGETSTYLETYPE_BORDERSPACINGY));
  measure(widths, declaredwidths);
  int64_t innerwidth = Trunc(table->GetInnerWidth());
  const int64_t totalwidth = Share(widths, innerwidth, sx);
  if (totalwidth > innerwidth &&
      table->SetMinWidth(static_cast<float>(totalwidth) + box.paddingleft + box.paddingright))
  {
    innerwidth = Trunc(table->GetInnerWidth());
    measure(widths, declaredwidths);
    Share(widths, innerwidth, sx);
  }
  // Rows without a declared height share the table's inner height.
  const int64_t innerheight = Trunc(table->GetInnerHeight());
  int64_t declared = sy;
  uint32_t free = 0;
  for (uint32_t r = 0; r < rows.GetSize(); r++)
  {
    declared += sy;
    if (rows.Get(r)->IsDeclared(GRPWIDGETSTYLETYPE_HEIGHT))
      declared += Signed(rows.Get(r)->GetProperty(GRPWIDGETSTYLETYPE_HEIGHT));
    else
      free++;
  }
  if (free > 0 && innerheight > declared)
    for (uint32_t r = 0; r < rows.GetSize(); r++)
      if (!rows.Get(r)->IsDeclared(GRPWIDGETSTYLETYPE_HEIGHT))
        rows.Get(r)->SetMinHeight(static_cast<float>((innerheight - declared) / free));
  // Row heights, in the same way as the columns.
  measure(heights, declaredheights);
  const int64_t totalheight = Share(heights, innerheight, sy);
  if (totalheight > innerheight &&
      table->SetMinHeight(static_cast<float>(totalheight) + box.paddingtop + box.paddingbottom))
  {
    measure(heights, declaredheights);
    Share(heights, Trunc(table->GetInnerHeight()), sy);
  }

  // Place the rows, then each cell at its column, over the columns and rows it spans.
  float y = static_cast<float>(Signed(table->GetProperty(GRPWIDGETSTYLETYPE_PADDINGTOP)));
  float widest = 0.0f;
  for (uint32_t r = 0; r < rows.GetSize(); r++)
  {
    GRPWIDGET* row = rows.Get(r);
    widest = std::max(widest, row->GetOuterWidth());
    // Summed wide: a padding may resolve to the largest number a property holds.
    const float rowx =
        static_cast<float>(static_cast<int64_t>(Signed(table->GetProperty(GRPWIDGETSTYLETYPE_PADDINGLEFT))) +
                           Signed(row->GetProperty(GRPWIDGETSTYLETYPE_BORDERSPACINGX)));
    y = GRPWIDGETBOX::Sum(y, Signed(row->GetProperty(GRPWIDGETSTYLETYPE_BORDERSPACINGY)));
    Place(row, rowx, y);
    y = GRPWIDGETBOX::Sum(y, heights.Get(r));
  }
  for (const SLOT& slot : slots)
  {
    GRPWIDGET* cell = slot.cell;
    const GRPWIDGET* row = rows.Get(slot.row);
    const float rowsx = static_cast<float>(Signed(row->GetProperty(GRPWIDGETSTYLETYPE_BORDERSPACINGX)));
    const float rowsy = static_cast<float>(Signed(row->GetProperty(GRPWIDGETSTYLETYPE_BORDERSPACINGY)));
    float x = 0.0f;
    for (uint32_t c = 0; c < slot.column; c++)
      x = GRPWIDGETBOX::Sum(x, widths.Get(c), rowsx);
    float w = static_cast<float>(widths.Get(slot.column));
    const uint32_t extracolumns = cell->GetProperty(GRPWIDGETSTYLETYPE_COLSPAN);
    for (uint32_t i = 1; i <= extracolumns && slot.column + i < columns; i++)
      w = GRPWIDGETBOX::Sum(w, widths.Get(slot.column + i), rowsx);
    float h = static_cast<float>(heights.Get(slot.row));
    const uint32_t extrarows = cell->GetProperty(GRPWIDGETSTYLETYPE_ROWSPAN);
    for (uint32_t i = 1; i <= extrarows && slot.row + i < rows.GetSize(); i++)
      h = GRPWIDGETBOX::Sum(h, heights.Get(slot.row + i), rowsy);
    cell->SetMinWidth(w);
    cell->SetMinHeight(h);
    Place(cell, x, 0.0f);
  }
  y = GRPWIDGETBOX::Sum(y, sy);
  if (y > box.height && !table->IsDeclared(GRPWIDGETSTYLETYPE_HEIGHT))
    table->SetMinHeight(y);
  if (widest > box.width && !table->IsDeclared(GRPWIDGETSTYLETYPE_WIDTH))
    table->SetMinWidth(widest);
  return true;
}
