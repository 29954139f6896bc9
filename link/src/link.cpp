// The device link library: serial link, XMODEM-1K with CRC-16, device search, console commands, and
// (built with KESTRO_LINK_FORM_KVFUTIL, KESTRO_LINK_FORM_KESTROUTIL or KESTRO_LINK_FORM_LIBRARY44)
// the exported link functions of the shared libraries.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/link/device_link.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/platform/regular_file_stream.h"
#include "kestro/platform/serial_port.h"

namespace kestro::link {
namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kBaud = 115200;
// The read time-out of every port that the search opens, so it also paces the transfers and
// queries that follow on that port: each silent read costs up to this long.
constexpr unsigned long kSearchTimeoutMs = 1000;
constexpr unsigned long kBreakMs = 10;
constexpr unsigned long kReplyPauseMs = 10;
constexpr int kReplyReads = 10;
constexpr int kSendsPerBlock = 5;
// The end-of-transfer byte goes out at most this many times. The receiver in this library answers
// the first one with NAK and acknowledges only after the second.
constexpr int kEndOfTransferTries = 3;
constexpr int kHandshakeMisses = 3;
// The receiver writes 'C' once on entry and again after each of the first ten errors. The eleventh
// error with no block accepted ends the transfer.
constexpr int kReceiveStartErrors = 11;
// Errors in a row once a block has been accepted: five are answered with NAK and the sixth aborts.
// An accepted block sets the count back to 0.
constexpr int kReceiveErrors = 5;
constexpr unsigned long kDrainTimeoutMs = 100;
constexpr unsigned long kRebootWindowMs = 10000;
constexpr int kQueryTries = 2;
// Must stay below kReplyBuffer, since Query puts a terminating zero after the bytes it read.
constexpr unsigned long kReplyRead = 33;
constexpr size_t kReplyBuffer = 36;

// Bounds on loops that only input from the remote keeps going, so that a remote that floods the line
// cannot hold a call forever. An honest peer never comes near them.
constexpr unsigned long kPurgeLimit = 64 * 1024;
// 1029 is the longest packet: 3 header bytes, 1024 data bytes and 2 CRC bytes. This limit is
// therefore four full packets, and kIgnoredLimit is two.
constexpr unsigned long kDrainLimit = 4 * 1029;
constexpr unsigned long kIgnoredLimit = 2 * 1029;
constexpr int kHandshakeRounds = 10;
// A sender repeats a block only when our ACK was lost: at most a few times (we send each block at
// most kSendsPerBlock times). More repeats of one block in a row end the transfer.
constexpr int kRepeatLimit = 2 * kSendsPerBlock;

}  // namespace

// ---- CSerialLink ----

CSerialLink::CSerialLink(std::shared_ptr<platform::ISerialPorts> ports, int time_scale)
    : ports_(std::move(ports)), time_scale_(time_scale) {}

CSerialLink::~CSerialLink() {
  if (IsOpen()) {
    Purge(0);
    Close();
  }
}

// Scales a wait to a percentage, taken from the ports when time_scale_ is negative. Dividing
// before multiplying keeps large values from overflowing: 250 ms at 30 gives 2 * 30 + 50 * 30 /
// 100 = 75. A wait that would round down to 0 becomes 1 (10 ms at 5 percent), because 0 means no
// wait; only a scale of 0 removes waits altogether.
unsigned long CSerialLink::Scaled(unsigned long ms) const {
  const unsigned scale = time_scale_ >= 0 ? static_cast<unsigned>(time_scale_) : ports_->TimeScalePercent();
  if (scale >= 100 || ms == 0) return ms;
  if (scale == 0) return 0;
  const unsigned long v = ms / 100 * scale + ms % 100 * scale / 100;
  return v ? v : 1;
}

void CSerialLink::SleepMs(unsigned long ms) const {
  const unsigned long real = Scaled(ms);
  if (real) std::this_thread::sleep_for(std::chrono::milliseconds(real));
}

// On failure OpenFailed tells Search which status to record: true when the port could not be
// opened, false when it opened but refused its settings or the time-out. An already open link is
// refused without touching that flag.
bool CSerialLink::Open(int port_index, unsigned long timeout_ms) {
  if (IsOpen()) return false;
  open_failed_ = false;
  if (port_index < 0 || port_index >= kPortSlots) {
    open_failed_ = true;
    return false;
  }
  platform::SerialOpenResult result = platform::SerialOpenResult::kNotFound;
  port_ = ports_->Open(port_index, kBaud, &result);
  if (!port_) {
    // Every result but kSetupFailed, "not found" included, counts as a port that cannot be opened.
    open_failed_ = result != platform::SerialOpenResult::kSetupFailed;
    return false;
  }
  if (!SetTimeout(timeout_ms, nullptr)) {
    port_.reset();
    return false;
  }
  // Set only once the port is fully usable, so a failed attempt leaves the index of the last good
  // one.
  port_index_ = port_index;
  return true;
}

bool CSerialLink::Close() {
  if (!IsOpen()) return false;
  port_.reset();
  return true;
}

// Keeps the unscaled value in timeout_, so that a caller can pass `previous` back later without
// the scale being applied twice. timeout_ changes only when the port accepts the new value.
bool CSerialLink::SetTimeout(unsigned long ms, unsigned long* previous) {
  if (!IsOpen()) return false;
  if (previous) *previous = timeout_;
  const unsigned long real = Scaled(ms);
  const unsigned t = real > UINT_MAX ? UINT_MAX : static_cast<unsigned>(real);
  if (!port_->SetTimeouts(t, t)) return false;
  timeout_ = ms;
  return true;
}

