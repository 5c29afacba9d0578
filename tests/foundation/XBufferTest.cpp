/*
 * These cases pin down the byte layout and the refusals of a growable byte buffer: byte order,
 * cursor and bounds, locking, block padding, bit packing, records described by a mask string,
 * packed decimal, base64 and stored variants. Most build a buffer, turn it into a plain byte
 * vector with Content and compare that with bytes written as hex through FromHex. The fixture sets
 * two process-wide settings before each case, the swap flag and the platform factory, and resets
 * them afterwards. Cases that change either one, or install the trace sink, depend on this
 * clean-up or do their own.
 */
#include "XBuffer.h"
#include "XDateTime.h"
#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XString.h"
#include "XTrace.h"
#include "XVariant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// An empty buffer has a null data pointer, so it maps to an empty vector without any pointer
// arithmetic.
Bytes Content(XBUFFER& buffer)
{
  return buffer.Get() ? Bytes(buffer.Get(), buffer.Get() + buffer.GetSize()) : Bytes();
}

// Two digits make one byte, so "01AA" gives 0x01 and 0xAA. An empty string gives no bytes, a
// trailing single digit is ignored, and std::stoul throws if a pair does not start with a hex
// digit.
Bytes FromHex(const std::string& hex)
{
  Bytes bytes;
  for (size_t index = 0; index + 1 < hex.size(); index += 2)
  {
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(index, 2), nullptr, 16)));
  }
  return bytes;
}

// Global because the sink is a plain function and can carry no state of its own. It is not cleared
// between cases, so a case that counts lines must clear it first.
std::vector<std::string> traced;

// Keeps the trace lines, without their line feeds.
void TraceSink(const char* text, size_t size)
{
  // A text that is only a line feed is not stored, so the number of entries is the number of
  // messages.
  if (std::string(text, size) != "\n")
  {
    traced.emplace_back(text, size);
  }
}

// Every case runs with the swap flag of little-endian hardware and a Linux platform factory.
class XBufferTest : public testing::Test
{
protected:
  // The flag and the factory pointer outlive a single case, so each case sets both instead of
  // relying on the one that ran before.
  void SetUp() override
  {
    XBUFFER::SetHardwareUseLittleEndian(true);
    XFACTORY::SetInstance(&factory);
  }
  void TearDown() override
  {
    // The factory is a member and dies with the fixture right after TearDown; the global pointer
    // must not outlive it.
    XFACTORY::SetInstance(nullptr);
    XBUFFER::SetHardwareUseLittleEndian(true);
  }

