/*
 * Tests tracing at three levels: the static line channel, the object that builds lines and hands
 * them to its targets, and the binary network packet. The channel tests install a sink that copies
 * each call into a shared list, and take it out again afterwards because it is static state. The
 * object tests use a subclass that overrides the send, open, close and resolve points, so finished
 * lines and the order of events can be compared without a network. The packet tests compare whole
 * byte sequences and checksums with values computed outside the program.
 */
#include "XTrace.h"

#include "XBuffer.h"
#include "XDateTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Guards the list while several threads trace. The tests themselves read it without the lock,
// which holds only because their threads have been joined by then.
std::mutex capturedMutex;
std::vector<std::string> captured;

// Every call the channel makes, in order.
void CaptureSink(const char* text, size_t size)
{
  std::lock_guard<std::mutex> hold(capturedMutex);
  // The text is copied by its given size, because the list is read long after the call has
  // returned.
  captured.emplace_back(text, size);
}

class XTraceCapture : public testing::Test
{
protected:
  void SetUp() override
  {
    // The list outlives each test, so lines of the test before would otherwise be counted again.
    captured.clear();
    XTRACE::SetSink(CaptureSink);
  }
  void TearDown() override { XTRACE::SetSink(nullptr); }
};

} // namespace

TEST_F(XTraceCapture, PrintLevelSendsTheLineThenASeparateLineFeedWhateverTheLevel)
{
  // The loop relies on the level constants being consecutive integers from PROGRESS to ERROR.
  for (int level = XTRACELEVEL_PROGRESS; level <= XTRACELEVEL_ERROR; level++)
  {
    captured.clear();
    XTRACE::PrintLevel(level, XT("Couldn't load %s"), XT("/data/tex/wall.png"));
    const std::vector<std::string> expected = {"Couldn't load /data/tex/wall.png", "\n"};
    EXPECT_EQ(captured, expected) << "level " << level;
  }
}

TEST_F(XTraceCapture, PrintLevelFormatsNumbersAndEncodesUtf8)
{
  // RFC 3629 examples: U+00E9 is C3 A9, U+20AC is E2 82 AC.
  XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("Texture created: %s (%d x %d) %lld"), XT("caf\u00e9 \u20ac"), 640,
                     480, static_cast<int64_t>(1) << 40);
  ASSERT_EQ(captured.size(), 2u);
  // The last argument is 2 to the power 40, which does not fit in 32 bits, so a formatter that cut
  // it would not print 1099511627776.
  EXPECT_EQ(captured[0], "Texture created: caf\xC3\xA9 \xE2\x82\xAC (640 x 480) 1099511627776");
}

TEST_F(XTraceCapture, OutsideTextPassedAsArgumentIsNeverAFormat)
{
  // If the argument were expanded as a format in its turn, its %s and %n would reach for arguments
  // that do not exist.
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("%s"), XT("100% %s %n done"));
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_EQ(captured[0], "100% %s %n done");
}

TEST_F(XTraceCapture, LinesFromManyThreadsAllArrive)
{
  constexpr int threads = 8;
  constexpr int lines = 200;
  std::vector<std::thread> workers;
  for (int worker = 0; worker < threads; worker++)
  {
    workers.emplace_back(
        [worker]
        {
          for (int line = 0; line < lines; line++)
          {
            XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("worker %d line %d"), worker, line);
          }
        });
  }
  for (std::thread& worker : workers)
  {
    // All workers must be finished before the list is read below without its lock.
    worker.join();
  }
  int feeds = 0;
  std::vector<int> perWorker(threads, 0);
  for (const std::string& call : captured)
  {
    // A line and its feed are two calls, so those of other threads may come between them. The test
    // therefore counts feeds and lines separately, 1600 of each, and asks for no order.
    if (call == "\n")
    {
      feeds++;
      continue;
    }
    int worker = -1;
    int line = -1;
    ASSERT_EQ(sscanf(call.c_str(), "worker %d line %d", &worker, &line), 2) << call;
    // Checked before the number is used as an index into perWorker.
    ASSERT_TRUE(worker >= 0 && worker < threads);
    perWorker[worker]++;
  }
  EXPECT_EQ(feeds, threads * lines);
  for (int count : perWorker)
  {
    EXPECT_EQ(count, lines);
  }
}

