// The sections of materials, render passes and audio.
#include "GRPFile3DXML.h"

#include "SNDAnimationListener.h"
#include "XFileXML.h"

#include <memory>

namespace
{
// Turns the material, pass and audio parts of a parsed XML tree into records appended to the
// reader's own lists. Each section method walks an element's children, passes over what it does
// not recognise, fills a record held by a unique_ptr and moves it into its list once complete. A
// false result ends the section at once, and records appended before it stay in their lists. Audio
// depends on document order: playlists fill an index by sample id, which sounds and musics look up
// as they are read, so media must come first for their files to be found.
struct KEYWORD
{
  const XCHAR* text;
  // What the word stands for depends on the table: a layer kind, a face index, a GL clear bit or a
  // sound type.
  uint32_t value;
};

// Material layer kinds, exact words; absent or other words are diffuse.
const KEYWORD LAYERKINDS[] = {
    {XT("diffuse"), GRPFILE3DXML_MATERIALLAYER_DIFFUSE},   {XT("specular"), GRPFILE3DXML_MATERIALLAYER_SPECULAR},
    {XT("normal"), GRPFILE3DXML_MATERIALLAYER_NORMAL},     {XT("reflexive"), GRPFILE3DXML_MATERIALLAYER_REFLEXIVE},
    {XT("depth"), GRPFILE3DXML_MATERIALLAYER_DEPTH},       {XT("opacity"), GRPFILE3DXML_MATERIALLAYER_OPACITY},
    {XT("emisive"), GRPFILE3DXML_MATERIALLAYER_EMISIVE},   {XT("bumpmap"), GRPFILE3DXML_MATERIALLAYER_BUMPMAP},
    {XT("environment"), GRPFILE3DXML_MATERIALLAYER_ENVIRONMENT},
};

// Cube faces, exact words; absent or other words are the front.
const KEYWORD FACES[] = {
    {XT("front"), 0}, {XT("back"), 1}, {XT("left"), 2}, {XT("right"), 3}, {XT("top"), 4}, {XT("bottom"), 5},
};

// Clear flags of a pass, found anywhere in the text with ASCII case ignored: the GL buffer bits.
const KEYWORD CLEARFLAGS[] = {
    {XT("depth"), 0x100},
    {XT("stencil"), 0x400},
    {XT("color"), 0x4000},
};

// Sound types, exact words; other words play.
const KEYWORD SOUNDTYPES[] = {
    {XT("play"), SNDANIMATIONLISTENER_PLAY},
    {XT("stop"), SNDANIMATIONLISTENER_STOP},
    {XT("playlist"), SNDANIMATIONLISTENER_PLAYLIST},
};

// A sample id with every bit set drops the sound or music that names it.
constexpr uint32_t NOSAMPLE = 0xFFFFFFFFu;

// Tries the rows in order and answers the first whose whole text matches. The table's size is
// deduced from the argument, so a row can be added without touching a count.
template <size_t N> uint32_t Exact(const KEYWORD (&table)[N], const XSTRING& text, uint32_t otherwise)
{
  for (const KEYWORD& keyword : table)
    if (text.Compare(keyword.text) == 0)
      return keyword.value;
  return otherwise;
}
} // namespace

