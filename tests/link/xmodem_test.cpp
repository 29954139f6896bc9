// CSerialLink over fake lines: byte layer, port counting, XMODEM sender and receiver.
#include <gtest/gtest.h>

#include <cstring>

#include "kestro/link/device_link.h"
#include "link_test_util.h"
#include "support/test_support.h"

namespace kestro::link {
namespace {

using namespace linktest;
using platform::FakeSerialLine;
using platform::FakeSerialPorts;

// A link open on one fake line; time scale 0, so nothing waits.
struct FakeLink {
  // The members are built in this order: the line comes from the ports, and the link shares them,
  // so the ports must stay first. The shared pointers let a test feed the line and look at its
  // writes while the link uses it.
  std::shared_ptr<FakeSerialPorts> ports = std::make_shared<FakeSerialPorts>();
  std::shared_ptr<FakeSerialLine> line = ports->AddLine();
  CSerialLink link{ports, 0};
  // EXPECT and not ASSERT: a fatal assertion returns from its function, which a constructor does
  // not allow.
  FakeLink() { EXPECT_TRUE(link.Open(0, 1000)); }
};

std::vector<std::vector<uint8_t>> CanWrites(int n) {
  return std::vector<std::vector<uint8_t>>(static_cast<size_t>(n), std::vector<uint8_t>{CAN});
}

// The last n writes of a line.
std::vector<std::vector<uint8_t>> LastWrites(const FakeSerialLine& line, size_t n) {
  // With too few writes the whole list is returned; the comparison then fails, where the
  // subtraction would step before the first element.
  if (line.writes.size() < n) return line.writes;
  return std::vector<std::vector<uint8_t>>(line.writes.end() - static_cast<long>(n), line.writes.end());
}

// ---- Byte layer ----

TEST(SerialLink, ClosedLinkTouchesNothing) {
  auto ports = std::make_shared<FakeSerialPorts>();
  auto line = ports->AddLine();
  CSerialLink link(ports, 0);
  EXPECT_FALSE(link.IsOpen());
  EXPECT_FALSE(link.Purge(0));
  EXPECT_EQ(link.ReadByte(), -1);
  EXPECT_FALSE(link.Write("x", 1, nullptr));
  EXPECT_FALSE(link.Cancel());
  EXPECT_FALSE(link.SendBreak(10));
  EXPECT_FALSE(link.Close());
  EXPECT_FALSE(link.SendBuffer("abc", 3));
  EXPECT_EQ(line->opens, 0u);
}

TEST(SerialLink, PurgeDiscardsInputAndRestoresTheTimeOuts) {
  auto ports = std::make_shared<FakeSerialPorts>();
  auto line = ports->AddLine();
  CSerialLink link(ports, 100);
  ASSERT_TRUE(link.Open(0, 1000));
  EXPECT_EQ(line->read_timeout_ms, 1000u);
  line->Feed(Pattern(300));
  EXPECT_TRUE(link.Purge(0));
  EXPECT_TRUE(line->input.empty());
  EXPECT_EQ(line->read_timeout_ms, 1000u);
  EXPECT_EQ(line->write_timeout_ms, 1000u);
}

TEST(SerialLink, ReadByteGivesMinusOneOnSilence) {
  FakeLink f;
  f.line->Feed(Bytes("A"));
  f.line->FeedSilence();
  f.line->Feed(std::vector<uint8_t>{0xFF});
  EXPECT_EQ(f.link.ReadByte(), 'A');
  EXPECT_EQ(f.link.ReadByte(), -1);
  // 0xFF must come back as 255: the result is wider than a byte so that data can be told from the
  // -1 of silence. A signed char on the way would merge the two.
  EXPECT_EQ(f.link.ReadByte(), 0xFF);
  EXPECT_EQ(f.link.ReadByte(), -1);
}

TEST(SerialLink, CancelIsFiveSingleCanWrites) {
  FakeLink f;
  EXPECT_TRUE(f.link.Cancel());
  EXPECT_EQ(f.line->writes, CanWrites(5));
}

TEST(SerialLink, OpenFailureKinds) {
  auto ports = std::make_shared<FakeSerialPorts>();
  ports->AddSlot(FakeSerialPorts::Kind::kBusy);
  ports->AddSlot(FakeSerialPorts::Kind::kSetupFails);
  ports->AddSlot(FakeSerialPorts::Kind::kMissing);
  CSerialLink link(ports, 0);
  EXPECT_FALSE(link.Open(0, 1000));
  // OpenFailed tells why Open returned false: true when the port could not be had (busy, missing,
  // no such slot), false when it opened and its setup failed. Each Open sets it anew, as the
  // change from true to false and back shows.
  EXPECT_TRUE(link.OpenFailed());
  EXPECT_FALSE(link.Open(1, 1000));
  EXPECT_FALSE(link.OpenFailed());
  EXPECT_FALSE(link.Open(2, 1000));
  EXPECT_TRUE(link.OpenFailed());
  EXPECT_FALSE(link.Open(10, 1000));  // there is no eleventh slot
  EXPECT_TRUE(link.OpenFailed());
}

TEST(SerialLink, CountPortsStopsAtTheFirstMissingSlot) {
  using K = FakeSerialPorts::Kind;
  struct Case {
    std::vector<K> slots;
    short count;
  } cases[] = {
      {{}, 0},
      {{K::kLine, K::kMissing, K::kLine}, 1},  // ports after a gap are never used
      {{K::kBusy, K::kLine}, 2},               // a busy port counts
      {{K::kSetupFails}, 1},
      {std::vector<K>(11, K::kLine), 10},      // ten slots at most
  };
  for (const auto& c : cases) {
    auto ports = std::make_shared<FakeSerialPorts>();
    for (K k : c.slots) {
      if (k == K::kLine) ports->AddLine();
      else ports->AddSlot(k);
    }
    CSerialLink link(ports, 0);
    EXPECT_EQ(link.CountPorts(), c.count);
    // No slot past the tenth is even asked, so the limit is on the probing and not just on the
    // result.
    for (int s : ports->probed) EXPECT_LT(s, 10);
  }
}

TEST(SerialLink, TimeScaleShortensWaits) {
  auto ports = std::make_shared<FakeSerialPorts>();
  struct Case {
    int scale;
    unsigned long ms, real;
  } cases[] = {{100, 1000, 1000}, {10, 1000, 100}, {10, 10, 1}, {10, 0, 0}, {1, 100, 1}, {0, 1000, 0}};
  // The scale is a percentage: 10 ms at 10 gives 10 * 10 / 100 = 1. At 0 the wait vanishes, which
  // the tests built on FakeLink rely on.
  for (const auto& c : cases) EXPECT_EQ(CSerialLink(ports, c.scale).Scaled(c.ms), c.real);
  ports->time_scale = 25;
  EXPECT_EQ(CSerialLink(ports).Scaled(1000), 250u);
}

// ---- Sender ----

struct BlockCase {
  size_t length;
  std::vector<size_t> blocks;
};

// The size is chosen anew from what is left, in units of 128 bytes rounded up: eight units or more
// give a 1024 block, fewer give one of 128. For 2348 bytes two large blocks take 2048; the 300
// left are three units, so three small blocks follow, the last with 44 bytes of data and 84 of
// padding.
TEST(XmodemSend, BlockSizesFollowTheLength) {
  const BlockCase cases[] = {
      {0, {}},
      {1, {128}},
      {128, {128}},
      {896, {128, 128, 128, 128, 128, 128, 128}},  // seven units: small blocks
      {897, {1024}},                               // eight units: one large block, 127 bytes padding
      {1000, {1024}},
      {1024, {1024}},  // the next block would be only padding and is not sent
      {1100, {1024, 128}},
      {2348, {1024, 1024, 128, 128, 128}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    FakeLink f;
    ReceiverPeer peer;
    peer.Attach(*f.line);
    f.line->Feed(Bytes("C"));
    const auto data = Pattern(c.length, static_cast<uint32_t>(c.length));
    ASSERT_TRUE(f.link.SendBuffer(data.data(), data.size()));
    // The count is of data without padding: 897 for the 897 byte case, though 1024 went out.
    EXPECT_EQ(f.link.count(), c.length);
    ASSERT_EQ(peer.packets.size(), c.blocks.size());
    size_t offset = 0;
    for (size_t i = 0; i < c.blocks.size(); ++i) {
      const size_t size = c.blocks[i];
      std::vector<uint8_t> chunk(data.begin() + static_cast<long>(std::min(offset, data.size())),
                                 data.begin() + static_cast<long>(std::min(offset + size, data.size())));
      EXPECT_EQ(peer.packets[i], Packet(static_cast<uint8_t>(i + 1), chunk, size)) << "block " << i + 1;
      offset += size;
    }
    EXPECT_EQ(peer.eots, 1);
    // The handshake writes nothing: the first write is the first packet (or the EOT).
    ASSERT_FALSE(f.line->writes.empty());
    EXPECT_EQ(f.line->writes.front()[0], c.blocks.empty() ? EOT : (c.blocks[0] == 1024 ? STX : SOH));
  }
}

TEST(XmodemSend, PacketBytesWorkedOutByHand) {
  // Data whose CRC is zero: "123456789" has the check value 0x31C3, and appending it (then zeros)
  // leaves a remainder of zero.
  FakeLink f;
  ReceiverPeer peer;
  peer.Attach(*f.line);
  f.line->Feed(Bytes("C"));
  const auto data = test::Hex("31 32 33 34 35 36 37 38 39 31 C3");
  ASSERT_TRUE(f.link.SendBuffer(data.data(), data.size()));
  ASSERT_EQ(peer.packets.size(), 1u);
  // Header by hand: SOH for a 128 byte block, number 1, and its complement 255 - 1 = 0xFE.
  std::vector<uint8_t> expected = test::Hex("01 01 FE 31 32 33 34 35 36 37 38 39 31 C3");
  expected.resize(3 + 128 + 2, 0x00);
  EXPECT_EQ(peer.packets[0], expected);
  EXPECT_EQ(f.line->writes.back(), std::vector<uint8_t>{EOT});
}

TEST(XmodemSend, EachBlockIsSentAtMostFiveTimes) {
  struct Case {
    std::vector<int> replies;
    bool ok;
  } cases[] = {
      {{NAK, NAK, NAK, NAK}, true},         // acknowledged on the fifth send
      {{NAK, NAK, NAK, NAK, NAK}, false},   // never acknowledged
      {{-1, -1, -1, -1, -1}, false},        // no reply at all
      {{'x', -1, NAK, 'C', CAN}, false},    // anything but ACK is no ACK
  };
  for (const auto& c : cases) {
    FakeLink f;
    ReceiverPeer peer;
    // The peer acknowledges once its scripted replies run out, so four NAKs mean success on the
    // fifth send.
    peer.packet_replies.assign(c.replies.begin(), c.replies.end());
    peer.Attach(*f.line);
    f.line->Feed(Bytes("C"));
    const auto data = Pattern(200);
    EXPECT_EQ(f.link.SendBuffer(data.data(), data.size()), c.ok);
    if (c.ok) {
      ASSERT_EQ(peer.packets.size(), 6u);  // block 1 five times, block 2 once
      // A repeat is the same packet byte for byte: a new block number would make the receiver take
      // it as new data.
      for (int i = 1; i < 5; ++i) EXPECT_EQ(peer.packets[static_cast<size_t>(i)], peer.packets[0]);
      EXPECT_EQ(peer.packets[5][1], 2);
      EXPECT_EQ(peer.eots, 1);
    } else {
      EXPECT_EQ(peer.packets.size(), 5u);
      EXPECT_EQ(peer.eots, 0);
      // Giving up is told to the other end with CANs in place of an EOT, which would make it take
      // the part received as the whole.
      EXPECT_EQ(LastWrites(*f.line, 5), CanWrites(5));
    }
  }
}

TEST(XmodemSend, EndsWithAtMostThreeEots) {
  struct Case {
    std::vector<int> replies;
    int eots;
  } cases[] = {{{ACK}, 1}, {{NAK, ACK}, 2}, {{NAK, NAK, NAK}, 3}, {{-1, -1, -1}, 3}};
  for (const auto& c : cases) {
    FakeLink f;
    ReceiverPeer peer;
    peer.eot_replies.assign(c.replies.begin(), c.replies.end());
    peer.Attach(*f.line);
    f.line->Feed(Bytes("C"));
    EXPECT_TRUE(f.link.SendBuffer("abc", 3)) << "the replies to EOT do not matter";
    EXPECT_EQ(peer.eots, c.eots);
  }
}

TEST(XmodemSend, Handshake) {
  struct Case {
    std::vector<uint8_t> input;
    bool ok;
    // Reports of zero made by the handshake itself: one when 'C' comes and one for a lone CAN. In
    // the sixth case 'x' is a miss, CAN takes 'y' with it and restarts the count, 'z' and 'w' are
    // two misses, and 'C' comes in time. Were 'y' counted as well, the third miss would end the
    // handshake.
    int progress_zero_calls;
  } cases[] = {
      {{}, false, 0},                         // silence: three misses
      {Bytes("xyz"), false, 0},               // three bytes that are not 'C'
      {Bytes("xyC"), true, 1},                // two misses, then 'C'
      {{CAN, CAN}, false, 0},                 // the receiver cancels
      {{CAN, 'x', 'C'}, true, 2},             // a single CAN restarts the handshake
      {{'x', CAN, 'y', 'z', 'w', 'C'}, true, 2},  // misses are counted afresh after the restart
      {{'x', 'y', CAN, CAN}, false, 0},
  };
  for (const auto& c : cases) {
    FakeLink f;
    ReceiverPeer peer;
    peer.Attach(*f.line);
    f.line->Feed(c.input);
    int zero_calls = 0;
    f.link.SetProgressCallback([&](unsigned long bytes) {
      // The first block's send also reports 0, as nothing is acknowledged yet; the check for
      // packets keeps that one out.
      if (bytes == 0 && peer.packets.empty()) ++zero_calls;
      return true;
    });
    EXPECT_EQ(f.link.SendBuffer("abc", 3), c.ok);
    EXPECT_EQ(zero_calls, c.progress_zero_calls);
    if (!c.ok) {
      EXPECT_TRUE(f.line->writes.empty()) << "a failed handshake sends nothing, not even CAN";
    }
  }
}

TEST(XmodemSend, CancelFromTheProgressCallback) {
  {
    // During the handshake: five CANs and no packet.
    FakeLink f;
    ReceiverPeer peer;
    peer.Attach(*f.line);
    f.line->Feed(Bytes("C"));
    f.link.SetProgressCallback([](unsigned long) { return false; });
    EXPECT_FALSE(f.link.SendBuffer("abc", 3));
    EXPECT_TRUE(peer.packets.empty());
    EXPECT_EQ(f.line->writes, CanWrites(5));
  }
  {
    // After the first send: the reply is still read, then five CANs.
    FakeLink f;
    ReceiverPeer peer;
    peer.Attach(*f.line);
    f.line->Feed(Bytes("C"));
    int calls = 0;
    // The first call comes from the handshake and lets it go on; the second, after the packet is
    // sent, cancels.
    f.link.SetProgressCallback([&](unsigned long) { return ++calls < 2; });
    const auto data = Pattern(1000);
    EXPECT_FALSE(f.link.SendBuffer(data.data(), data.size()));
    EXPECT_EQ(peer.packets.size(), 1u);
    EXPECT_TRUE(f.line->input.empty()) << "the ACK was read";
    EXPECT_EQ(LastWrites(*f.line, 5), CanWrites(5));
  }
}

TEST(XmodemSend, ProgressReportsAcknowledgedBytesThenTheTotal) {
  FakeLink f;
  ReceiverPeer peer;
  peer.packet_replies = {ACK, NAK};  // block 2 is sent twice
  peer.Attach(*f.line);
  f.line->Feed(Bytes("C"));
  std::vector<unsigned long> reports;
  f.link.SetProgressCallback([&](unsigned long b) {
    reports.push_back(b);
    return true;
  });
  const auto data = Pattern(2348);
  ASSERT_TRUE(f.link.SendBuffer(data.data(), data.size()));
  // Each send, a repeat included, reports what was acknowledged before it. The first 0 is the
  // handshake, the second the first send; 1024 comes twice for the two sends of block 2; 2048,
  // 2176 and 2304 go with the three small blocks. The last report is the true length, 2348, and
  // not the padded 2432.
  EXPECT_EQ(reports, (std::vector<unsigned long>{0, 0, 1024, 1024, 2048, 2176, 2304, 2348}));
}

TEST(XmodemSend, BlockNumbersWrapAfter255) {
  FakeLink f;
  ReceiverPeer peer;
  peer.Attach(*f.line);
  f.line->Feed(Bytes("C"));
  const auto data = Pattern(258 * 1024);
  ASSERT_TRUE(f.link.SendBuffer(data.data(), data.size()));
  ASSERT_EQ(peer.packets.size(), 258u);
  EXPECT_EQ(peer.packets[254][1], 255);
  EXPECT_EQ(peer.packets[254][2], 0);
  // The number is one byte, so 255 + 1 gives 0; the wrap does not go back to 1, where the
  // numbering started.
  EXPECT_EQ(peer.packets[255][1], 0);
  EXPECT_EQ(peer.packets[255][2], 255);
  EXPECT_EQ(peer.packets[256][1], 1);
}

TEST(XmodemSend, FileSourceSendsTheWholeFile) {
  test::TempDir dir;
  const auto data = Pattern(3000);
  test::WriteFileBytes(dir.File("f"), data);
  FakeLink f;
  ReceiverPeer peer;
  peer.Attach(*f.line);
  f.line->Feed(Bytes("C"));
  std::FILE* file = std::fopen(dir.File("f").c_str(), "rb");
  ASSERT_TRUE(file);
  EXPECT_TRUE(f.link.SendFile(file));
  std::fclose(file);
  EXPECT_EQ(f.link.count(), 3000u);
  std::vector<uint8_t> sent;
  // Strips the three header bytes and the two CRC bytes from each packet. The padding of the last
  // block is still in the result, so the comparison covers just the file's own length.
  for (const auto& p : peer.packets) sent.insert(sent.end(), p.begin() + 3, p.end() - 2);
  ASSERT_GE(sent.size(), data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), sent.begin()));
}

// ---- Receiver ----

// A receive whose peer answers each write of the receiver with the next scripted response.
struct ReceiveRun {
  FakeLink f;
  ScriptedPeer peer;
  std::vector<uint8_t> buffer;
  bool ok = false;

