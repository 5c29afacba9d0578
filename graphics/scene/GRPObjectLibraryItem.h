// A named recipe for a drawable element: the mesh, material and shader program that a new element is
// made from. The item owns none of them.
#pragma once

#include "GRPNamed.h"

class GRPELEMENT;
class GRPMATERIAL;
class GRPMESH;
class GRPSHADERPROGRAM;

class GRPOBJECTLIBRARYITEM : public virtual GRPNAMED
{
public:
  GRPOBJECTLIBRARYITEM(const XCHAR* name, GRPMESH* mesh, GRPMATERIAL* material, GRPSHADERPROGRAM* program);

  // A new element on a new node: the mesh shared (the element never deletes it), the program on the
  // element, the material on the node. The caller owns element and node; null without memory.
  GRPELEMENT* Instantiate();

  GRPMESH* GetMesh() const { return mesh; }
  GRPMATERIAL* GetMaterial() const { return material; }
  GRPSHADERPROGRAM* GetProgram() const { return program; }

private:
  GRPMATERIAL* material;
  GRPMESH* mesh;
  GRPSHADERPROGRAM* program;
};
