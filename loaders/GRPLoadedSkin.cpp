#include "GRPLoadedSkin.h"

#include "GRPSkinCluster.h"
#include "GRPSkinPose.h"

GRPLOADEDSKIN::~GRPLOADEDSKIN()
{
  // Each is listed once: the reader gives a cluster to one skin only and every skin its own poses.
  GetClusters().DeleteContents();
  GetPoses().DeleteContents();
}