  // The whole transfer runs inside the constructor, so the script, the peer and the callback must
  // be in place before ReceiveBuffer. The first response answers the opening 'C'. Bytes the
  // receiver did not write keep the value 0xEE.
  ReceiveRun(std::deque<std::vector<uint8_t>> responses, size_t capacity = 2048,
             std::function<bool(unsigned long)> progress = nullptr) : buffer(capacity, 0xEE) {
    peer.responses = std::move(responses);
    peer.Attach(*f.line);
    f.link.SetProgressCallback(std::move(progress));
    ok = f.link.ReceiveBuffer(buffer.data(), buffer.size());
  }
  std::vector<uint8_t> Received() const {
    return std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<long>(f.link.count()));
  }
  std::vector<uint8_t> Written() const { return f.line->Written(); }
};

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(XmodemReceive, TakesBlocksUntilTwoEots) {
  const auto a = Pattern(128, 1), b = Pattern(100, 2);
  ReceiveRun r({Packet(1, a, 128), Packet(2, b, 128), {EOT}, {EOT}});
  EXPECT_TRUE(r.ok);
  // The first EOT gets a NAK, which asks the sender to say again that it is done; the second gets
  // the ACK. The opening 'C' and one ACK for each block come before.
  EXPECT_EQ(r.Written(), (std::vector<uint8_t>{'C', ACK, ACK, NAK, ACK}));
  std::vector<uint8_t> expected = Join({a, b});
  expected.resize(256, 0x00);  // the padding is stored like data
  EXPECT_EQ(r.Received(), expected);
}

