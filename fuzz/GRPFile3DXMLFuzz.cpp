// Fuzz program of the description reader's parse phase: any bytes as a character description, read
// section by section into records and a new animation logic, which go with the reader. Fonts are
// looked for in a folder that does not exist, so that no input loads one and nothing grows from one
// input to the next.
#include "FuzzFile.h"

#include "GRPFile3DXML.h"
#include "GRPObjectBuilder.h"
#include "XPathsManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzzfile::Start("input.xml");
  const std::string fonts = fuzzfile::Folder() + "/fonts";
  XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS,
                                               std::u16string(fonts.begin(), fonts.end()).c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzzfile::WriteFile(data, size);
  {
    GRPFILE3DXML reader;
    reader.SetFileName(XT("input.xml"));
    reader.Parse(fuzzfile::Path().Get());
  }
  GRPOBJECTBUILDER::DelInstance();
  return 0;
}