  XLINUXFACTORY factory;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Byte order

TEST_F(XBufferTest, IntegersAreBigEndianWhileTheSwapFlagIsSetAndFloatsStayAsInMemory)
{
  // The loop ends with the flag cleared, which is why TearDown sets it again.
  for (const bool swap : {true, false})
  {
    XBUFFER::SetHardwareUseLittleEndian(swap);
    XBUFFER buffer;
    ASSERT_TRUE(buffer.AddWORD(0x1122));
    ASSERT_TRUE(buffer.AddDWORD(0x11223344));
    ASSERT_TRUE(buffer.AddQWORD(0x1122334455667788ull));
    ASSERT_TRUE(buffer.AddFloat(1.5f));
    ASSERT_TRUE(buffer.AddDouble(-2.25));
    // Python: struct.pack('>HIQ', ...) and struct.pack('<HIQ', ...); '=fd' for the floats.
    Bytes expected = swap ? FromHex("1122112233441122334455667788") : FromHex("2211443322118877665544332211");
    // 1.5f is 0x3FC00000 and -2.25 is 0xC002000000000000, both stored lowest byte first on
    // little-endian hardware whichever way the flag stands.
    const Bytes floats = FromHex("0000C03F00000000000002C0");
    expected.insert(expected.end(), floats.begin(), floats.end());
    EXPECT_EQ(Content(buffer), expected) << "swap " << swap;

    uint16_t word = 0;
    uint32_t dword = 0;
    uint64_t qword = 0;
    float single = 0;
    double twice = 0;
    // Offsets follow from the field sizes: 2 for the word, then 4, 8 and 4 put the later fields at
    // 2, 6, 14 and 18. The flag is still as it was for writing, so the integers come back
    // unchanged in both rounds.
    EXPECT_TRUE(buffer.GetWORD(word, 0));
    EXPECT_TRUE(buffer.GetDWORD(dword, 2));
    EXPECT_TRUE(buffer.GetQWORD(qword, 6));
    EXPECT_TRUE(buffer.GetFloat(single, 14));
    EXPECT_TRUE(buffer.GetDouble(twice, 18));
    EXPECT_EQ(word, 0x1122);
    EXPECT_EQ(dword, 0x11223344u);
    EXPECT_EQ(qword, 0x1122334455667788ull);
    EXPECT_EQ(single, 1.5f);
    EXPECT_EQ(twice, -2.25);
  }
}

TEST_F(XBufferTest, StringsGoInAsOne32BitIntegerPerCharacter)
{
  XSTRING text(XT("AB"));
  XBUFFER buffer;
  ASSERT_TRUE(buffer.AddXSTRING(text));
  EXPECT_EQ(Content(buffer), FromHex("0000004100000042"));

  XBUFFER inserted;
  inserted.AddByte(0x01);
  ASSERT_TRUE(inserted.InsertXSTRING(text, 0));
  EXPECT_EQ(Content(inserted), FromHex("000000410000004201"));

  XSTRING back;
  // Position is in bytes but the count is in characters: 2 characters take 8 bytes and leave only
  // the 0x01 that had been pushed behind them.
  ASSERT_TRUE(inserted.ExtractXSTRING(back, 0, 2));
  EXPECT_EQ(back.Compare(XT("AB")), 0);
  EXPECT_EQ(Content(inserted), FromHex("01"));
}

TEST_F(XBufferTest, ExtractXStringWithTooFewBytesRemovesThemAndLeavesTheStringEmpty)
{
  XBUFFER buffer;
  // Two characters need 8 bytes and only 6 are there. The call fails, yet it empties both the
  // buffer and the old text.
  buffer.Add(FromHex("000000410000").data(), 6);
  XSTRING text(XT("old"));
  EXPECT_FALSE(buffer.ExtractXSTRING(text, 0, 2));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(buffer.GetSize(), 0u);
}

TEST_F(XBufferTest, GetXStringWritesOnlyIntoCharactersTheStringAlreadyHolds)
{
  XBUFFER buffer;
  XSTRING source(XT("xyz"));
  buffer.AddXSTRING(source);

  XSTRING target(XT("abcd"));
  // The count comes before the position. Three characters overwrite "abc", the fourth stays, and
  // the cursor ends at 3 * 4 = 12 bytes.
  ASSERT_TRUE(buffer.GetXSTRING(target, 3, 0));
  EXPECT_EQ(target.Compare(XT("xyzd")), 0);
  EXPECT_EQ(buffer.GetPosition(), 12);

  // A string too short for the count is refused rather than written past its end.
  XSTRING shortText(XT("ab"));
  EXPECT_FALSE(buffer.GetXSTRING(shortText, 3, 0));
  EXPECT_EQ(shortText.Compare(XT("ab")), 0);
  // And the buffer must hold the characters.
  XSTRING longText(XT("abcdef"));
  // Four characters need 16 bytes and the buffer holds 12.
  EXPECT_FALSE(buffer.GetXSTRING(longText, 4, 0));
}

// ---------------------------------------------------------------------------------------------
// Storage, cursor and bounds

TEST_F(XBufferTest, GrowthIsExactAndEveryResizeRewindsTheCursor)
{
  XBUFFER buffer(3, false);
  EXPECT_EQ(Content(buffer), FromHex("000000"));
  ASSERT_TRUE(buffer.SetPosition(2));
  // The 4 new bytes go after the 3 existing ones, not at cursor 2, giving size 7 and cursor 0.
  ASSERT_TRUE(buffer.AddDWORD(7));
  EXPECT_EQ(buffer.GetPosition(), 0);
  EXPECT_EQ(buffer.GetSize(), 7u);
  // No spare room: the capacity is exactly the size.
  EXPECT_FALSE(buffer.SetSize(8));
  // SetSize moves only within the capacity of 7, so 5 is accepted where 8 was refused.
  EXPECT_TRUE(buffer.SetSize(5));

  // The one non-zero byte, the 7 at index 6, falls in the tail that is cut off here.
  ASSERT_TRUE(buffer.Resize(2));
  ASSERT_TRUE(buffer.Resize(7));
  // Shrinking zeroed the tail, so growing back inside the capacity shows zeros.
  EXPECT_EQ(Content(buffer), FromHex("00000000000000"));

  buffer.SetPosition(3);
  buffer.Resize(0);
  EXPECT_EQ(buffer.GetPosition(), 0);
  EXPECT_TRUE(buffer.IsEmpty());
  // Size zero also means no storage: any pointer taken from Get earlier is no longer valid.
  EXPECT_EQ(buffer.Get(), nullptr);
}

TEST_F(XBufferTest, InsertOnlyInsideTheContent)
{
  XBUFFER buffer;
  const uint8_t byte = 0x55;
  // A position must be below the size, so an empty buffer refuses even position 0. Appending is
  // the task of Add.
  EXPECT_FALSE(buffer.Insert(&byte, 1, 0)) << "empty buffer";
  buffer.Add(FromHex("010203").data(), 3);
  EXPECT_FALSE(buffer.InsertByte(0x55, 3)) << "at the end position";
  EXPECT_FALSE(buffer.InsertByte(0x55, -2));
  EXPECT_TRUE(buffer.InsertWORD(0xAABB, 1));
  EXPECT_EQ(Content(buffer), FromHex("01AABB0203"));
  EXPECT_EQ(buffer.GetPosition(), 0);
  buffer.SetPosition(4);
  // Without a position the cursor decides: at 4 the new byte lands before the final 0x03.
  EXPECT_TRUE(buffer.InsertByte(0xCC));
  EXPECT_EQ(Content(buffer), FromHex("01AABB02CC03"));
}

TEST_F(XBufferTest, ExtractCutsAtTheEndAndTypedExtractsNeedTheWholeValue)
{
  XBUFFER buffer;
  buffer.Add(FromHex("0102030405").data(), 5);
  uint8_t out[8] = {};
  // The position comes before the size here. Starting at the end yields 0 bytes, and asking for
  // 100 from position 3 of 5 yields 2.
  EXPECT_EQ(buffer.Extract(out, 5, 2), 0u);
  EXPECT_EQ(buffer.Extract(out, 3, 100), 2u);
  EXPECT_EQ(Bytes(out, out + 2), FromHex("0405"));
  EXPECT_EQ(Content(buffer), FromHex("010203"));

  uint32_t dword = 0xDEAD;
  // Four bytes are wanted and three are left, so neither the variable nor the buffer changes.
  EXPECT_FALSE(buffer.ExtractDWORD(dword, 0));
  EXPECT_EQ(dword, 0xDEADu);
  EXPECT_EQ(Content(buffer), FromHex("010203"));
  uint16_t word = 0;
  EXPECT_TRUE(buffer.ExtractWORD(word, 1));
  EXPECT_EQ(word, 0x0203);
  EXPECT_EQ(Content(buffer), FromHex("01"));
  // A null target discards the bytes but still removes and counts them.
  EXPECT_EQ(buffer.Extract(nullptr, 0, 1), 1u);
  EXPECT_TRUE(buffer.IsEmpty());
}

TEST_F(XBufferTest, GetAndSetStayInsideTheContentAndMoveTheCursor)
{
  XBUFFER buffer(6, false);
  // Without a position the setters write at the cursor and move it on: 0 to 2, then 2 to 6.
  EXPECT_TRUE(buffer.SetWORD(0x0102));
  EXPECT_EQ(buffer.GetPosition(), 2);
  EXPECT_TRUE(buffer.SetDWORD(0x03040506));
  EXPECT_EQ(buffer.GetPosition(), 6);
  EXPECT_FALSE(buffer.SetByte(7)) << "past the size";
  EXPECT_EQ(Content(buffer), FromHex("010203040506"));
  // Written elsewhere than the cursor, the cursor stays.
  EXPECT_TRUE(buffer.Set(nullptr, 2, 1));
  EXPECT_EQ(Content(buffer), FromHex("010000040506"));
  EXPECT_EQ(buffer.GetPosition(), 6);

  uint32_t value = 0;
  // Position 3 plus 4 bytes would end at 7, beyond the size of 6; position 2 just fits.
  EXPECT_FALSE(buffer.GetDWORD(value, 3));
  EXPECT_TRUE(buffer.GetDWORD(value, 2));
  EXPECT_EQ(value, 0x00040506u);
  EXPECT_EQ(buffer.GetPosition(), 6);
  EXPECT_EQ(buffer.GetByteAt(0), 0x01);
  // Reading index 0 moved the cursor one step on from 6, not to 1.
  EXPECT_EQ(buffer.GetPosition(), 7);
  EXPECT_EQ(buffer.GetByteAt(99), 0);
  // SetPosition refuses 7 because it lies beyond the 6 bytes.
  EXPECT_FALSE(buffer.SetPosition(7));
}

TEST_F(XBufferTest, AddingABufferToItselfDoublesItsContent)
{
  XBUFFER buffer;
  buffer.Add(FromHex("0A0B0C").data(), 3);
  // The source is the buffer's own storage, which has to grow during the call. The added bytes
  // must be the content as it was before, also when the source is a pointer into the middle.
  ASSERT_TRUE(buffer.Add(buffer));
  EXPECT_EQ(Content(buffer), FromHex("0A0B0C0A0B0C"));
  ASSERT_TRUE(buffer.Add(buffer.Get() + 1, 2));
  EXPECT_EQ(Content(buffer), FromHex("0A0B0C0A0B0C0B0C"));
  // All 8 old bytes go in after the first one, so the result is 0A, the old content, then the
  // other 7 old bytes.
  ASSERT_TRUE(buffer.Insert(buffer, 1));
  EXPECT_EQ(Content(buffer), FromHex("0A0A0B0C0A0B0C0B0C0B0C0A0B0C0B0C"));
}

TEST_F(XBufferTest, FillReverseAndCompare)
{
  XBUFFER buffer;
  EXPECT_FALSE(buffer.Fill(1));
  buffer.Add(FromHex("010203").data(), 3);
  EXPECT_TRUE(buffer.Reverse());
  EXPECT_TRUE(buffer.Compare(FromHex("030201").data(), 3));
  // The sizes must match too: a correct prefix of 2 bytes is not equal to 3 bytes.
  EXPECT_FALSE(buffer.Compare(FromHex("0302").data(), 2));
  EXPECT_FALSE(buffer.Compare(nullptr, 3));
  XBUFFER other(true);
  other.Add(FromHex("030201").data(), 3);
  // The thread-safe mode of the other buffer plays no part in the comparison.
  EXPECT_TRUE(buffer.Compare(other));
  EXPECT_TRUE(buffer.Fill(0xEE));
  EXPECT_EQ(Content(buffer), FromHex("EEEEEE"));
}

// ---------------------------------------------------------------------------------------------
// Lock

TEST_F(XBufferTest, AThreadSafeBufferHasAMutexFromTheFactory)
{
  XBUFFER plain;
  // A buffer built without the thread-safe option has no mutex, so Lock answers false instead of
  // pretending to hold one.
  EXPECT_FALSE(plain.Lock(true));
  EXPECT_FALSE(plain.IsBlocked());

  XBUFFER guarded(true);
  EXPECT_TRUE(guarded.Lock(true));
  EXPECT_TRUE(guarded.IsBlocked());
  // The holder may use the buffer while it holds the lock.
  EXPECT_TRUE(guarded.AddByte(1));
  EXPECT_TRUE(guarded.Lock(false));
  EXPECT_FALSE(guarded.IsBlocked());

  // Without a factory a thread-safe buffer can still be built, but it gets no mutex and behaves
  // like a plain one when locked.
  XFACTORY::SetInstance(nullptr);
  XBUFFER orphan(true);
  EXPECT_FALSE(orphan.Lock(true));
}

TEST_F(XBufferTest, AThreadSafeBufferTakesAppendsFromManyThreads)
{
  // Each append resizes the storage, so unguarded threads would lose bytes or write to released
  // memory. 4 threads with 2000 appends each must give exactly 8000 bytes.
  XBUFFER buffer(true);
  constexpr int threads = 4;
  constexpr int appends = 2000;
  std::vector<std::thread> workers;
  for (int worker = 0; worker < threads; worker++)
  {
    // The worker number is captured by value because the loop variable changes while the threads
    // run.
    workers.emplace_back(
        [&buffer, worker]
        {
          for (int index = 0; index < appends; index++)
          {
            buffer.AddByte(static_cast<uint8_t>(worker));
          }
        });
  }
  for (std::thread& worker : workers)
  {
    // All threads must be joined before the content is read, and before the vector is destroyed,
    // since destroying a joinable std::thread ends the program.
    worker.join();
  }
  ASSERT_EQ(buffer.GetSize(), static_cast<uint32_t>(threads * appends));
  std::vector<int> counts(threads, 0);
  for (uint8_t byte : Content(buffer))
  {
    // Checked before the byte is used as an index into the counts.
    ASSERT_LT(byte, threads);
    counts[byte]++;
  }
  for (int count : counts)
  {
    EXPECT_EQ(count, appends);
  }
}

// ---------------------------------------------------------------------------------------------
// Padding

namespace
{

// One content size and block size, the padding kind as a number, and the bytes expected behind the
// content, in hex. The tail holds block - size % block bytes: 13 in blocks of 8 needs 3, while 16
// needs a full block of 8, so padding is never absent for these kinds.
struct PaddingCase
{
  uint32_t size;
  uint8_t block;
  int kind;
  const char* tail;
};

// Kinds 3 and 5 from python3-cryptography (padding.ANSIX923, padding.PKCS7); kind 7 is the
// ISO/IEC 7816-4 scheme (0x80 then zeros); kinds 1 and 2 zeros and spaces.
const PaddingCase paddingCases[] = {
    {13, 8, 3, "000003"},
    {13, 8, 5, "030303"},
    {13, 8, 6, "030303"},
    {13, 8, 7, "800000"},
    {13, 8, 1, "000000"},
    {13, 8, 2, "202020"},
    {16, 8, 3, "0000000000000008"},
    {16, 8, 5, "0808080808080808"},
    {16, 8, 7, "8000000000000000"},
    {0, 8, 5, "0808080808080808"},
    {7, 8, 3, "01"},
    {7, 8, 5, "01"},
    {7, 8, 7, "80"},
    {1, 1, 3, "01"},
    {1, 1, 7, "80"},
    {5, 16, 3, "000000000000000000000B"},
    {5, 16, 5, "0B0B0B0B0B0B0B0B0B0B0B"},
    {5, 16, 7, "8000000000000000000000"},
};

} // namespace

TEST_F(XBufferTest, PaddingKindsMatchTheKnownSchemes)
{
  for (const PaddingCase& test : paddingCases)
  {
    XBUFFER buffer;
    Bytes content;
    for (uint32_t index = 0; index < test.size; index++)
    {
      // Gives 1, 8, 15 and so on, all non-zero and different, so removing one byte too many or too
      // few shows in the comparison.
      content.push_back(static_cast<uint8_t>(index * 7 + 1));
    }
    // An empty content is not added; the buffer stays without storage, and padding has to work
    // from there.
    if (!content.empty())
    {
      buffer.Add(content.data(), static_cast<uint32_t>(content.size()));
    }
    ASSERT_TRUE(buffer.Padding(test.block, test.kind))
        << test.size << "/" << int(test.block) << " kind " << test.kind;
    Bytes expected = content;
    const Bytes tail = FromHex(test.tail);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Content(buffer), expected) << test.size << "/" << int(test.block) << " kind " << test.kind;
    EXPECT_TRUE(buffer.IsPadded());
    EXPECT_EQ(buffer.GetPaddingCount(), tail.size());
    // The padded state is remembered in the buffer. It blocks a second Padding, and UnPadding
    // clears it, which is why the second UnPadding fails as well.
    EXPECT_FALSE(buffer.Padding(test.block, test.kind)) << "padded once only";
    ASSERT_TRUE(buffer.UnPadding());
    EXPECT_EQ(Content(buffer), content);
    EXPECT_FALSE(buffer.UnPadding());
  }
}

