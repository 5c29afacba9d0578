// Planar reflections in three iterations with the stencil buffer: the reflective surfaces set the
// stencil to 1, the depth is cleared, and the other elements are drawn mirrored in y where the stencil
// holds 1.
#pragma once
#include "GRPPass.h"

class GRPREFLECTIONPASS : public GRPPASS
{
public:
  // Named "reflection": priority GRPPASSPRIORITY_FIRST, three iterations, the mirror (1, -1, 1) as reflection
  // matrix.
  GRPREFLECTIONPASS();
  // Hands the borrowed list back, then deletes both own lists.
  ~GRPREFLECTIONPASS() override;

  void Clean() override {}
  // Only the reflection iteration draws through the mirrored view: the surfaces mark the stencil where
  // they are, with their own winding.
  void SetupIteration() override { usereflectionmatrix = currentiteration == 2; }
  // Iteration 0 writes the reflective elements into the stencil, iteration 1 clears the depth,
  // iteration 2 draws the other elements mirrored where the stencil holds 1.
  void Begin() override;
  // After the reflection: no stencil test and back-face culling again, applied, so that later passes
  // draw the whole scene unclipped and unmirrored.
  void End() override;

  // The element leaves every list of the pass: the one it draws at the time and both of its own
  // (every entry, as a second split lists it twice). True when one held it.
  bool Remove(GRPELEMENT* element) override;
  // A destroyed element leaves every list of the pass, and one whose drawable changed is sorted again
  // in each list that holds it; other codes as the base. True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

  // Sorts the main pass's elements into the reflective and the other list (appended; the lists are
  // not emptied first). Call it once the scene is filled, and again in a scene the pass joins: leaving
  // one (its End, or the pass listed elsewhere) empties both lists.
  virtual void SplitElements();

  GRPELEMENTLIST* GetReflectiveElements() { return reflective; }
  GRPELEMENTLIST* GetOtherElements() { return others; }

protected:
  void LeaveScene() override;

private:
  // The element that is this subject in any list of the pass, by address; null when none.
  GRPELEMENT* FindHeld(GRPSUBJECT* subject);

  GRPELEMENTLIST* reflective;
  GRPELEMENTLIST* others;
};