TEST(XTraceStandardError, WithoutASinkLinesGoToStandardError)
{
  // With no sink set, the same two parts, line and feed, are written to standard error, which must
  // be captured before the first line is printed.
  XTRACE::SetSink(nullptr);
  testing::internal::CaptureStderr();
  XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("Unable to find a suitable pixel format!!"));
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Creating %s"), XT("Scene"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Unable to find a suitable pixel format!!\nCreating Scene\n");
}

// ---------------------------------------------------------------------------------------------
// The trace-target object

namespace
{

// Fills the slots SetTarget is given and records what reaches the send, open and close points.
class XTRACERECORDER : public XTRACE
{
public:
  bool SetTarget(int index, int32_t type, const char* address) override
  {
    XTRACETARGET* target = GetTarget(index);
    target->SetType(type);
    target->SetAddress(address);
    return true;
  }
  // Succeeds either way; a target that has moved shows only by its new address.
  bool ResolveTarget(XTRACETARGET& target) override
  {
    events.push_back(std::string("resolve ") + target.GetAddress());
    if (!strcmp(target.GetAddress(), "old.host:9000"))
    {
      target.SetAddress("new.host:9000");
    }
    return true;
  }

  // The type number of the send method that was called, with the complete line it received.
  std::vector<std::pair<int, std::u16string>> sent;
  std::vector<std::string> events;

protected:
  bool SendType1(XTRACETARGET&, uint8_t, const XCHAR* text) override { return Record(1, text); }
  bool SendType2(XTRACETARGET&, uint8_t, const XCHAR* text) override { return Record(2, text); }
  bool SendNetwork(XTRACETARGET&, uint8_t, const XCHAR* text) override { return Record(3, text); }
  bool OpenNetwork(XTRACETARGET& target) override
  {
    events.push_back(std::string("open ") + target.GetAddress());
    // The handle is what marks a target as open: the first reconnect finds none and only opens,
    // while the next one finds 42 and closes the target first.
    target.SetHandle(42);
    return true;
  }
  bool CloseNetwork(XTRACETARGET& target) override
  {
    events.push_back(std::string("close ") + target.GetAddress());
    target.SetHandle(0);
    return true;
  }

private:
  bool Record(int type, const XCHAR* text)
  {
    sent.emplace_back(type, text);
    return true;
  }
};

std::u16string Repeat(char16_t character, size_t count)
{
  return std::u16string(count, character);
}

} // namespace

TEST(XTraceObject, LinesCarryNameVersionAndSecondNameInFixedColumns)
{
  XTRACERECORDER trace;
  ASSERT_TRUE(trace.AddTarget(1, "local"));
  trace.SetApplicationName(XT("Fistgale"));
  trace.SetApplicationVersion(1, 2, 30);
  trace.SetSecondName(XT("an extremely long second name that runs past its column"));
  ASSERT_TRUE(trace.Print(0, XT("Creating %s"), XT("Scene")));
  ASSERT_EQ(trace.sent.size(), 1u);
  // The name is padded to 20 characters and the version to 10, while the second name is cut at 36.
  // The message follows directly, with no space after a column that is full.
  EXPECT_EQ(trace.sent[0].second, u"Fistgale            "
                                  u"1.2.30    "
                                  u"an extremely long second name that r"
                                  u"Creating Scene");

  // Without names only the version column stands before the message.
  XTRACERECORDER bare;
  bare.AddTarget(2, "local");
  bare.Print(3, XT("Material Not found : %s"), XT("steel"));
  ASSERT_EQ(bare.sent.size(), 1u);
  // An empty name takes no column at all, rather than 20 or 36 spaces.
  EXPECT_EQ(bare.sent[0].second, u"0.0.0     Material Not found : steel");
}