TEST_F(XBufferTest, LargeBlocksPadUpTo255Bytes)
{
  // Python: padding.PKCS7(255 * 8) over 200 bytes adds 55 bytes of 0x37; over 255 bytes a whole
  // block of 0xFF.
  for (const auto& [size, count] : {std::pair<uint32_t, uint8_t>{200, 55}, {255, 255}})
  {
    XBUFFER buffer(size, false);
    ASSERT_TRUE(buffer.Padding(255, XBUFFERPADDING_PKCS7));
    EXPECT_EQ(buffer.GetSize(), size + count);
    EXPECT_EQ(Content(buffer),
              [&]
              {
                Bytes expected(size, 0);
                // The first count is the number of copies and the second the value, because PKCS7
                // repeats the length in each padding byte.
                expected.insert(expected.end(), count, count);
                return expected;
              }());
  }
}

TEST_F(XBufferTest, RandomPaddingEndsWithTheCountAndNeedsAGenerator)
{
  XBUFFER buffer(13, false);
  ASSERT_TRUE(buffer.Padding(8, XBUFFERPADDING_ISO10126));
  EXPECT_EQ(buffer.GetSize(), 16u);
  // 13 bytes need 3 more. Only the last one is predictable, since it holds the count; the bytes
  // before it are random and are not compared.
  EXPECT_EQ(buffer.Get()[15], 3);
  EXPECT_TRUE(buffer.UnPadding());
  EXPECT_EQ(buffer.GetSize(), 13u);

  // The random generator is reached through the factory. Without one the call must fail before it
  // changes the size or the padded state.
  XFACTORY::SetInstance(nullptr);
  EXPECT_FALSE(buffer.Padding(8, XBUFFERPADDING_ISO10126));
  EXPECT_EQ(buffer.GetSize(), 13u);
  EXPECT_FALSE(buffer.IsPadded());
}

