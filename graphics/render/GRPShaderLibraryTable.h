// The engine's built-in GLSL 1.20 programs as a constant table: the shader library makes one program per
// row, the row number being the program's index. The texts carry no version line: the shader adds it.
#pragma once

struct GRPSHADERLIBRARYROW
{
  const char* key; // three characters
  const char* name;
  const char* vertexsource;
  const char* fragmentsource;
  const char* description;
};

// Rows in index order, ended by a row whose key is null.
extern const GRPSHADERLIBRARYROW GRPSHADERLIBRARY_TABLE[];
