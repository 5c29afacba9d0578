// What the description reader tests share: the loader fixture's graphics folder, with a fonts and a
// sounds folder beside it under one resource root, the description fixtures of tests/data/xml copied
// in, a sound front end on openal-soft's null output with the sound switch on, and parsing a document
// given as text. The singletons a load fills are deleted after each test.
#pragma once

#include "LoaderTestSupport.h"

#include "GRPApplicationConfig.h"
#include "GRPFile3DXML.h"
#include "GRPObjectBuilder.h"
#include "GRPPassManager.h"
#include "SNDAnimationManager.h"
#include "SNDFactory.h"
#include "SNDLinuxFactory.h"

#include <string>

namespace loadertest
{
class DescriptionFixture : public LoaderFixture
{
protected:
  void SetUp() override
  {
    LoaderFixture::SetUp();
    std::filesystem::create_directories(root / "fonts");
    std::filesystem::create_directories(root / "sounds");
    XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, filetest::Wide((root / "fonts").string()).c_str());
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_SOUNDS, filetest::Wide((root / "sounds").string()).c_str());
    for (const char* name : {"body.fbx", "wave.fbx", "step.fbx", "character.xml"})
      CopyData(std::string("xml/") + name, std::string("graphics/") + name);
    CopyData("loaders/tile.png", "graphics/tile.png");
    CopyData("fonts/tiny.ttf", "fonts/tiny.ttf");
    CopyData("sound/tone440-mono-22050.ogg", "sounds/hit.ogg");
    CopyData("sound/tone-stereo-22050.ogg", "sounds/ko.ogg");
    GRPAPPLICATIONCONFIG::SetGlobalSoundActive(true);
    sound = new SNDLINUXFACTORY();
    SNDFACTORY::SetInstance(sound);
    sound->Ini();
  }

  void TearDown() override
  {
    SNDANIMATIONMANAGER::DelInstance();
    sound->End();
    SNDFACTORY::DelInstance();
    GRPAPPLICATIONCONFIG::SetGlobalSoundActive(true);
    GRPPASSMANAGER::DelInstance();
    GRPOBJECTBUILDER::DelInstance();
    LoaderFixture::TearDown();
  }

  // A description file of the graphics folder.
  std::u16string Description(const std::string& name, const std::string& text)
  {
    return WriteText("graphics/" + name, text);
  }

  // The document parsed by the reader (the parse phase alone, no object); the reader keeps what it read.
  bool Parse(GRPFILE3DXML& reader, const std::string& text)
  {
    const std::u16string path = Description("parsed.xml", text);
    reader.SetFileName(XT("parsed.xml"));
    return reader.Parse(path.c_str());
  }

  // The description of the graphics folder loaded through the front end (into a new object when null).
  GRPOBJECT* LoadDescription(const std::string& name, GRPOBJECT* object = nullptr, GRPSCENE* scene = nullptr)
  {
    GRPFILE3D front;
    front.SetObject(object);
    front.SetScene(scene);
    return front.Load(Path("graphics/" + name).c_str());
  }

  SNDLINUXFACTORY* sound = nullptr;
};
} // namespace loadertest