// Fails when memory runs out or a file name is refused by CheckFileName. A material without a name
// or without layers is still kept.
bool GRPFILE3DXML::ProcessMaterials(XFILEXMLELEMENT* element)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    if (!IsNamed(child, XT("material")))
      continue;
    std::unique_ptr<MATERIAL> material = MakeRecord<MATERIAL>();
    if (!material)
      return false;
    child->GetAttributeValue(XT("name"), material->name);
    for (int inner = 0; inner < child->GetChildCount(); inner++)
    {
      XFILEXMLELEMENT* node = child->GetChild(inner);
      // Every child element counts as a layer whatever its own name is; the kind comes from its id
      // attribute.
      if (!IsElement(node))
        continue;
      std::unique_ptr<MATERIAL::SLOT> slot(new (std::nothrow) MATERIAL::SLOT());
      if (!slot)
        return false;
      XSTRING text;
      if (node->GetAttributeValue(XT("id"), text))
        slot->kind = Exact(LAYERKINDS, text, GRPFILE3DXML_MATERIALLAYER_DIFFUSE);
      XSTRING file;
      if (node->GetAttributeValue(XT("file"), file))
      {
        // The name is checked before it is stored, and a refused one ends the whole section, not
        // just this layer.
        if (!CheckFileName(file, XT("GRPFILE3DXML::ProcessMaterials")))
          return false;
        // The layer's own file is stored under face 0, the number that front has too.
        slot->files.emplace_back(0, file);
      }
      for (int face = 0; face < node->GetChildCount(); face++)
      {
        XFILEXMLELEMENT* facenode = node->GetChild(face);
        // A face needs both an id and a file; one that lacks either is skipped without failing.
        // Here text and file are reused and no longer hold the layer's values.
        if (!IsNamed(facenode, XT("face")) || !facenode->GetAttributeValue(XT("id"), text) ||
            !facenode->GetAttributeValue(XT("file"), file))
          continue;
        if (!CheckFileName(file, XT("GRPFILE3DXML::ProcessMaterials")))
          return false;
        slot->files.emplace_back(Exact(FACES, text, 0), file);
      }
      // One layer per kind: the first one stays.
      bool taken = false;
      // Unknown words have already become diffuse here, so two layers with different unknown ids
      // count as the same kind and the second is dropped.
      for (const std::unique_ptr<MATERIAL::SLOT>& other : material->layers)
        taken = taken || other->kind == slot->kind;
      // A dropped slot is freed at the end of this turn of the loop. Its file names were checked
      // all the same, so a refused name in a repeated layer still fails the section.
      if (!taken)
        material->layers.push_back(std::move(slot));
    }
    materials.push_back(std::move(material));
  }
  return true;
}

