// The crash report's own demangler against the C++ library's: every name it reads reads as the library
// reads it, the forms functions are commonly named with are read, and anything else, a malformed name
// or one that does not fit is refused without writing past the buffer.
#include "LinuxDemangler.h"

#include <gtest/gtest.h>

#include <cxxabi.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The C++ library's reading, empty when it has none.
std::string Reference(const std::string& mangled)
{
  int status = 0;
  char* text = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  std::string result = status == 0 && text ? text : "";
  free(text);
  return result;
}

// The demangler's reading of the name, given in a heap buffer of exactly its size so that a read past
// its end is caught; empty when it refuses the name.
std::string Demangled(const std::string& mangled, size_t capacity = 1024)
{
  const std::unique_ptr<char[]> name(new char[mangled.size() + 1]);
  memcpy(name.get(), mangled.c_str(), mangled.size() + 1);
  std::vector<char> out(capacity, 'x');
  if (!LINUXDEMANGLER::Demangle(name.get(), out.data(), out.size()))
  {
    EXPECT_EQ(0, out[0]) << mangled;
    return "";
  }
  return out.data();
}

// The defined C++ symbols of this program's dynamic symbol table (it exports its symbols, as the game
// does, so that the report can name them).
std::vector<std::string> ProgramSymbols()
{
  std::vector<std::string> symbols;
  char program[4096] = {};
  if (readlink("/proc/self/exe", program, sizeof(program) - 1) <= 0)
    return symbols;
  FILE* pipe = popen(("nm -D --defined-only '" + std::string(program) + "'").c_str(), "r");
  if (!pipe)
    return symbols;
  char line[4096];
  while (fgets(line, sizeof(line), pipe))
  {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.pop_back();
    const size_t name = text.rfind(' ');
    if (name != std::string::npos && text.compare(name + 1, 2, "_Z") == 0 &&
        text.find('@') == std::string::npos)
      symbols.push_back(text.substr(name + 1));
  }
  pclose(pipe);
  return symbols;
}
} // namespace

