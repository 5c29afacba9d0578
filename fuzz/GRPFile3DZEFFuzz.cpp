// Fuzz target of the ZEF scene reader: any input gives an object or null, never a fault, a leak or an
// allocation the input cannot back. The reader finds the same surroundings as in a program: the two
// default programs in the shader library, a graphics folder holding "wall.bmp", the image the seed's
// texture names, and a fonts folder holding "tiny.ttf", the font of the seed's texts (the project's
// small test font, copied from the source tree).
#include "FuzzFile.h"
#include "GRPFile3DZEF.h"
#include "GRPFuzzGraphicsFactory.h"
#include "GRPMaterialLibrary.h"
#include "GRPObject.h"
#include "GRPObjectBuilder.h"
#include "GRPShaderLibrary.h"
#include "XPathsManager.h"

#include <sys/stat.h> // Required for: mkdir

#include <filesystem>

namespace
{
// A 2 x 2 24-bit BMP, rows padded to 4 bytes.
std::vector<uint8_t> SmallBitmap()
{
  std::vector<uint8_t> bytes(54 + 16, 0);
  auto put32 = [&bytes](size_t at, uint32_t value)
  {
    for (int index = 0; index < 4; index++)
      bytes[at + index] = static_cast<uint8_t>(value >> (8 * index));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, static_cast<uint32_t>(bytes.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  bytes[26] = 1;
  bytes[28] = 24;
  put32(34, 16);
  for (size_t at = 54; at < bytes.size(); at++)
    bytes[at] = static_cast<uint8_t>(at * 37);
  return bytes;
}

void Start()
{
  fuzzfile::Start("graphics");
  // The scratch "file" is the graphics folder here.
  const std::string folder = fuzzfile::File();
  mkdir(folder.c_str(), 0700);
  std::ofstream image(folder + "/wall.bmp", std::ios::binary);
  const std::vector<uint8_t> bitmap = SmallBitmap();
  image.write(reinterpret_cast<const char*>(bitmap.data()), static_cast<std::streamsize>(bitmap.size()));
  image.close();
  const std::string fonts = fuzzfile::Folder() + "/fonts";
  mkdir(fonts.c_str(), 0700);
  std::filesystem::copy_file(OSTREL_FUZZ_FONT, fonts + "/tiny.ttf");
  atexit(
      []
      {
        unlink((fuzzfile::File() + "/wall.bmp").c_str());
        rmdir(fuzzfile::File().c_str());
        unlink((fuzzfile::Folder() + "/fonts/tiny.ttf").c_str());
        rmdir((fuzzfile::Folder() + "/fonts").c_str());
      });
  XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
  const std::string& root = fuzzfile::Folder();
  paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, std::u16string(root.begin(), root.end()).c_str());
  paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, XT("graphics"));
  paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, XT("fonts"));
  GRPSHADERLIBRARY* programs = GRPSHADERLIBRARY::GetInstance();
  programs->AddProgram(0, "DOT", "DOT3", "void main(){}", "void main(){}", "textured");
  programs->AddProgram(1, "DDF", "DOTDiff", "void main(){}", "void main(){}", "diffuse");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static GRPFUZZGRAPHICSFACTORY graphics;
  static const bool started = (Start(), true);
  (void)started;
  GRPFACTORY::SetInstance(&graphics);
  {
    GRPFILE3DZEF reader;
    delete reader.Load(data, size);
  }
  // Each input starts from an empty material library and font manager, as a program's first load does.
  GRPMATERIALLIBRARY::DelInstance();
  GRPOBJECTBUILDER::DelInstance();
  return 0;
}
