// One animated channel: keys (time in ticks, value) with the per-key interpolation attributes of FBX
// animation curves, compiled into constant, linear and cubic Bezier segments and evaluated at a tick.
#pragma once

#include "GRPNamed.h"
#include "XVector.h"

class GRPBEZIERCURVE;

// Key attribute flag bits ("KeyAttrFlags").
constexpr int64_t GRPANIMATIONCURVE_CONSTANT = 0x2;
constexpr int64_t GRPANIMATIONCURVE_LINEAR = 0x4;
constexpr int64_t GRPANIMATIONCURVE_CUBIC = 0x8;
constexpr int64_t GRPANIMATIONCURVE_TANGENTAUTO = 0x100;
constexpr int64_t GRPANIMATIONCURVE_TANGENTTCB = 0x200;
constexpr int64_t GRPANIMATIONCURVE_TANGENTUSER = 0x400;
constexpr int64_t GRPANIMATIONCURVE_WEIGHTED = 0x1000000;

class GRPANIMATIONCURVE : public virtual GRPNAMED
{
public:
  GRPANIMATIONCURVE();
  ~GRPANIMATIONCURVE() override;

  // Builds the segments from the keys; call once after the keys are loaded. False when compiling
  // stopped early (a TCB or unknown tangent, or attribute data shorter than its flags need): the
  // curve then evaluates only the segments made before that point and holds its value elsewhere.
  bool Compile();
  // Evaluates at the time and keeps the result as the current value; false only when disabled.
  bool Update(int64_t ticks);

  // The key vectors, filled directly by the loaders ("KeyTime", "KeyValueFloat", "KeyAttrFlags",
  // "KeyAttrDataFloat", "KeyAttrRefCount").
  XVECTOR<int64_t>& GetKeyTimes() { return keyTimes; }
  XVECTOR<double>& GetKeyValues() { return keyValues; }
  XVECTOR<int64_t>& GetKeyAttrFlags() { return keyAttrFlags; }
  XVECTOR<int64_t>& GetKeyAttrData() { return keyAttrData; }
  XVECTOR<uint32_t>& GetKeyAttrRefCount() { return keyAttrRefCount; }
  // Value per tick of each linear segment, in order.
  const XVECTOR<double>& GetLinearSlopes() const { return linearSlopes; }
  // Interpolation bits (flags & 0xE) of each segment.
  const XVECTOR<int32_t>& GetSegmentInterpolations() const { return segmentInterpolations; }
  int32_t GetBezierCount() const { return bezierCount; }

  bool IsEnabled() const { return enabled; }
  void SetEnabled(bool flag) { enabled = flag; }
  float GetValue() const { return value; }
  void SetValue(float newValue) { value = newValue; }

  // The loaders set these from the first and last key before the curve joins its layer, so that the
  // layer's range widens to them; Compile sets them again.
  int64_t GetFirstKeyTime() const { return firstKeyTime; }
  void SetFirstKeyTime(int64_t ticks) { firstKeyTime = ticks; }
  int64_t GetLastKeyTime() const { return lastKeyTime; }
  void SetLastKeyTime(int64_t ticks) { lastKeyTime = ticks; }
  float GetFirstValue() const { return firstValue; }
  float GetLastValue() const { return lastValue; }

  void Clean();

private:
  // Flags and attribute-data index of key i, by the reference counts.
  void GetKeyAttribute(uint32_t key, int64_t& flags, uint32_t& dataIndex) const;
  // Number of keys that have both a time and a value.
  uint32_t GetKeyCount() const;
  bool IsSegmentCandidate(uint32_t segment, int64_t ticks, bool& done);
  void Evaluate(uint32_t segment, int64_t ticks, bool rounded);
  bool AddBezier(uint32_t segment, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                 float y3);

  bool enabled;
  float value;
  XVECTOR<int64_t> keyTimes;
  XVECTOR<double> keyValues;
  XVECTOR<double> linearSlopes;
  XVECTOR<int64_t> keyAttrFlags;
  XVECTOR<int64_t> keyAttrData;
  XVECTOR<uint32_t> keyAttrRefCount;
  XVECTOR<int32_t> segmentInterpolations;
  XVECTOR<GRPBEZIERCURVE*> beziers;
  // Index into beziers of each segment's Bezier, -1 for a segment without one: cubic segments
  // mixed with constant and linear ones have fewer Beziers than segments.
  XVECTOR<int32_t> segmentBeziers;
  int32_t cachedSegment;
  int64_t firstKeyTime;
  int64_t lastKeyTime;
  float firstValue;
  float lastValue;
  int32_t valueCount;
  int32_t bezierCount;
  int32_t attributeCount;
  double segmentStart;
  double segmentEnd;
};