// Reads and discards until a read brings nothing or the limit is reached. Chunk 1 takes single
// bytes, which waits for the line to fall silent for a whole time-out, and has the smaller limit;
// larger chunks are cut to the scratch buffer.
void CSerialLink::Drain(unsigned long chunk) {
  uint8_t scratch[128];
  if (chunk > sizeof scratch) chunk = sizeof scratch;
  const unsigned long limit = chunk == 1 ? kDrainLimit : kPurgeLimit;
  unsigned long total = 0;
  while (total < limit) {
    size_t got = 0;
    port_->Read(scratch, chunk, &got);
    if (got == 0) break;
    total += got;
  }
}

// Discards input under a temporary time-out and then puts the previous one back. True means that
// the drain ran, not that the line is silent: it may have stopped at its limit.
bool CSerialLink::Purge(unsigned long ms) {
  if (!IsOpen()) return false;
  unsigned long previous = 0;
  if (!SetTimeout(ms, &previous)) return false;
  Drain(128);
  SetTimeout(previous, nullptr);
  return true;
}

// True only when all n bytes arrived. A short read gives false but still reports its count in
// `got`, which Query relies on, as replies are usually shorter than what it asks for.
bool CSerialLink::Read(void* buffer, unsigned long n, unsigned long* got) {
  if (got) *got = 0;
  if (!IsOpen()) return false;
  size_t moved = 0;
  const bool ok = port_->Read(buffer, n, &moved);
  if (got) *got = moved;
  return ok && moved == n;
}

bool CSerialLink::Write(const void* buffer, unsigned long n, unsigned long* written) {
  if (written) *written = 0;
  if (!IsOpen()) return false;
  size_t moved = 0;
  const bool ok = port_->Write(buffer, n, &moved);
  if (written) *written = moved;
  return ok && moved == n;
}

// Returns 0 to 255, or -1 when nothing came, so that a received 0x00 or 0xFF cannot be mistaken
// for silence.
int CSerialLink::ReadByte() {
  uint8_t b = 0;
  unsigned long got = 0;
  if (!Read(&b, 1, &got) || got != 1) return -1;
  return b;
}

bool CSerialLink::SendBreak(unsigned long ms) {
  if (!IsOpen()) return false;
  const unsigned long real = Scaled(ms);
  return port_->SendBreak(real > UINT_MAX ? UINT_MAX : static_cast<unsigned>(real));
}

bool CSerialLink::Cancel() {
  if (!IsOpen()) return false;
  bool ok = true;
  // Write stands before `&& ok` so that all five bytes are attempted even after one fails. Two
  // CANs in a row are what this library's own sender and receiver take as a cancel, so spares
  // remain if some are lost.
  for (int i = 0; i < 5; ++i) ok = Write(&kCAN, 1, nullptr) && ok;
  return ok;
}

// Counts up to the first slot that is not found, so a gap ends the count: with slots 0, 1 and 3
// present the result is 2. A port that exists but cannot be opened still counts.
short CSerialLink::CountPorts() {
  ports_->Refresh();
  for (int i = 0; i < kPortSlots; ++i) {
    if (ports_->Probe(i) == platform::SerialOpenResult::kNotFound) return static_cast<short>(i);
  }
  return kPortSlots;
}

bool CSerialLink::ReportProgress(unsigned long bytes) { return progress_ ? progress_(bytes) : true; }

// ---- Sources and sinks ----

int CSerialLink::MemorySource(CSerialLink& link) {
  // count_ is both the read position and the number of bytes taken, which is why each set-up must
  // reset it before the transfer.
  if (link.count_ >= link.length_) return -1;
  return link.send_buffer_[link.count_++];
}

// Reads to the end of the file and not to length_, which for files only decides the block sizes in
// XmodemSend.
int CSerialLink::FileSource(CSerialLink& link) {
  const int c = std::fgetc(link.file_);
  if (c == EOF) return -1;
  ++link.count_;
  return c;
}

// A full buffer returns false, which makes the receiver abort rather than cut the data short.
// XMODEM carries no length, so padding in the last block is stored and counted like data.
bool CSerialLink::MemorySink(CSerialLink& link, uint8_t byte) {
  if (link.count_ >= link.length_) return false;
  link.receive_buffer_[link.count_++] = byte;
  return true;
}

bool CSerialLink::FileSink(CSerialLink& link, uint8_t byte) {
  if (link.count_ >= link.length_) return false;
  ++link.count_;
  return std::fputc(byte, link.file_) != EOF;
}

// ---- Transfer set-ups ----

bool CSerialLink::SendBuffer(const void* data, unsigned long length) {
  if (!data && length) return false;
  // The set-up functions share one set of members (source or sink, buffer or file, length_,
  // count_), so each fills in what its callback uses before starting. The pointers are borrowed
  // and must stay valid until the transfer returns.
  source_ = MemorySource;
  send_buffer_ = static_cast<const uint8_t*>(data);
  length_ = length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
  count_ = 0;
  return XmodemSend();
}

bool CSerialLink::SendFile(std::FILE* file) {
  if (!file) return false;
  struct stat st;
  // The size is needed before the first block, to choose between 128 and 1024 byte blocks.
  if (::fstat(fileno(file), &st) != 0 || st.st_size < 0) return false;
  source_ = FileSource;
  file_ = file;
  length_ = static_cast<uint64_t>(st.st_size) > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(st.st_size);
  count_ = 0;
  return XmodemSend();
}

