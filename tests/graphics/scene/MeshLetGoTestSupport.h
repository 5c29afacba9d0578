// The ways an element lets go of the mesh it owns, which the element tests with and without a GL context
// share.
#pragma once

#include "GRPElement.h"
#include "GRPMesh.h"

#include <memory>

// Each way leaves the owner showing a mesh that make builds (its own, or through a handle), other's
// mesh, library's (a mesh no element owns), or none.
struct MESHLETGO
{
  const char* what;
  void (*letgo)(GRPELEMENT& owner, GRPMESH* (*make)(), GRPELEMENT& other, GRPMESH* library);
  bool shows;
};

inline const MESHLETGO MESHLETGOWAYS[] = {
    {"SetMesh", [](GRPELEMENT& owner, GRPMESH* (*make)(), GRPELEMENT&, GRPMESH*) { owner.SetMesh(make()); },
     true},
    {"SetMesh null", [](GRPELEMENT& owner, GRPMESH* (*)(), GRPELEMENT&, GRPMESH*) { owner.SetMesh(nullptr); },
     false},
    {"ShareMesh",
     [](GRPELEMENT& owner, GRPMESH* (*)(), GRPELEMENT& other, GRPMESH*) { owner.ShareMesh(&other); }, true},
    {"SetSharedMesh",
     [](GRPELEMENT& owner, GRPMESH* (*)(), GRPELEMENT&, GRPMESH* library) { owner.SetSharedMesh(library); },
     true},
    {"SetSharedMesh null",
     [](GRPELEMENT& owner, GRPMESH* (*)(), GRPELEMENT&, GRPMESH*) { owner.SetSharedMesh(nullptr); }, false},
    {"SetMeshHandle",
     [](GRPELEMENT& owner, GRPMESH* (*make)(), GRPELEMENT&, GRPMESH*)
     { owner.SetMeshHandle(std::shared_ptr<GRPMESH>(make())); },
     true},
    {"SetMeshHandle null",
     [](GRPELEMENT& owner, GRPMESH* (*)(), GRPELEMENT&, GRPMESH*) { owner.SetMeshHandle(nullptr); }, false},
};