TEST(LinuxDemanglerTest, CommonFormsReadAsTheLibraryReadsThem)
{
  const char* const names[] = {
      "_Z22WriteIntoProtectedPagev",
      "_Z13DivideSevenByi",
      "_Z17RecurseWithoutEndi",
      "_ZN8FISTGALE8OnUpdateEv",
      "_ZN8FISTGALE10LoadThreadEPv",
      "_ZN12XAPPLICATION6CreateEv",
      "_ZNK7XSTRING3GetEv",
      "_ZNK9LINUXMAIN11GetExitTypeEv",
      "_ZN9LINUXMAIN16ExceptionReportEiiPKvPv",
      "_ZN7XSTRINGC2EPKDs",
      "_ZN7XSTRINGD1Ev",
      "_ZN7XSTRINGD0Ev",
      "_ZN7XSTRINGaSERKS_",
      "_ZN7XSTRINGpLEPKDs",
      "_ZNK7XSTRINGeqERKS_",
      "_ZN7XSTRINGixEi",
      "_ZN4TESTclEv",
      "_Znwm",
      "_ZdlPvm",
      "_ZdaPv",
      "_ZN12_GLOBAL__N_112OnCrashSignalEiP9siginfo_tPv",
      "_ZN7XVECTORIP7XSTRINGE3AddES1_",
      "_ZNSt6vectorIiSaIiEE9push_backERKi",
      "_ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE6appendEPKcm",
      "_ZNSt6vectorIS_IiSaIiEESaIS1_EE5clearEv",
      "_Z3maxIiET_S0_S0_",
      "_Z4swapIdEvRT_S1_",
      "_Z3getILi3EEvv",
      "_Z3getILin3EEvv",
      "_Z3getILb1EEvv",
      "_Z3getILj7EEvv",
      "_Z3fooB5cxx11v",
      "_Z1fPVKi",
      "_Z1fPKc",
      "_Z1fRA",
      "_Z1fOi",
      "_Z1fz",
      "_Z1fiz",
      "_Z1fDnDsDiDu",
      "_ZN1AIiE1fEv",
      "_ZNKR1A1fEv",
      "_ZNKO1A1fEv",
      "_ZN1AC1ERKS_",
      "_ZN1ApsEv",
      "_ZN1AltIiEEbRKS_",
      "_ZN1AneERKS_",
      "_ZN1AcmERKS_",
      "_ZL6staticv",
      "_ZNSt6thread11_State_implINS_8_InvokerISt5tupleIJPFvvEEEEEE6_M_runEv",
      "_ZN3FOOcviEv",
      "_ZZ4mainE1x",
      "_ZN1A1fEv.cold",
  };
  for (const char* name : names)
  {
    const std::string mine = Demangled(name);
    if (!mine.empty())
    {
      EXPECT_EQ(Reference(name), mine) << name;
    }
  }
  // Everything above the forms the header leaves out (packs, function types, arrays, conversion
  // operators, local names, clones) reads.
  const char* const required[] = {
      "_Z22WriteIntoProtectedPagev",
      "_ZN9LINUXMAIN16ExceptionReportEiiPKvPv",
      "_ZN7XSTRINGC2EPKDs",
      "_ZN7XSTRINGD0Ev",
      "_ZN7XSTRINGaSERKS_",
      "_ZN4TESTclEv",
      "_ZN12_GLOBAL__N_112OnCrashSignalEiP9siginfo_tPv",
      "_ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE6appendEPKcm",
      "_ZNSt6vectorIS_IiSaIiEESaIS1_EE5clearEv",
      "_Z3maxIiET_S0_S0_",
      "_Z4swapIdEvRT_S1_",
      "_Z3getILin3EEvv",
      "_Z3getILb1EEvv",
      "_Z3fooB5cxx11v",
      "_Z1fPVKi",
      "_Z1frVKi",
      "_Z1fiz",
      "_Z1fDnDsDiDu",
      "_ZNKR1A1fEv",
      "_ZN1AltIiEEbRKS_",
      "_ZL6staticv",
  };
  for (const char* name : required)
    EXPECT_EQ(Reference(name), Demangled(name)) << name;
}

// Forms the fuzz program met, which the demangler now reads as the library does: references to
// references through template parameters (also as the first part of a nested name, and through a
// substitution of one), a source name or an operator that ends in '&', qualifiers a substituted type
// has already, the prefixes of an anonymous namespace, a destructor that is not the name's last part
// or has two lists of template arguments (the function template then has a return type), and the
// constructors and destructors of std::allocator and std::basic_string through their abbreviations;
// a class substituted as the first part of a nested name.
TEST(LinuxDemanglerTest, ReferencesQualifiersAndNamesFoundByFuzzingReadAsTheLibraryReadsThem)
{
  // clang-format off
  const char* const names[] = {
      "_Z4swapIOiEvRT_S1_", "_Z1fIOiEvRT_", "_Z1fIOiEvOT_", "_Z1fIRiEvOT_", "_Z1fIRiEvNT_1AERS1_",
      "_Z1fIRiEvT_RS1_",
      "_Z1fO2a&", "_Z1fR2a&", "_ZN1AanIiEEvRS0_",
      "_Z1fIKiEvPKT_", "_Z1fKiKS_", "_Z1fVKiKS_", "_Z1fKiVS_KS0_", "_Z1fIrVKiEvKT_", "_Z1fIrViEvrKT_",
      "_ZN11_GLOBAL_.NA1fEv", "_ZN11_GLOBAL_$NA1fEv", "_ZN10_GLOBAL__N1fEv", "_ZN11_GLOBAL_xNA1fEv",
      "_ZN2XzD03fooIiEEvv", "_ZN1zD0IiEIiEEvv",
      "_ZNSaIiEC2Ev", "_ZNSbD2Ev", "_ZN1ASaC1Ev", "_ZN1ASbD0E", "_Z1fK1BNS_1AE",
  };
  // clang-format on
  for (const char* name : names)
  {
    EXPECT_NE("", Reference(name)) << name;
    EXPECT_EQ(Reference(name), Demangled(name)) << name;
  }
}