bool CSerialLink::ReceiveBuffer(void* buffer, unsigned long capacity) {
  if (!buffer && capacity) return false;
  sink_ = MemorySink;
  receive_buffer_ = static_cast<uint8_t*>(buffer);
  length_ = capacity > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(capacity);
  count_ = 0;
  return XmodemReceive();
}

bool CSerialLink::ReceiveFile(std::FILE* file, unsigned long limit) {
  if (!file) return false;
  sink_ = FileSink;
  file_ = file;
  length_ = limit > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(limit);
  count_ = 0;
  return XmodemReceive();
}

// ---- XMODEM sender ----

bool CSerialLink::XmodemSend() {
  // Runs in three stages: the handshake, the blocks with their resends, then the end-of-transfer
  // byte. A cancel or a failed block goes to the common exit that sends CAN; a failed handshake
  // returns without sending anything.
  if (!IsOpen() || !source_) return false;
  bool cancelled = false;

  // Handshake: wait for the receiver's 'C'. Three misses in a row end it before anything was sent;
  // so does CAN CAN. A single CAN restarts it.
  for (int round = 0;; ++round) {
    if (round >= kHandshakeRounds) return false;
    int misses = 0;
    int got = -1;
    while (got < 0) {
      // Silence and unexpected bytes both count as misses, so a noisy line ends the wait as surely
      // as a dead one.
      const int b = ReadByte();
      if (b == kCRC || b == kCAN) {
        got = b;
      } else if (++misses >= kHandshakeMisses) {
        return false;
      }
    }
    // This read consumes the byte after a lone CAN whatever it is. The next round then waits for a
    // fresh 'C'.
    if (got == kCAN && ReadByte() == kCAN) return false;
    if (!ReportProgress(0)) {
      cancelled = true;
      break;
    }
    if (got == kCRC) break;
  }

  bool failed = false;
  if (!cancelled) {
    // The length in 128-byte units, rounded up, computed in 64 bits because adding 127 could
    // overflow 32. 896 bytes give 7 units and start with 128-byte blocks; 897 bytes give 8 and
    // start with a 1024-byte block.
    const uint32_t units = static_cast<uint32_t>((static_cast<uint64_t>(length_) + 127) / 128);
    size_t block = units < 8 ? 128 : 1024;
    uint8_t number = 1;
    uint32_t units_acked = 0;
    bool end = false;
    for (;;) {
      size_t filled = 0;
      while (!end && filled < block) {
        const int v = source_(*this);
        if (v < 0) {
          end = true;
        } else {
          packet_[3 + filled++] = static_cast<uint8_t>(v);
        }
      }
      // Data that ends exactly on a block boundary gets here. With 256 bytes, two full blocks go
      // out before the source reports its end, and the third pass finds nothing, so no block of
      // pure padding is sent. Empty data gets here at once.
      if (filled == 0) break;  // only padding left: the data is complete
      std::memset(packet_ + 3 + filled, 0, block - filled);
      packet_[0] = block == 1024 ? kSTX : kSOH;
      packet_[1] = number;
      packet_[2] = static_cast<uint8_t>(255 - number);
      const uint16_t crc = Crc16(packet_ + 3, block);
      // High byte first, as the receiver reads it with ReadBE16.
      packet_[3 + block] = static_cast<uint8_t>(crc >> 8);
      packet_[4 + block] = static_cast<uint8_t>(crc);

      bool acked = false;
      for (int sends = 1;; ++sends) {
        // Drops whatever already waits on the line, so that an old reply or a leftover 'C' is not
        // read as the answer to this block.
        Purge(0);
        Write(packet_, static_cast<unsigned long>(block + 5), nullptr);
        // A cancel does not cut the block off: the reply is still awaited, and the checks below
        // then end the transfer without a resend.
        if (!ReportProgress(static_cast<unsigned long>(units_acked) * 128)) cancelled = true;
        int reply = -1;
        // The first byte of any kind ends the wait. Anything but ACK, or ten empty reads, leads to
        // a resend until the block has been sent kSendsPerBlock times.
        for (int r = 0; r < kReplyReads && reply < 0; ++r) {
          reply = ReadByte();
          if (reply < 0 && r + 1 < kReplyReads) SleepMs(kReplyPauseMs);
        }
        if (reply == kACK) {
          acked = true;
          break;
        }
        if (cancelled || sends >= kSendsPerBlock) break;
      }

      // Wraps from 255 to 0, as the receiver expects.
      ++number;
      units_acked += block == 1024 ? 8 : 1;
      // Falls back to small blocks when fewer than 8 units remain, to limit padding. 1300 bytes
      // are 11 units: one 1024-byte block leaves 3, which go out as three 128-byte blocks. The
      // first test keeps the unsigned subtraction from wrapping when more was sent than length_
      // promised.
      if (block == 1024 && (units_acked >= units || units - units_acked < 8)) block = 128;
      if (!acked) failed = true;
      if (cancelled || failed || end) break;
    }
  }

  if (cancelled || failed) {
    Cancel();
    return false;
  }
  // Every block has been acknowledged by now, so a missing ACK for the end byte does not turn the
  // transfer into a failure.
  for (int i = 0; i < kEndOfTransferTries; ++i) {
    Write(&kEOT, 1, nullptr);
    if (ReadByte() == kACK) break;
  }
  // Earlier reports are multiples of 128; this one gives the exact byte count. Its result is
  // ignored because nothing is left to cancel.
  ReportProgress(count_);
  return true;
}

// ---- XMODEM receiver ----

