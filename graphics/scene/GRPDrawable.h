// What render passes and widgets draw through: a program and a draw with the pass's matrices.
#pragma once

class GRPMATRIX;
class GRPSHADERPROGRAM;

class GRPDRAWABLE
{
public:
  virtual ~GRPDRAWABLE() = default;

  // Calls out to nothing: an override answers the program it holds.
  virtual GRPSHADERPROGRAM* GetProgram() = 0;
  virtual void SetProgram(GRPSHADERPROGRAM* program) = 0;
  // Draws with the program the caller has made current; the second matrix is passed on and ignored.
  virtual bool Draw(GRPMATRIX* view, GRPMATRIX* ignored, GRPMATRIX* projection) = 0;
};