TEST_F(XBufferTest, PaddingRefusesBlockZeroAndAnUnknownKindAddsNothing)
{
  XBUFFER buffer(5, false);
  EXPECT_FALSE(buffer.Padding(0, XBUFFERPADDING_PKCS7));
  // Kind 9 matches no scheme: the buffer counts as padded with zero bytes, so UnPadding succeeds
  // and removes nothing.
  EXPECT_TRUE(buffer.Padding(8, 9));
  EXPECT_TRUE(buffer.IsPadded());
  EXPECT_EQ(buffer.GetSize(), 5u);
  EXPECT_TRUE(buffer.UnPadding());
  EXPECT_EQ(buffer.GetSize(), 5u);
}

// ---------------------------------------------------------------------------------------------
// Bit packing

TEST_F(XBufferTest, TwoTwelveBitValuesTakeThreeBytes)
{
  XBUFFER buffer;
  ASSERT_TRUE(buffer.SetNBits(12));
  // The first value fills 0xAB and the high half of the next byte, leaving 4 free bits. The second
  // puts its 1 there and adds 0x23, so no bit is free at the end.
  ASSERT_TRUE(buffer.AddNBits(0xABC));
  ASSERT_TRUE(buffer.AddNBits(0x123));
  EXPECT_EQ(Content(buffer), FromHex("ABC123"));
  EXPECT_EQ(buffer.GetNBitsFree(), 0);
}