bool CSerialLink::XmodemReceive() {
  // Each pass of the loop handles one header byte and what belongs to it. Problems worth a retry
  // set `error` and go through error_step; those that cannot be repaired set `aborted`. Both
  // `aborted` and `cancelled` win over `done` at the end.
  if (!IsOpen() || !sink_) return false;
  Purge(0);
  Write(&kCRC, 1, nullptr);

  // Starting at 0 makes block 1 the first one expected.
  uint8_t last = 0;
  bool any_accepted = false;
  uint32_t units = 0;
  int errors = 0;
  int start_errors = 0;
  int repeats = 0;
  unsigned long ignored = 0;
  bool aborted = false, cancelled = false, done = false;

  // Asks for a repeat. Until a block has been accepted the sender may still be waiting for its
  // start, so 'C' is repeated; afterwards NAK requests the block again.
  auto error_step = [&]() {
    if (!any_accepted) {
      if (++start_errors >= kReceiveStartErrors) {
        aborted = true;
      } else {
        Write(&kCRC, 1, nullptr);
      }
      return;
    }
    if (++errors > kReceiveErrors) {
      aborted = true;
      return;
    }
    unsigned long previous = 0;
    SetTimeout(kDrainTimeoutMs, &previous);
    // Lets the rest of the damaged block run out before the NAK. Otherwise its remaining bytes
    // would be read as headers, and the resent block would arrive behind them.
    Drain(1);
    SetTimeout(previous, nullptr);
    Write(&kNAK, 1, nullptr);
  };

  while (!done && !aborted && !cancelled) {
    bool error = false;
    const int header = ReadByte();
    if (header < 0) {
      error = true;
    } else if (header == kSOH || header == kSTX) {
      ignored = 0;
      const size_t size = header == kSOH ? 128 : 1024;
      const int number = ReadByte();
      const int complement = number < 0 ? -1 : ReadByte();
      // The complement guards the block number: 5 must come with 250. A number damaged on the line
      // is thus retried and not mistaken for a lost block.
      if (number < 0 || complement < 0 || number + complement != 255) {
        error = true;
      } else if (number == ((last + 1) & 0xFF)) {
        unsigned long got = 0;
        // Reads data and CRC together, to the same offset in packet_ that the sender uses. A short
        // read counts as an error like a wrong CRC.
        if (!Read(packet_ + 3, static_cast<unsigned long>(size + 2), &got)) {
          error = true;
        } else if (Crc16(packet_ + 3, size) != ReadBE16(packet_ + 3 + size)) {
          error = true;
        } else {
          // The ACK goes out before the bytes are stored. When the sink then refuses one, the
          // sender learns of it from the CANs at the end.
          Write(&kACK, 1, nullptr);
          errors = 0;
          repeats = 0;
          units += size == 1024 ? 8 : 1;
          last = static_cast<uint8_t>(number);
          any_accepted = true;
          for (size_t i = 0; i < size; ++i) {
            if (!sink_(*this, packet_[3 + i])) {
              aborted = true;
              break;
            }
          }
        }
      } else if (number == last) {
        // The sender missed our ACK and repeats the block: acknowledge it again, keep it once.
        if (++repeats > kRepeatLimit) {
          aborted = true;
        } else {
          // The body of the repeated block has not been read, so what has arrived of it is dropped
          // before the ACK.
          Purge(0);
          Write(&kACK, 1, nullptr);
        }
      } else {
        // Any other number means that a block was lost after its predecessor was acknowledged. The
        // sender will not go back that far, so the transfer cannot go on.
        aborted = true;
      }
    } else if (header == kEOT) {
      ignored = 0;
      // One end byte could be line noise, so it is refused once and must come again. A different
      // byte means the transfer is still running.
      Write(&kNAK, 1, nullptr);
      const int next = ReadByte();
      if (next == kEOT) {
        done = true;
      } else if (next >= 0) {
        error = true;
      } else {
        // Silence after the NAK counts as an error and is then taken as the end, unless that error
        // reaches its limit and sets `aborted`.
        error_step();
        done = true;
      }
    } else if (header == kCAN) {
      // CAN CAN cancels; a lone CAN is noise and counts with the other ignored bytes.
      const int next = ReadByte();
      if (next == kCAN) {
        aborted = true;
      } else if ((ignored += next < 0 ? 1 : 2) > kIgnoredLimit) {
        ignored = 0;
        error = true;
      }
    } else if (++ignored > kIgnoredLimit) {
      ignored = 0;
      error = true;
    }
    if (error && !aborted) error_step();
    // Runs on every pass, also after time-outs and ignored bytes, so the callback can cancel while
    // nothing is arriving.
    if (!aborted && !ReportProgress(static_cast<unsigned long>(units) * 128)) cancelled = true;
  }

  if (aborted || cancelled) {
    Cancel();
    return false;
  }
  // Answers the final end byte, which the loop left unacknowledged.
  Write(&kACK, 1, nullptr);
  ReportProgress(count_);
  return true;
}

// ---- Reply parsers ----

