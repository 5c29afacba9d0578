// Reader of the engine's XML scene and character descriptions. A description names the 3D files
// ("layers") that make up a character or a scene and adds what those files cannot carry: the
// animation-logic state machine with its milestones, overlays and commands, text boxes, materials,
// render passes, fonts, light corrections, localised strings and sounds.
//
// A load has two phases. Parse reads every section of the document, in a fixed order, into records
// the reader owns; states, tracks and commands go straight into a new animation logic that the reader
// holds until the load succeeds. Build turns the records into engine objects: layer files are loaded
// through a front end of its own into the same object and scene (each becoming a stack under its
// layer id), then milestones, sounds, overlays, texts, lights, strings and passes are made, the
// default state is requested and the animation control plays. Only then does the object take the new
// logic in place of any it had. The records go when the load returns.
//
// Ids in a description are names from its definitions blocks; a name must be defined in a section
// read before its use. The first definition of a name wins. A name defined nowhere is reported (the
// file and the record on a second line) and the record that asked for it is not made.
//
// Files named by a description are opened only inside their resource folders (graphics, fonts,
// sounds): a name that is absolute, holds "..", or is longer than MAXFILENAME fails the parse. Every
// number is checked against the range of what it becomes; one that does not fit fails the parse.
//
// Threads: a load runs on the caller's thread. Nothing of a load is shared with another load: the
// master volume belongs to the reader, so descriptions loading on several threads at once never
// scale each other's sounds. The settings of the scene's main pass, which the main thread draws while
// a load runs, are written under the scene's lock.
#pragma once

#include "GRPFile3D.h"
#include "GRPFontAttributes.h"
#include "XString.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class XFILEXMLELEMENT;
class GRPANIMATIONSTACK;

namespace AI
{
class COMMAND;
class CONTROLLER;
class LOGIC;
class STATE;
} // namespace AI

// Layer kinds of a description's materials: the texture units of the material layers.
enum GRPFILE3DXML_MATERIALLAYER : uint32_t
{
  GRPFILE3DXML_MATERIALLAYER_DIFFUSE = 0,
  GRPFILE3DXML_MATERIALLAYER_SPECULAR = 1,
  GRPFILE3DXML_MATERIALLAYER_NORMAL = 2,
  GRPFILE3DXML_MATERIALLAYER_REFLEXIVE = 3,
  GRPFILE3DXML_MATERIALLAYER_DEPTH = 4,
  GRPFILE3DXML_MATERIALLAYER_OPACITY = 5,
  GRPFILE3DXML_MATERIALLAYER_EMISIVE = 8,
  GRPFILE3DXML_MATERIALLAYER_BUMPMAP = 9,
  GRPFILE3DXML_MATERIALLAYER_ENVIRONMENT = 10,
};

// Present bits of an element record.
constexpr uint32_t GRPFILE3DXML_ELEMENT_SHADER = 0x01;
constexpr uint32_t GRPFILE3DXML_ELEMENT_PRIORITY = 0x02;
constexpr uint32_t GRPFILE3DXML_ELEMENT_MATERIAL = 0x04;
constexpr uint32_t GRPFILE3DXML_ELEMENT_VISIBILITY = 0x08;

// Present bits of a light correction.
constexpr uint32_t GRPFILE3DXML_LIGHT_MULTIPLIER = 0x01;
constexpr uint32_t GRPFILE3DXML_LIGHT_CONSTANT = 0x02;
constexpr uint32_t GRPFILE3DXML_LIGHT_LINEAR = 0x04;
constexpr uint32_t GRPFILE3DXML_LIGHT_QUADRATIC = 0x08;
constexpr uint32_t GRPFILE3DXML_LIGHT_CUBIC = 0x10;

// Trim bits of a layer.
constexpr uint8_t GRPFILE3DXML_TRIM_START = 0x01;
constexpr uint8_t GRPFILE3DXML_TRIM_END = 0x02;

