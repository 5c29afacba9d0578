// What one ZEF read has built, by kind, with the ids the file gave: the link phase resolves the link
// records against these lists. Only the user properties and the program names belong to the lists;
// every other object already belongs to the object, library or parent it was added to.
#pragma once

#include "GRPUserDataContainer.h"
#include "XString.h"
#include "ZEFWorkList.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class GRPANIMATIONNODE;
class GRPCAMERA;
class GRPELEMENT;
class GRPLIGHT;
class GRPMATERIAL;
class GRPMESH;
class GRPNODE;
class GRPSKINCLUSTER;
class GRPSKINPOSE;
class GRPSUBDEFORMER;
class GRPTEXTURE;
namespace AI
{
class ANIMATION;
}

class ZEFREADLISTS
{
public:
  // Locators, then (as they come) the cameras and lights, which are nodes as well.
  ZEFWORKLIST<GRPNODE> nodes;
  // The locators alone: a camera takes the place of the locator that has its name.
  ZEFWORKLIST<GRPNODE> locators;
  ZEFWORKLIST<GRPCAMERA> cameras;
  ZEFWORKLIST<GRPLIGHT> lights;
  ZEFWORKLIST<GRPELEMENT> elements;
  // Each mesh, and under the same id the element whose section held it and owns it.
  ZEFWORKLIST<GRPMESH> meshes;
  ZEFWORKLIST<GRPELEMENT> meshowners;
  ZEFWORKLIST<GRPMATERIAL> materials;
  ZEFWORKLIST<GRPTEXTURE> textures;
  // A program is named in the file; the link phase takes the library's program of that name.
  std::vector<std::pair<uint32_t, XSTRING>> programs;
  std::vector<std::pair<uint32_t, std::unique_ptr<GRPUSERDATACONTAINER>>> userdata;
  ZEFWORKLIST<GRPSUBDEFORMER> subdeformers;
  ZEFWORKLIST<GRPSKINCLUSTER> clusters;
  ZEFWORKLIST<GRPSKINPOSE> poses;
  // Nodes still waiting for their target; a bound node leaves the list.
  ZEFWORKLIST<GRPANIMATIONNODE> animationnodes;
  // The first step read of each stack id among the logic's states: sub-animation records name steps
  // by the stack they play.
  std::unordered_map<uint32_t, AI::ANIMATION*> logicanimations;
  // The state ids and overlay stack ids of the controller being read, which must differ.
  std::unordered_set<uint32_t> stateids;
  std::unordered_set<uint32_t> overlayids;
  // Ids that cluster link records name as limbs: their locators are read as skin limbs.
  std::unordered_set<uint32_t> limbids;

  void Clear()
  {
    nodes.Clear();
    locators.Clear();
    cameras.Clear();
    lights.Clear();
    elements.Clear();
    meshes.Clear();
    meshowners.Clear();
    materials.Clear();
    textures.Clear();
    programs.clear();
    userdata.clear();
    subdeformers.Clear();
    clusters.Clear();
    poses.Clear();
    animationnodes.Clear();
    logicanimations.clear();
    stateids.clear();
    overlayids.clear();
    limbids.clear();
  }
};