bool ParseKVFInfoReply(const char* reply, KVFInfo* info) {
  if (!reply || !info) return false;
  int flag = 0;
  // The variables start from the present values, so that a field the reply does not reach keeps
  // its old value.
  long size = static_cast<long>(info->size);
  int f[6] = {info->year, info->month, info->day, info->hour, info->minute, info->second};
  // The widths split digits that stand together: a time of 143005 gives 14, 30 and 5.
  const int n = std::sscanf(reply, "%d %ld %4d%2d%2d %2d%2d%2d\n", &flag, &size, &f[0], &f[1], &f[2],
                            &f[3], &f[4], &f[5]);
  // Keeps the highest count over all attempts of a query, because values from an earlier, longer
  // reply remain in *info after a shorter one.
  if (n > info->fields) info->fields = n;
  if (n >= 2) info->size = static_cast<uint32_t>(static_cast<unsigned long>(size));
  int* const out[6] = {&info->year, &info->month, &info->day, &info->hour, &info->minute, &info->second};
  for (int i = 0; i < 6; ++i) {
    // Flag and size are conversions 1 and 2, so entry i of the date and time is present from 3 + i
    // conversions on.
    if (n >= 3 + i) *out[i] = f[i];
  }
  if (n != 8) return false;
  // Set only from a complete reply, but before the range check: a full reply with an impossible
  // date still sets it while the function returns false.
  info->modified = flag != 0;
  return info->year >= 1900 && info->month >= 1 && info->month <= 12 && info->day >= 1 &&
         info->day <= 31 && info->hour >= 0 && info->hour <= 23 && info->minute >= 0 &&
         info->minute <= 59 && info->second >= 0 && info->second <= 59;
}

// A reply with only the first word updates that word and still returns false, so Query asks again.
// `fields` keeps the best count of all attempts, which tells the exported wrapper what it may copy
// out.
bool ParseCapabilitiesReply(const char* reply, uint32_t* capability1, uint32_t* capability2, int* fields) {
  if (!reply || !capability1 || !capability2) return false;
  unsigned long a = *capability1, b = *capability2;
  const int n = std::sscanf(reply, "cap:0x%lx 0x%lx\n", &a, &b);
  if (fields && n > *fields) *fields = n;
  if (n >= 1) *capability1 = static_cast<uint32_t>(a);
  if (n >= 2) *capability2 = static_cast<uint32_t>(b);
  return n == 2;
}

bool ParseCapableReply(const char* reply, uint32_t* capable, int* fields) {
  if (!reply || !capable) return false;
  unsigned long a = *capable;
  const int n = std::sscanf(reply, "capable:0x%lx\n", &a);
  if (fields && n > *fields) *fields = n;
  if (n >= 1) *capable = static_cast<uint32_t>(a);
  return n == 1;
}

// The whole reply must be exactly these three characters; even a line end after them makes the
// answer no.
bool IsYesReply(const char* reply) { return reply && std::strcmp(reply, "yes") == 0; }

bool FormatItemCommand(const char* prefix, const char* item, char* out, std::size_t size) {
  if (!prefix || !item || !out || size == 0) return false;
  // The scan stops at `size`, so an overlong item is not read to its end; it then fails the length
  // check below.
  const size_t item_length = strnlen(item, size);
  for (size_t i = 0; i < item_length; ++i) {
    const unsigned char c = static_cast<unsigned char>(item[i]);
    // The console command ends at a carriage return, so one inside the item would split it into
    // two commands.
    if (c < 0x20 || c == 0x7F) return false;
  }
  // The command, its carriage return and the terminating zero must fit.
  if (std::strlen(prefix) + item_length + 2 > size) return false;
  std::snprintf(out, size, "%s%s\r", prefix, item);
  return true;
}

// ---- DeviceLink ----

DeviceLink::DeviceLink(LinkForm form, std::shared_ptr<platform::ISerialPorts> ports, int time_scale)
    : form_(form),
      link_(ports ? std::move(ports) : std::make_shared<platform::SystemSerialPorts>(), time_scale) {}

DeviceLink::~DeviceLink() = default;

bool DeviceLink::FindDevice(const std::atomic<bool>* stop) {
  const auto call = Enter();
  return call && Search(stop);
}

// Takes no lock: the caller must already hold the one from Enter. On success the port stays open
// for the caller's command, and closing it is the caller's job.
bool DeviceLink::Search(const std::atomic<bool>* stop) {
  auto stopped = [stop] { return stop && stop->load(); };
  // Ports are counted once and the count is kept; only a count of 0 is tried again at the next
  // search.
  if (port_count_ == 0) {
    port_count_ = link_.CountPorts();
    if (port_count_ == 0) return false;
  }
  if (current_port_ < 0 || current_port_ >= port_count_) current_port_ = 0;
  // Tries each port at most once, starting where the last search succeeded, since current_port_
  // does not move on success. With 3 ports and a start at 2 the order is 2, 0, 1.
  for (int round = 0; round < port_count_ && !stopped(); ++round) {
    if (link_.IsOpen()) {
      // A port that an earlier call left open is probed again instead of reopened, and the index
      // follows it so that the status lands in the right slot.
      current_port_ = link_.port_index();
    } else {
      link_.Open(current_port_, kSearchTimeoutMs);
    }
    if (!link_.IsOpen()) {
      status_[current_port_] = link_.OpenFailed() ? ConnectPortUnavailable : ConnectPortSetupFailed;
      current_port_ = (current_port_ + 1) % port_count_;
      continue;
    }
    status_[current_port_] = ConnectPortOpened;
    link_.Purge(0);
    // A remote at its console answers the break with '!'. The purge before it matters because only
    // the first byte is looked at.
    link_.SendBreak(kBreakMs);
    if (link_.ReadByte() == '!') return true;
    link_.Cancel();
    link_.Close();
    current_port_ = (current_port_ + 1) % port_count_;
  }
  return false;
}

// The callers ignore the result: a command that did not get through shows as a missing reply or a
// failed transfer.
bool DeviceLink::WriteCommand(const char* command) {
  const unsigned long length = static_cast<unsigned long>(std::strlen(command));
  return link_.Write(command, length, nullptr);
}