// The distribution of a text without the attribute: glyph advance with kerning.
constexpr uint32_t GRPFILE3DXML_DEFAULTDISTRIBUTION = 512;

class GRPFILE3DXML : public GRPFILE3D
{
public:
  // Longest file name a description may give, in characters.
  static constexpr int MAXFILENAME = 255;

  // ---- Records of the parse ----
  struct RECORD
  {
    XSTRING name;
    // Set by the build once the record has become an engine object.
    int32_t built = 0;
  };
  struct FONT : RECORD
  {
    XSTRING file;
    GRPFONTATTRIBUTES attributes;
  };
  struct LIGHT : RECORD
  {
    uint32_t present = 0;
    float multiplier = 0.0f;
    float constant = 0.0f;
    float linear = 0.0f;
    float quadratic = 0.0f;
    float cubic = 0.0f;
  };
  struct LANGUAGE : RECORD
  {
    // String id (plain text) and text, in document order.
    std::vector<std::pair<XSTRING, XSTRING>> strings;
  };
  struct MILESTONE : RECORD
  {
    bool active = false;
    float start = 0.0f;
    float end = 0.0f;
    uint32_t id = 0;
    int32_t passes = 0;
    int32_t type = 0;
  };
  struct LAYER : RECORD
  {
    XSTRING file;
    uint32_t id = 0;
    // Only the exact text "true" activates the layer's stack.
    bool status = false;
    uint32_t loadflags = GRPFILE3D_LOADFLAG_ANIMATION;
    int32_t loopmode = 0;
    double speed = 1.0;
    int64_t trimstart = 0;
    int64_t trimend = 0;
    uint8_t trimflags = 0;
    std::vector<std::unique_ptr<MILESTONE>> milestones;
  };
  struct OVERLAY : RECORD
  {
    uint32_t id = 0;
    int32_t status = 0;
    std::vector<uint32_t> required;
    // Overlay id to status; an id is taken once.
    std::vector<std::pair<uint32_t, uint32_t>> attached;
  };
  struct ELEMENT
  {
    XSTRING name;
    XSTRING shader;
    XSTRING material;
    uint32_t priority = 0;
    uint32_t present = 0;
    bool visibility = false;
  };
  struct TEXTBOX : RECORD
  {
    XSTRING value;
    XSTRING mask;
    XSTRING material;
    XSTRING font;
    // No attribute fills it: the locator's "Color" property is always set empty.
    XSTRING colour;
    XSTRING align;
    uint32_t distribution = GRPFILE3DXML_DEFAULTDISTRIBUTION;
    // A relative size is a fraction of the font's space advance.
    bool cellspacingrelative = false;
    float cellspacing = 0.1f;
    bool cellpaddingrelative = false;
    float cellpadding = 0.0f;
    bool cellwidthrelative = false;
    float cellwidth = 0.2f;
    bool cellheightrelative = false;
    float cellheight = 0.0f;
  };
  struct MATERIAL : RECORD
  {
    struct SLOT
    {
      uint32_t kind = GRPFILE3DXML_MATERIALLAYER_DIFFUSE;
      // Cube face (0 for a plain file) and file name, in document order; a face may come twice.
      std::vector<std::pair<uint32_t, XSTRING>> files;
    };
    // One slot per kind.
    std::vector<std::unique_ptr<SLOT>> layers;
  };
  struct PASS : RECORD
  {
    XSTRING type;
    int32_t priority = 100;
    uint32_t clearflags = 0;
    bool clone = false;
    XSTRING camera;
    XSTRING light;
    XSTRING viewport;
    XSTRING material;
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    std::vector<XSTRING> accept;
    std::vector<XSTRING> reject;
    // Property number text and value text.
    std::vector<std::pair<XSTRING, XSTRING>> settings;
  };
  struct MEDIA : RECORD
  {
    uint32_t id = 0;
    XSTRING file;
    float volume = 1.0f;
    XSTRING playlist;
  };
  struct SOUND : RECORD
  {
    int32_t type = 1;
    uint32_t sampleid = 0;
    XSTRING playlist;
    XSTRING file;
    float volumefactor = 1.0f;
    uint32_t layerid = 0;
    XSTRING layeridtext;
    bool framerelative = false;
    float frame = 1.0f;
    bool endrelative = false;
    float end = 1.0f;
    float volume = 1.0f;
    int32_t passes = 0;
    bool loop = false;
    bool isremote = false;
    bool islocal = true;
  };
  struct MUSIC : RECORD
  {
    uint32_t sampleid = 0;
    XSTRING file;
    float volume = 1.0f;
    bool loop = false;
    bool playatload = false;
  };

