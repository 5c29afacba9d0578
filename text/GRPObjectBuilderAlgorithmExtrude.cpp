#include "GRPObjectBuilderAlgorithmExtrude.h"

#include "GRPElement.h"
#include "GRPMesh.h"
#include "GRPObjectBuilder.h"
#include "GRPShape.h"

#include <memory>
#include <new>
#include <vector>

GRPOBJECTBUILDERALGORITHMEXTRUDE::GRPOBJECTBUILDERALGORITHMEXTRUDE(GRPOBJECTBUILDER* builder)
    : GRPOBJECTBUILDERALGORITHM(builder)
{
  Clean();
}

void GRPOBJECTBUILDERALGORITHMEXTRUDE::Clean()
{
  depth = 1.0f;
  sections = 1;
  unify = true;
  reverse = false;
}

GRPELEMENT* GRPOBJECTBUILDERALGORITHMEXTRUDE::Execute(GRPSHAPE* shape)
{
  if (!builder)
  {
    return nullptr;
  }
  GRPELEMENT* element = GRPELEMENT::CreateWithMesh();
  if (!element)
  {
    return nullptr;
  }
  element->SetName(XT("Extruded shape"));
  if (!shape)
  {
    return element;
  }
  std::unique_ptr<GRPSHAPE> merged(builder->MergeHoles(*shape));
  if (!merged || merged->contours.IsEmpty() || sections < 1)
  {
    return element;
  }
  const XVECTOR<GRPANCHORPOINT*>& anchors = merged->contours.Get(0)->GetAnchors();
  const uint32_t n = anchors.GetSize();
  XVECTOR<GRPFACE*>& faces = element->GetMesh()->GetFaces();
  faces.SetStep(std::max<uint32_t>(1, n * 2 * static_cast<uint32_t>(sections)));
  const float step = depth / static_cast<float>(sections);

  // Perpendicular of the edge from anchor a to anchor b, pointing out of a clockwise contour.
  auto perpendicular = [&](uint32_t a, uint32_t b)
  {
    const GRPPOINT& p = anchors.Get(a)->point;
    const GRPPOINT& q = anchors.Get(b)->point;
    GRPVECTOR normal(-(q.y - p.y), q.x - p.x, 0.0f);
    if (reverse)
    {
      normal.x = -normal.x;
      normal.y = -normal.y;
    }
    normal.Normalize();
    return normal;
  };
  // A face of three new points; null when memory runs out.
  auto face = [&faces](const GRPPOINT*(&points)[3], const GRPVECTOR*(&normals)[3]) -> GRPFACE*
  {
    GRPFACE* made = new (std::nothrow) GRPFACE();
    if (!made || !faces.Add(made))
    {
      delete made;
      return nullptr;
    }
    for (int k = 0; k < 3; k++)
    {
      GRPPOINT* point = new (std::nothrow) GRPPOINT(*points[k]);
      if (!point || !made->AddPoint(point))
      {
        delete point;
        return nullptr;
      }
      made->vertexindices[k] = points[k]->tag;
      made->normals[k] = new (std::nothrow) GRPPOINT(normals[k]->x, normals[k]->y, normals[k]->z);
      if (!made->normals[k])
      {
        return nullptr;
      }
    }
    return made;
  };

  // Calls out to nothing: the elements it deletes are its own new ones, unwatched.
  for (int s = 0; s < sections && n >= 2; s++)
  {
    std::vector<GRPPOINT> nearring, farring;
    for (uint32_t j = 0; j < n; j++)
    {
      const GRPPOINT& p = anchors.Get(j)->point;
      nearring.emplace_back(p.x, p.y, static_cast<float>(s) * step, static_cast<int32_t>(s * n + j));
      farring.emplace_back(p.x, p.y, static_cast<float>(s + 1) * step, static_cast<int32_t>((s + 1) * n + j));
    }
    for (uint32_t k = 0; k + 1 < n; k++)
    {
      const uint32_t k1 = k + 1;
      const GRPPOINT& a = nearring[k];
      const GRPPOINT& b = nearring[k1];
      GRPVECTOR facenormal;
      facenormal.CrossProduct(GRPVECTOR(b.x - a.x, b.y - a.y, b.z - a.z),
                              GRPVECTOR(farring[k].x - a.x, farring[k].y - a.y, farring[k].z - a.z));
      facenormal.Normalize();
      GRPVECTOR na = facenormal, nb = facenormal;
      if (unify)
      {
        na = perpendicular(k, k1);
        // The closing anchor is the first one's twin: the edge after it starts at anchor 1.
        nb = perpendicular(k1, k1 + 1 < n ? k1 + 1 : (n > 2 ? 1 : 0));
      }
      const GRPPOINT* first[3] = {&nearring[k], &nearring[k1], &farring[k]};
      const GRPVECTOR* firstnormals[3] = {&na, &nb, &na};
      const GRPPOINT* second[3] = {&nearring[k1], &farring[k1], &farring[k]};
      const GRPVECTOR* secondnormals[3] = {&nb, &nb, &na};
      GRPFACE* f1 = face(first, firstnormals);
      GRPFACE* f2 = f1 ? face(second, secondnormals) : nullptr;
      if (!f2)
      {
        delete element;
        return nullptr;
      }
      f1->facenormal = facenormal;
      f2->facenormal = facenormal;
    }
  }
  // The count of ring points is not stored on the mesh: the one count it keeps per face is the
  // vertices per face, which GetNumFaces divides the index count by, and must stay 3.
  return element;
}