// Any child element with both a name and a type attribute is a pass, whatever it is called; others
// are skipped. An unreadable priority, rectangle side or setting fails the section and discards
// the pass being read.
bool GRPFILE3DXML::ProcessPasses(XFILEXMLELEMENT* element)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    if (!IsElement(child) || !HasAttribute(child, XT("name")) || !HasAttribute(child, XT("type")))
      continue;
    std::unique_ptr<PASS> pass = MakeRecord<PASS>();
    if (!pass)
      return false;
    child->GetAttributeValue(XT("name"), pass->name);
    child->GetAttributeValue(XT("type"), pass->type);
    if (!ReadInt32(child, XT("priority"), pass->priority))
      return false;
    for (int inner = 0; inner < child->GetChildCount(); inner++)
    {
      XFILEXMLELEMENT* node = child->GetChild(inner);
      if (!IsElement(node))
        continue;
      // Compare answers zero for equal texts, so each negated call below reads as "is named".
      const XSTRING& name = *node->GetName();
      if (!name.Compare(XT("camera")))
        node->GetAttributeValue(XT("name"), pass->camera);
      else if (!name.Compare(XT("light")))
        node->GetAttributeValue(XT("name"), pass->light);
      else if (!name.Compare(XT("viewport")))
        node->GetAttributeValue(XT("name"), pass->viewport);
      else if (!name.Compare(XT("material")))
        node->GetAttributeValue(XT("name"), pass->material);
      else if (!name.Compare(XT("clear")))
      {
        XSTRING flags;
        node->GetAttributeValue(XT("flags"), flags);
        // The bits add up, over several clear elements too: "Color|DEPTH" gives 0x4000 | 0x100 =
        // 0x4100. Words that are not in the table add nothing.
        for (const KEYWORD& keyword : CLEARFLAGS)
          if (flags.Find(keyword.text, true) != -1)
            pass->clearflags |= keyword.value;
      }
      else if (!name.Compare(XT("clone")))
      {
        // With several clone elements the last value wins, while their accept and reject names
        // gather in the same two lists.
        pass->clone = node->GetAttributeBool(XT("value"));
        for (int entry = 0; entry < node->GetChildCount(); entry++)
        {
          XFILEXMLELEMENT* listed = node->GetChild(entry);
          XSTRING element_name;
          if (!IsElement(listed) || !listed->GetAttributeValue(XT("name"), element_name))
            continue;
          if (!listed->GetName()->Compare(XT("accept")))
            pass->accept.push_back(element_name);
          else if (!listed->GetName()->Compare(XT("reject")))
            pass->reject.push_back(element_name);
        }
      }
      else if (!name.Compare(XT("rect")))
      {
        // All four sides start from zero, so a side that is not listed is 0, and a second rect
        // element replaces the first entirely.
        pass->left = pass->bottom = pass->right = pass->top = 0.0f;
        for (int side = 0; side < node->GetChildCount(); side++)
        {
          XFILEXMLELEMENT* edge = node->GetChild(side);
          if (!IsElement(edge))
            continue;
          const XSTRING& which = *edge->GetName();
          // Picks the member the side's name refers to. Other names give null and are ignored, so
          // their values are not even read.
          float* value = !which.Compare(XT("top"))      ? &pass->top
                         : !which.Compare(XT("bottom")) ? &pass->bottom
                         : !which.Compare(XT("left"))   ? &pass->left
                         : !which.Compare(XT("right"))  ? &pass->right
                                                        : nullptr;
          if (value && !ReadFloat(edge, XT("value"), *value))
            return false;
        }
      }
      else if (!name.Compare(XT("set")))
      {
        XSTRING id;
        XSTRING value;
        node->GetAttributeValue(XT("id"), id);
        node->GetAttributeValue(XT("value"), value);
        // These three only receive the results of the trial reading; the setting itself is stored
        // as its two texts.
        int32_t key = 0;
        double number = 0.0;
        bool decimal = false;
        if (!ReadSetting(id, value, key, decimal, number))
        {
          PrintTrace(4, XT("GRPFILE3DXML : the pass setting %s = %s does not fit"), id.Get(), value.Get());
          PrintRecord(node, XT("value"), value);
          return false;
        }
        // Nothing is merged here: a repeated id adds another entry, in document order.
        pass->settings.emplace_back(id, value);
      }
    }
    passes.push_back(std::move(pass));
  }
  return true;
}

// Converts a setting's two texts to a key and a number. It is static in spirit, working from its
// arguments alone, and false means that the id or the value could not be read. The outputs may be
// partly written by then, so they count only after true.
bool GRPFILE3DXML::ReadSetting(const XSTRING& id, const XSTRING& value, int32_t& key, bool& decimal, double& number)
{
  int64_t integer = 0;
  // The range runs from the lowest signed to the highest unsigned 32-bit number, so either way of
  // writing the same 32 bits is accepted.
  if (!TextToInteger(id, INT32_MIN, UINT32_MAX, integer))
    return false;
  // Keeps the low 32 bits and reads them as signed: 4294967295 becomes -1, the same key as the
  // text "-1".
  key = static_cast<int32_t>(static_cast<uint32_t>(integer));
  // The point alone decides: "1.0" is parsed as a double, while "1" goes through the integer path
  // below.
  decimal = value.FindCharacter('.') != -1;
  if (decimal)
  {
    const std::string narrow = NarrowText(value);
    // Points into narrow's buffer, so narrow has to stay alive and unchanged until the parse is
    // done.
    const char* cursor = narrow.data();
    return ParseDouble(cursor, narrow.data() + narrow.size(), number);
  }
  if (!TextToInteger(value, INT32_MIN, UINT32_MAX, integer))
    return false;
  // Wrapped like the key: 4294967295 gives -1.0, and 2147483648 gives -2147483648.0. A double
  // holds every 32-bit integer exactly.
  number = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(integer)));
  return true;
}