TEST(LinuxDemanglerTest, EveryNameOfThisProgramItReadsReadsAsTheLibraryReadsIt)
{
  const std::vector<std::string> symbols = ProgramSymbols();
  ASSERT_FALSE(symbols.empty());
  size_t read = 0;
  for (const std::string& symbol : symbols)
  {
    const std::string mine = Demangled(symbol);
    if (mine.empty())
      continue;
    read++;
    EXPECT_EQ(Reference(symbol), mine) << symbol;
  }
  // Most of a C++ program's functions are of the forms it knows.
  EXPECT_GT(read * 2, symbols.size()) << read << " of " << symbols.size();
}

TEST(LinuxDemanglerTest, MalformedNamesAndSmallBuffersAreRefused)
{
  // clang-format off
  const char* const malformed[] = {
      "", "main", "_Z", "_Z3", "_Z9foo", "_Z4foo", "_Z1f3ba", "_ZN3foo", "_Z1fS_", "_Z1fS0_", "_Z1fT_",
      "_Z1fILi", "_Z1fP", "_Z1fK", "_Z99999999999999999999a", "_Z1f1", "_ZN1A3barEvE",
      // A literal cut short at each of its steps.
      "_Z1fIL", "_Z1fILb", "_Z1fILin", "_Z1fILi3", "_Z1fILi3E",
      // An internal-linkage name is a source name; an operator cannot be one.
      "_ZLrmx", "_ZL", "_ZL3", "_ZLcviv",
      // Each qualifier at most once, in the order restrict, volatile, const.
      "_Z1RKKb", "_Z1fVVi", "_Z1frri", "_Z1fPKKi", "_Z1fKVi", "_Z1fKri", "_Z1fVri",
      // Found by the fuzz program. A reference to a reference, written out or through a substitution
      // (compilers collapse them first).
      "_Z22WriteIntoProtectedPageRRRv", "_Z1fRRi", "_Z1fORi", "_Z1fRiRS_RS0_RS1_", "_Z1fOiRS_OS0_RS1_",
      "_Z1fRKiKRS_RS0_",
      // A member function's qualifiers on a name without parameters, or on a type.
      "_ZNKR1A1fE", "_ZNK1A1fE", "_Z2PPPPPPPPPPPNKR1fEggggggggggg", "_Z1fNK1AE", "_Z1fPNR1AE",
      // A function template's return type without its parameters.
      "_Z1fIiEi", "_ZNSt6vectorIS_IiSaIiEESaiEESaIS1_E", "_ZN2XzD03fooIiEEi", "_ZN1zD0IEIEEa",
      // A template parameter in a function that is no template, or anywhere but at the start of a
      // nested name.
      "_ZN1AIiET_Ev", "_ZN1AIiE1fET_", "_ZNaaaaaa3maxIiET_SaE", "_Z1fIRiEvRNT_E", "_Z1fIRiENT_T_EvRS1_",
      // A qualified type where a class, a namespace or a template is named.
      "_Z1fKiKNS_1AE", "_Z1fIKiEvKNT_1AE", "_Z1fKiS_IiE",
  };
  // clang-format on
  for (const char* name : malformed)
    EXPECT_EQ("", Demangled(name)) << name;

  // A name just one character too long for the buffer, and one that fits exactly.
  const std::string name = "_ZN8FISTGALE8OnUpdateEv";
  const std::string readable = Reference(name);
  EXPECT_EQ("", Demangled(name, readable.size()));
  EXPECT_EQ(readable, Demangled(name, readable.size() + 1));
  char one = 'x';
  EXPECT_FALSE(LINUXDEMANGLER::Demangle(name.c_str(), &one, 1));
  EXPECT_EQ(0, one);
  EXPECT_FALSE(LINUXDEMANGLER::Demangle(name.c_str(), nullptr, 10));

  // Nesting past what the signal stack is given is refused, not followed.
  std::string deep = "_Z1f";
  for (int level = 0; level < 200; level++)
    deep += "P";
  deep += "i";
  EXPECT_EQ("", Demangled(deep));
}