TEST(XTraceObject, EachLineGoesToEveryTargetByItsType)
{
  XTRACERECORDER trace;
  ASSERT_TRUE(trace.AddTarget(3, "host:1"));
  // A type without a send method still takes a slot, so the list is full after five targets
  // although only four of them receive lines.
  ASSERT_TRUE(trace.AddTarget(9, "unknown"));
  ASSERT_TRUE(trace.AddTarget(1, "one"));
  ASSERT_TRUE(trace.AddTarget(2, "two"));
  ASSERT_TRUE(trace.AddTarget(3, "host:2"));
  EXPECT_FALSE(trace.AddTarget(1, "sixth")) << "five slots";
  trace.Print(0, XT("x"));
  trace.Print(0, XT("y"));
  std::vector<int> types;
  for (const auto& [type, line] : trace.sent)
  {
    types.push_back(type);
  }
  // Each line visits the targets in slot order, 3, 1, 2, 3, before the next line begins.
  EXPECT_EQ(types, (std::vector<int>{3, 1, 2, 3, 3, 1, 2, 3}));
  // The counter counts lines, not sends: two lines here made eight sends.
  EXPECT_EQ(trace.GetLineCounter(), 2u);

  // The base class attaches no target: its slots stay free and nothing is sent.
  XTRACE plain;
  // AddTarget reports success even though the base class leaves the slot untouched, so its result
  // alone does not show that a target is attached.
  EXPECT_TRUE(plain.AddTarget(1, "one"));
  EXPECT_EQ(plain.GetTarget(0)->GetType(), 0);
  EXPECT_TRUE(plain.Print(0, XT("nothing")));
  // The five slots have the indexes 0 to 4; the first one past them gives null.
  EXPECT_EQ(plain.GetTarget(5), nullptr);
}

TEST(XTraceObject, HeadersAre64CharactersAndTheTitleIsNeverAFormat)
{
  XTRACERECORDER trace;
  trace.AddTarget(1, "local");
  ASSERT_TRUE(trace.PrintHeader(XT("0123456789")));
  EXPECT_TRUE(trace.IsHeaderOpen());
  // A new title may follow while the header before it is still open; nothing is sent to close the
  // first.
  ASSERT_TRUE(trace.PrintHeader(XT("100% %s done")));
  // A null title closes the header with a plain rule.
  ASSERT_TRUE(trace.PrintHeader(nullptr));
  EXPECT_FALSE(trace.IsHeaderOpen());
  ASSERT_EQ(trace.sent.size(), 3u);
  const std::u16string version = u"0.0.0     ";
  // The 64 characters are 4 for the opening dashes and space, 10 for the title, 1 space and 49
  // dashes. The version column comes on top of them.
  EXPECT_EQ(trace.sent[0].second, version + u"--- 0123456789 " + Repeat(u'-', 49));
  EXPECT_EQ(trace.sent[1].second, version + u"--- 100% %s done " + Repeat(u'-', 47));
  EXPECT_EQ(trace.sent[2].second, version + Repeat(u'-', 64));
}

TEST(XTraceObject, DataBlockDumpLayout)
{
  XTRACERECORDER trace;
  trace.AddTarget(1, "local");
  uint8_t bytes[20];
  for (int index = 0; index < 20; index++)
  {
    bytes[index] = static_cast<uint8_t>(0x41 + index);
  }
  // These bytes test the text column: percent sign, backslash, 0x1F and 0x81 must appear there as
  // dots, while 0x80 is passed through as U+0080.
  bytes[1] = '%';
  bytes[2] = '\\';
  bytes[3] = 0x1F;
  bytes[4] = 0x80;
  bytes[5] = 0x81;
  // The 2 after the size gives the two leading spaces, and 16 is the number of bytes per line. The
  // two flags turn on the offset and the text column.
  ASSERT_TRUE(trace.PrintDataBlock(2, bytes, 20, 2, 16, true, true));
  ASSERT_EQ(trace.sent.size(), 2u);
  const std::u16string version = u"0.0.0     ";
  EXPECT_EQ(trace.sent[0].second,
            version + u"  0000   41 25 5C 1F 80 81 47 48 49 4A 4B 4C 4D 4E 4F 50  A...\u0080.GHIJKLMNOP");
  // The offset is hexadecimal, so the second line starts at 0010. Its 12 absent bytes are filled
  // with three spaces each, 36 in all, which keeps the text column aligned.
  EXPECT_EQ(trace.sent[1].second, version + u"  0010   51 52 53 54 " + Repeat(u' ', 36) + u" QRST");

  trace.sent.clear();
  ASSERT_TRUE(trace.PrintDataBlock(0, bytes, 3, 0, 8, false, false));
  ASSERT_EQ(trace.sent.size(), 1u);
  // The hexadecimal part is padded even with no text column after it: five absent bytes of the
  // eight give 15 spaces.
  EXPECT_EQ(trace.sent[0].second, version + u"41 25 5C " + Repeat(u' ', 15));
}