// Hands each child to its reader in document order and stops at the first that fails. Unknown
// names leave taken true and are passed over.
bool GRPFILE3DXML::ProcessAudio(XFILEXMLELEMENT* element)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    if (!IsElement(child))
      continue;
    const XSTRING& name = *child->GetName();
    bool taken = true;
    if (!name.Compare(XT("definitions")))
      taken = ProcessDefinitions(child);
    else if (!name.Compare(XT("media")))
      taken = ProcessMedia(child);
    else if (!name.Compare(XT("musics")))
      taken = ProcessMusics(child);
    else if (!name.Compare(XT("sounds")))
    {
      // Reset for each sounds element, so with several the last one decides, and one without the
      // attribute puts the volume back to 1.
      mastervolume = 1.0f;
      XSTRING volume;
      bool relative = false;
      if (child->GetAttributeValue(XT("mastervolume"), volume) && !TextToFraction(volume, mastervolume, relative))
      {
        PrintTrace(4, XT("GRPFILE3DXML : the number %s does not fit"), volume.Get());
        PrintRecord(child, XT("mastervolume"), volume);
        return false;
      }
      taken = ProcessSounds(child);
    }
    if (!taken)
      return false;
  }
  return true;
}

// Reads each playlist child. Its name goes along to be noted in every sample, and stays as
// constructed when the attribute is absent.
bool GRPFILE3DXML::ProcessMedia(XFILEXMLELEMENT* element)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    if (!IsNamed(child, XT("playlist")))
      continue;
    XSTRING playlist;
    child->GetAttributeValue(XT("name"), playlist);
    if (!ProcessPlaylist(child, playlist))
      return false;
  }
  return true;
}

// An absent attribute gives 1 and counts as success; only a text that is present and unreadable is
// traced and fails. Whatever the caller had in volume is overwritten.
bool GRPFILE3DXML::ReadVolume(XFILEXMLELEMENT* element, float& volume)
{
  XSTRING text;
  bool relative = false;
  volume = 1.0f;
  if (!element->GetAttributeValue(XT("volume"), text) || TextToFraction(text, volume, relative))
    return true;
  PrintTrace(4, XT("GRPFILE3DXML : the number %s does not fit"), text.Get());
  PrintRecord(element, XT("volume"), text);
  return false;
}

// The media list owns the samples and mediabyid only borrows their addresses. Moving the
// unique_ptr into the list leaves the address as it was, so an entry holds as long as its record
// stays in media. The index spans all playlists, so an id already used in an earlier one is
// dropped as well.
bool GRPFILE3DXML::ProcessPlaylist(XFILEXMLELEMENT* element, const XSTRING& playlist)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    if (!IsNamed(child, XT("sample")))
      continue;
    std::unique_ptr<MEDIA> sample = MakeRecord<MEDIA>();
    if (!sample)
      return false;
    // An unreadable id loses this sample only, whereas a refused file name or an unreadable volume
    // below fails the section. A sample with no id keeps the id its record starts with.
    if (child->GetAttributeValue(XT("id"), sample->name) && !ReadId(child, XT("id"), sample->id))
      continue;
    child->GetAttributeValue(XT("file"), sample->file);
    // A sample may go without a file, so an empty name is not checked.
    if (!sample->file.IsEmpty() && !CheckFileName(sample->file, XT("GRPFILE3DXML::ProcessPlaylist")))
      return false;
    if (!ReadVolume(child, sample->volume))
      return false;
    sample->playlist = playlist;
    // A repeated id keeps the first sample.
    if (mediabyid.emplace(sample->id, sample.get()).second)
      media.push_back(std::move(sample));
  }
  return true;
}

