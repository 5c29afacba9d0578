// The sections of a description as the parse reads them: the definitions rules and the fixed order of
// the sections, and each section's keywords, defaults and refusals, from small documents written here.
#include "DescriptionTestSupport.h"

#include "AIAnimation.h"
#include "AICommand.h"
#include "AIController.h"
#include "AILogic.h"
#include "AIState.h"
#include "AITrack.h"
#include "GRPFontManager.h"
#include "XVariant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace loadertest;

namespace
{
class GRPFile3DXMLSectionsTest : public DescriptionFixture
{
protected:
  // A document of the given sections under a root element.
  static std::string Document(const std::string& sections) { return "<d>\n" + sections + "\n</d>\n"; }

  AI::CONTROLLER* Controller(GRPFILE3DXML& reader) { return reader.GetLogic()->GetControllers()->Get(0); }

  // The first step of the first track of the state.
  AI::ANIMATION* FirstStep(GRPFILE3DXML& reader, uint32_t state)
  {
    AI::STATE* found = Controller(reader)->GetStates()->Get(state);
    if (!found || found->GetTracks()->IsEmpty() || found->GetTracks()->Get(0)->GetAnimations()->IsEmpty())
      return nullptr;
    return found->GetTracks()->Get(0)->GetAnimations()->Get(0);
  }

  static std::string Narrowed(const XSTRING& text) { return Narrow(text.Get()); }
};
} // namespace

