// What the scene-file reader tests share: a temporary folder standing for the graphics folder (path
// section 7, also the material library's folder), the Linux and test graphics factories, the shader
// library for program lookups, captured trace lines, and loading a file through the front end.
#pragma once

#include "../foundation/FileTestSupport.h"
#include "../graphics/render/GRPTestGraphicsFactory.h"
#include "GRPElement.h"
#include "GRPFile3D.h"
#include "GRPMaterialLibrary.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPShaderLibrary.h"
#include "XPath.h"
#include "XPathsManager.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace loadertest
{
inline std::string Narrow(const XCHAR* text)
{
  std::string out;
  for (; text && *text; text++)
    out += static_cast<char>(*text < 0x80 ? *text : '?');
  return out;
}

inline std::filesystem::path DataFile(const std::string& name)
{
  return std::filesystem::path(OSTREL_TEST_DATA) / name;
}

// A script of the loader tests' folder. Found from the data folder, which is an absolute path:
// a compiler cache may have made __FILE__ relative to the build folder.
inline std::filesystem::path TestScript(const std::string& name)
{
  return std::filesystem::path(OSTREL_TEST_DATA).parent_path() / "loaders" / name;
}

class LoaderFixture : public filetest::FilesFixture
{
protected:
  void SetUp() override
  {
    FilesFixture::SetUp();
    std::filesystem::create_directories(Graphics());
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS,
                                                 filetest::Wide(Graphics().string()).c_str());
    GRPMATERIALLIBRARY::GetInstance()->SetResourcePath(XPATH(filetest::Wide(Graphics().string()).c_str()));
    GRPSHADERLIBRARY::GetInstance()->Ini();
  }
  void TearDown() override
  {
    GRPMATERIALLIBRARY::DelInstance();
    GRPSHADERLIBRARY::DelInstance();
    XPATHSMANAGER::DelInstance();
    FilesFixture::TearDown();
  }

  std::filesystem::path Graphics() const { return root / "graphics"; }

  // Writes the text as a file of the temporary folder; its path as XCHAR text.
  std::u16string WriteText(const std::string& name, const std::string& text)
  {
    std::filesystem::create_directories((root / name).parent_path());
    std::ofstream out(root / name, std::ios::binary | std::ios::trunc);
    out << text;
    return Path(name);
  }

  // Copies a file of tests/data into the temporary folder.
  std::u16string CopyData(const std::string& name, const std::string& target)
  {
    std::filesystem::create_directories((root / target).parent_path());
    std::filesystem::copy_file(DataFile(name), root / target, std::filesystem::copy_options::overwrite_existing);
    return Path(target);
  }

  // The file loaded through the front end into the object (a new one when null).
  GRPOBJECT* Load(const std::u16string& path, uint32_t flags = GRPFILE3D_LOADFLAG_ALL, GRPOBJECT* object = nullptr,
                  int32_t stackid = 0)
  {
    GRPFILE3D front;
    front.SetObject(object);
    front.SetLoadFlags(flags);
    front.SetStackID(stackid);
    return front.Load(path.c_str());
  }
  GRPOBJECT* LoadData(const std::string& name, uint32_t flags = GRPFILE3D_LOADFLAG_ALL, GRPOBJECT* object = nullptr,
                      int32_t stackid = 0)
  {
    return Load(filetest::Wide(DataFile(name).string()), flags, object, stackid);
  }

  static bool Traced(const std::string& text) { return filetest::TraceLines().find(text) != std::string::npos; }

  GRPTESTGRAPHICSFACTORYSCOPE graphics;
};
} // namespace loadertest