TEST_F(XBufferTest, PackedValuesFormOneStreamForEveryWidth)
{
  // Python: the values' bits, most significant first, joined and padded with zero bits to whole
  // bytes; at width 8 one pending zero byte follows.
  struct
  {
    // The values fit their width. At width 9, 0x167 and 0x8B are 101100111 and 010001011, which
    // join to B3, A2 and two bits left over. Five values take 45 bits, so 3 zero bits complete the
    // sixth byte.
    uint8_t width;
    uint16_t values[5];
    const char* expected;
  } cases[] = {
      {8, {0x67, 0x8B, 0xAF, 0xD3, 0xF7}, "678BAFD3F700"},
      {9, {0x167, 0x8B, 0x1AF, 0xD3, 0x1F7}, "B3A2F5ED3FB8"},
      {10, {0x367, 0x28B, 0x1AF, 0xD3, 0x3F7}, "D9E8B6BCD3FDC0"},
      {11, {0x367, 0x28B, 0x1AF, 0xD3, 0x7F7}, "6CEA2CD78D3FEE"},
      {12, {0x367, 0x28B, 0x1AF, 0xD3, 0xFF7}, "36728B1AF0D3FF70"},
      {13, {0x367, 0x28B, 0x1AF, 0xD3, 0x1FF7}, "1B38A2C35E0D3FFB80"},
      {14, {0x367, 0x28B, 0x1AF, 0xD3, 0x3FF7}, "0D9C28B06BC0D3FFDC"},
      {15, {0x367, 0x428B, 0x1AF, 0x40D3, 0x7FF7}, "06CF0A2C0D7C0D3FFEE0"},
      {16, {0x367, 0xC28B, 0x81AF, 0x40D3, 0xFFF7}, "0367C28B81AF40D3FFF7"},
  };
  for (const auto& test : cases)
  {
    XBUFFER appended;
    ASSERT_TRUE(appended.SetNBits(test.width));
    for (uint16_t value : test.values)
    {
      ASSERT_TRUE(appended.AddNBits(value));
    }
    EXPECT_EQ(Content(appended), FromHex(test.expected)) << "width " << int(test.width);

    // The same stream written over existing bytes from the cursor.
    XBUFFER overwritten(static_cast<uint32_t>(FromHex(test.expected).size()), false);
    // The buffer already has its full length because SetNBitsAt overwrites and does not grow it.
    // The cursor starts at 0.
    ASSERT_TRUE(overwritten.SetNBits(test.width));
    for (uint16_t value : test.values)
    {
      ASSERT_TRUE(overwritten.SetNBitsAt(value)) << "width " << int(test.width);
    }
    EXPECT_EQ(Content(overwritten), FromHex(test.expected)) << "width " << int(test.width);
  }
}

TEST_F(XBufferTest, BitPackingNeedsAWidthFrom8To16)
{
  XBUFFER buffer;
  // No width has been set yet, so there is nothing to pack by.
  EXPECT_FALSE(buffer.AddNBits(1));
  EXPECT_FALSE(buffer.SetNBits(7));
  EXPECT_FALSE(buffer.SetNBits(17));
  EXPECT_TRUE(buffer.SetNBits(10));
  // A value wider than the width keeps to its own bits.
  EXPECT_TRUE(buffer.AddNBits(0xFFFF));
  EXPECT_TRUE(buffer.AddNBits(0));
  EXPECT_EQ(Content(buffer), FromHex("FFC000"));
  // Pending free bits belong to a last byte that must exist.
  EXPECT_FALSE(buffer.SetNBitsFree(9));
  XBUFFER empty;
  empty.SetNBits(12);
  // The number itself is accepted, but the next AddNBits fails because there is no last byte whose
  // free bits it could fill.
  EXPECT_TRUE(empty.SetNBitsFree(4));
  EXPECT_FALSE(empty.AddNBits(0xABC));
  // Writing past the end is refused.
  XBUFFER small(1, false);
  small.SetNBits(12);
  // Twelve bits need two bytes and the buffer has one.
  EXPECT_FALSE(small.SetNBitsAt(0xABC));
}

