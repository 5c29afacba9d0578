// What a page shows of its widgets, as text: for a changed page to be compared with the same page
// loaded fresh, by the widget tests and the page fuzz program alike.
#pragma once

#include "GRPColor.h"
#include "GRPElement.h"
#include "GRPFont.h"
#include "GRPMaterial.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPShaderProgram.h"
#include "GRPTextElement.h"
#include "GRPWidget.h"
#include "GRPWidgetAlignTable.h"
#include "GRPWidgetPage.h"
#include "GRPWidgetStyleParser.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace widgettest
{
inline std::string N(const XSTRING& text)
{
  std::string narrow;
  for (int i = 0; i < text.GetSize(); i++)
    narrow.push_back(static_cast<char>(text.Get()[i]));
  return narrow;
}

// Where the widget stands, for a failure to name it: the name of each widget from the root's child down
// to it ("anonymousholder" for a holder the page made, a word's text for a word), its tag where it has no
// name, each after a '>'.
inline std::string Path(GRPWIDGET* widget)
{
  std::string path;
  for (; widget && widget->GetParent(); widget = widget->GetParent())
  {
    const std::string name = N(*widget->GetName());
    path = ">" + (name.empty() ? N(widget->GetTag()) : name) + path;
  }
  return path;
}

// How a drawn section looks, as one line: its program, whether it is drawn among the transparent ones
// and how it blends, whether its node shows, the node's material (by name), the colour and opacity the
// node's attributes hold, and where the texture mapping of its mesh reaches. Each is read by the drawing,
// so two sections with the same line draw alike whatever was built on their nodes before.
inline std::string Look(GRPELEMENT* element)
{
  GRPSHADERPROGRAM* program = element->GetProgram();
  GRPNODE* node = element->GetNode();
  GRPMATERIAL* material = node ? node->GetMaterial() : nullptr;
  std::string look = "program " + (program ? N(*program->GetName()) : std::string("none"));
  look += element->IsTransparent() ? " transparent" : " opaque";
  look += " blending " + std::to_string(element->GetBlendingMode());
  look += node && !node->IsVisible() ? " hidden" : " shown";
  look += " material " + (material ? N(*material->GetName()) : std::string("none"));
  char text[160];
  if (node)
  {
    GRPMATERIALATTRIBUTES* attributes = node->GetMaterialAttributes();
    const GRPCOLOR& diffuse = attributes->GetDiffuse();
    snprintf(text, sizeof(text), " diffuse %.3f %.3f %.3f %.3f opacity %.3f factor %.3f",
             double(diffuse.GetRed()), double(diffuse.GetGreen()), double(diffuse.GetBlue()),
             double(diffuse.GetAlpha()), double(attributes->GetOpacity()),
             double(attributes->GetDiffuseFactor()));
    look += text;
  }
  float mapping[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const GRPMESH* mesh = element->GetMesh();
  for (int32_t v = 0; mesh && v < mesh->GetNumVertex(); v++)
  {
    const float* uv = mesh->GetVertexData()[v].texcoord;
    mapping[0] = v ? std::min(mapping[0], uv[0]) : uv[0];
    mapping[1] = v ? std::min(mapping[1], uv[1]) : uv[1];
    mapping[2] = v ? std::max(mapping[2], uv[0]) : uv[0];
    mapping[3] = v ? std::max(mapping[3], uv[1]) : uv[1];
  }
  snprintf(text, sizeof(text), " mapping %.3f,%.3f to %.3f,%.3f", double(mapping[0]), double(mapping[1]),
           double(mapping[2]), double(mapping[3]));
  return look + text;
}

// The laid-out subtree as text, one line per widget indented by its depth: its name, its box (size,
// margins, paddings, borders), where it stands on the page and how many children it has; then one
// line per drawn section, in drawing order, with where its mesh reaches on the page and its colour,
// and a line of its look. A
// widget that is not displayed shows nothing, its subtree neither: only its name is given. Two pages
// that lay out and build alike give the same text. Without subtree, the widget's own lines alone.
inline std::string Layout(GRPWIDGET* widget, int depth = 0, bool subtree = true)
{
  std::string name;
  for (int i = 0; i < widget->GetName()->GetSize(); i++)
    name.push_back(static_cast<char>(widget->GetName()->Get()[i]));
  if (widget->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY) == GRPWIDGETDISPLAY_NONE)
    return std::string(static_cast<size_t>(depth) * 2, ' ') + name + " not displayed\n";
  GRPNODE* node = widget->GetNode();
  if (node)
  {
    node->Update();
    node->UpdateWorldMatrix();
  }
  const GRPVECTOR at = node ? node->GetWorldPosition() : GRPVECTOR();
  const GRPWIDGETBOX& b = widget->GetBox();
  char line[512];
  snprintf(
      line, sizeof(line),
      "%*s%s %.2fx%.2f margins %.2f %.2f %.2f %.2f paddings %.2f %.2f %.2f %.2f borders %.2f %.2f %.2f %.2f"
      " at %.2f,%.2f, %u children\n",
      depth * 2, "", name.c_str(), double(b.width), double(b.height), double(b.margintop),
      double(b.marginright), double(b.marginbottom), double(b.marginleft), double(b.paddingtop),
      double(b.paddingright), double(b.paddingbottom), double(b.paddingleft), double(b.bordertop),
      double(b.borderright), double(b.borderbottom), double(b.borderleft), double(at.x), double(at.y),
      widget->GetChildren().GetSize());
  std::string tree = line;
  XMAP<uint32_t, GRPELEMENT*>& sections = widget->GetSectionElements();
  for (uint32_t i = 0; i < sections.GetSize(); i++)
  {
    GRPELEMENT* element = sections.GetElement(i);
    GRPNODE* sectionnode = element->GetNode();
    GRPVECTOR origin;
    if (sectionnode)
    {
      sectionnode->Update();
      sectionnode->UpdateWorldMatrix();
      origin = sectionnode->GetWorldPosition();
    }
    float extent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const GRPMESH* mesh = element->GetMesh();
    for (int32_t v = 0; mesh && v < mesh->GetNumVertex(); v++)
    {
      const float* p = mesh->GetVertexData()[v].position;
      extent[0] = v ? std::min(extent[0], p[0]) : p[0];
      extent[1] = v ? std::min(extent[1], p[1]) : p[1];
      extent[2] = v ? std::max(extent[2], p[0]) : p[0];
      extent[3] = v ? std::max(extent[3], p[1]) : p[1];
    }
    const GRPCOLOR& colour = element->GetColor();
    snprintf(line, sizeof(line), "%*s  section %u from %.2f,%.2f to %.2f,%.2f colour %.2f %.2f %.2f %.2f\n",
             depth * 2, "", sections.GetKey(i), double(origin.x + extent[0]), double(origin.y + extent[1]),
             double(origin.x + extent[2]), double(origin.y + extent[3]), double(colour.GetRed()),
             double(colour.GetGreen()), double(colour.GetBlue()), double(colour.GetAlpha()));
    tree += line;
    tree += std::string(static_cast<size_t>(depth) * 2, ' ') + "    " + Look(element) + "\n";
  }
  for (uint32_t i = 0; subtree && i < widget->GetChildren().GetSize(); i++)
    tree += Layout(widget->GetChildren().Get(i), depth + 1);
  return tree;
}

// Everything a page shows of its widgets, for a changed page to be compared with the same page loaded
// fresh: per widget, in tree order (the holders and words the page made included), its name, tag and
// text, its box, where its node stands and under which node, whether it is shown, every property as it
// resolves, the colour of each section as it resolves, the font of its words; then its drawn sections
// as Layout gives them. A widget that is not displayed gives its line and not its subtree.
inline std::string State(GRPWIDGET* widget, int depth = 0)
{
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  std::string state = indent + N(*widget->GetName()) + " <" + N(widget->GetTag()) + ">";
  if (widget->IsText())
    state += " \"" + N(widget->GetText()) + "\"";
  GRPNODE* node = widget->GetNode();
  if (node)
  {
    const GRPWIDGET* parent = widget->GetParent();
    const bool underparent = parent && node->GetParent() == parent->GetNode();
    const bool underroot = widget->GetRoot() && node->GetParent() == widget->GetRoot()->GetNode();
    state += std::string(node->IsVisible() ? " shown" : " hidden") +
             (underparent ? "" : (underroot ? " under the root" : " elsewhere"));
  }
  state += "\n" + indent + " ";
  const GRPWIDGETSTYLEPARSER* parser = widget->GetPage() ? widget->GetPage()->GetParser() : nullptr;
  for (uint32_t id = 1; parser && id <= GRPWIDGETSTYLETYPE_TEXTFLAG; id++)
  {
    const GRPWIDGETSTYLETYPE property = static_cast<GRPWIDGETSTYLETYPE>(id);
    if (!parser->GetDefinition(property))
      continue;
    const uint32_t value = widget->GetProperty(property);
    if (value)
      state += " " + std::to_string(id) + "=" + std::to_string(static_cast<int32_t>(value));
  }
  for (uint32_t section = 0; section <= GRPWIDGETSECTION_TEXTSHADOW; section++)
  {
    const GRPCOLOR* colour = widget->GetColor(static_cast<GRPWIDGETSECTION>(section));
    char text[96];
    if (colour)
      snprintf(text, sizeof(text), " c%u=%.3f,%.3f,%.3f,%.3f", section, double(colour->GetRed()),
               double(colour->GetGreen()), double(colour->GetBlue()), double(colour->GetAlpha()));
    state += colour ? text : "";
  }
  const GRPTEXTELEMENT* text =
      dynamic_cast<GRPTEXTELEMENT*>(widget->GetSectionElement(GRPWIDGETSECTION_TEXT));
  if (text && text->GetFont())
    state += " font " + N(text->GetFont()->GetFileName());
  state += "\n";
  // The box, the position and the sections, as Layout writes them: each widget's once, so that the whole
  // state takes a time that grows with the widgets, not with their depth too.
  state += Layout(widget, depth, false);
  if (widget->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY) == GRPWIDGETDISPLAY_NONE)
    return state;
  for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
    state += State(widget->GetChildren().Get(i), depth + 1);
  return state;
}