bool DeviceLink::Query(const char* command, const std::function<bool(const char*)>& parse) {
  char reply[kReplyBuffer];
  for (int attempt = 0; attempt < kQueryTries; ++attempt) {
    link_.Purge(0);
    WriteCommand(command);
    unsigned long got = 0;
    // Asks for more than most replies hold, so this read normally ends short at its time-out, and
    // only `got` says what came.
    link_.Read(reply, kReplyRead, &got);
    if (got > kReplyRead) got = kReplyRead;
    // In forms without parse_long_replies, a reply of 32 or 33 bytes is treated as empty, which
    // fails the parse and uses up one of the two attempts.
    if (!form_.parse_long_replies && got >= 32) got = 0;
    reply[got] = '\0';
    if (parse(reply)) return true;
  }
  return false;
}

int DeviceLink::GetKVFInfo(KVFInfo* info) {
  const auto call = Enter();
  if (!call) return kLinkBusy;
  KVFInfo scratch;
  if (!info) info = &scratch;
  if (!Search()) return 1;
  const bool ok = Query("q kvf\r", [info](const char* reply) { return ParseKVFInfoReply(reply, info); });
  link_.Close();
  return ok ? 0 : 2;
}

int DeviceLink::GetCapabilities(const char* item, uint32_t* capability1, uint32_t* capability2,
                                int* fields) {
  const auto call = Enter();
  if (!call) return kLinkBusy;
  char command[kReplyBuffer];
  if (!FormatItemCommand("cap ", item, command, sizeof command)) return 2;
  uint32_t scratch1 = 0, scratch2 = 0;
  if (!capability1) capability1 = &scratch1;
  if (!capability2) capability2 = &scratch2;
  if (!Search()) return 1;
  const bool ok = Query(command, [&](const char* reply) {
    return ParseCapabilitiesReply(reply, capability1, capability2, fields);
  });
  link_.Close();
  return ok ? 0 : 2;
}

int DeviceLink::GetCapCapabilities(const char* item, uint32_t* capable, int* fields) {
  const auto call = Enter();
  if (!call) return kLinkBusy;
  char command[kReplyBuffer];
  if (!FormatItemCommand("possible ", item, command, sizeof command)) return 2;
  uint32_t scratch = 0;
  if (!capable) capable = &scratch;
  if (!Search()) return 1;
  const bool ok =
      Query(command, [&](const char* reply) { return ParseCapableReply(reply, capable, fields); });
  link_.Close();
  return ok ? 0 : 2;
}

bool DeviceLink::CompressCapable() {
  const auto call = Enter();
  if (!call) return false;
  if (!Search()) return false;
  const bool yes = Query("comp seg\r", IsYesReply);
  // After a yes the port stays open, and the next call's Search picks it up. That is why the
  // transfer functions close the link even when they fail before searching.
  if (!yes) link_.Close();
  return yes;
}

int DeviceLink::DownloadKVF(const char* path, const Progress& progress) {
  const auto call = Enter();
  if (!call) return kLinkBusy;
  // Only a plain file counts (opened without blocking, so that a pipe's name cannot hold the call).
  uint64_t size = 0;
  const platform::FileStream file = path ? platform::OpenRegularStream(path, &size) : nullptr;
  // The transfer counts bytes in 32 bits, so a larger file is refused here rather than sent with a
  // clamped length.
  if (!file || size > UINT32_MAX) {
    link_.Close();
    return 3;
  }
  const int result = Transfer("dl kvf\r", progress, [&] { return link_.SendFile(file.get()); });
  link_.Close();
  return result;
}

int DeviceLink::DownloadKVF(const uint8_t* data, size_t size, const Progress& progress) {
  const auto call = Enter();
  if (!call) return kLinkBusy;
  if ((!data && size) || size > UINT32_MAX) {
    link_.Close();
    return 3;
  }
  const int result = Transfer("dl kvf\r", progress, [&] { return link_.SendBuffer(data, size); });
  link_.Close();
  return result;
}

int DeviceLink::UploadKVF(const char* path, const Progress& progress) {
  const auto call = Enter();
  if (!call) return kLinkBusy;
  if (!path || !*path) {
    link_.Close();
    return 3;
  }
  // The received data goes to a temporary file beside the target, renamed over it at the end, so the
  // target never holds a torn write. Like the file it stands for, the target holds what arrived also
  // after a failed transfer; local writes that failed (a full disk) leave the old target whole.
  platform::AtomicFileWriter writer(path);
  std::FILE* file = writer.stream();
  if (!file) {
    writer.Abandon();
    link_.Close();
    return 3;
  }
  int result = Transfer("ul kvf\r", progress,
                        [&] { return link_.ReceiveFile(file, kMaxConfigurationSize); });
  // Commit runs whatever Transfer returned. Its failure only turns a 0 into 2, so an earlier 1 or
  // 2 stands.
  if (!writer.Commit() && result == 0) result = 2;
  link_.Close();
  return result;
}

// Shared course of the configuration transfers: report phase 1, search, send the command, then let
// `move` run XMODEM. The caller closes the port. The result of the phase 1 report is ignored, so
// only phase 2 can cancel.
int DeviceLink::Transfer(const char* command, const Progress& progress, const std::function<bool()>& move) {
  if (progress) progress(1, 0);
  if (!Search()) return 1;
  // Must come before the command: the remote's opening 'C' may follow it at once, and a later
  // purge could discard it.
  link_.Purge(0);
  WriteCommand(command);
  link_.SetProgressCallback([&progress](unsigned long bytes) { return !progress || progress(2, bytes); });
  const bool moved = move();
  // The callback refers to this call's `progress`, so it must not outlive the call.
  link_.SetProgressCallback(nullptr);
  return moved ? 0 : 2;
}