TEST(XTraceObject, DataBlockStopsAfterTheLineThatPasses10240Bytes)
{
  XTRACERECORDER trace;
  trace.AddTarget(1, "local");
  // Without the limit, 20000 bytes at 16 per line would take 1250 lines.
  std::vector<uint8_t> bytes(20000, 0x30);
  XBUFFER buffer;
  buffer.Add(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ASSERT_TRUE(trace.PrintDataBlock(0, buffer, 0, 16, true, false));
  // 640 lines show 10240 bytes; the 641st passes the limit and is the last.
  ASSERT_EQ(trace.sent.size(), 641u);
  // The last line starts at byte 640 * 16 = 10240, which is 2800 in hexadecimal. The offset stands
  // at position 10, right after the version column.
  EXPECT_EQ(trace.sent.back().second.substr(10, 4), u"2800");

  trace.sent.clear();
  // A width of zero is refused before anything is sent, as is a null pointer.
  EXPECT_FALSE(trace.PrintDataBlock(0, bytes.data(), 10, 0, 0, true, true)) << "no bytes per line";
  EXPECT_FALSE(trace.PrintDataBlock(0, nullptr, 10, 0, 16, true, true));
  EXPECT_TRUE(trace.sent.empty());
}

TEST(XTraceObject, TabsAreTwoSpacesEach)
{
  XTRACE trace;
  // The old text must be replaced, not extended, and a count of zero must leave the string empty.
  XSTRING tab(XT("old"));
  ASSERT_TRUE(trace.GenerateTab(3, tab));
  EXPECT_EQ(tab.Compare(XT("      ")), 0);
  ASSERT_TRUE(trace.GenerateTab(0, tab));
  EXPECT_TRUE(tab.IsEmpty());
}

TEST(XTraceObject, NetworkTargetsAreResolvedAndReconnected)
{
  XTRACERECORDER trace;
  trace.AddTarget(3, "stable.host:9000");
  // This address is one the recorder would rewrite, but the target is of type 1, so it must not be
  // resolved.
  trace.AddTarget(1, "old.host:9000");
  // Starts as true, so that the call has to write false itself.
  bool changed = true;
  ASSERT_TRUE(trace.ResolveAllTargets(changed));
  EXPECT_FALSE(changed) << "only network targets are resolved";
  trace.AddTarget(3, "old.host:9000");
  ASSERT_TRUE(trace.ResolveAllTargets(changed));
  EXPECT_TRUE(changed);
  EXPECT_STREQ(trace.GetTarget(2)->GetAddress(), "new.host:9000");

  // Drops the resolve events, so that only what the reconnects do is compared.
  trace.events.clear();
  ASSERT_TRUE(trace.ReConnectAllTargets());
  ASSERT_TRUE(trace.ReConnectAllTargets());
  // The first reconnect only opens. The second closes and reopens one target before it goes on to
  // the next, and the type 1 target in slot 1 takes no part in either.
  EXPECT_EQ(trace.events,
            (std::vector<std::string>{"open stable.host:9000", "open new.host:9000", "close stable.host:9000",
                                      "open stable.host:9000", "close new.host:9000", "open new.host:9000"}));
}

TEST(XTraceObject, TargetAddressesAreCutToTheirRecord)
{
  XTRACETARGET target;
  const std::string longAddress(1000, 'h');
  target.SetAddress(longAddress.c_str());
  // One place of the record is kept for the terminating zero.
  EXPECT_EQ(strlen(target.GetAddress()), static_cast<size_t>(XTRACE_MAXADDRESS - 1));
  target.SetAddress(nullptr);
  EXPECT_STREQ(target.GetAddress(), "");
}

// ---------------------------------------------------------------------------------------------
// Network packet

TEST(XTracePacket, Crc16MatchesCcittFalse)
{
  // Python: binascii.crc_hqx(data, 0xFFFF).
  EXPECT_EQ(XTRACE::CRC16(reinterpret_cast<const uint8_t*>("123456789"), 9), 0x29B1);
  EXPECT_EQ(XTRACE::CRC16(reinterpret_cast<const uint8_t*>("A"), 1), 0xB915);
  // With no bytes the start value comes back unchanged, and the null pointer is not read.
  EXPECT_EQ(XTRACE::CRC16(nullptr, 0), 0xFFFF);
  uint8_t all[256];
  for (int index = 0; index < 256; index++)
  {
    all[index] = static_cast<uint8_t>(index);
  }
  EXPECT_EQ(XTRACE::CRC16(all, 256), 0x3FBD);
}

namespace
{

// Takes two digits at a time. An odd digit at the end is dropped, so "AAD" gives the single byte
// AA.
std::vector<uint8_t> FromHex(const std::string& hex)
{
  std::vector<uint8_t> bytes;
  for (size_t index = 0; index + 1 < hex.size(); index += 2)
  {
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(index, 2), nullptr, 16)));
  }
  return bytes;
}

