// One morph target of a deformer: an animated weight in percent and the shape the mesh moves towards.
#pragma once

#include "GRPInterfaceAnimable.h"

#include <cstdint>

class GRPELEMENT;
class GRPSUBDEFORMERSHAPE;

// The animated property of the weight ("DeformPercent", the type the 3D reader gives its curves) and
// its channel ("d|DeformPercent"); the channel alone decides.
constexpr int32_t GRPSUBDEFORMER_ANIMATION_DEFORMPERCENT = 20;
constexpr int32_t GRPSUBDEFORMER_CHANNEL_DEFORMPERCENT = 19;

class GRPSUBDEFORMER : public GRPINTERFACEANIMABLE
{
public:
  // Class tag GRPNAMEDCLASSTAG_SUBDEFORMER.
  GRPSUBDEFORMER();
  // Deletes the shape.
  ~GRPSUBDEFORMER() override;

  // The weight takes the value on GRPSUBDEFORMER_CHANNEL_DEFORMPERCENT, whatever the type; any other channel
  // answers false.
  bool SetAnimationValue(int32_t type, int32_t channel, double value, double base) override;

  // Percent: 100 draws the shape.
  float GetWeight() const { return weight; }
  void SetWeight(float value) { weight = value; }
  bool IsEnabled() const { return enabled; }
  void SetEnabled(bool on) { enabled = on; }
  GRPSUBDEFORMERSHAPE* GetShape() const { return shape; }
  // Takes the shape over, deleting the previous one.
  void SetShape(GRPSUBDEFORMERSHAPE* value);

  // Writes the shape's offsets into morph slot `slot` (0 to 11) of the vertices whose control point
  // the shape lists and records channel 7 + slot in the mesh. False, nothing written, without a
  // shape, element or mesh, for a slot outside 0 to 11, or when the mesh is not one vertex per face
  // corner.
  bool ApplyShape(GRPELEMENT* element, int32_t slot);

  void Clean();

private:
  float weight;
  bool enabled;
  GRPSUBDEFORMERSHAPE* shape;
};