int DeviceLink::LearnIR(void* code, int value) {
  const auto call = Enter();
  if (!call) return kLinkBusy;
  if (!code) return 2;
  if (!Search()) return 1;
  char command[kReplyBuffer];
  std::snprintf(command, sizeof command, "irlearn %d\r", value);
  link_.Purge(0);
  WriteCommand(command);
  // The form's capacity is used as the buffer size, so the caller's buffer must really be that
  // large.
  const bool ok = link_.ReceiveBuffer(code, form_.learn_capacity);
  const unsigned long received = link_.count();
  link_.Close();
  if (!ok) return 2;
  const auto* record = static_cast<const uint8_t*>(code);
  // The two counts lie in bytes 4 to 7, so they may be read only once 8 bytes have arrived.
  if (received < 8) return 2;
  const unsigned long pairs = static_cast<unsigned long>(ReadBE16(record + 4)) + ReadBE16(record + 6);
  if (pairs == 0) return 2;
  // Counts that claim more burst pairs than arrived describe a damaged code.
  if (8 + 4 * pairs > received) return 2;
  return 0;
}

int DeviceLink::SendIRStart(const void* code) {
  const auto call = Enter();
  if (!call) return kLinkBusy;
  if (!code) return 2;
  const auto* record = static_cast<const uint8_t*>(code);
  const unsigned long pairs = static_cast<unsigned long>(ReadBE16(record + 4)) + ReadBE16(record + 6);
  // Bounds what is read from the caller's memory to 8 + 4 * 256 = 1032 bytes, as the length comes
  // from the record itself.
  if (pairs > 256) return 2;
  if (!Search()) return 1;
  link_.Purge(0);
  WriteCommand("irstart\r");
  // On failure sending_ is not set, so the link is not held; the port stays open and the next
  // Search reuses it.
  if (!link_.SendBuffer(code, 8 + 4 * pairs)) return 2;
  sending_ = true;
  return 0;
}

int DeviceLink::SendChStart(const void* buffer) {
  const auto call = Enter();
  if (!call) return kLinkBusy;
  if (!buffer) return 2;
  const auto* record = static_cast<const uint8_t*>(buffer);
  // The two leading bytes shift the counts to offsets 6 and 8 and the fixed part to 10 bytes.
  const unsigned long pairs = static_cast<unsigned long>(ReadBE16(record + 6)) + ReadBE16(record + 8);
  if (pairs > 256) return 2;
  if (!Search()) return 1;
  link_.Purge(0);
  WriteCommand("chstart\r");
  if (!link_.SendBuffer(buffer, 10 + 4 * pairs)) return 2;
  sending_ = true;
  return 0;
}

int DeviceLink::SendIRStop() {
  // While a send holds the link, every other call takes the lock only for a moment (or not at
  // all): the stop waits for it instead of answering busy, which would leave the remote sending.
  std::unique_lock<std::mutex> call = sending_.load() ? std::unique_lock<std::mutex>(calls_) : EnterHeld();
  if (!call) return kLinkBusy;
  // Cleared before the command is written, so even a stop that fails releases the link for other
  // calls.
  sending_ = false;
  link_.Purge(0);
  unsigned long written = 0;
  const bool ok = link_.Write("irstop\r", 7, &written) && written == 7;
  link_.Close();
  return ok ? 0 : 1;
}

int DeviceLink::ConnectError(TConnect** statuses) {
  const auto call = EnterHeld();
  if (!call) {
    if (statuses) *statuses = nullptr;
    return 0;
  }
  // The caller gets a copy, so a later search that updates status_ does not change the array it is
  // reading.
  std::copy(std::begin(status_), std::end(status_), std::begin(handed_));
  if (statuses) *statuses = handed_;
  return port_count_;
}

// match_index_ outlives the call: when a time-out interrupts the text, the next call goes on from
// the characters already matched. A null text clears that state and must come before waiting for a
// different text.
bool DeviceLink::WaitForTextUntil(const char* text, bool limited,
                                  std::chrono::steady_clock::time_point deadline) {
  if (!text) {
    match_index_ = 0;
    return false;
  }
  const size_t length = std::strlen(text);
  if (length == 0) return true;
  if (match_index_ >= length) match_index_ = 0;
  for (;;) {
    // Checked before every byte, so a remote that keeps sending other text cannot stretch the wait
    // past the deadline.
    if (limited && Clock::now() >= deadline) return false;
    const int b = link_.ReadByte();
    if (b < 0) return false;
    if (b == static_cast<unsigned char>(text[match_index_])) {
      if (++match_index_ >= length) {
        match_index_ = 0;
        return true;
      }
    } else {
      match_index_ = 0;
    }
  }
}

bool DeviceLink::WaitForText(const char* text) {
  const auto call = Enter();
  // Without a deadline, the wait ends with the text or with the first read that brings nothing.
  return call && WaitForTextUntil(text, false, Clock::time_point());
}