TEST(XmodemReceive, PacketWorkedOutByHand) {
  std::vector<uint8_t> packet = test::Hex("02 01 FE 31 32 33 34 35 36 37 38 39 31 C3");
  packet.resize(3 + 1024 + 2, 0x00);
  ReceiveRun r({packet, {EOT}, {EOT}});
  EXPECT_TRUE(r.ok);
  ASSERT_EQ(r.f.link.count(), 1024u);
  EXPECT_EQ(r.Received()[9], 0x31);
  EXPECT_EQ(r.Received()[10], 0xC3);
}

TEST(XmodemReceive, RepeatedBlockIsAcknowledgedAndKeptOnce) {
  const auto a = Pattern(128, 1), b = Pattern(128, 2);
  // A sender repeats a block when the ACK for it was lost. The receiver knows it by its number,
  // leaves its data out and acknowledges again, as silence or a NAK would only bring the same
  // block once more.
  ReceiveRun r({Packet(1, a, 128), Packet(1, a, 128), Packet(2, b, 128), {EOT}, {EOT}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.Received(), Join({a, b}));
  EXPECT_EQ(r.Written(), (std::vector<uint8_t>{'C', ACK, ACK, ACK, NAK, ACK}));
}

TEST(XmodemReceive, DamagedBlocksAreAskedForAgain) {
  const auto a = Pattern(128, 1), b = Pattern(128, 2);
  auto bad = Packet(2, b, 128);
  bad[50] ^= 1;  // data no longer matches the CRC
  auto bad_pair = Packet(2, b, 128);
  bad_pair[2] = 0;  // number and complement do not add up to 255
  ReceiveRun r({Packet(1, a, 128), bad, bad_pair, Packet(2, b, 128), {EOT}, {EOT}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.Received(), Join({a, b}));
  // Neither damaged packet gets an ACK or moves the expected number on, so block 2 still fits when
  // it arrives whole.
  EXPECT_EQ(r.Written(), (std::vector<uint8_t>{'C', ACK, NAK, NAK, ACK, NAK, ACK}));
}

TEST(XmodemReceive, ErrorsBeforeTheFirstBlockRepeatTheCrcRequest) {
  {
    // Silence: 'C' eleven times in all, then five CANs.
    ReceiveRun r({});
    EXPECT_FALSE(r.ok);
    // Ten silences each bring another 'C'; the eleventh aborts. After the first block the limit is
    // lower, as SixthErrorInARowAborts shows.
    std::vector<uint8_t> expected(11, 'C');
    expected.insert(expected.end(), 5, CAN);
    EXPECT_EQ(r.Written(), expected);
  }
  {
    // A damaged first block is asked for with 'C', not NAK.
    const auto a = Pattern(128);
    auto bad = Packet(1, a, 128);
    bad.back() ^= 0xFF;
    ReceiveRun r({bad, Packet(1, a, 128), {EOT}, {EOT}});
    EXPECT_TRUE(r.ok);
    // Until a block has been taken, 'C' is also what tells the sender to use a CRC; a NAK at that
    // point asks for the older checksum form of XMODEM.
    EXPECT_EQ(r.Written(), (std::vector<uint8_t>{'C', 'C', ACK, NAK, ACK}));
  }
}

TEST(XmodemReceive, SixthErrorInARowAborts) {
  const auto a = Pattern(128, 1), b = Pattern(128, 2);
  auto bad = Packet(2, b, 128);
  bad[10] ^= 0x80;
  // Five errors are each answered with a NAK and the good block then goes through. The sixth gets
  // no NAK: the receiver sends its CANs at once.
  for (int errors : {5, 6}) {
    std::deque<std::vector<uint8_t>> script = {Packet(1, a, 128)};
    for (int i = 0; i < errors; ++i) script.push_back(bad);
    script.push_back(Packet(2, b, 128));
    script.push_back({EOT});
    script.push_back({EOT});
    ReceiveRun r(script);
    EXPECT_EQ(r.ok, errors == 5) << errors;
    if (errors == 6) {
      EXPECT_EQ(r.Written(), Join({{'C', ACK}, std::vector<uint8_t>(5, NAK), std::vector<uint8_t>(5, CAN)}));
      EXPECT_EQ(r.Received(), a);
    }
  }
}

TEST(XmodemReceive, CancelBytes) {
  const auto a = Pattern(128);
  {
    // The EOT is found in the same input, after the lone CAN and the 'x' are skipped.
    ReceiveRun r({Packet(1, a, 128), {CAN, 'x', EOT}, {EOT}});  // a single CAN is ignored
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.Received(), a);
  }
  {
    ReceiveRun r({Packet(1, a, 128), {CAN, CAN}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.Written(), Join({{'C', ACK}, std::vector<uint8_t>(5, CAN)}));
  }
}

TEST(XmodemReceive, OutOfSequenceBlockAborts) {
  const auto a = Pattern(128);
  // After block 1 the receiver accepts block 2 or a repeat of 1. A whole block 3 means that 2 is
  // lost, and a NAK can ask only for the block just sent, so the transfer is given up without one.
  ReceiveRun r({Packet(1, a, 128), Packet(3, a, 128)});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.Written(), Join({{'C', ACK}, std::vector<uint8_t>(5, CAN)}));
}

TEST(XmodemReceive, BufferCapacityBoundsWhatIsTaken) {
  {
    ReceiveRun r({Packet(1, Pattern(1024), 1024), {EOT}, {EOT}}, 1032);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.f.link.count(), 1024u);
  }
  {
    std::deque<std::vector<uint8_t>> script;
    for (int i = 1; i <= 8; ++i) script.push_back(Packet(static_cast<uint8_t>(i), Pattern(128, i), 128));
    script.push_back({EOT});
    script.push_back({EOT});
    ReceiveRun r(script, 1032);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.f.link.count(), 1024u);
  }
  {
    // A ninth small block: its first 8 bytes fill the buffer, the ninth byte is refused.
    std::deque<std::vector<uint8_t>> script;
    for (int i = 1; i <= 9; ++i) script.push_back(Packet(static_cast<uint8_t>(i), Pattern(128, i), 128));
    ReceiveRun r(script, 1032);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.f.link.count(), 1032u);
    // Eight blocks fill 1024 bytes, so index 1031 holds byte 7 of the ninth, the last that fits.
    EXPECT_EQ(r.buffer[1031], Pattern(128, 9)[7]);
    EXPECT_EQ(LastWrites(*r.f.line, 6),
              (std::vector<std::vector<uint8_t>>{{ACK}, {CAN}, {CAN}, {CAN}, {CAN}, {CAN}}));
  }
}