std::vector<uint8_t> Content(XBUFFER& buffer)
{
  return std::vector<uint8_t>(buffer.Get(), buffer.Get() + buffer.GetSize());
}

} // namespace

// Expected packets from Python:
//   body = struct.pack('>IIIIBI7I', 0xAADEB055, 2 * L + 53, v1, v2, byte, v3, *date_time)
//          + (text + '\0').encode('utf-16-be')
//   packet = body + struct.pack('>H', binascii.crc_hqx(body, 0xFFFF))
TEST(XTracePacket, PacketLayoutIsBigEndianWithTheCrcLast)
{
  // The host is declared little-endian, yet the packet must still come out big-endian.
  XBUFFER::SetHardwareUseLittleEndian(true);
  XTRACE trace;
  XDATETIME zero;
  XBUFFER packet;
  ASSERT_TRUE(trace.CreatePacket(0, 0, 0, 0, &zero, XT(""), packet));
  // The fixed fields take 49 bytes: four numbers of 4 bytes, one single byte, another number and
  // seven date and time fields. The terminator of the empty text and the CRC add 2 each. The
  // second field of the packet holds this same total, 0x35.
  EXPECT_EQ(packet.GetSize(), 53u);
  EXPECT_EQ(Content(packet),
            FromHex("AADEB05500000035000000000000000000000000000000000000000000000000000000000000"
                    "000000000000000000000000009B78"));

  XDATETIME stamp;
  stamp.SetYear(2024);
  stamp.SetMonth(5);
  stamp.SetDay(17);
  stamp.SetHours(13);
  stamp.SetMinutes(45);
  stamp.SetSeconds(30);
  stamp.SetMilliSeconds(250);
  // The packet still holds the first result, which must be replaced. The arguments differ from one
  // another, so two fields in the wrong order would show. Three characters make the size 2 * 3 +
  // 53 = 59, or 0x3B.
  ASSERT_TRUE(trace.CreatePacket(0x01020304, 0xA0B0C0D0, 0x7F, 0xDEADBEEF, &stamp, XT("AB\u00e9"), packet));
  EXPECT_EQ(Content(packet),
            FromHex("AADEB0550000003B01020304A0B0C0D07FDEADBEEF000007E800000005000000110000000D000000"
                    "2D0000001E000000FA0041004200E90000B528"));
  // The CRC covers every byte before it.
  EXPECT_EQ(XTRACE::CRC16(packet.Get(), 57), 0xB528);
}

TEST(XTracePacket, NullDateTimeOrTextLeavesTheBufferAlone)
{
  XTRACE trace;
  XDATETIME stamp;
  XBUFFER packet;
  // Four known bytes go in first, so that a refused call that cleared the buffer or had begun to
  // write its packet would be noticed.
  packet.AddDWORD(0x11223344);
  EXPECT_FALSE(trace.CreatePacket(1, 2, 3, 4, nullptr, XT("line"), packet));
  EXPECT_FALSE(trace.CreatePacket(1, 2, 3, 4, &stamp, nullptr, packet));
  EXPECT_EQ(Content(packet), FromHex("11223344"));
}