// The widget and every widget below it, each once, a parent before its children.
inline std::vector<GRPWIDGET*> Subtree(GRPWIDGET* top)
{
  std::vector<GRPWIDGET*> all;
  std::vector<GRPWIDGET*> pending = {top};
  while (!pending.empty())
  {
    GRPWIDGET* widget = pending.back();
    pending.pop_back();
    all.push_back(widget);
    for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
      pending.push_back(widget->GetChildren().Get(i));
  }
  return all;
}

// Something stands in a table's row place that is neither a row nor a cell: a table, whose rows both
// tables size, or a widget that groups its children, whose holders the table sizes as cells and its text
// gives new words. Below it a round may build and lay out a widget three times, elsewhere twice (the
// widget's header says why).
inline bool HasThirdBuild(GRPWIDGET* root)
{
  for (GRPWIDGET* widget : Subtree(root))
  {
    const GRPWIDGET* parent = widget->GetParent();
    const uint32_t display = widget->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY);
    if (parent && dynamic_cast<GRPWIDGETALIGNTABLE*>(parent->GetAligner()) &&
        display != GRPWIDGETDISPLAY_TABLEROW && display != GRPWIDGETDISPLAY_TABLECELL)
      return true;
  }
  return false;
}

// The lines of two texts that differ, each pair as "- got" and "+ wanted", with the line before the
// first of them; empty when the texts are equal.
inline std::string LinesThatDiffer(const std::string& got, const std::string& wanted)
{
  const auto lines = [](const std::string& text)
  {
    std::vector<std::string> split;
    size_t start = 0;
    while (start < text.size())
    {
      const size_t end = text.find('\n', start);
      split.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      start = end == std::string::npos ? text.size() : end + 1;
    }
    return split;
  };
  const std::vector<std::string> a = lines(got);
  const std::vector<std::string> b = lines(wanted);
  std::string differences;
  for (size_t i = 0; i < std::max(a.size(), b.size()); i++)
  {
    const std::string left = i < a.size() ? a[i] : "(none)";
    const std::string right = i < b.size() ? b[i] : "(none)";
    if (left == right)
      continue;
    if (differences.empty() && i > 0)
      differences += "  " + a[i - 1] + "\n";
    differences += "- " + left + "\n+ " + right + "\n";
  }
  return differences;
}

} // namespace widgettest