TEST(XmodemReceive, EotFollowedBySilenceEndsTheTransfer) {
  const auto a = Pattern(128);
  ReceiveRun r({Packet(1, a, 128), {EOT}});
  EXPECT_TRUE(r.ok);
  // The NAK for the EOT meets silence, a second NAK does too, and the receiver then acknowledges
  // and keeps the data. A sender that stops after one EOT thus costs no finished transfer.
  EXPECT_EQ(r.Written(), (std::vector<uint8_t>{'C', ACK, NAK, NAK, ACK}));
}

TEST(XmodemReceive, CancelFromTheProgressCallback) {
  const auto a = Pattern(128);
  int calls = 0;
  // The second call, for block 2, cancels. That block is still acknowledged before the CANs go
  // out.
  ReceiveRun r({Packet(1, a, 128), Packet(2, a, 128)}, 2048, [&](unsigned long) { return ++calls < 2; });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.Written(), Join({{'C', ACK, ACK}, std::vector<uint8_t>(5, CAN)}));
}

TEST(XmodemReceive, ProgressCountsReceivedUnits) {
  std::vector<unsigned long> reports;
  ReceiveRun r({Packet(1, Pattern(1024), 1024), Packet(2, Pattern(100), 128), {EOT}, {EOT}}, 2048,
               [&](unsigned long b) {
                 reports.push_back(b);
                 return true;
               });
  EXPECT_TRUE(r.ok);
  // The units of 128 bytes count whole: 1024 + 128 = 1152, though the second block has 100 bytes
  // of data. The two EOTs report the unchanged count, one call each.
  EXPECT_EQ(reports, (std::vector<unsigned long>{1024, 1152, 1152, 1152}));
}

