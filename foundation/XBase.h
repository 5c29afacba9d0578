// Base types every part of the engine shares: the 16-bit character and the wide-literal macro.
#pragma once

#include <cstddef>
#include <cstdint>

// One UTF-16 code unit; stays 16 bits where the native wide character is 32 bits.
using XCHAR = char16_t;

// Wide text literal of XCHAR: XT("text") is u"text".
#define XT(text) u"" text