TEST_F(GRPFile3DXMLSectionsTest, FirstDefinitionWinsAndUndefinedNamesAreReportedAndMakeNoRecord)
{
  GRPFILE3DXML reader;
  ASSERT_TRUE(Parse(reader, Document(R"(<definitions><a name="TWICE" value="3"/><b name="TWICE" value="5"/>
      <c name="ALL" value="-1"/><e value="4"/></definitions>
    <states default="NOWHERE">
      <s id="TWICE"><track><a id="ALL"/><a id="TYPO"/></track></s>
      <s id="MISSING"/>
    </states>)")));
  // Every definition is kept, the repeated name too; lookups give its first value.
  const auto& definitions = reader.GetDefinitions();
  ASSERT_EQ(4u, definitions.size());
  EXPECT_EQ("TWICE", Narrowed(definitions[1].first));
  EXPECT_EQ(5u, definitions[1].second);
  EXPECT_EQ(0xFFFFFFFFu, definitions[2].second);
  EXPECT_EQ("", Narrowed(definitions[3].first));
  uint32_t value = 0;
  EXPECT_TRUE(reader.FindDefinition(XSTRING("TWICE"), value));
  EXPECT_EQ(3u, value);
  EXPECT_FALSE(Traced("Definition name not found: TWICE"));

  // The undefined state and step are not made; the defined ones are.
  AI::CONTROLLER* controller = Controller(reader);
  ASSERT_EQ(1u, controller->GetStates()->GetSize());
  EXPECT_NE(nullptr, controller->GetStates()->Get(3));
  EXPECT_EQ(nullptr, controller->GetStates()->Get(0));
  EXPECT_EQ(0u, controller->GetDefaultStateID());
  ASSERT_NE(nullptr, FirstStep(reader, 3));
  EXPECT_EQ(1u, controller->GetStates()->Get(3)->GetTracks()->Get(0)->GetAnimations()->GetSize());
  EXPECT_EQ(0xFFFFFFFFu, FirstStep(reader, 3)->GetStackID());

  // The message as it stands, then the file and the record.
  for (const char* lines : {"Definition name not found: TYPO\n  in parsed.xml, section states: <a id=\"TYPO\">",
                            "Definition name not found: MISSING\n  in parsed.xml, section states: <s id=\"MISSING\">",
                            "Definition name not found: NOWHERE\n  in parsed.xml, section states: <states default=\"NOWHERE\">"})
    EXPECT_TRUE(Traced(lines)) << lines << "\n" << filetest::TraceLines();
}

TEST_F(GRPFile3DXMLSectionsTest, SectionsAreReadInTheirFixedOrder)
{
  // The audio section comes last: its names are unknown to the states, known to its own sounds.
  // Document order does not matter.
  GRPFILE3DXML reader;
  ASSERT_TRUE(Parse(reader, Document(R"(<audio><definitions><d name="LATE" value="7"/></definitions>
      <media><playlist name="p"><sample id="LATE" file="hit.ogg"/></playlist></media>
      <sounds><l id="EARLY"><sound sample="LATE"/></l></sounds></audio>
    <states><s id="LATE"/><s id="EARLY"/></states>
    <definitions><d name="EARLY" value="2"/></definitions>)")));
  AI::CONTROLLER* controller = Controller(reader);
  EXPECT_EQ(nullptr, controller->GetStates()->Get(7));
  EXPECT_NE(nullptr, controller->GetStates()->Get(2));
  EXPECT_TRUE(Traced("Definition name not found: LATE\n  in parsed.xml, section states"));
  ASSERT_EQ(1u, reader.GetSounds().size());
  EXPECT_EQ(7u, reader.GetSounds()[0]->sampleid);
  EXPECT_EQ(2u, reader.GetSounds()[0]->layerid);

  // A root without known sections: eleven messages in the order of the sections, none for the elements,
  // materials and passes; the parse still succeeds with an empty logic.
  filetest::TraceLines().clear();
  GRPFILE3DXML empty;
  ASSERT_TRUE(Parse(empty, "<d><other/></d>"));
  const std::vector<std::string> absent = {"head", "config", "definitions", "strings", "layers", "states",
                                           "milestones", "overlays", "texts", "commands", "audio"};
  std::string expected;
  for (const std::string& name : absent)
    expected += "No " + name + " present on document: parsed.xml\n";
  EXPECT_EQ(expected, filetest::TraceLines());
  EXPECT_TRUE(Controller(empty)->GetStates()->GetSize() == 0);

  // Only the first section of a name counts.
  GRPFILE3DXML twice;
  ASSERT_TRUE(Parse(twice, Document(R"(<definitions><d name="A" value="1"/></definitions>
    <definitions><d name="B" value="2"/></definitions>)")));
  EXPECT_EQ(1u, twice.GetDefinitions().size());
}

TEST_F(GRPFile3DXMLSectionsTest, HeadConfigAndStrings)
{
  GRPFILE3DXML reader;
  ASSERT_TRUE(Parse(reader, Document(R"(<head><title>Fighter</title><!-- skipped --><author>Tests</author></head>
    <config>
      <font name="plain.ttf" file="tiny.ttf"/>
      <font name="shaped.ttf" file="tiny.ttf" quality="7" back="yes" front="no" extrude="-2.5" reversenormals="1"
            unifynormals="true"/>
      <light name="Lamp" multiplier="2" cubicattenuattion="0.5"/>
      <light name="Sun"/>
      <scale x="3"/>
      <other name="ignored"/>
    </config>
    <strings default="es">
      <definitions><d name="FROMSTRINGS" value="11"/></definitions>
      <language name="en"><string id="hi" value="Hello"/></language>
      <language name="es"><string id="hi" value="Hola"/><string value="no id"/><string id="empty"/></language>
    </strings>
    <states><s id="FROMSTRINGS"/></states>)")));
  ASSERT_EQ(2u, reader.GetHead().size());
  EXPECT_EQ("title", Narrowed(reader.GetHead()[0].first));
  EXPECT_EQ("Fighter", Narrowed(reader.GetHead()[0].second));
  EXPECT_EQ("author", Narrowed(reader.GetHead()[1].first));

  // Absent attributes keep the glyph defaults; each given one replaces its default.
  const GRPFONTATTRIBUTES defaults;
  ASSERT_EQ(2u, reader.GetFonts().size());
  const GRPFONTATTRIBUTES& plain = reader.GetFonts()[0]->attributes;
  EXPECT_EQ(defaults.quality, plain.quality);
  EXPECT_EQ(defaults.front, plain.front);
  EXPECT_EQ(defaults.back, plain.back);
  EXPECT_FLOAT_EQ(defaults.extrude, plain.extrude);
  const GRPFONTATTRIBUTES& shaped = reader.GetFonts()[1]->attributes;
  EXPECT_EQ(7, shaped.quality);
  EXPECT_TRUE(shaped.back);
  EXPECT_FALSE(shaped.front);
  EXPECT_FLOAT_EQ(-2.5f, shaped.extrude);
  EXPECT_TRUE(shaped.reversenormals);
  EXPECT_TRUE(shaped.unifynormals);
  // The fonts are registered under their names.
  GRPFONTMANAGER* fonts = GRPOBJECTBUILDER::GetInstance()->GetFontManager();
  EXPECT_NE(nullptr, fonts->GetFont(XT("plain.ttf")));
  EXPECT_NE(nullptr, fonts->GetFont(XT("shaped.ttf")));

  ASSERT_EQ(2u, reader.GetLights().size());
  EXPECT_EQ(GRPFILE3DXML_LIGHT_MULTIPLIER | GRPFILE3DXML_LIGHT_CUBIC, reader.GetLights()[0]->present);
  EXPECT_FLOAT_EQ(2.0f, reader.GetLights()[0]->multiplier);
  EXPECT_FLOAT_EQ(0.5f, reader.GetLights()[0]->cubic);
  EXPECT_EQ(0u, reader.GetLights()[1]->present);

  // Only the default language; a string without id is skipped, one without value is empty.
  ASSERT_EQ(1u, reader.GetLanguages().size());
  const auto& strings = reader.GetLanguages()[0]->strings;
  ASSERT_EQ(2u, strings.size());
  EXPECT_EQ("Hola", Narrowed(strings[0].second));
  EXPECT_EQ("empty", Narrowed(strings[1].first));
  EXPECT_EQ("", Narrowed(strings[1].second));
  // The strings' definitions come before the states.
  EXPECT_NE(nullptr, Controller(reader)->GetStates()->Get(11));

  // Without a default only a language whose name is empty matches.
  GRPFILE3DXML nodefault;
  ASSERT_TRUE(Parse(nodefault, Document(R"(<strings><language name="en"><string id="a"/></language>
    <language name=""><string id="b"/></language></strings>)")));
  ASSERT_EQ(1u, nodefault.GetLanguages().size());
  EXPECT_EQ("b", Narrowed(nodefault.GetLanguages()[0]->strings[0].first));
}

TEST_F(GRPFile3DXMLSectionsTest, FontsThatCannotBeTakenFailTheParse)
{
  struct CASE
  {
    const char* font;
    const char* trace;
  };
  const CASE cases[] = {{R"(<font file="tiny.ttf"/>)", "a font needs a name and a file"},
                        {R"(<font name="a.ttf"/>)", "a font needs a name and a file"},
                        {R"(<font name="a.ttf" file="missing.ttf"/>)", "TTF file not loaded! "},
                        {R"(<font name="a.ttf" file="../fonts/tiny.ttf"/>)", "is refused"}};
  for (const CASE& item : cases)
  {
    filetest::TraceLines().clear();
    GRPFILE3DXML reader;
    EXPECT_FALSE(Parse(reader, Document(std::string("<config>") + item.font + "</config>"))) << item.font;
    EXPECT_TRUE(Traced(item.trace)) << item.font;
    EXPECT_TRUE(Traced("Error parsing XML")) << item.font;
    EXPECT_EQ(nullptr, reader.GetLogic());
  }
}

TEST_F(GRPFile3DXMLSectionsTest, LayerFlagsStatusLoopsAndTrims)
{
  struct CASE
  {
    const char* attributes;
    uint32_t flags;
    bool status;
    int32_t loop;
    double speed;
    uint8_t trims;
    int64_t start;
    int64_t end;
  };
  const CASE cases[] = {
      {R"(flags="Geometry Materials")", 14, false, 0, 1.0, 0, 0, 0},
      {R"(flags="All")", 1021, false, 0, 1.0, 0, 0, 0},
      {R"(flags="Animation")", 8, false, 0, 1.0, 0, 0, 0},
      {R"(flags="Cameras,Lights,Locators")", 8 | 128 | 64 | 16, false, 0, 1.0, 0, 0, 0},
      {R"(flags="AnimationDeformers")", 8 | 256, false, 0, 1.0, 0, 0, 0},
      {R"(flags="geometry")", 8, false, 0, 1.0, 0, 0, 0},
      {"", 8, false, 0, 1.0, 0, 0, 0},
      {R"(status="true")", 8, true, 0, 1.0, 0, 0, 0},
      {R"(status="True")", 8, false, 0, 1.0, 0, 0, 0},
      {R"(status="yes")", 8, false, 0, 1.0, 0, 0, 0},
      {R"(loop="repeat" speed="2.5")", 8, false, 1, 2.5, 0, 0, 0},
      {R"(loop="pingpong")", 8, false, 2, 1.0, 0, 0, 0},
      {R"(loop="Repeat")", 8, false, 0, 1.0, 0, 0, 0},
      {R"(trim_start="10" trim_end="40")", 8, false, 0, 1.0, 3, 10, 40},
      {R"(trim_start="10")", 8, false, 0, 1.0, 1, 10, 0},
      {R"(trim_end="-4")", 8, false, 0, 1.0, 2, 0, -4},
  };
  for (const CASE& item : cases)
  {
    GRPFILE3DXML reader;
    ASSERT_TRUE(Parse(reader, Document(std::string(R"(<definitions><d name="L" value="5"/></definitions>
      <layers><layer file="a.fbx" id="L" )") + item.attributes + "/></layers>")))
        << item.attributes;
    ASSERT_EQ(1u, reader.GetLayers().size()) << item.attributes;
    const GRPFILE3DXML::LAYER& layer = *reader.GetLayers()[0];
    EXPECT_EQ(5u, layer.id);
    EXPECT_EQ("L", Narrowed(layer.name));
    EXPECT_EQ("a.fbx", Narrowed(layer.file));
    EXPECT_EQ(item.flags, layer.loadflags) << item.attributes;
    EXPECT_EQ(item.status, layer.status) << item.attributes;
    EXPECT_EQ(item.loop, layer.loopmode) << item.attributes;
    EXPECT_DOUBLE_EQ(item.speed, layer.speed) << item.attributes;
    EXPECT_EQ(item.trims, layer.trimflags) << item.attributes;
    if (item.trims & GRPFILE3DXML_TRIM_START)
    {
      EXPECT_EQ(item.start, layer.trimstart) << item.attributes;
    }
    if (item.trims & GRPFILE3DXML_TRIM_END)
    {
      EXPECT_EQ(item.end, layer.trimend) << item.attributes;
    }
  }

  // Every attribute of the section is kept; a repeated id keeps the first layer.
  GRPFILE3DXML reader;
  ASSERT_TRUE(Parse(reader, Document(R"(<definitions><d name="A" value="1"/><d name="B" value="1"/></definitions>
    <layers order="DIRECT" note="x"><layer file="a.fbx" id="A"/><other/><layer file="b.fbx" id="B"/></layers>)")));
  ASSERT_EQ(1u, reader.GetLayers().size());
  EXPECT_EQ("a.fbx", Narrowed(reader.GetLayers()[0]->file));
  ASSERT_EQ(2u, reader.GetLayersAttributes().size());
  EXPECT_EQ("note", Narrowed(reader.GetLayersAttributes()[1].first));

  // A layer without its file or id ends the parse, naming the layer's number.
  for (const char* layers : {R"(<layer file="a.fbx" id="A"/><layer id="A"/>)", R"(<layer file="a.fbx" id="A"/><layer file="b.fbx"/>)"})
  {
    filetest::TraceLines().clear();
    GRPFILE3DXML broken;
    EXPECT_FALSE(Parse(broken, Document(std::string("<layers>") + layers + "</layers>")));
    EXPECT_TRUE(Traced("definition (layer:2)")) << filetest::TraceLines();
    EXPECT_TRUE(Traced("Error parsing XML"));
  }
}

TEST_F(GRPFile3DXMLSectionsTest, StepAcceptanceAndStartAndEndFlags)
{
  struct CASE
  {
    const char* attributes;
    int32_t acceptance;
    uint32_t start;
    uint32_t end;
  };
  const CASE cases[] = {
      {R"(accept="always")", AI::ACCEPTANCE_ALWAYS, 0, 0},
      {R"(accept="finished")", AI::ACCEPTANCE_FINISHED, 0, 0},
      {R"(accept="never")", AI::ACCEPTANCE_NEVER, 0, 0},
      {R"(accept="Always")", AI::ACCEPTANCE_NEVER, 0, 0},
      {"", AI::ACCEPTANCE_NEVER, 0, 0},
      // The first keyword of the list pause, forward, rewind, notify found in the text sets one flag.
      {R"(onStart="rewind pause")", AI::ACCEPTANCE_NEVER, AI::ANIMATIONEND_PAUSE, 0},
      {R"(onEnd="notify forward")", AI::ACCEPTANCE_NEVER, 0, AI::ANIMATIONEND_FORWARD},
      {R"(onEnd="rewind")", AI::ACCEPTANCE_NEVER, 0, AI::ANIMATIONEND_REWIND},
      {R"(onEnd="notify")", AI::ACCEPTANCE_NEVER, 0, AI::ANIMATIONEND_NOTIFY},
      {R"(onEnd="Pause")", AI::ACCEPTANCE_NEVER, 0, 0},
  };
  for (const CASE& item : cases)
  {
    GRPFILE3DXML reader;
    ASSERT_TRUE(Parse(reader, Document(std::string(R"(<definitions><d name="S" value="4"/></definitions>
      <states><s id="S"><animations><a id="S" )") + item.attributes + "/></animations></s></states>")));
    AI::ANIMATION* step = FirstStep(reader, 4);
    ASSERT_NE(nullptr, step) << item.attributes;
    EXPECT_EQ(item.acceptance, step->GetAcceptance()) << item.attributes;
    EXPECT_EQ(item.start, step->GetStartFlags()) << item.attributes;
    EXPECT_EQ(item.end, step->GetEndFlags()) << item.attributes;
    EXPECT_EQ(0u, step->GetLoops());
    EXPECT_EQ(AI::ANIMATION_NOMILESTONE, step->GetMilestone());
  }
}

TEST_F(GRPFile3DXMLSectionsTest, StatesTracksAttachedStepsAndTransitions)
{
  GRPFILE3DXML reader;
  ASSERT_TRUE(Parse(reader, Document(R"(<definitions><d name="S1" value="1"/><d name="S2" value="2"/>
      <d name="K1" value="10"/><d name="K2" value="11"/><d name="K3" value="12"/></definitions>
    <states default="S2" verbose="yes">
      <idle id="S1">
        <track name="second"><a id="K2"/></track>
        <animations name="first"><a id="K1" loops="3" milestone="2"><x id="K3" passes="4" milestone="1"/><y id="K2"/>
          <!-- not a step --></a><b loops="9"/></animations>
        <transitions><transition id="S2"/><reject id="S1"/><other id="S2"/></transitions>
        <transitions><transition id="S1"/></transitions>
      </idle>
      <again id="S1"><animations><a id="K3"/></animations></again>
      <nothing/>
    </states>)")));
  AI::CONTROLLER* controller = Controller(reader);
  EXPECT_EQ(2u, controller->GetDefaultStateID());
  EXPECT_TRUE(controller->IsVerbose());
  // The first definition of a state stays; the second is reported and dropped.
  ASSERT_EQ(1u, controller->GetStates()->GetSize());
  EXPECT_TRUE(Traced("GRPFILE3DXML::ProcessStates: state redefinition S1"));
  AI::STATE* state = controller->GetStates()->Get(1);
  ASSERT_NE(nullptr, state);
  EXPECT_EQ("S1", Narrowed(*state->GetName()));

  // The animations elements make tracks before the track elements, each with its own steps.
  ASSERT_EQ(2u, state->GetTracks()->GetSize());
  AI::TRACK* first = state->GetTracks()->Get(0);
  EXPECT_EQ("first", Narrowed(*first->GetName()));
  ASSERT_EQ(1u, first->GetAnimations()->GetSize());
  AI::ANIMATION* step = first->GetAnimations()->Get(0);
  EXPECT_EQ(10u, step->GetStackID());
  EXPECT_EQ(3u, step->GetLoops());
  EXPECT_EQ(2, step->GetMilestone());
  EXPECT_EQ("K1", Narrowed(*step->GetName()));
  EXPECT_EQ(state, step->GetOwnerState());
  ASSERT_EQ(2u, step->GetAttachedAnimations()->GetSize());
  EXPECT_EQ(12u, step->GetAttachedAnimations()->Get(0)->GetStackID());
  EXPECT_EQ(4u, step->GetAttachedAnimations()->Get(0)->GetLoops());
  EXPECT_EQ(1, step->GetAttachedAnimations()->Get(0)->GetMilestone());
  EXPECT_EQ(1u, step->GetAttachedAnimations()->Get(1)->GetLoops());
  EXPECT_EQ(AI::ANIMATION_NOMILESTONE, step->GetAttachedAnimations()->Get(1)->GetMilestone());
  EXPECT_TRUE(Traced("GRPFILE3DXML::ProcessAnimations definicion desconocida : \n"));
  EXPECT_EQ("second", Narrowed(*state->GetTracks()->Get(1)->GetName()));
  ASSERT_EQ(1u, state->GetTracks()->Get(1)->GetAnimations()->GetSize());
  EXPECT_EQ(11u, state->GetTracks()->Get(1)->GetAnimations()->Get(0)->GetStackID());

  // Only the first transitions element; other children are ignored.
  ASSERT_EQ(1u, state->GetAcceptList()->GetSize());
  EXPECT_EQ(2u, state->GetAcceptList()->Get(0));
  ASSERT_EQ(1u, state->GetRejectList()->GetSize());
  EXPECT_EQ(1u, state->GetRejectList()->Get(0));
}

TEST_F(GRPFile3DXMLSectionsTest, MilestoneTypesAndValues)
{
  struct CASE
  {
    const char* type;
    int32_t code;
  };
  const CASE cases[] = {{"none", 0},        {"hardstop", 1}, {"finish", 2}, {"hardfinish", 3}, {"spring", 4},
                        {"deccelerate", 5}, {"bounce", 6},   {"notify", 7}, {"Notify", 0},     {"decelerate", 0}};
  std::string milestones;
  for (const CASE& item : cases)
    milestones += std::string(R"(<m name="M" type=")") + item.type + R"("/>)";
  GRPFILE3DXML reader;
  ASSERT_TRUE(Parse(reader, Document(R"(<definitions><d name="L" value="5"/><d name="M" value="77"/>
      <d name="GONE" value="6"/></definitions>
    <layers><layer file="a.fbx" id="L"/></layers>
    <milestones>
      <layer id="L">)" + milestones +
                                     R"(<m name="M" active="yes" start="2.5" end="-3" passes="4"/><m/></layer>
      <layer id="GONE"><m name="M" type="notify"/></layer>
      <layer><m name="M"/></layer>
    </milestones>)")));
  ASSERT_EQ(1u, reader.GetLayers().size());
  const auto& list = reader.GetLayers()[0]->milestones;
  // A milestone without name names no definition: it is reported and not made.
  ASSERT_EQ(std::size(cases) + 1, list.size());
  EXPECT_TRUE(Traced("Definition name not found: \n  in parsed.xml, section milestones: <m name=\"\">"));
  for (size_t index = 0; index < std::size(cases); index++)
  {
    EXPECT_EQ(cases[index].code, list[index]->type) << cases[index].type;
    EXPECT_EQ(77u, list[index]->id);
    EXPECT_FALSE(list[index]->active);
  }
  const GRPFILE3DXML::MILESTONE& last = *list.back();
  EXPECT_TRUE(last.active);
  EXPECT_FLOAT_EQ(2.5f, last.start);
  EXPECT_FLOAT_EQ(-3.0f, last.end);
  EXPECT_EQ(4, last.passes);
  EXPECT_EQ(0, last.type);
}

TEST_F(GRPFile3DXMLSectionsTest, OverlayStatusesRequirementsAndLinks)
{
  struct CASE
  {
    const char* status;
    int32_t code;
  };
  const CASE cases[] = {{R"(status="started")", 1},  {R"(status="playing")", 2},  {R"(status="stopped")", 3},
                        {R"(status="finished")", 4}, {R"(status="paused")", 5},   {R"(status="inactive")", 6},
                        {R"(status="Started")", 6},  {R"(status="whatever")", 6}, {"", 0}};
  std::string definitions;
  std::string overlays;
  for (size_t index = 0; index < std::size(cases); index++)
  {
    definitions += "<d name=\"O" + std::to_string(index) + "\" value=\"" + std::to_string(index + 20) + "\"/>";
    overlays += "<o id=\"O" + std::to_string(index) + "\" " + cases[index].status + "/>";
  }
  GRPFILE3DXML reader;
  ASSERT_TRUE(Parse(reader, Document("<definitions>" + definitions + R"(<d name="S" value="3"/></definitions>
    <overlays>)" + overlays +
                                     R"(<o id="O0"/>
      <linked><requires id="S"/><requires id="O1"/><attach id="O2"/><attach id="O3" status="playing"/>
        <attach id="O2" status="started"/><other id="S"/></linked>
    </overlays>)")));
  const auto& list = reader.GetOverlays();
  // The repeated id is dropped; the overlay without id has id 0.
  ASSERT_EQ(std::size(cases) + 1, list.size());
  for (size_t index = 0; index < std::size(cases); index++)
  {
    EXPECT_EQ(index + 20, list[index]->id);
    EXPECT_EQ(cases[index].code, list[index]->status) << cases[index].status;
  }
  const GRPFILE3DXML::OVERLAY& linked = *list.back();
  EXPECT_EQ(0u, linked.id);
  EXPECT_EQ((std::vector<uint32_t>{3, 21}), linked.required);
  // An attach without status is inactive; an overlay is attached once.
  ASSERT_EQ(2u, linked.attached.size());
  EXPECT_EQ(22u, linked.attached[0].first);
  EXPECT_EQ(6u, linked.attached[0].second);
  EXPECT_EQ(23u, linked.attached[1].first);
  EXPECT_EQ(2u, linked.attached[1].second);
}

TEST_F(GRPFile3DXMLSectionsTest, ElementsAndTextBoxes)
{
  struct CASE
  {
    const char* attributes;
    uint32_t distribution;
    float width;
    bool widthrelative;
    float spacing;
    bool spacingrelative;
  };
  const CASE cases[] = {
      {"", 512, 0.2f, false, 0.1f, false},
      {R"(distribution="centered")", 4, 0.2f, false, 0.1f, false},
      {R"(distribution="startoffset endoffset")", 24, 0.2f, false, 0.1f, false},
      {R"(distribution="divideevenly objectsatend follow margins")", 1 | 2 | 64 | 256, 0.2f, false, 0.1f, false},
      {R"(distribution="fixed specifyspacing")", 160, 0.2f, false, 0.1f, false},
      {R"(distribution="")", 0, 0.2f, false, 0.1f, false},
      {R"(distribution="Centered")", 0, 0.2f, false, 0.1f, false},
      {R"(cellwidth="50%" cellspacing="0.5")", 512, 0.5f, true, 0.5f, false},
      {R"(cellwidth="0.5" cellspacing="%2%5%")", 512, 0.5f, false, 0.25f, true},
  };
  for (const CASE& item : cases)
  {
    GRPFILE3DXML reader;
    ASSERT_TRUE(Parse(reader, Document(std::string(R"(<texts><text name="Model::Label" )") + item.attributes +
                                       R"(/><other name="x"/></texts>)")));
    ASSERT_EQ(1u, reader.GetTextBoxes().size());
    const GRPFILE3DXML::TEXTBOX& text = *reader.GetTextBoxes()[0];
    EXPECT_EQ(item.distribution, text.distribution) << item.attributes;
    EXPECT_FLOAT_EQ(item.width, text.cellwidth) << item.attributes;
    EXPECT_EQ(item.widthrelative, text.cellwidthrelative) << item.attributes;
    EXPECT_FLOAT_EQ(item.spacing, text.cellspacing) << item.attributes;
    EXPECT_EQ(item.spacingrelative, text.cellspacingrelative) << item.attributes;
    EXPECT_FLOAT_EQ(0.0f, text.cellheight);
    EXPECT_FLOAT_EQ(0.0f, text.cellpadding);
  }

  GRPFILE3DXML reader;
  ASSERT_TRUE(Parse(reader, Document(R"(<elements>
      <element name="Model::A" priority="7" visibility="no" shader="Texture" material="Skin"/>
      <element name="Model::B" visibility="yes"/>
      <element priority="3"/>
      <notanelement name="Model::C"/>
    </elements>
    <texts><text name="L" value="12" font="f" align="2" mask="%.2f" material="m" cellheight="25%" cellpadding="3"/></texts>)")));
  ASSERT_EQ(2u, reader.GetElementRecords().size());
  const GRPFILE3DXML::ELEMENT& full = *reader.GetElementRecords()[0];
  EXPECT_EQ(GRPFILE3DXML_ELEMENT_PRIORITY | GRPFILE3DXML_ELEMENT_VISIBILITY | GRPFILE3DXML_ELEMENT_SHADER |
                GRPFILE3DXML_ELEMENT_MATERIAL,
            full.present);
  EXPECT_EQ(7u, full.priority);
  EXPECT_FALSE(full.visibility);
  EXPECT_EQ("Texture", Narrowed(full.shader));
  EXPECT_EQ("Skin", Narrowed(full.material));
  EXPECT_EQ(GRPFILE3DXML_ELEMENT_VISIBILITY, reader.GetElementRecords()[1]->present);
  EXPECT_TRUE(reader.GetElementRecords()[1]->visibility);

  const GRPFILE3DXML::TEXTBOX& text = *reader.GetTextBoxes()[0];
  EXPECT_EQ("12", Narrowed(text.value));
  EXPECT_EQ("f", Narrowed(text.font));
  EXPECT_EQ("2", Narrowed(text.align));
  EXPECT_EQ("%.2f", Narrowed(text.mask));
  EXPECT_EQ("m", Narrowed(text.material));
  EXPECT_EQ("", Narrowed(text.colour));
  EXPECT_FLOAT_EQ(0.25f, text.cellheight);
  EXPECT_TRUE(text.cellheightrelative);
  EXPECT_FLOAT_EQ(3.0f, text.cellpadding);
}

TEST_F(GRPFile3DXMLSectionsTest, CommandsOfEachType)
{
  GRPFILE3DXML reader;
  ASSERT_TRUE(Parse(reader, Document(R"(<definitions><d name="S" value="5"/><d name="O" value="40"/>
      <d name="V" value="50"/><d name="W" value="51"/><d name="red" value="9"/></definitions>
    <commands>
      <layout><d name="C1" value="1"/><d name="C2" value="2"/><d name="C3" value="3"/><d name="C4" value="4"/>
        <d name="C5" value="5"/><d name="C6" value="6"/><d name="C7" value="7"/></layout>
      <command id="C1" type="changestate" command="S"/>
      <command id="C2" type="pushstate" command="S"/>
      <command id="C3"/>
      <command id="C4" type="changeoverlay"><a name="O" value="3"/><b name="S" value="playing"/><c name="V" value="Playing"/>
        <d name="GONE" value="started"/></command>
      <command id="C5" type="alterproperty"><a name="V" value="int:42"/><b name="W" value="float:1.5"/></command>
      <command id="C6" type="alterproperty"><a name="V" value="bool:no"/><b name="W" value="color:red"/></command>
      <command id="C7" type="alterproperty"><a name="V" value="string:a b"/><b name="W" value="color:blue"/></command>
      <command id="C1" type="pushstate" command="S"/>
      <command id="C8" type="changestate" command="S"/>
      <command id="C3" type="changestate" command="TYPO"/>
      <command id="C2" type="jump" command="S"/>
    </commands>)")));
  XMAP<uint32_t, AI::COMMAND*>* commands = Controller(reader)->GetKeyCommands();
  // The repeated ids keep their first command; undefined ids and targets make none.
  ASSERT_EQ(7u, commands->GetSize());
  struct CASE
  {
    uint32_t id;
    int32_t type;
    uint32_t target;
  };
  const CASE cases[] = {{1, AI::COMMANDTYPE_CHANGESTATE, 5},   {2, AI::COMMANDTYPE_PUSHSTATE, 5},
                        {3, AI::COMMANDTYPE_CHANGESTATE, 0},   {4, AI::COMMANDTYPE_CHANGEOVERLAY, 0},
                        {5, AI::COMMANDTYPE_ALTERPROPERTY, 0}, {6, AI::COMMANDTYPE_ALTERPROPERTY, 0},
                        {7, AI::COMMANDTYPE_ALTERPROPERTY, 0}};
  for (const CASE& item : cases)
  {
    AI::COMMAND* command = commands->Get(item.id);
    ASSERT_NE(nullptr, command) << item.id;
    EXPECT_EQ(item.id, command->GetID());
    EXPECT_EQ(item.type, command->GetType()) << item.id;
    EXPECT_EQ(item.target, command->GetTarget()) << item.id;
  }
  // Status words or numbers; a word in another case is read as a number (none: 0).
  XMAP<uint32_t, uint32_t>* statuses = commands->Get(4)->GetOverlayStatuses();
  ASSERT_EQ(3u, statuses->GetSize());
  EXPECT_EQ(3u, statuses->Get(40));
  EXPECT_EQ(2u, statuses->Get(5));
  EXPECT_EQ(0u, statuses->Get(50));

  XMAP<uint32_t, XVARIANT*>* typed = commands->Get(5)->GetVariableValues();
  ASSERT_EQ(2u, typed->GetSize());
  EXPECT_EQ(XVARIANTTYPE_INTEGER, typed->Get(50)->GetType());
  EXPECT_EQ(42, typed->Get(50)->GetInteger());
  EXPECT_EQ(XVARIANTTYPE_FLOAT, typed->Get(51)->GetType());
  EXPECT_FLOAT_EQ(1.5f, typed->Get(51)->GetFloat());
  XMAP<uint32_t, XVARIANT*>* flags = commands->Get(6)->GetVariableValues();
  EXPECT_EQ(0, flags->Get(50)->GetInteger());
  EXPECT_EQ("red", Narrow(flags->Get(51)->GetString()));
  XMAP<uint32_t, XVARIANT*>* texts = commands->Get(7)->GetVariableValues();
  EXPECT_EQ("a b", Narrow(texts->Get(50)->GetString()));
  // A colour that names no definition is reported and kept as text.
  EXPECT_EQ("blue", Narrow(texts->Get(51)->GetString()));
  EXPECT_TRUE(Traced("Definition name not found: blue"));
  EXPECT_FALSE(Traced("Definition name not found: red"));

  // Variable values that are not a type word, a colon and a text store nothing.
  struct VALUE
  {
    const char* value;
    bool stored;
  };
  const VALUE values[] = {{"int:", false}, {"int:7", true},      {":7", false},      {"vector:1", false},
                          {"a:b:c", false}, {"bool::yes", true}, {"string:", false}, {"int", false}};
  for (const VALUE& item : values)
  {
    GRPFILE3DXML one;
    ASSERT_TRUE(Parse(one, Document(std::string(R"(<definitions><d name="V" value="50"/></definitions>
      <commands><command id="V" type="alterproperty"><p name="V" value=")") + item.value + R"("/></command></commands>)")));
    AI::COMMAND* command = Controller(one)->GetKeyCommands()->Get(50);
    ASSERT_NE(nullptr, command) << item.value;
    EXPECT_EQ(item.stored ? 1u : 0u, command->GetVariableValues()->GetSize()) << item.value;
  }
}

TEST_F(GRPFile3DXMLSectionsTest, MaterialLayersAndCubeFaces)
{
  struct CASE
  {
    const char* kind;
    uint32_t value;
  };
  const CASE cases[] = {{"diffuse", 0},   {"specular", 1}, {"normal", 2},  {"reflexive", 3},  {"depth", 4},
                        {"opacity", 5},   {"emisive", 8},  {"bumpmap", 9}, {"environment", 10}};
  for (const CASE& item : cases)
  {
    GRPFILE3DXML reader;
    ASSERT_TRUE(Parse(reader, Document(std::string(R"(<materials><material name="M"><l id=")") + item.kind +
                                       R"(" file="a.png"/><l id=")" + item.kind +
                                       R"(" file="b.png"/></material></materials>)")));
    ASSERT_EQ(1u, reader.GetMaterials().size());
    const auto& layers = reader.GetMaterials()[0]->layers;
    // One layer per kind: the second is refused.
    ASSERT_EQ(1u, layers.size()) << item.kind;
    EXPECT_EQ(item.value, layers[0]->kind) << item.kind;
    ASSERT_EQ(1u, layers[0]->files.size());
    EXPECT_EQ(0u, layers[0]->files[0].first);
    EXPECT_EQ("a.png", Narrowed(layers[0]->files[0].second));
  }

  const std::string faces = R"(<face id="front" file="f.png"/><face id="back" file="b.png"/><face id="left" file="l.png"/>
    <face id="right" file="r.png"/><face id="top" file="t.png"/><face id="bottom" file="d.png"/>)";
  GRPFILE3DXML reader;
  ASSERT_TRUE(Parse(reader, Document(R"(<materials><material name="Sky"><cube id="environment">)" + faces +
                                     R"(</cube><both id="Diffuse" file="x.png">)" + faces +
                                     R"(<face id="sideways" file="s.png"/><face file="n.png"/></both></material>
      <other name="not a material"/></materials>)")));
  ASSERT_EQ(1u, reader.GetMaterials().size());
  const auto& layers = reader.GetMaterials()[0]->layers;
  ASSERT_EQ(2u, layers.size());
  ASSERT_EQ(6u, layers[0]->files.size());
  for (uint32_t face = 0; face < 6; face++)
    EXPECT_EQ(face, layers[0]->files[face].first);
  // Another word is the diffuse kind; a file and six faces make seven files, and another face word is
  // the front; a face without id is skipped.
  EXPECT_EQ(0u, layers[1]->kind);
  ASSERT_EQ(8u, layers[1]->files.size());
  EXPECT_EQ("x.png", Narrowed(layers[1]->files[0].second));
  EXPECT_EQ(0u, layers[1]->files[7].first);
}

TEST_F(GRPFile3DXMLSectionsTest, PassesAndTheirSettings)
{
  struct CASE
  {
    const char* flags;
    uint32_t mask;
  };
  const CASE cases[] = {{"Depth|COLOR", 0x4100}, {"stencil", 0x400}, {"colordepthstencil", 0x4500}, {"none", 0}};
  for (const CASE& item : cases)
  {
    GRPFILE3DXML reader;
    ASSERT_TRUE(Parse(reader, Document(std::string(R"(<passes><p name="P" type="overlay"><clear flags=")") +
                                       item.flags + R"("/></p></passes>)")));
    ASSERT_EQ(1u, reader.GetPasses().size());
    EXPECT_EQ(item.mask, reader.GetPasses()[0]->clearflags) << item.flags;
  }

  GRPFILE3DXML reader;
  ASSERT_TRUE(Parse(reader, Document(R"(<passes>
      <glow name="Glow" type="overlay" priority="-3">
        <camera name="Eye"/><light name="Lamp"/><viewport name="View"/><material name="Mat"/>
        <clone value="yes"><accept name="A"/><reject name="B"/><accept name="C"/></clone>
        <rect><left value="0.1"/><right value="0.9"/><top value="0.8"/><bottom value="0.2"/></rect>
        <set id="3" value="4"/><set id="5" value="0.5"/>
      </glow>
      <nameless type="overlay"/>
      <typeless name="T"/>
      <main name="main" type="default"/>
    </passes>)")));
  const auto& passes = reader.GetPasses();
  ASSERT_EQ(2u, passes.size());
  const GRPFILE3DXML::PASS& glow = *passes[0];
  EXPECT_EQ("Glow", Narrowed(glow.name));
  EXPECT_EQ("overlay", Narrowed(glow.type));
  EXPECT_EQ(-3, glow.priority);
  EXPECT_EQ("Eye", Narrowed(glow.camera));
  EXPECT_EQ("Lamp", Narrowed(glow.light));
  EXPECT_EQ("View", Narrowed(glow.viewport));
  EXPECT_EQ("Mat", Narrowed(glow.material));
  EXPECT_TRUE(glow.clone);
  ASSERT_EQ(2u, glow.accept.size());
  EXPECT_EQ("C", Narrowed(glow.accept[1]));
  ASSERT_EQ(1u, glow.reject.size());
  EXPECT_FLOAT_EQ(0.1f, glow.left);
  EXPECT_FLOAT_EQ(0.9f, glow.right);
  EXPECT_FLOAT_EQ(0.8f, glow.top);
  EXPECT_FLOAT_EQ(0.2f, glow.bottom);
  ASSERT_EQ(2u, glow.settings.size());
  EXPECT_EQ("0.5", Narrowed(glow.settings[1].second));
  // The main pass is read like any other, with the defaults.
  EXPECT_EQ("main", Narrowed(passes[1]->name));
  EXPECT_EQ(100, passes[1]->priority);
  EXPECT_FALSE(passes[1]->clone);
}

TEST_F(GRPFile3DXMLSectionsTest, AudioSamplesSoundsAndMusic)
{
  GRPFILE3DXML reader;
  ASSERT_TRUE(Parse(reader, Document(R"(<definitions><d name="L1" value="8"/><d name="L2" value="9"/></definitions>
    <audio>
      <definitions><d name="HIT" value="1"/><d name="KO" value="2"/><d name="NONE" value="-1"/></definitions>
      <media><playlist name="hits"><sample id="HIT" file="hit.ogg" volume="50%"/><sample id="KO" file="ko.ogg"/>
        <sample id="HIT" file="other.ogg"/></playlist></media>
      <musics><music sample="KO" volume="0.25" loop="yes" status="true"/><music sample="KO"/>
        <music name="theme" default="4"/><music sample="NONE"/></musics>
      <sounds mastervolume="50%">
        <first id="L1">
          <sound sample="HIT" frame="+5" end="-5" volume="20%" passes="3" loop="1" isremote="yes"/>
          <sound name="hits" default="2" type="playlist" frame="5" islocal="no"/>
          <sound type="stop"/>
          <sound sample="NONE"/>
          <notasound sample="HIT"/>
        </first>
        <second><sound sample="KO" type="Stop"/></second>
        <third id="L2"><sound sample="HIT" type="playlist"/></third>
      </sounds>
    </audio>)")));
  EXPECT_FLOAT_EQ(0.5f, reader.GetMasterVolume());
  const auto& media = reader.GetMedia();
  ASSERT_EQ(2u, media.size());
  EXPECT_EQ(1u, media[0]->id);
  EXPECT_FLOAT_EQ(0.5f, media[0]->volume);
  EXPECT_FLOAT_EQ(1.0f, media[1]->volume);
  EXPECT_EQ("hits", Narrowed(media[1]->playlist));

  // Both musics of one sample are kept; the sample with every bit set drops its music.
  const auto& musics = reader.GetMusics();
  ASSERT_EQ(3u, musics.size());
  EXPECT_EQ("ko.ogg", Narrowed(musics[0]->file));
  EXPECT_FLOAT_EQ(0.25f, musics[0]->volume);
  EXPECT_TRUE(musics[0]->loop);
  EXPECT_TRUE(musics[0]->playatload);
  EXPECT_FALSE(musics[1]->loop);
  EXPECT_FLOAT_EQ(1.0f, musics[1]->volume);
  EXPECT_EQ(4u, musics[2]->sampleid);
  EXPECT_EQ("", Narrowed(musics[2]->file));

  struct SOUNDCASE
  {
    uint32_t layer;
    int32_t type;
    uint32_t sample;
    const char* file;
    const char* playlist;
    float factor;
    bool framerelative;
    float frame;
    bool endrelative;
    float end;
    float volume;
    int32_t passes;
    bool loop;
    bool remote;
    bool local;
  };
  const SOUNDCASE cases[] = {
      {8, 1, 1, "hit.ogg", "hits", 0.5f, true, 5.0f, true, -5.0f, 0.2f, 3, true, true, true},
      {8, 8, 2, "", "hits", 1.0f, false, 5.0f, false, 1.0f, 1.0f, 0, false, false, false},
      {8, 3, 0, "", "", 1.0f, false, 1.0f, false, 1.0f, 1.0f, 0, false, false, true},
      // A child without id takes the layer of the one before it; an unknown word plays.
      {8, 1, 2, "ko.ogg", "hits", 1.0f, false, 1.0f, false, 1.0f, 1.0f, 0, false, false, true},
      {9, 8, 1, "hit.ogg", "hits", 0.5f, false, 1.0f, false, 1.0f, 1.0f, 0, false, false, true},
  };
  const auto& sounds = reader.GetSounds();
  ASSERT_EQ(std::size(cases), sounds.size());
  for (size_t index = 0; index < std::size(cases); index++)
  {
    const SOUNDCASE& item = cases[index];
    const GRPFILE3DXML::SOUND& sound = *sounds[index];
    EXPECT_EQ(item.layer, sound.layerid) << index;
    EXPECT_EQ(item.type, sound.type) << index;
    EXPECT_EQ(item.sample, sound.sampleid) << index;
    EXPECT_EQ(item.file, Narrowed(sound.file)) << index;
    EXPECT_EQ(item.playlist, Narrowed(sound.playlist)) << index;
    EXPECT_FLOAT_EQ(item.factor, sound.volumefactor) << index;
    EXPECT_EQ(item.framerelative, sound.framerelative) << index;
    EXPECT_FLOAT_EQ(item.frame, sound.frame) << index;
    EXPECT_EQ(item.endrelative, sound.endrelative) << index;
    EXPECT_FLOAT_EQ(item.end, sound.end) << index;
    EXPECT_FLOAT_EQ(item.volume, sound.volume) << index;
    EXPECT_EQ(item.passes, sound.passes) << index;
    EXPECT_EQ(item.loop, sound.loop) << index;
    EXPECT_EQ(item.remote, sound.isremote) << index;
    EXPECT_EQ(item.local, sound.islocal) << index;
  }

  // Without the attribute the master volume is whole.
  GRPFILE3DXML whole;
  ASSERT_TRUE(Parse(whole, Document("<audio><sounds/></audio>")));
  EXPECT_FLOAT_EQ(1.0f, whole.GetMasterVolume());
}

TEST_F(GRPFile3DXMLSectionsTest, FileNamesLeavingTheirFolderAndNumbersThatDoNotFitFailTheParse)
{
  const std::string longname(GRPFILE3DXML::MAXFILENAME + 1, 'a');
  const std::string layer = R"(<definitions><d name="L" value="1"/></definitions><layers><layer id="L" file=")";
  struct CASE
  {
    std::string document;
    const char* trace;
  };
  const std::vector<CASE> cases = {
      {layer + R"(../outside.fbx"/></layers>)", "is refused"},
      {layer + R"(/etc/passwd"/></layers>)", "is refused"},
      {layer + R"(C:/body.fbx"/></layers>)", "is refused"},
      {layer + R"(sub/../../body.fbx"/></layers>)", "is refused"},
      {layer + R"(sub\..\..\body.fbx"/></layers>)", "is refused"},
      {layer + longname + R"("/></layers>)", "is refused"},
      {R"(<materials><material name="M"><l file="../x.png"/></material></materials>)", "is refused"},
      {R"(<materials><material name="M"><l><face id="top" file="/tmp/x.png"/></l></material></materials>)", "is refused"},
      {R"(<audio><media><playlist name="p"><sample file="../../hit.ogg"/></playlist></media></audio>)", "is refused"},
      {layer + R"(a.fbx" trim_start="99999999999"/></layers>)", "does not fit"},
      {layer + R"(a.fbx" speed="1e39"/></layers>)", "does not fit"},
      {R"(<definitions><d name="X" value="4294967296"/></definitions>)", "does not fit"},
      {R"(<definitions><d name="S" value="1"/></definitions><states><s id="S"><track><a id="S" loops="-3000000000"/></track></s></states>)",
       "does not fit"},
      {R"(<audio><sounds mastervolume="1e300%"/></audio>)", "does not fit"},
      {R"(<passes><p name="P" type="overlay"><set id="1" value="9.9e999"/></p></passes>)", "does not fit"},
      {R"(<texts><text name="T" cellwidth="-1e40"/></texts>)", "does not fit"},
  };
  for (const CASE& item : cases)
  {
    filetest::TraceLines().clear();
    GRPFILE3DXML reader;
    EXPECT_FALSE(Parse(reader, Document(item.document))) << item.document;
    EXPECT_TRUE(Traced(item.trace)) << item.document << "\n" << filetest::TraceLines();
    EXPECT_TRUE(Traced("Error parsing XML")) << item.document;
  }

  // Names inside the folder are taken, a name that begins with a dot among them.
  GRPFILE3DXML reader;
  ASSERT_TRUE(Parse(reader, Document(layer + R"(.hidden/sub/body.fbx"/></layers>)")));
  EXPECT_EQ(".hidden/sub/body.fbx", Narrowed(reader.GetLayers()[0]->file));
}
