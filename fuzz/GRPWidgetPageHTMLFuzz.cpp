// Fuzz program of the page reader: any bytes as an HTML page of the graphics folder, read, built into
// widgets whose words take glyphs of the project's default font, laid out and updated on a scene
// without a window.
#include "FuzzFile.h"

#include "GRPFactory.h"
#include "GRPMaterialLibrary.h"
#include "GRPObjectBuilder.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPWidget.h"
#include "GRPWidgetPageHTML.h"
#include "GRPWidgetPass.h"
#include "XPathsManager.h"

namespace
{
class FuzzScreen : public GRPSCREEN
{
public:
  bool Create(int32_t) override { return true; }
  bool Update() override { return true; }
  bool Delete() override { return true; }
};

// Image files of a page are read through the graphics factory's bitmap operations.
class FuzzGraphics : public GRPFACTORY
{
public:
  GRPSCREEN* CreateScreen() override { return nullptr; }
  bool DeleteScreen(GRPSCREEN*) override { return false; }
  GRPCONTEXT* CreateContext() override { return nullptr; }
  bool DeleteContext(GRPCONTEXT*) override { return false; }
  void CreateTextureFormats() override {}
};

GRPSCENE* scene = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzzfile::Start("input.html");
  GRPFACTORY::SetInstance(new FuzzGraphics());
  const std::string& folder = fuzzfile::Folder();
  XPATH path;
  path.ConvertFromUTF8(reinterpret_cast<const uint8_t*>(folder.data()), static_cast<int>(folder.size()));
  path.Add(XT("/"));
  XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, path);
  GRPMATERIALLIBRARY::GetInstance()->SetResourcePath(path);
  XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS,
                                               XT(OSTREL_RESOURCES "/fonts/"));
  GRPOBJECTBUILDER::GetInstance()->Ini();
  FuzzScreen* screen = new FuzzScreen();
  screen->SetSize(640, 480);
  scene = new GRPSCENE(screen);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzzfile::WriteFile(data, size);
  GRPWIDGETPASS pass;
  pass.SetScene(scene);
  GRPWIDGETPAGEHTML* page = pass.CreatePage(XT("input.html"));
  if (page && page->Load() && page->GetRoot())
    page->GetRoot()->Update();
  return 0;
}