  GRPFILE3DXML();
  // Deletes the records and a logic that no object took.
  ~GRPFILE3DXML() override;

  // Parses and builds; the object, or null. A failed load leaves a supplied object's logic as it
  // was; an object the reader made itself is deleted. A load stopped by the stop flag fails, and so
  // does one whose object or scene an observer of its progress deleted (GRPFile3D.h).
  GRPOBJECT* Load(const XCHAR* path) override;
  // The parse phase alone: opens and reads the document, makes a new logic with controller 0 (bound
  // to the object, when there is one) and fills it and the records from the sections. False, with
  // one trace line saying why, for a file that cannot be read or a section that cannot be taken.
  bool Parse(const XCHAR* path);
  // The build phase over the parsed records; false when a texture, a layer file or the front end
  // fails, when the stop flag ends it, or when the object or the scene went at a publication.
  bool Build();
  // Deletes the records, the document, the reader's timer and a logic that no object took.
  void Release() override;
  // Follows the layers' front end: stops on a failure, turns a layer's progress into its part of
  // the reader's progress, passes everything else on. True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

  // The value of the first definition of the name; false, with "Definition name not found: %s",
  // when there is none.
  bool FindDefinition(const XSTRING& name, uint32_t& value);
  // One definitions block: each child adds its name and value.
  bool ProcessDefinitions(XFILEXMLELEMENT* element);
  // The sections of the root in their fixed order; false as soon as one cannot be taken.
  bool ProcessDocument(XFILEXMLELEMENT* root);
  // One formatted line on the trace channel.
  void PrintTrace(int level, const XCHAR* format, ...);

  // ---- What a parse read (until the records are released) ----
  AI::LOGIC* GetLogic() const { return logic.get(); }
  float GetMasterVolume() const { return mastervolume; }
  const std::vector<std::pair<XSTRING, XSTRING>>& GetHead() const { return head; }
  const std::vector<std::pair<XSTRING, uint32_t>>& GetDefinitions() const { return definitions; }
  const std::vector<std::pair<XSTRING, XSTRING>>& GetLayersAttributes() const { return layersattributes; }
  const std::vector<std::unique_ptr<LANGUAGE>>& GetLanguages() const { return languages; }
  const std::vector<std::unique_ptr<FONT>>& GetFonts() const { return fonts; }
  const std::vector<std::unique_ptr<TEXTBOX>>& GetTextBoxes() const { return textboxes; }
  const std::vector<std::unique_ptr<LIGHT>>& GetLights() const { return lights; }
  const std::vector<std::unique_ptr<ELEMENT>>& GetElementRecords() const { return elements; }
  const std::vector<std::unique_ptr<MEDIA>>& GetMedia() const { return media; }
  const std::vector<std::unique_ptr<MUSIC>>& GetMusics() const { return musics; }
  const std::vector<std::unique_ptr<LAYER>>& GetLayers() const { return layers; }
  const std::vector<std::unique_ptr<OVERLAY>>& GetOverlays() const { return overlays; }
  const std::vector<std::unique_ptr<MATERIAL>>& GetMaterials() const { return materials; }
  const std::vector<std::unique_ptr<PASS>>& GetPasses() const { return passes; }
  const std::vector<std::unique_ptr<SOUND>>& GetSounds() const { return sounds; }

