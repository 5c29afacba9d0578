// Failure sweeps of the description reader: a small description (definitions, a body layer and an
// animation layer, states with transitions, a milestone and a material for an element) over the FBX
// layers of tests/data/xml, read with every failable allocation failing in turn and cut at every
// length (see tests/sweep/ReaderSweep.h). The reader takes only a path: a load from memory writes the
// bytes to the description's file first. A load that passes over a failure must end sound, not yet
// equal (the scene objects of its layers do not all report a name they could not copy). The XML
// under it refuses a cut that leaves elements open, so only a cut after the root's end loads.
#include "DescriptionTestSupport.h"
#include "ObjectDescription.h"
#include "ReaderSweep.h"

#include "AIController.h"
#include "AILogic.h"

#include <gtest/gtest.h>

#include <memory>

using namespace loadertest;

namespace
{
using sweep::BYTES;
using sweep::LOADED;

const char* const DESCRIPTION = R"(<fighter>
  <definitions><d name="BODY" value="1"/><d name="WAVE" value="2"/><d name="ST_IDLE" value="5"/>
    <d name="ST_WAVE" value="6"/><d name="M_HIT" value="9"/></definitions>
  <layers><layer file="body.fbx" id="BODY" flags="All"/><layer file="wave.fbx" id="WAVE" flags="Animation" loop="repeat"/></layers>
  <states default="ST_IDLE">
    <idle id="ST_IDLE"><animations><a id="WAVE" accept="always"/></animations>
      <transitions><transition id="ST_WAVE"/></transitions></idle>
    <wave id="ST_WAVE"><animations><a id="WAVE" loops="2" accept="finished"/></animations></wave>
  </states>
  <milestones><layer id="WAVE"><m name="M_HIT" type="notify" start="1" end="2"/></layer></milestones>
</fighter>)";

class GRPFile3DXMLSweepTest : public DescriptionFixture
{
protected:
  // The object with its logic's controllers and their states, then the singletons a load fills
  // emptied for the next load.
  static LOADED Finish(GRPOBJECT* object)
  {
    LOADED loaded;
    if (object)
    {
      loaded = sweep::Describe(object);
      if (AI::LOGIC* logic = object->GetLogic())
        for (uint32_t index = 0; index < logic->GetControllers()->GetSize(); index++)
          *loaded += "controller in state " +
                     std::to_string(logic->GetControllers()->Get(index)->GetCurrentStateID()) + "\n";
    }
    delete object;
    GRPMATERIALLIBRARY::DelInstance();
    GRPOBJECTBUILDER::DelInstance();
    return loaded;
  }

  sweep::READER Reader()
  {
    return {"Description", Native("graphics/sweep.xml").string(), sweep::Bytes(DESCRIPTION),
            [this](const BYTES& bytes, const std::string* file)
            {
              if (!file)
                sweep::WriteBytes(Native("graphics/sweep.xml").string(), bytes);
              const std::u16string path = Path("graphics/sweep.xml");
              // The library's folder for the textures, as the fixture sets it, before each load.
              GRPMATERIALLIBRARY::GetInstance()->SetResourcePath(XPATH(filetest::Wide(Graphics().string()).c_str()));
              std::unique_ptr<GRPFILE3D> front;
              GRPOBJECT* object = nullptr;
              {
                sweep::FAILURES failures;
                front.reset(new (std::nothrow) GRPFILE3D());
                if (front)
                  object = front->Load(path.c_str());
              }
              front.reset();
              return Finish(object);
            }};
  }
};

TEST_F(GRPFile3DXMLSweepTest, EveryFailedAllocationEndsInARefusalOrASoundLoad)
{
  sweep::SweepAllocations(Reader(), true, sweep::OUTCOME_SOUND);
}

TEST_F(GRPFile3DXMLSweepTest, EveryCutLoadsWhatItHolds)
{
  sweep::SweepTruncations(Reader(), sweep::TRUNCATION_PREFIX);
}
} // namespace