int DeviceLink::RebootKestro() {
  const auto call = Enter();
  if (!call) return -1;
  if (!Search()) return -1;
  link_.Purge(0);
  WriteCommand("reboot\r");
  WaitForTextUntil(nullptr, false, Clock::time_point());
  // Scaled like the port time-outs, so that the window and the reads inside it shrink together.
  const auto window = std::chrono::milliseconds(link_.Scaled(kRebootWindowMs));
  // A single wait, so one silent read already ends it, even before the window is over.
  if (!WaitForTextUntil("Bo", true, Clock::now() + window)) {
    link_.Close();
    return -1;
  }
  const auto start = Clock::now();
  WaitForTextUntil(nullptr, false, Clock::time_point());
  // The escape byte goes out as soon as the start of the boot text is seen, and the prompt is then
  // awaited in a second window counted from that moment.
  link_.Write("\x1b", 1, nullptr);
  int result = -1;
  // Each silent read ends one wait, so the wait is repeated until the window closes. A prompt that
  // arrives in pieces still matches because the match state is kept.
  while (Clock::now() - start < window) {
    if (WaitForTextUntil("LINDOVAR> ", true, start + window)) {
      result = link_.port_index();
      break;
    }
  }
  link_.Close();
  return result;
}

}  // namespace kestro::link

// ---- Exported functions of the shared libraries ----

#if defined(KESTRO_LINK_FORM_KVFUTIL) || defined(KESTRO_LINK_FORM_KESTROUTIL) || \
    defined(KESTRO_LINK_FORM_LIBRARY44)

#if defined(KESTRO_LINK_FORM_KVFUTIL)
#include "kestro/link/KVFUtil.h"
#elif defined(KESTRO_LINK_FORM_KESTROUTIL)
#include "kestro/link/KestroUtil.h"
#else
#include "kestro/link/KestroUtil44.h"
#endif

namespace {

using kestro::link::DeviceLink;

#if defined(KESTRO_LINK_FORM_KVFUTIL)
// Chosen when the library is built; it fixes the learn capacity and whether long replies are
// parsed.
constexpr kestro::link::LinkForm kForm = kestro::link::kFormKVFUtil;
#elif defined(KESTRO_LINK_FORM_KESTROUTIL)
constexpr kestro::link::LinkForm kForm = kestro::link::kFormKestroUtil;
#else
constexpr kestro::link::LinkForm kForm = kestro::link::kFormLibrary44;
#endif

// The library's one link with its search state, for the life of the library.
DeviceLink g_device(kForm);

DeviceLink::Progress Wrap(bool (*progress)(int, unsigned long)) {
  // An empty function must stay empty: Transfer tests for it, while a lambda around a null pointer
  // would pass that test and crash when called.
  if (!progress) return nullptr;
  return [progress](int phase, unsigned long bytes) { return progress(phase, bytes); };
}

}  // namespace

// Only these functions leave the library (the rest is built hidden).
#define KESTRO_EXPORT __attribute__((visibility("default")))

KESTRO_EXPORT int GetKVFInfo(bool* modified, unsigned long* size, int* year, int* month, int* day, int* hour,
                             int* minute, int* second) {
  // The variables receive what the replies filled in, also when the answer does not count; the
  // others keep their values.
  kestro::link::KVFInfo info;
  const int result = g_device.GetKVFInfo(&info);
  // With no remote found there was no reply, so the caller's variables stay untouched.
  if (result == 1) return result;
  if (info.fields == 8 && modified) *modified = info.modified;
  if (info.fields >= 2 && size) *size = info.size;
  int* const fields[6] = {year, month, day, hour, minute, second};
  const int values[6] = {info.year, info.month, info.day, info.hour, info.minute, info.second};
  for (int i = 0; i < 6; ++i) {
    if (info.fields >= 3 + i && fields[i]) *fields[i] = values[i];
  }
  return result;
}

// Copies out only the words that some reply really delivered, also when the result is 2. The
// locals are needed because the link works with 32-bit words and the interface with unsigned long.
KESTRO_EXPORT int GetCapabilities(char* item, unsigned long* capability1, unsigned long* capability2) {
  uint32_t a = 0, b = 0;
  int fields = 0;
  const int result = g_device.GetCapabilities(item, &a, &b, &fields);
  if (fields >= 1 && capability1) *capability1 = a;
  if (fields >= 2 && capability2) *capability2 = b;
  return result;
}

KESTRO_EXPORT int GetCapCapabilities(char* item, unsigned long* capable) {
  uint32_t a = 0;
  int fields = 0;
  const int result = g_device.GetCapCapabilities(item, &a, &fields);
  if (fields >= 1 && capable) *capable = a;
  return result;
}

#if defined(KESTRO_LINK_FORM_KVFUTIL)
KESTRO_EXPORT bool CompressCapable() { return g_device.CompressCapable(); }
#endif

KESTRO_EXPORT int DownloadKVF(const char* path, bool (*progress)(int phase, unsigned long bytes)) {
  return g_device.DownloadKVF(path, Wrap(progress));
}

KESTRO_EXPORT int UploadKVF(const char* path, bool (*progress)(int phase, unsigned long bytes)) {
  return g_device.UploadKVF(path, Wrap(progress));
}

KESTRO_EXPORT int LearnIR(void* code, int value) { return g_device.LearnIR(code, value); }
KESTRO_EXPORT int SendIRStart(void* code) { return g_device.SendIRStart(code); }
#if !defined(KESTRO_LINK_FORM_LIBRARY44)
KESTRO_EXPORT int SendChStart(void* buffer) { return g_device.SendChStart(buffer); }
#endif
KESTRO_EXPORT int SendIRStop() { return g_device.SendIRStop(); }
KESTRO_EXPORT int ConnectError(TConnect** statuses) { return g_device.ConnectError(statuses); }
// The argument is accepted for the interface only and has no effect.
KESTRO_EXPORT int RebootKestro(bool) { return g_device.RebootKestro(); }

#endif
