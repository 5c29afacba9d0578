// An independent walk over the bytes of a ZEF file, written from the format's layout tables alone: it
// finds every section with its offset and size field and computes the size the layout gives it from
// the lengths and counts the section holds. The tests use it to check the writer's sizes and to find
// the sections they change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zeftest
{
// One section as it stands in the file. Walk does not fail when size and formula differ, so a
// caller that checks a writer has to compare the two itself.
struct WALKEDSECTION
{
  uint8_t type;
  size_t offset;
  // The size field, or the bytes of a section without one (MESH).
  uint64_t size;
  // The size the layout's formula gives.
  uint64_t formula;
};

class ZEFWALKER
{
public:
  // Only a reference to the file is kept, so the vector must outlive the walker and stay unchanged
  // while it is in use.
  explicit ZEFWALKER(const std::vector<uint8_t>& file) : bytes(file) {}

  // Walks the whole file; false when it is not well framed or does not end where the last section does.
  bool Walk()
  {
    if (bytes.size() < 11 || bytes[0] != 'Z' || bytes[1] != 'E' || bytes[2] != 'F')
      return false;
    // Each count is a single byte, so a file frames at most 255 of each kind. The sections follow
    // in another order than these counts: shaders, fonts, objects, materials, textures.
    const uint32_t fonts = bytes[6], objects = bytes[7], materials = bytes[8], textures = bytes[9],
                   shaders = bytes[10];
    position = 11;
    Dictionary();
    Property();
    for (uint32_t index = 0; good && index < shaders; index++)
      Shader();
    for (uint32_t index = 0; good && index < fonts; index++)
      Font();
    for (uint32_t index = 0; good && index < objects; index++)
      Object();
    for (uint32_t index = 0; good && index < materials; index++)
      Material();
    for (uint32_t index = 0; good && index < textures; index++)
      Texture();
    // Animations form a second pass over the object count, after the textures, and are not nested
    // in the object sections.
    for (uint32_t index = 0; good && index < objects; index++)
      Animation();
    // Bytes left over after the last section fail the walk, just as a section that runs past the
    // end does.
    return good && position == bytes.size();
  }

  const std::vector<WALKEDSECTION>& GetSections() const { return sections; }
  // The offset of the n-th section of the type, or the file's size when there is none.
  size_t Find(uint8_t type, int nth = 0) const
  {
    // nth is counted down only on a section of the right type, because the type test comes first;
    // 0 finds the first one.
    for (const WALKEDSECTION& section : sections)
      if (section.type == type && nth-- == 0)
        return section.offset;
    return bytes.size();
  }
  // Where the PROPERTY records start (their count) and how many there are.
  size_t GetPropertyOffset() const { return propertyoffset; }

private:
  uint64_t Get(size_t at, int width) const
  {
    // A read past the end gives 0 and leaves good alone, so callers test the range with Fits
    // before they rely on a value.
    if (at + width > bytes.size())
      return 0;
    // Little-endian: the bytes 0x2C 0x01 read with width 2 give 0x2C + 0x100 = 300.
    uint64_t value = 0;
    for (int index = 0; index < width; index++)
      value |= static_cast<uint64_t>(bytes[at + index]) << (8 * index);
    return value;
  }
  bool Fits(size_t at, uint64_t count)
  {
    // Comparing with the bytes that remain, not with at + count, keeps a huge count from wrapping
    // round. A failure sticks: good is never set back to true, so every later step stops too.
    if (at > bytes.size() || count > bytes.size() - at)
      good = false;
    return good;
  }
  // A text's length is a two-byte count of two-byte units, which is why the formulas double it.
  uint64_t Units(size_t at) const { return Get(at, 2); }

  // Records a section of the given size-field width at the position whose formula is known, then moves
  // past its own bytes.
  void Sized(uint8_t type, int width, uint64_t formula)
  {
    // A wrong type byte means that the walk has lost its place, usually because an earlier size or
    // count was off.
    if (!good || position >= bytes.size() || bytes[position] != type)
    {
      good = false;
      return;
    }
    const uint64_t size = Get(position + 1, width);
    // Recorded before the size is checked, so a section with a zero or overlong size field is
    // still listed when Walk fails.
    sections.push_back({type, position, size, formula});
    if (size == 0 || !Fits(position, size))
    {
      good = false;
      return;
    }
    // The stored size moves the walk on, not the formula. Callers must read whatever they need
    // from the section before calling Sized, since position then points at the next one.
    position += size;
  }

  void Dictionary()
  {
    if (!Fits(position, 9))
      return;
    Sized(3, 4, 9 + 12 * Get(position + 5, 4));
  }

  void Property()
  {
    // These records have neither type byte nor size field, so they get no entry in sections and
    // their start is kept apart. Two records take 4 + 2 * 20 = 44 bytes.
    propertyoffset = position;
    if (!Fits(position, 4))
      return;
    const uint64_t count = Get(position, 4);
    if (Fits(position, 4 + 20 * count))
      position += 4 + 20 * count;
  }

  void Shader()
  {
    if (Fits(position, 9))
      Sized(43, 2, 9 + 2 * Units(position + 7));
  }

  void Object()
  {
    if (!Fits(position, 11))
      return;
    const uint64_t name = Units(position + 9);
    const size_t n = position + 11 + 2 * name;
    if (!Fits(n, 10))
      return;
    // The five counts close the section: 11 + 2 * name + 10 gives the 21 below. Elements are
    // counted first, but the locators' sections come first.
    const uint64_t elements = Get(n, 2), locators = Get(n + 2, 2), cameras = Get(n + 4, 2),
                   lights = Get(n + 6, 2), logic = Get(n + 8, 2);
    Sized(9, 4, 21 + 2 * name);
    for (uint64_t index = 0; good && index < locators; index++)
    {
      if (Fits(position, 11))
        Sized(13, 4, 233 + 2 * Units(position + 9));
      // Each locator is followed by its own section 53, even when that holds no entries. An entry
      // is two texts, each with its length in front: texts of 5 and 1 units give 9 + 12 + 4 = 25.
      if (Fits(position, 9))
      {
        uint64_t entries = 9;
        size_t at = position + 9;
        for (uint64_t entry = 0; good && entry < Get(position + 7, 2); entry++)
          for (int text = 0; text < 2 && Fits(at, 2); text++)
          {
            entries += 2 + 2 * Units(at);
            at += 2 + 2 * Units(at);
          }
        Sized(53, 2, entries);
      }
    }
    for (uint64_t index = 0; good && index < elements; index++)
      Element();
    for (uint64_t index = 0; good && index < cameras; index++)
    {
      if (!Fits(position, 11))
        return;
      const uint64_t camera = Units(position + 9);
      // The byte 98 past the name counts two-byte units at the end of the section: 11 + 98 + 1
      // makes the fixed 110.
      const size_t at = position + 11 + 2 * camera + 98;
      if (Fits(at, 1))
        Sized(14, 4, 110 + 2 * camera + 2 * bytes[at]);
    }
    for (uint64_t index = 0; good && index < lights; index++)
      if (Fits(position, 11))
        Sized(15, 4, 105 + 2 * Units(position + 9));
    for (uint64_t index = 0; good && index < logic; index++)
      Logic();
  }

  void Font()
  {
    if (!Fits(position, 11))
      return;
    const uint64_t name = Units(position + 9);
    const size_t path = position + 11 + 2 * name;
    // The path's length directly follows the name; 30 more fixed bytes complete the 43.
    if (Fits(path, 2))
      Sized(54, 4, 43 + 2 * (name + Units(path)));
  }

  // Where the fields after a section's name begin (type, size, id, name).
  size_t AfterName()
  {
    // On failure the file's size is returned, and the caller's own Fits for at least one byte then
    // fails as well. Position does not move.
    if (!Fits(position, 11))
      return bytes.size();
    const size_t n = position + 11 + 2 * Units(position + 9);
    return Fits(n, 0) ? n : bytes.size();
  }

  void Logic()
  {
    const size_t n = AfterName();
    if (!Fits(n, 1))
      return;
    const uint64_t controllers = bytes[n];
    Sized(30, 4, 12 + 2 * Units(position + 9));
    for (uint64_t index = 0; good && index < controllers; index++)
      Controller();
  }

  void Controller()
  {
    const size_t n = AfterName();
    if (!Fits(n, 16))
      return;
    const uint64_t states = Get(n + 4, 4), overlays = Get(n + 8, 4), commands = Get(n + 12, 4);
    uint64_t formula = 27 + 2 * Units(position + 9);
    size_t at = n + 16;
    // Commands lie inside the controller's section, so their varying lengths are summed before
    // Sized. A name of 5 units and four commands, one with two pairs, give 27 + 10 + 64 + 16 =
    // 117.
    for (uint64_t command = 0; good && command < commands; command++)
    {
      if (!Fits(at, 16))
        return;
      const uint64_t pairs = Get(at + 12, 4);
      formula += 16 + 8 * pairs;
      at += 16 + 8 * pairs;
    }
    Sized(31, 4, formula);
    for (uint64_t state = 0; good && state < states; state++)
    {
      const size_t m = AfterName();
      if (!Fits(m, 12))
        return;
      const uint64_t steps = Get(m + 4, 4);
      // The list of four-byte entries belongs to the state's section, while its steps follow as
      // sections of their own.
      Sized(33, 4, 23 + 2 * Units(position + 9) + 4 * Get(m + 8, 4));
      for (uint64_t step = 0; good && step < steps; step++)
        if (Fits(position, 11))
          Sized(32, 4, 39 + 2 * Units(position + 9));
    }
    for (uint64_t overlay = 0; good && overlay < overlays; overlay++)
    {
      const size_t m = AfterName();
      // Three lists of four-byte entries and one of eight-byte pairs: a name of 4 units with 1, 2
      // and 1 entries and one pair gives 32 + 8 + 16 + 8 = 64.
      if (Fits(m, 21))
        Sized(34, 4,
              32 + 2 * Units(position + 9) + 4 * (Get(m + 5, 4) + Get(m + 9, 4) + Get(m + 13, 4)) +
                  8 * Get(m + 17, 4));
    }
  }

  void Element()
  {
    if (!Fits(position, 11))
      return;
    const size_t n = position + 11 + 2 * Units(position + 9);
    if (!Fits(n, 29))
      return;
    // The flags say which sections follow, and must be read before Sized moves on. A shared mesh
    // has no MESH section here, whatever the mesh flag says.
    const bool shared = bytes[n + 25], mesh = bytes[n + 26], deformer = bytes[n + 27], skin = bytes[n + 28];
    Sized(10, 4, 40 + 2 * Units(position + 9));
    if (!shared && mesh)
      Mesh();
    if (deformer && Fits(position, 8))
    {
      // With a one-byte size field the name's length sits at offset 6 instead of 9, and the name
      // starts at 8.
      const size_t count = position + 8 + 2 * Units(position + 6);
      if (!Fits(count, 1))
        return;
      const uint64_t targets = bytes[count];
      Sized(16, 1, 9 + 2 * Units(position + 6));
      for (uint64_t index = 0; good && index < targets; index++)
        if (Fits(position, 8))
          Sized(17, 1, 8 + 2 * Units(position + 6));
    }
    if (skin && Fits(position, 8))
    {
      const size_t counts = position + 8 + 2 * Units(position + 6);
      if (!Fits(counts, 2))
        return;
      const uint64_t poses = bytes[counts], clusters = bytes[counts + 1];
      Sized(18, 1, 12 + 2 * Units(position + 6));
      for (uint64_t index = 0; good && index < poses; index++)
        if (Fits(position, 8))
          Sized(20, 1, 80 + 2 * Units(position + 6));
      for (uint64_t index = 0; good && index < clusters; index++)
      {
        if (!Fits(position, 11))
          return;
        const uint64_t name = Units(position + 9);
        const size_t list = position + 11 + 2 * name;
        if (!Fits(list, 4))
          return;
        const uint64_t indices = Get(list, 4);
        // The second list's count can only be found after the first list. A name of 3 units with 4
        // entries in both lists gives 147 + 6 + 16 + 32 = 201.
        if (!Fits(list + 4 + 4 * indices, 4))
          return;
        Sized(19, 4, 147 + 2 * name + 4 * indices + 8 * Get(list + 4 + 4 * indices, 4));
      }
    }
  }

  void Mesh()
  {
    // With no size field to go by, the length must come from the counts. Type 11 is checked here
    // because Sized is not used.
    if (!Fits(position, 7) || bytes[position] != 11)
    {
      good = false;
      return;
    }
    const size_t start = position;
    size_t at = position + 7 + 2 * Units(position + 5);
    if (!Fits(at, 2))
      return;
    const uint64_t channels = bytes[at + 1];
    at += 2 + channels;
    if (!Fits(at, 9))
      return;
    const uint64_t faces = Get(at, 4);
    const uint64_t indices = Get(at + 5, 4);
    // Six indices and two faces take 9 + 24 + 12 = 45 bytes from here.
    at += 9 + 4 * indices + 6 * faces;
    if (!Fits(start, at - start))
      return;
    // Size and formula are the same number, so comparing them proves nothing for a mesh; a wrong
    // length shows when the next section's type does not match.
    sections.push_back({11, start, at - start, at - start});
    position = at;
    for (uint64_t index = 0; good && index < channels; index++)
    {
      if (!Fits(position, 11))
        return;
      const size_t n = position + 11 + 2 * Units(position + 9);
      if (!Fits(n, 3))
        return;
      // Four-byte values, the count times the width byte: 4 entries of 3 values add 48 bytes.
      Sized(12, 4, 14 + 2 * Units(position + 9) + 4 * Get(n, 2) * bytes[n + 2]);
    }
  }

  void Material()
  {
    if (Fits(position, 8))
      Sized(41, 1, 101 + 2 * Units(position + 6));
  }

  void Texture()
  {
    if (!Fits(position, 9))
      return;
    const uint64_t name = Units(position + 7);
    // Two bytes stand between the name and the file name's length.
    const size_t file = position + 9 + 2 * name + 2;
    if (Fits(file, 2))
      Sized(42, 2, 21 + 2 * name + 2 * Units(file));
  }

  void Animation()
  {
    if (!Fits(position, 18))
      return;
    const uint64_t stacks = Get(position + 16, 2);
    Sized(21, 4, 18);
    for (uint64_t stack = 0; good && stack < stacks; stack++)
    {
      if (!Fits(position, 11))
        return;
      const size_t n = position + 11 + 2 * Units(position + 9);
      if (!Fits(n, 54))
        return;
      // The event count comes first, but the layers' sections precede the events'.
      const uint64_t events = Get(n + 50, 2), layers = Get(n + 52, 2);
      Sized(23, 4, 65 + 2 * Units(position + 9));
      for (uint64_t layer = 0; good && layer < layers; layer++)
        Layer();
      for (uint64_t event = 0; good && event < events; event++)
        if (Fits(position, 5))
          Sized(29, 4, 28);
    }
  }

  void Layer()
  {
    if (!Fits(position, 11))
      return;
    const size_t n = position + 11 + 2 * Units(position + 9);
    if (!Fits(n, 22))
      return;
    // Here too the order turns: nodes are counted first, yet the curves' sections come before
    // them.
    const uint64_t nodes = Get(n + 18, 2), curves = Get(n + 20, 2);
    Sized(24, 4, 33 + 2 * Units(position + 9));
    for (uint64_t curve = 0; good && curve < curves; curve++)
    {
      if (!Fits(position, 11))
        return;
      const uint64_t name = Units(position + 9);
      size_t at = position + 11 + 2 * name + 1;
      uint64_t entries8 = 0, entries4 = 0;
      // Five lists, each behind a two-byte count, the first four with eight-byte entries and the
      // last with four-byte ones. Counts of 3, 3, 1, 4 and 1 with a one-unit name give 22 + 2 + 88
      // + 4 = 116.
      for (int list = 0; list < 5 && Fits(at, 2); list++)
      {
        const uint64_t count = Get(at, 2);
        (list < 4 ? entries8 : entries4) += count;
        at += 2 + count * (list < 4 ? 8 : 4);
      }
      Sized(25, 4, 22 + 2 * name + 8 * entries8 + 4 * entries4);
    }
    for (uint64_t node = 0; good && node < nodes; node++)
    {
      if (!Fits(position, 11))
        return;
      const uint64_t name = Units(position + 9);
      const size_t target = position + 11 + 2 * name;
      if (!Fits(target, 2))
        return;
      const uint64_t targetname = Units(target);
      const size_t count = target + 2 + 2 * targetname + 1;
      // Two names of 4 units and three bindings of six bytes give 16 + 8 + 8 + 18 = 50.
      if (Fits(count, 2))
        Sized(26, 4, 16 + 2 * name + 2 * targetname + 6 * Get(count, 2));
    }
  }

  const std::vector<uint8_t>& bytes;
  size_t position = 0;
  size_t propertyoffset = 0;
  bool good = true;
  std::vector<WALKEDSECTION> sections;
};
} // namespace zeftest
