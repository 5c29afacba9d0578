// The readable form of a mangled C++ name, made without allocating and without a lock, so that the
// crash report can name the functions of a call stack from inside a signal handler, where the C++
// library's own demangler (which allocates) could hang on a heap the crash left locked or broken.
#pragma once

#include <cstddef>

class LINUXDEMANGLER
{
public:
  // Writes the readable form of the mangled name into out (capacity bytes, ended by a 0), as the C++
  // library's demangler writes it. It knows the forms functions are commonly named with: namespaces
  // and classes, templates and their arguments (types, integers, booleans), constructors,
  // destructors and operators, const and reference qualifiers, pointers and references, the
  // standard abbreviations of std, std::allocator and std::basic_string, ABI tags and anonymous
  // namespaces. False, with out emptied, for any other form, a malformed name or one that does not
  // fit: the caller then shows the mangled name. It reads the name no further than its ending 0.
  // Safe in a signal handler, on any thread; uses a few kilobytes of stack.
  static bool Demangle(const char* mangled, char* out, size_t capacity);
};