// ---------------------------------------------------------------------------------------------
// Mask records

TEST_F(XBufferTest, MaskRecordsWriteAndReadEveryLetter)
{
  XBUFFER buffer;
  // Each letter is one field: D takes 4 bytes, W 2 and B 1, with the integers highest byte first
  // while the swap flag is set.
  ASSERT_TRUE(buffer.AddWithMask(XT("DWB"), 1, 2, 3));
  EXPECT_EQ(Content(buffer), FromHex("00000001000203"));
  uint32_t d = 0;
  uint16_t w = 0;
  uint8_t b = 0;
  // The targets must match the letters in order and width, because each field is stored through
  // its pointer. True also requires that no byte is left over.
  EXPECT_TRUE(buffer.ExtractWithMask(XT("DWB"), &d, &w, &b));
  EXPECT_EQ(d, 1u);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(b, 3);
  EXPECT_TRUE(buffer.IsEmpty());

  const uint8_t block[] = {0x61, 0x62, 0x63};
  XSTRING text(XT("hi"));
  // Spaces in a mask are skipped. A3 carries its length in the mask, while AX takes the length
  // from the argument after the pointer. S stores 16-bit little-endian characters with a closing
  // zero, unlike AddXSTRING with its 32 bits per character.
  ASSERT_TRUE(buffer.AddWithMask(XT("A3 F L O Q S AX W"), block, 0.5, -1.25, 1,
                                 static_cast<uint64_t>(0x0102030405060708ull), &text, block, 2u, 0xBEEF));
  // Python: b'abc' + struct.pack('=f', 0.5) + struct.pack('=d', -1.25) + b'\x01'
  //         + struct.pack('>Q', 0x0102030405060708) + 'hi\0'.encode('utf-16-le') + b'ab'
  //         + struct.pack('>H', 0xBEEF)
  EXPECT_EQ(Content(buffer), FromHex("6162630000003F000000000000F4BF010102030405060708680069000000"
                                     "6162BEEF"));

  uint8_t blockBack[3] = {};
  float f = 0;
  double l = 0;
  bool o = false;
  uint64_t q = 0;
  XSTRING textBack;
  uint8_t pair[2] = {};
  // When reading, the AX length is passed through a pointer and must already hold the number of
  // bytes wanted.
  uint32_t pairLength = 2;
  uint16_t word = 0;
  XSTRING mask(XT("A3FLOQSAXW"));
  EXPECT_TRUE(buffer.GetWithMask(&mask, blockBack, &f, &l, &o, &q, &textBack, pair, &pairLength, &word));
  EXPECT_EQ(Bytes(blockBack, blockBack + 3), FromHex("616263"));
  EXPECT_EQ(f, 0.5f);
  EXPECT_EQ(l, -1.25);
  EXPECT_TRUE(o);
  EXPECT_EQ(q, 0x0102030405060708ull);
  EXPECT_EQ(textBack.Compare(XT("hi")), 0);
  EXPECT_EQ(Bytes(pair, pair + 2), FromHex("6162"));
  EXPECT_EQ(word, 0xBEEF);
  // 3 + 4 + 8 + 1 + 8 + 6 + 2 + 2 bytes.
  EXPECT_EQ(buffer.GetSize(), 34u) << "Get leaves the buffer as it was";
}

TEST_F(XBufferTest, MaskBlocksNeedPointerAndLength)
{
  XBUFFER buffer;
  const uint8_t block[] = {0x61, 0x62, 0x63};
  // A zero length or a null block writes nothing and still counts as success, so the result alone
  // does not prove that bytes were added.
  EXPECT_TRUE(buffer.AddWithMask(XT("A0"), block));
  EXPECT_TRUE(buffer.IsEmpty());
  EXPECT_TRUE(buffer.AddWithMask(XT("A3"), static_cast<const uint8_t*>(nullptr)));
  EXPECT_TRUE(buffer.IsEmpty());
  EXPECT_TRUE(buffer.AddWithMask(XT("A3"), block));
  EXPECT_EQ(Content(buffer), FromHex("616263"));
  EXPECT_FALSE(buffer.AddWithMask(XT("A99999999999"), block)) << "a length beyond 32 bits";
  // An empty mask and a null mask are both refused.
  EXPECT_FALSE(buffer.AddWithMask(XT("")));
  EXPECT_FALSE(buffer.AddWithMask(static_cast<const XCHAR*>(nullptr)));
}

TEST_F(XBufferTest, InsertAndSetWithMask)
{
  XBUFFER buffer;
  buffer.Add(FromHex("FFFF").data(), 2);
  // The position follows the mask: the three bytes go between the two 0xFF.
  ASSERT_TRUE(buffer.InsertWithMask(XT("WB"), 1, 0x1234, 0x56));
  EXPECT_EQ(Content(buffer), FromHex("FF123456FF"));
  XSTRING mask(XT("D"));
  // SetWithMask replaces the whole content rather than overwriting at the cursor, and answers the
  // number of bytes written.
  EXPECT_EQ(buffer.SetWithMask(&mask, 0xCAFEBABE), 4u);
  EXPECT_EQ(Content(buffer), FromHex("CAFEBABE"));
}