  // ---- Sections ----
  bool ProcessHead(XFILEXMLELEMENT* element);
  bool ProcessConfig(XFILEXMLELEMENT* element);
  bool ProcessStrings(XFILEXMLELEMENT* element);
  bool ProcessLanguage(XFILEXMLELEMENT* element, LANGUAGE* language);
  bool ProcessLayers(XFILEXMLELEMENT* element);
  bool ProcessStates(XFILEXMLELEMENT* element);
  bool ProcessAnimations(XFILEXMLELEMENT* element, AI::STATE* state);
  bool ProcessTransitions(XFILEXMLELEMENT* element, AI::STATE* state);
  bool ProcessMilestones(XFILEXMLELEMENT* element);
  bool ProcessOverlays(XFILEXMLELEMENT* element);
  bool ProcessElements(XFILEXMLELEMENT* element);
  bool ProcessTexts(XFILEXMLELEMENT* element);
  bool ProcessCommands(XFILEXMLELEMENT* element);
  // The overlay statuses and the variable values of a command; false only for a number that does not
  // fit or when memory runs out. A pair whose name is defined nowhere is left out.
  bool ProcessChangeOverlayCommand(XFILEXMLELEMENT* element, AI::COMMAND* command);
  bool ProcessAlterPropertyCommand(XFILEXMLELEMENT* element, AI::COMMAND* command);
  bool ProcessMaterials(XFILEXMLELEMENT* element);
  bool ProcessPasses(XFILEXMLELEMENT* element);
  bool ProcessAudio(XFILEXMLELEMENT* element);
  bool ProcessMedia(XFILEXMLELEMENT* element);
  bool ProcessPlaylist(XFILEXMLELEMENT* element, const XSTRING& playlist);
  bool ProcessMusics(XFILEXMLELEMENT* element);
  bool ProcessSounds(XFILEXMLELEMENT* element);

  // ---- Build steps, in their order ----
  bool BuildMaterials();
  bool BuildLayers();
  bool BuildSounds();
  bool BuildOverlays();
  bool BuildTexts();
  bool BuildLights();
  bool BuildStrings();
  bool BuildPasses();

private:
  // Element nodes only: comments, CDATA and declarations are passed over wherever children are walked.
  static bool IsElement(XFILEXMLELEMENT* node);
  static bool IsNamed(XFILEXMLELEMENT* node, const XCHAR* name);
  static bool HasAttribute(XFILEXMLELEMENT* node, const XCHAR* attribute);
  // Depth-first below the element, from its child number index: the first element of the name; index
  // becomes the number of the child that is or holds it, so a search from index + 1 goes on after it.
  static XFILEXMLELEMENT* FindBelow(XFILEXMLELEMENT* element, const XCHAR* name, int& index);
  // A record, or null when memory runs out (the section then fails).
  template <class T> static std::unique_ptr<T> MakeRecord() { return std::unique_ptr<T>(new (std::nothrow) T()); }

