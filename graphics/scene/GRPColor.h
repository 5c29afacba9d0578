// Colour value of elements, materials, lights and widgets: red, green, blue and alpha floats
// (normally 0 .. 1) together with the text the colour was made from.
#pragma once

#include "GRPVector.h"
#include "XDictionary.h"
#include "XString.h"

class GRPCOLOR
{
public:
  // White, empty text form.
  GRPCOLOR();
  // The values; the text form is "%f,%f,%f,%f" of them.
  GRPCOLOR(float red, float green, float blue, float alpha);
  GRPCOLOR(double red, double green, double blue, double alpha);
  // Components 0 .. 255, each divided by 255; empty text form.
  GRPCOLOR(int red, int green, int blue, int alpha);
  // x, y, z, w as red, green, blue, alpha; empty text form.
  explicit GRPCOLOR(const GRPVECTOR& values);
  // White, then SetFromText.
  explicit GRPCOLOR(const XCHAR* text);
  GRPCOLOR(const GRPCOLOR& other);
  GRPCOLOR& operator=(const GRPCOLOR& other);
  virtual ~GRPCOLOR();

  // Exact comparison of the four values; the text forms do not take part.
  bool operator==(const GRPCOLOR& other) const;

  float GetRed() const;
  float GetGreen() const;
  float GetBlue() const;
  float GetAlpha() const;
  // The setters leave the text form alone.
  void SetRed(float value);
  void SetGreen(float value);
  void SetBlue(float value);
  void SetAlpha(float value);
  void Set(float red, float green, float blue, float alpha);
  // Copies the values out; a null destination is skipped.
  void GetRGBA(float* red, float* green, float* blue, float* alpha) const;

  const XSTRING& GetText() const;

  // Reads "#rrggbb", "rgba(r,g,b,a)", "8bit(r,g,b,a)", "css(#rrggbb)", "percent(r%,g%,b%,a%)",
  // a basic colour name or "r g b a". On failure the colour keeps its values.
  bool SetFromText(const XCHAR* text);

  // Empties the dictionary and fills it with "none" (0, 0, 0, 0) and the 148 CSS named colours
  // under their lower-case names.
  static void LoadNamedColors(XDICTIONARY<GRPCOLOR>& dictionary);

  static const GRPCOLOR BLACK;
  static const GRPCOLOR WHITE;
  static const GRPCOLOR RED;
  static const GRPCOLOR GREEN;
  static const GRPCOLOR BLUE;
  static const GRPCOLOR GREY;
  static const GRPCOLOR ORANGE;
  static const GRPCOLOR PINK;
  static const GRPCOLOR PURPLE;
  static const GRPCOLOR YELLOW;

private:
  void Clean();
  void FormatText();

  XSTRING text;
  float red;
  float green;
  float blue;
  float alpha;
};
