/*
 * Collects raw pointers and deletes them when destruction messages arrive through Notify. Create
 * makes the keeper and subscribes it to the object, and KeepDeformers adds elements to what it
 * watches. Since the keeper deletes itself with the object, nobody else may delete it or use it
 * afterwards.
 */
#include "ZEFPartsKeeper.h"

#include "GRPDeformer.h"
#include "GRPElement.h"
#include "GRPObject.h"
#include "GRPSkinCluster.h"
#include "GRPSkinPose.h"

#include <new>

ZEFPARTSKEEPER* ZEFPARTSKEEPER::Create(GRPOBJECT* watched)
{
  if (!watched)
    return nullptr;
  ZEFPARTSKEEPER* keeper = new (std::nothrow) ZEFPARTSKEEPER(watched);
  if (keeper && !keeper->SubscribeTo(watched))
  {
    delete keeper;
    return nullptr;
  }
  return keeper;
}

ZEFPARTSKEEPER::ZEFPARTSKEEPER(GRPOBJECT* watched) : object(watched) {}

ZEFPARTSKEEPER::~ZEFPARTSKEEPER()
{
  // Deformers go first, while the clusters a skin points at still exist.
  DeleteDeformers(nullptr);
  for (GRPSKINCLUSTER* cluster : clusters)
    delete cluster;
  for (GRPSKINPOSE* pose : poses)
    delete pose;
}

void ZEFPARTSKEEPER::Keep(GRPSKINCLUSTER* cluster)
{
  if (cluster)
    clusters.push_back(cluster);
}

void ZEFPARTSKEEPER::Keep(GRPSKINPOSE* pose)
{
  if (pose)
    poses.push_back(pose);
}

// Copies the list as it is now, so call it once per element, after its deformers are attached.
void ZEFPARTSKEEPER::KeepDeformers(GRPELEMENT* element)
{
  if (!element || element->GetDeformers().IsEmpty())
    return;
  for (uint32_t index = 0; index < element->GetDeformers().GetSize(); index++)
    deformers.push_back(element->GetDeformers().Get(index));
  SubscribeTo(element);
}

void ZEFPARTSKEEPER::DeleteDeformers(GRPELEMENT* element)
{
  std::vector<GRPDEFORMER*> kept;
  std::vector<GRPDEFORMER*> doomed;
  for (GRPDEFORMER* deformer : deformers)
    (!element || deformer->GetElement() == element ? doomed : kept).push_back(deformer);
  // The doomed pointers leave the member list before any is deleted, so the keeper never holds a
  // dangling one.
  deformers.swap(kept);
  // Each deformer leaves its element's lists as it goes, while the element is still whole.
  for (GRPDEFORMER* deformer : doomed)
    delete deformer;
}

bool ZEFPARTSKEEPER::Notify(int32_t code, GRPSUBJECT* subject)
{
  if (code != GRPMSG_DESTROYED)
    return true;
  if (subject == object)
  {
    // Published before the object deletes its elements: they are all still alive here.
    delete this;
    // The keeper is gone here: no member may be touched after the delete.
    return true;
  }
  if (GRPELEMENT* element = dynamic_cast<GRPELEMENT*>(subject))
  {
    DeleteDeformers(element);
    RemoveSubject(element);
  }
  return true;
}