TEST_F(XBufferTest, RecordReadsNeverRunPastTheEnd)
{
  XTRACE::SetSink(TraceSink);
  uint32_t d = 0;
  uint64_t q = 0;
  uint16_t w = 0;
  uint8_t b = 0;
  uint8_t block[3] = {};
  XSTRING text;
  // Each case stops at a field that does not fit. In the DQ case D takes the first 4 bytes and Q
  // then finds 4 of the 8 it needs, so those 4 stay.
  struct
  {
    const char* content;
    const char* left; // after the fields that could be read were removed
    std::function<bool(XBUFFER&)> read;
  } cases[] = {
      {"000000", "000000", [&](XBUFFER& buffer) { return buffer.ExtractWithMask(XT("D"), &d); }},
      {"0000000100000002", "00000002",
       [&](XBUFFER& buffer) { return buffer.ExtractWithMask(XT("DQ"), &d, &q); }},
      // Text without its terminating zero character, and with an odd tail.
      {"41004200", "41004200", [&](XBUFFER& buffer) { return buffer.ExtractWithMask(XT("S"), &text); }},
      {"410042", "410042", [&](XBUFFER& buffer) { return buffer.ExtractWithMask(XT("S"), &text); }},
      {"6162", "6162", [&](XBUFFER& buffer) { return buffer.ExtractWithMask(XT("A3"), block); }},
      {"", "", [&](XBUFFER& buffer) { return buffer.ExtractWithMask(XT("B"), &b); }},
      {"0001", "", [&](XBUFFER& buffer) { return buffer.ExtractWithMask(XT("WW"), &w, &w); }},
  };
  for (const auto& test : cases)
  {
    const Bytes content = FromHex(test.content);
    XBUFFER buffer;
    if (!content.empty())
    {
      buffer.Add(content.data(), static_cast<uint32_t>(content.size()));
    }
    // Cleared for each case so that the count below proves one message for one failed read.
    traced.clear();
    EXPECT_FALSE(test.read(buffer)) << test.content;
    ASSERT_EQ(traced.size(), 1u) << test.content;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(traced[0].rfind("XBUFFER::ExtractWithMask : field ", 0), 0u) << traced[0];
    EXPECT_EQ(Content(buffer), FromHex(test.left)) << test.content;
    EXPECT_TRUE(text.IsEmpty()) << test.content;
  }
  // Fields read before a failure keep their values: d comes from the DQ case and w from the first
  // W of the last one.
  EXPECT_EQ(d, 1u);
  EXPECT_EQ(w, 1);
  // The sink is process-wide; left in place it would go on collecting lines from later cases.
  XTRACE::SetSink(nullptr);
}

TEST_F(XBufferTest, ExtractWithMaskRemovesTheFieldsItRead)
{
  XBUFFER buffer;
  buffer.Add(FromHex("0102030405").data(), 5);
  uint16_t first = 0;
  uint32_t second = 0;
  // W takes 2 of the 5 bytes and D finds only 3. The call fails, but the word stays read and
  // removed.
  EXPECT_FALSE(buffer.ExtractWithMask(XT("WD"), &first, &second));
  EXPECT_EQ(first, 0x0102);
  EXPECT_EQ(Content(buffer), FromHex("030405"));

  uint8_t byte = 0;
  // The field itself is read; false here only says that 2 bytes are still in the buffer.
  EXPECT_FALSE(buffer.ExtractWithMask(XT("B"), &byte)) << "bytes remain";
  EXPECT_EQ(byte, 3);
  EXPECT_EQ(Content(buffer), FromHex("0405"));
}

// ---------------------------------------------------------------------------------------------
// Packed decimal and base64

TEST_F(XBufferTest, PackedDecimalDigits)
{
  XBUFFER buffer;
  buffer.Add(FromHex("12341A9876543210").data(), 8);
  // Position and length are in bytes, and each half byte is one decimal digit: 0x12 0x34 reads as
  // 1234.
  EXPECT_EQ(buffer.GetBCD(0, 2), 1234u);
  EXPECT_EQ(buffer.GetBCD(2, 1), 0u) << "nibble above 9";
  EXPECT_EQ(buffer.GetBCD(3, 4), 98765432u);
  // Ten digits do not fit in 32 bits, hence the wider call.
  EXPECT_EQ(buffer.GetBCDQWORD(3, 5), 9876543210ull);
  // Every failure answers 0, which looks the same as a stored zero.
  EXPECT_EQ(buffer.GetBCD(7, 2), 0u) << "past the end";
  EXPECT_EQ(buffer.GetBCD(0, 0), 0u);
}

TEST_F(XBufferTest, Base64FollowsRfc4648AndKeepsZeroBytes)
{
  // RFC 4648 section 10 test vectors.
  const std::pair<const char*, const XCHAR*> vectors[] = {
      {"f", XT("Zg==")},        {"fo", XT("Zm8=")},        {"foo", XT("Zm9v")},
      {"foob", XT("Zm9vYg==")}, {"fooba", XT("Zm9vYmE=")}, {"foobar", XT("Zm9vYmFy")},
  };
  for (const auto& [plain, encoded] : vectors)
  {
    XBUFFER buffer;
    // Uses strlen, so the closing zero of the literal is not encoded.
    buffer.Add(reinterpret_cast<const uint8_t*>(plain), static_cast<uint32_t>(strlen(plain)));
    XSTRING text;
    ASSERT_TRUE(buffer.EncodeBase64(text));
    EXPECT_EQ(text.Compare(encoded), 0) << plain;

    XBUFFER decoded;
    ASSERT_TRUE(decoded.DecodeBase64(XSTRING(encoded)));
    EXPECT_EQ(Content(decoded), Bytes(plain, plain + strlen(plain)));
  }

  // Python: base64.b64encode(bytes([0, 255, 0, 0, 16])) == b'AP8AABA='
  XBUFFER binary;
  // Zero bytes at the start and in the middle show that the length comes from the buffer's size
  // and not from a terminator. Five bytes leave a group of 2, hence one "=".
  const Bytes raw = FromHex("00FF000010");
  binary.Add(raw.data(), 5);
  XSTRING text;
  ASSERT_TRUE(binary.EncodeBase64(text));
  EXPECT_EQ(text.Compare(XT("AP8AABA=")), 0);
  XBUFFER back;
  ASSERT_TRUE(back.DecodeBase64(text));
  EXPECT_EQ(Content(back), raw);

  XBUFFER empty;
  XSTRING nothing;
  // Empty input is reported as failure in both directions, not as an empty result.
  EXPECT_FALSE(empty.EncodeBase64(nothing));
  EXPECT_FALSE(empty.DecodeBase64(nothing));
}

