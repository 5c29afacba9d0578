// A scene object as text for the failure sweeps of the scene readers: equal texts mean the same
// nodes (names, transforms, materials), elements (names, meshes to every vertex), stacks and
// library materials. Header only: it needs the scene libraries, which the sweep library does not
// link.
#pragma once

#include "GRPAnimationControl.h"
#include "GRPElement.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObject.h"

#include <cstdio>
#include <string>

namespace sweep
{
// Builds one string by walking an object's nodes, then its elements with their meshes, then the
// stack and material counts. Describe does the walk, while Text and Numbers turn names and floats
// into pieces of each line. List order goes into the text, so the same items in another order give
// a different text.
inline std::string Text(XSTRING* text)
{
  std::string out;
  // A null string gives empty text, as an empty one does. Characters from 0x80 up become '?', so
  // names that differ only there compare equal.
  for (const XCHAR* character = text ? text->Get() : nullptr; character && *character; character++)
    out += *character < 0x80 ? static_cast<char>(*character) : '?';
  return out;
}

inline std::string Numbers(const float* values, int count)
{
  std::string out;
  char number[32];
  for (int index = 0; index < count; index++)
  {
    // Six significant digits: 0.1234567 and 0.1234568 both give 0.123457, so such a difference
    // goes unseen.
    snprintf(number, sizeof(number), " %.6g", static_cast<double>(values[index]));
    out += number;
  }
  return out;
}

inline std::string Describe(GRPOBJECT* object)
{
  std::string out;
  for (uint32_t index = 0; index < object->GetNodes()->GetSize(); index++)
  {
    GRPNODE* node = object->GetNodes()->Get(index);
    const GRPVECTOR& position = *node->GetPosition();
    const GRPVECTOR& rotation = *node->GetRotation();
    const GRPVECTOR& scale = *node->GetScale();
    const float transform[9] = {position.x, position.y, position.z, rotation.x, rotation.y,
                                rotation.z, scale.x,    scale.y,    scale.z};
    out += "node " + Text(node->GetName()) + Numbers(transform, 9) + " material " +
           (node->GetMaterial() ? Text(node->GetMaterial()->GetName()) : "-") + "\n";
  }
  for (uint32_t index = 0; index < object->GetElements()->GetSize(); index++)
  {
    GRPELEMENT* element = object->GetElements()->Get(index);
    GRPMESH* mesh = element->GetMesh();
    out += "element " + Text(element->GetName()) + " on " +
           (element->GetNode() ? Text(element->GetNode()->GetName()) : "-");
    if (!mesh)
    {
      out += " without mesh\n";
      continue;
    }
    out += " " + std::to_string(mesh->GetNumVertex()) + " vertices " + std::to_string(mesh->GetNumIndex()) +
           " indices:";
    // The pointer is tested along with the count, so a mesh with counts but no vertex data still
    // gets its line.
    for (int32_t vertex = 0; mesh->GetVertexData() && vertex < mesh->GetNumVertex(); vertex++)
    {
      const GRPVERTEX& data = mesh->GetVertexData()[vertex];
      out += Numbers(data.position, 3) + Numbers(data.normal, 3) + Numbers(data.texcoord, 2) + ";";
    }
    for (int32_t corner = 0; mesh->GetIndexData() && corner < mesh->GetNumIndex(); corner++)
      out += " " + std::to_string(mesh->GetIndexData()[corner]);
    out += "\n";
  }
  // No control gives no line, which keeps it apart from a control with 0 stacks.
  if (GRPANIMATIONCONTROL* control = object->GetAnimationControl())
    out += std::to_string(control->GetStacks()->GetSize()) + " stacks\n";
  // This counts the whole shared library, so materials still held from an earlier load change the
  // text.
  out += std::to_string(GRPMATERIALLIBRARY::GetInstance()->GetMaterials().GetSize()) + " materials\n";
  return out;
}
} // namespace sweep