TEST(XmodemReceive, EndlessNoiseCannotHoldTheReceiver) {
  const auto a = Pattern(128);
  // Bytes that keep coming hold off any time-out, so the receiver needs a bound on the noise it
  // skips. 0x55 starts no packet, and block 1 was taken before.
  ReceiveRun r({Packet(1, a, 128), std::vector<uint8_t>(40000, 0x55)});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.Received(), a);
}

TEST(XmodemReceive, FileSinkStopsAtItsLimit) {
  test::TempDir dir;
  std::FILE* file = std::fopen(dir.File("out").c_str(), "wb");
  ASSERT_TRUE(file);
  FakeLink f;
  ScriptedPeer peer;
  for (int i = 1; i <= 3; ++i) peer.responses.push_back(Packet(static_cast<uint8_t>(i), Pattern(128, i), 128));
  peer.Attach(*f.line);
  // Two blocks make 256 bytes; 44 of the third fit under 300, and the next byte is refused.
  EXPECT_FALSE(f.link.ReceiveFile(file, 300));
  // Closing flushes the stream's buffer, so it must come before the file is read back.
  std::fclose(file);
  const auto got = test::ReadFileBytes(dir.File("out"));
  ASSERT_EQ(got.size(), 300u) << "what arrived before the limit stays in the file";
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 128, Pattern(128, 1).begin()));
}

}  // namespace
}  // namespace kestro::link
