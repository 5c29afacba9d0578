/*
 * Turns three recorded pointers into a fresh element and node, which share the recorded mesh,
 * program and material.
 */
#include "GRPObjectLibraryItem.h"

#include "GRPElement.h"
#include "GRPNode.h"

#include <new>

GRPOBJECTLIBRARYITEM::GRPOBJECTLIBRARYITEM(const XCHAR* name, GRPMESH* mesh, GRPMATERIAL* material,
                                           GRPSHADERPROGRAM* program)
    : GRPNAMED(name), material(material), mesh(mesh), program(program)
{
}

GRPELEMENT* GRPOBJECTLIBRARYITEM::Instantiate()
{
  GRPNODE* node = new (std::nothrow) GRPNODE();
  // The element is tried only once the node exists, so a failure leaves at most the node to
  // delete.
  GRPELEMENT* element = node ? new (std::nothrow) GRPELEMENT() : nullptr;
  if (!element)
  {
    delete node;
    return nullptr;
  }
  element->SetNode(node);
  element->SetSharedMesh(mesh);
  element->SetProgram(program);
  node->SetMaterial(material);
  return element;
}