bool GRPFILE3DXML::ProcessSounds(XFILEXMLELEMENT* element)
{
  // A child without an id takes the layer of the child before it; none before the first id.
  bool haslayer = false;
  uint32_t layerid = 0;
  XSTRING layertext;
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    if (!IsElement(child))
      continue;
    // An unreadable id clears haslayer, which also shuts out later children without an id. With
    // the ids 3, none, unreadable, none, the first two children use layer 3 and the sounds of the
    // last two are skipped.
    if (child->GetAttributeValue(XT("id"), layertext))
      haslayer = ReadId(child, XT("id"), layerid);
    for (int inner = 0; inner < child->GetChildCount() && haslayer; inner++)
    {
      XFILEXMLELEMENT* node = child->GetChild(inner);
      if (!IsNamed(node, XT("sound")))
        continue;
      std::unique_ptr<SOUND> sound = MakeRecord<SOUND>();
      if (!sound)
        return false;
      sound->layerid = layerid;
      sound->layeridtext = layertext;
      if (node->GetAttributeValue(XT("sample"), sound->name))
      {
        // Drops this sound and goes on with the next; NOSAMPLE is compared after the id has been
        // read.
        if (!ReadId(node, XT("sample"), sound->sampleid) || sound->sampleid == NOSAMPLE)
          continue;
        // A sound whose id is not in the index is still kept, but gets no file, playlist or factor
        // from a sample.
        const auto found = mediabyid.find(sound->sampleid);
        if (found != mediabyid.end())
        {
          sound->file = found->second->file;
          sound->playlist = found->second->playlist;
          // The sample's volume is kept apart from the sound's own, which ReadVolume sets below.
          sound->volumefactor = found->second->volume;
        }
      }
      else if (node->GetAttributeValue(XT("name"), sound->playlist))
      {
        // Without a sample attribute the name is that of a playlist, and default gives the sample
        // id. Unlike an unreadable sample id, a number that fails here ends the section.
        if (!ReadUInt32(node, XT("default"), sound->sampleid))
          return false;
      }
      XSTRING text;
      if (node->GetAttributeValue(XT("type"), text))
        sound->type = static_cast<int32_t>(Exact(SOUNDTYPES, text, SNDANIMATIONLISTENER_PLAY));
      // A sign in the text makes the frame count from the layer's first or last frame.
      if (node->GetAttributeValue(XT("frame"), text))
        sound->framerelative = text.FindCharacter('+') != -1 || text.FindCharacter('-') != -1;
      if (node->GetAttributeValue(XT("end"), text))
        sound->endrelative = text.FindCharacter('+') != -1 || text.FindCharacter('-') != -1;
      // The signs were noted from the texts above because the numbers lose them: "+10" and "10"
      // both read as 10, but only the first is relative.
      if (!ReadFloat(node, XT("frame"), sound->frame) || !ReadFloat(node, XT("end"), sound->end) ||
          !ReadVolume(node, sound->volume) || !ReadInt32(node, XT("passes"), sound->passes))
        return false;
      sound->loop = node->GetAttributeBool(XT("loop"));
      sound->isremote = node->GetAttributeBool(XT("isremote"));
      // Assigned only when present, so that the record's initial value holds otherwise; loop and
      // isremote are assigned in either case.
      if (HasAttribute(node, XT("islocal")))
        sound->islocal = node->GetAttributeBool(XT("islocal"));
      sounds.push_back(std::move(sound));
    }
  }
  return true;
}

// Follows the same two ways of naming a sample as ProcessSounds, but takes only the file from the
// sample found.
bool GRPFILE3DXML::ProcessMusics(XFILEXMLELEMENT* element)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    if (!IsNamed(child, XT("music")))
      continue;
    std::unique_ptr<MUSIC> music = MakeRecord<MUSIC>();
    if (!music)
      return false;
    if (child->GetAttributeValue(XT("sample"), music->name))
    {
      // A music with an unreadable or all-ones sample id is left out, and reading goes on with the
      // next.
      if (!ReadId(child, XT("sample"), music->sampleid) || music->sampleid == NOSAMPLE)
        continue;
      const auto found = mediabyid.find(music->sampleid);
      if (found != mediabyid.end())
        music->file = found->second->file;
    }
    else if (child->GetAttributeValue(XT("name"), music->name))
    {
      if (!ReadUInt32(child, XT("default"), music->sampleid))
        return false;
    }
    // The music's own volume; the sample's is not used.
    if (!ReadVolume(child, music->volume))
      return false;
    music->loop = child->GetAttributeBool(XT("loop"));
    // The attribute that decides about playing at load is called status in the document.
    music->playatload = child->GetAttributeBool(XT("status"));
    musics.push_back(std::move(music));
  }
  return true;
}
