#pragma once
// Constants of the KVF configuration file shared by the container, the codecs and their callers:
// result codes, the bits of the format id, the header frame, the date and time written into it, and
// the progress callback.
//
// File frame (every number big-endian): a 60- or 64-byte header, the system record at the header
// length, all records type by type, one 0xFF pad byte when the size so far is odd, and the CRC-16
// (polynomial 0x1021, initial 0) of everything before it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace kestro {

// Results of reading and writing a configuration.
enum KVFResult : int {
  kKVFOk = 0,
  kKVFShortHeader = 1,   // header block 2 shorter than 28 bytes
  kKVFNoMarker = 2,      // no "KVF" and zero byte at offset 32
  kKVFNoFormatBit = 3,   // format id without bit 0
  kKVFTooLarge = 4,      // reading: file shorter than its size word; writing: larger than memory
  kKVFBadRecord = 5,     // bad record, unknown format id, or a format id without a codec
  kKVFFailed = 6,        // the medium failed (or memory ran out) while reading or writing
  kKVFCancelled = 8,     // the progress callback answered false
};

// Bits of the format id.
constexpr uint32_t kKVFFormatRequired = 0x1;        // set in every file
constexpr uint32_t kKVFFormatExtraFlags = 0x100;    // with 0x200: the 86-byte group layout
constexpr uint32_t kKVFFormatExtraByte = 0x200;     // the system record carries the extra byte
constexpr uint32_t kKVFFormatNoSave = 0x10000;      // the editor does not save such files
constexpr uint32_t kKVFFormatTimers = 0x20000;      // timer records, timer and beep entries
constexpr uint32_t kKVFFormatNoJumps = 0x80000;     // no jump actions, no BACKWARD/FORWARD

// Bit of the capability word that makes the header 64 bytes long.
constexpr uint32_t kKVFCapabilityLongHeader = 0x20000;

constexpr uint32_t kKVFHeaderShort = 60;
constexpr uint32_t kKVFHeaderLong = 64;
constexpr uint32_t kKVFHeaderBlock1 = 32;

// Special jump targets, stored as they are in action entries.
constexpr uint32_t kJumpMouseMode = 0xFFFFFFFF;
constexpr uint32_t kJumpScrollUp = 0xEEEEEEEE;
constexpr uint32_t kJumpScrollDown = 0xDDDDDDDD;
constexpr uint32_t kJumpBackward = 0xCCCCCCCC;
constexpr uint32_t kJumpForward = 0xBBBBBBBB;

// Local date and time of writing, as the header stores it.
struct KVFDateTime {
  uint16_t year = 2000;
  uint8_t month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
using KVFClock = std::function<KVFDateTime()>;
// The machine's local time.
KVFDateTime KVFLocalTime();

// Progress: the value (a percentage-like number; 100 success, 101 failure at the end); answering
// false cancels.
using KVFProgress = std::function<bool(int)>;

// The header fields that the codecs read and write.
struct KVFHeader {
  uint32_t versionOffset = 0;  // word 0: string record of the version text
  uint32_t size = 0;           // words 16 and 40: size without the checksum, pad byte included
  KVFDateTime written;
  uint32_t formatId = 0;       // word 36
  uint32_t headerLength = 60;  // word 44: offset of the system record
  uint32_t firstGroup[3] = {0, 0, 0};  // words 48, 52, 56
  uint32_t lastTimer = 0;      // word 60 of the 64-byte header
};

// The header's bytes: 60 bytes, or 64 when `longHeader` (word 60 then holds lastTimer).
std::vector<uint8_t> EncodeKVFHeader(const KVFHeader& header, bool longHeader);

// Size of the configuration last laid out by a writer, checksum included; 0 from the start of every
// write until the layout is known. The application's message about an oversized configuration reads
// it.
// Written by the worker that writes, read by the GUI thread afterwards.
extern std::atomic<uint32_t> g_nConfigurationSize;

// The memory limit that g_nConfigurationSize was compared against by the same write, and the row
// (model table) of the model the write was for, whose limit that is (0 until then). The oversize
// message takes all three from the write that refused, never the model and limit of the moment: a
// download writes for the remote's model and gives the conversion target back before the message
// shows, and the limit is read again from the settings whenever the model or its target changes.
// Written by the worker that writes, read by the GUI thread once that worker has ended.
extern std::atomic<uint32_t> g_nConfigurationLimit;
extern std::atomic<int> g_nConfigurationModelRow;

}  // namespace kestro
