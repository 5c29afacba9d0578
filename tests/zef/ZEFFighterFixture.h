// The game's fighters and arena as the game ships them: the repository's resource folders (read
// only; files written go to a temporary folder), the Linux factory with timers on a clock the test
// moves, the shader library with its default programs, and a sound front end on openal-soft's null
// output with the sound switch on, so that the descriptions build everything they describe. Loading
// goes through the 3D file front end, as the game loads; saving through the ZEF writer. Between a
// save and a load the libraries can be emptied as a new process would find them.
#pragma once

#include "../app/INPTestSupport.h"
#include "../foundation/FileTestSupport.h"
#include "../graphics/render/GRPTestGraphicsFactory.h"

#include "GRPApplicationConfig.h"
#include "GRPFile3D.h"
#include "GRPFile3DZEF.h"
#include "GRPMaterialLibrary.h"
#include "GRPObject.h"
#include "GRPObjectBuilder.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "SNDAnimationManager.h"
#include "SNDFactory.h"
#include "SNDLinuxFactory.h"
#include "XPath.h"
#include "XPathsManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zeftest
{
// The fighters' descriptions and the arena's scene, as the game names them.
inline const char* const GAMEFILES[] = {"brute.xml", "girl.xml", "bg.fbx"};

class ZEFFighterFixture : public filetest::FilesFixture
{
protected:
  void SetUp() override
  {
    FilesFixture::SetUp();
    // Timers on the test's clock: animation moves only as far as a test says.
    delete factory;
    factory = new inptest::TESTFACTORY();
    XFACTORY::SetInstance(factory);
    inptest::Clock() = 1000000;
    XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
    ASSERT_NE(paths, nullptr);
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, filetest::Wide(OSTREL_RESOURCES).c_str());
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, XT("graphics"));
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_SOUNDS, XT("sounds"));
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, XT("fonts"));
    ASSERT_TRUE(GRPSHADERLIBRARY::GetInstance()->Ini());
    SetTextureFolder();
    GRPAPPLICATIONCONFIG::SetGlobalSoundActive(true);
    sound = new SNDLINUXFACTORY();
    SNDFACTORY::SetInstance(sound);
    sound->Ini();
  }

  void TearDown() override
  {
    SNDANIMATIONMANAGER::DelInstance();
    GRPOBJECTBUILDER::DelInstance();
    GRPMATERIALLIBRARY::DelInstance();
    sound->End();
    SNDFACTORY::DelInstance();
    GRPPASSMANAGER::DelInstance();
    GRPSHADERLIBRARY::DelInstance();
    XPATHSMANAGER::DelInstance();
    FilesFixture::TearDown();
  }

  // A file of the game's graphics folder through the front end; the caller owns the object.
  static GRPOBJECT* LoadGame(const std::string& name)
  {
    GRPFILE3D front;
    return front.Load(filetest::Wide(Graphics() + "/" + name).c_str());
  }

  // A ZEF file of the temporary folder through the front end; the caller owns the object.
  GRPOBJECT* LoadZEF(const std::string& name)
  {
    GRPFILE3D front;
    return front.Load(Path(name).c_str());
  }

  // The bytes of a scene holding only the object, saved under the name; empty when Save refused. The
  // object stays the caller's.
  std::vector<uint8_t> SaveZEF(GRPOBJECT* object, const std::string& name)
  {
    bool saved = false;
    {
      GRPSCENE scene;
      scene.GetObjects()->Add(object);
      GRPFILE3DZEF writer;
      writer.SetScene(&scene);
      saved = writer.Save(Path(name).c_str());
      scene.GetObjects()->Delete(object);
    }
    return saved ? filetest::ReadBytes(Native(name)) : std::vector<uint8_t>();
  }

  // Empties the material library, the font manager and the sound playlists, as a new process would
  // find them; the objects that used them must be gone.
  static void ResetLibraries()
  {
    SNDANIMATIONMANAGER::DelInstance();
    GRPOBJECTBUILDER::DelInstance();
    GRPMATERIALLIBRARY::DelInstance();
    SetTextureFolder();
  }

  // The scene readers find texture files in the graphics folder, as the application sets it.
  static void SetTextureFolder()
  {
    GRPMATERIALLIBRARY::GetInstance()->SetResourcePath(XPATH(filetest::Wide(Graphics()).c_str()));
  }

  static std::string Graphics() { return std::string(OSTREL_RESOURCES) + "/graphics"; }

  GRPTESTGRAPHICSFACTORYSCOPE graphics;
  SNDLINUXFACTORY* sound = nullptr;
};
} // namespace zeftest
