/*
 * Stores a cluster as one section with two counted arrays, vertex indices and weights, followed by
 * the transform and link matrices. Limbs are not in the section: writing registers a link record
 * for each, and reading leaves the limbs of the new cluster unset. While its fields are read the
 * cluster belongs to a unique_ptr; it then passes to the keeper before the lists and the skin get
 * their plain pointers.
 */
#include "ZEFSkinClusterBuilder.h"

#include "GRPFile3DZEF.h"
#include "GRPSkin.h"
#include "GRPSkinCluster.h"
#include "GRPSkinLimb.h"
#include "ZEFCursor.h"
#include "ZEFPartsKeeper.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// The two matrices take 2 * 16 * 4 = 128 bytes, the id and the two counts 12, the size field 4,
// the section type and string overhead 3.
constexpr uint64_t FIXEDSIZE = 147;
constexpr int MATRIXVALUES = 16;

void PutMatrix(ZEFSECTIONBLOCK& block, const GRPMATRIX& matrix)
{
  for (int index = 0; index < MATRIXVALUES; index++)
    block.PutF32(matrix.GetData()[index]);
}

// Reads into a local array first, so the matrix is changed only once all 16 values have arrived.
bool ReadMatrix(ZEFCURSOR& cursor, GRPMATRIX& matrix)
{
  float values[MATRIXVALUES];
  for (float& value : values)
    if (!cursor.ReadF32(value))
      return false;
  matrix.Set(values);
  return true;
}
} // namespace

ZEFSECTIONBLOCK* ZEFSKINCLUSTER_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPSKINCLUSTER* cluster = dynamic_cast<GRPSKINCLUSTER*>(value);
  if (!cluster)
    return nullptr;
  const XSTRING& name = *cluster->GetName();
  XVECTOR<uint32_t>& indices = cluster->GetIndices();
  XVECTOR<double>& weights = cluster->GetWeights();
  if (!TextFits(name))
    return nullptr;
  // The counts are widened to 64 bits before multiplying, as 2^30 indices times 4 would wrap to 0
  // in 32 bits. A text length of 10 with 3 indices and 3 weights gives 147 + 20 + 12 + 24 = 203
  // bytes.
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(ZEF_SECTION_SKINCLUSTER,
                                                     FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name) +
                                                         4 * static_cast<uint64_t>(indices.GetSize()) +
                                                         8 * static_cast<uint64_t>(weights.GetSize()),
                                                     ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  const uint32_t id = file->GetID(cluster);
  block->PutU32(id);
  block->PutString(name);
  block->PutU32(indices.GetSize());
  for (uint32_t index = 0; index < indices.GetSize(); index++)
    block->PutU32(indices.Get(index));
  block->PutU32(weights.GetSize());
  for (uint32_t index = 0; index < weights.GetSize(); index++)
    block->PutF64(weights.Get(index));
  PutMatrix(*block, cluster->GetTransform());
  PutMatrix(*block, cluster->GetLink());
  if (!CompleteBlock(block, name))
    return nullptr;
  XVECTOR<GRPSKINLIMB*>& limbs = cluster->GetLimbs();
  // Runs after CompleteBlock, so a cluster whose block failed leaves no link records behind.
  for (uint32_t index = 0; index < limbs.GetSize(); index++)
    file->AddLink(ZEF_SECTION_SKINCLUSTER, ZEF_SECTION_SKINCLUSTER, id, ZEF_SECTION_LOCATOR,
                  file->GetID(limbs.Get(index)));
  return block.release();
}

bool ZEFSKINCLUSTER_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  GRPSKIN* skin = dynamic_cast<GRPSKIN*>(parent);
  if (!skin)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_SKINCLUSTER, XT("ZEFSKINCLUSTER_BUILDER Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_SKINCLUSTER))
    return false;
  std::unique_ptr<GRPSKINCLUSTER> cluster(new (std::nothrow) GRPSKINCLUSTER());
  if (!cluster)
    return false;
  uint32_t id;
  XSTRING name;
  uint32_t count;
  // Fits is asked before anything is sized by the count, so a damaged count cannot cause a huge
  // allocation. It also covers the loop below, which ignores the result of ReadU32: 1000 indices
  // need 4000 bytes left.
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !cursor.ReadU32(count) ||
      !cursor.Fits(count, 4))
    return Malformed(ZEF_SECTION_SKINCLUSTER, XT("more vertex indices than bytes"));
  XVECTOR<uint32_t>& indices = cluster->GetIndices();
  indices.SetStep(count);
  for (uint32_t index = 0; index < count; index++)
  {
    uint32_t vertex;
    cursor.ReadU32(vertex);
    indices.Add(vertex);
  }
  // The weights carry their own count, reusing the variable now that the indices are done. Each
  // weight is a double, hence 8 bytes apiece.
  if (!cursor.ReadU32(count) || !cursor.Fits(count, 8))
    return Malformed(ZEF_SECTION_SKINCLUSTER, XT("more weights than bytes"));
  XVECTOR<double>& weights = cluster->GetWeights();
  weights.SetStep(count);
  for (uint32_t index = 0; index < count; index++)
  {
    double weight;
    cursor.ReadF64(weight);
    weights.Add(weight);
  }
  if (!ReadMatrix(cursor, cluster->GetTransform()) || !ReadMatrix(cursor, cluster->GetLink()))
    return Malformed(ZEF_SECTION_SKINCLUSTER, XT("its matrices cut short"));
  CloseSection(cursor);
  cluster->SetGUID(id);
  cluster->SetName(name.Get());

  // A skin only points at its clusters: the loaded object's keeper deletes them with it.
  ZEFPARTSKEEPER* keeper = file->GetKeeper();
  if (!keeper)
    return false;
  // Ownership moves only after the keeper is known to exist; before that, a return deletes the
  // cluster through the unique_ptr.
  GRPSKINCLUSTER* kept = cluster.release();
  keeper->Keep(kept);
  file->GetLists().clusters.Add(id, kept);
  // A refused cluster fails the read but must not be deleted here, because the keeper already
  // holds it.
  if (!skin->AddCluster(kept))
    return Malformed(ZEF_SECTION_SKINCLUSTER, XT("more bones than a skin drives"));
  return true;
}