// ---------------------------------------------------------------------------------------------
// Variants in mask records

TEST_F(XBufferTest, VariantFieldsCarryTypeNullFlagSizeAndTheByteForm)
{
  XVARIANT number;
  number.SetInteger(42);
  XVARIANT empty;
  XBUFFER buffer;
  // Each variant has a 9-byte head: 4 for the type, 1 for the null flag and 4 for the size. The
  // value's bytes follow as they lie in memory, so 42 appears as 2A000000 behind a big-endian
  // head. The empty variant is a head alone.
  ASSERT_TRUE(buffer.AddWithMask(XT("VV"), &number, &empty));
  // Python: struct.pack('>IBI', 2, 0, 4) + struct.pack('=i', 42) + struct.pack('>IBI', 0, 1, 0)
  EXPECT_EQ(Content(buffer), FromHex("0000000200000000042A000000000000000100000000"));
  XVARIANT numberBack;
  XVARIANT emptyBack;
  // Given a value first, so that reading the null field has to clear it.
  emptyBack.SetFloat(1.0f);
  ASSERT_TRUE(buffer.ExtractWithMask(XT("VV"), &numberBack, &emptyBack));
  EXPECT_EQ(numberBack.GetType(), XVARIANTTYPE_INTEGER);
  EXPECT_EQ(numberBack.GetInteger(), 42);
  EXPECT_TRUE(emptyBack.IsNull());
}

TEST_F(XBufferTest, EveryVariantKindSurvivesARecord)
{
  XDATETIME stamp;
  stamp.SetYear(2024);
  stamp.SetMonth(2);
  stamp.SetDay(29);
  stamp.SetHours(23);
  stamp.SetMinutes(59);
  // A leap day close to midnight with the largest millisecond, so a field lost or shifted on the
  // way would show.
  stamp.SetSeconds(58);
  stamp.SetMilliSeconds(999);
  const uint8_t block[] = {0, 1, 2, 3, 4};

  XVARIANT values[8];
  // Needs more than 32 bits, so cutting it to 4 bytes would be noticed.
  values[0].SetInteger(static_cast<int64_t>(0x123456789ll));
  values[1].SetCharacter('z');
  values[2].SetWord(0xBEEF);
  values[3].SetFloat(-0.75f);
  values[4].SetString(XT("caf\u00e9"));
  values[5].SetDateTime(stamp);
  // Built from the raw bytes of the date-time variant, so both hold the same data under different
  // types.
  ASSERT_TRUE(values[6].Set(XVARIANTTYPE_DATE, values[5].GetData(), values[5].GetSize()));
  ASSERT_TRUE(values[7].Set(XVARIANTTYPE_OBJECT, block, sizeof(block)));

  XBUFFER buffer;
  for (const XVARIANT& value : values)
  {
    ASSERT_TRUE(buffer.AddWithMask(XT("V"), &value));
  }
  for (const XVARIANT& value : values)
  {
    XVARIANT back;
    const bool last = &value == &values[7];
    // ExtractWithMask answers true only when it empties the buffer, which happens with the eighth
    // variant alone.
    EXPECT_EQ(buffer.ExtractWithMask(XT("V"), &back), last);
    EXPECT_EQ(back.GetType(), value.GetType());
    // The sizes must agree before memcmp, which would otherwise read past the shorter block.
    ASSERT_EQ(back.GetSize(), value.GetSize());
    EXPECT_EQ(memcmp(back.GetData(), value.GetData(), value.GetSize()), 0);
  }
  EXPECT_TRUE(buffer.IsEmpty());
}

TEST_F(XBufferTest, VariantFieldsFromDataAreChecked)
{
  XTRACE::SetSink(TraceSink);
  // A head is 9 bytes. The first case claims 10 value bytes but carries 4; the last stops after 5
  // bytes of its head.
  const char* cases[] = {
      "00000002000000000A2A000000", // size runs past the data
      "0000004D000000000100",       // unknown kind
      "000000060000000003410042",   // text of an odd byte count
      "0000000200",                 // head cut short
  };
  for (const char* hex : cases)
  {
    const Bytes content = FromHex(hex);
    XBUFFER buffer;
    buffer.Add(content.data(), static_cast<uint32_t>(content.size()));
    XVARIANT value;
    value.SetInteger(7);
    XSTRING mask(XT("V"));
    EXPECT_FALSE(buffer.GetWithMask(&mask, &value)) << hex;
    // A refused variant consumes nothing: the content stays as it was.
    EXPECT_EQ(Content(buffer), content) << hex;
  }
  XTRACE::SetSink(nullptr);
}