  // ---- Attribute reading ----
  // The definition value of the attribute's text (an absent attribute reads as an empty text); false,
  // with the two-line report, when the name is defined nowhere.
  bool ReadId(XFILEXMLELEMENT* element, const XCHAR* attribute, uint32_t& value);
  // The others are false only for a value that does not fit what it becomes (traced with the record).
  // The integer of the attribute within [low, high]; absent leaves value as it is.
  bool ReadInteger(XFILEXMLELEMENT* element, const XCHAR* attribute, int64_t low, int64_t high, int64_t& value);
  bool ReadInt32(XFILEXMLELEMENT* element, const XCHAR* attribute, int32_t& value);
  // Any 32-bit pattern: a negative number wraps round as the unsigned reading does.
  bool ReadUInt32(XFILEXMLELEMENT* element, const XCHAR* attribute, uint32_t& value);
  // A finite float; absent leaves value as it is.
  bool ReadFloat(XFILEXMLELEMENT* element, const XCHAR* attribute, float& value);
  bool TextToInteger(const XSTRING& text, int64_t low, int64_t high, int64_t& value);
  bool TextToFloat(const XSTRING& text, float& value);
  // A volume or cell size: "50%" is 0.5 with relative set, anything else a plain float.
  bool TextToFraction(const XSTRING& text, float& value, bool& relative);
  // The "volume" attribute as a fraction, 1 when absent.
  bool ReadVolume(XFILEXMLELEMENT* element, float& volume);
  // A pass setting: the property number and its value, a decimal when the text holds '.'.
  bool ReadSetting(const XSTRING& id, const XSTRING& value, int32_t& key, bool& decimal, double& number);
  // The text as ASCII for the number readers; any other character ends what they can read.
  static std::string NarrowText(const XSTRING& text);
  // False, traced, for a name that would leave its resource folder.
  bool CheckFileName(const XSTRING& name, const XCHAR* caller);
  // The second line of a report: the file and the record that named it.
  void PrintRecord(XFILEXMLELEMENT* element, const XCHAR* attribute, const XSTRING& text);

  // ---- Build helpers ----
  // Speed, loop mode, trims and milestones of a loaded layer on its stack.
  void SetUpLayerStack(LAYER* layer, GRPANIMATIONSTACK* stack);
  // The layers' order and the element settings; false when the stop flag ends it, or once an observer of
  // an element deleted the object or the scene.
  bool ApplyElements();
  // Sets one part of the progress; the caller publishes it.
  void SetPart(uint32_t index, float value);
  // The stop flag ends the build here: traced, and the build fails.
  bool Stopped(const XCHAR* step);
  // The object or the scene went during the step (KeepTargets forgot it): one trace line; false.
  bool StopBuild(const XCHAR* step);
  // The folder of the section with a separator after it.
  static XSTRING SectionFolder(int32_t section);
  // The controller that receives the description's logic (controller 0 of the new logic).
  AI::CONTROLLER* GetController() const;

  // Deletes everything the parse made.
  void ReleaseRecords();

  std::vector<std::pair<XSTRING, XSTRING>> head;
  std::vector<std::pair<XSTRING, uint32_t>> definitions;
  // Name to the value of its first definition.
  std::unordered_map<std::u16string, uint32_t> firstdefinitions;
  std::vector<std::pair<XSTRING, XSTRING>> layersattributes;
  std::vector<std::unique_ptr<LANGUAGE>> languages;
  std::vector<std::unique_ptr<FONT>> fonts;
  std::vector<std::unique_ptr<TEXTBOX>> textboxes;
  std::vector<std::unique_ptr<LIGHT>> lights;
  std::vector<std::unique_ptr<ELEMENT>> elements;
  std::vector<std::unique_ptr<MEDIA>> media;
  std::unordered_map<uint32_t, MEDIA*> mediabyid;
  std::vector<std::unique_ptr<MUSIC>> musics;
  std::vector<std::unique_ptr<LAYER>> layers;
  std::unordered_map<uint32_t, LAYER*> layerbyid;
  std::vector<std::unique_ptr<OVERLAY>> overlays;
  std::unordered_set<uint32_t> overlayids;
  std::vector<std::unique_ptr<MATERIAL>> materials;
  std::vector<std::unique_ptr<PASS>> passes;
  std::vector<std::unique_ptr<SOUND>> sounds;
  // The logic the description builds; the object takes it when the load succeeds.
  std::unique_ptr<AI::LOGIC> logic;
  float mastervolume;
  // The section being read and the current part of the progress.
  const XCHAR* section;
  uint32_t partindex;
};
