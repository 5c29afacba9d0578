// Skin clusters and poses belong to no engine object (a skin only points at them), and an element that
// uses another element's mesh does not own its deformers. The ZEF reader hands such parts to a keeper,
// which watches the loaded object and deletes them when the object goes away, so that nothing a file
// built is lost or freed twice. A sharing element's deformers it deletes when that element goes first,
// while the element is still whole: the element may have made its mesh its own since (MakeMeshOwn,
// baking, SetMesh), and would then delete them itself. A keeper deletes itself with the object.
#pragma once

#include "GRPObserver.h"

#include <vector>

class GRPDEFORMER;
class GRPELEMENT;
class GRPOBJECT;
class GRPSKINCLUSTER;
class GRPSKINPOSE;

class ZEFPARTSKEEPER : public GRPOBSERVER
{
public:
  // A keeper watching the object; null for a null object or without memory.
  static ZEFPARTSKEEPER* Create(GRPOBJECT* object);

  void Keep(GRPSKINCLUSTER* cluster);
  void Keep(GRPSKINPOSE* pose);
  // Takes over the element's deformers (its skin among them) and watches the element.
  void KeepDeformers(GRPELEMENT* element);

  // The object's destruction deletes every part and the keeper; an element's deletes its deformers.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

private:
  explicit ZEFPARTSKEEPER(GRPOBJECT* object);
  ~ZEFPARTSKEEPER() override;

  // Deletes the kept deformers of the element (all of them for null).
  void DeleteDeformers(GRPELEMENT* element);

  GRPOBJECT* object;
  std::vector<GRPSKINCLUSTER*> clusters;
  std::vector<GRPSKINPOSE*> poses;
  std::vector<GRPDEFORMER*> deformers;
};
