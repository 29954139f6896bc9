#pragma once
// The device link: the serial link to the remote's console (CSerialLink), XMODEM-1K with CRC-16 over
// it, the device search and the console commands (DeviceLink). The shared libraries KVFUtil and
// KestroUtil export free functions over one static DeviceLink; the self-downloader and the library
// form of the model link this static library and keep a DeviceLink of their own.
//
// Console protocol: 115200 baud 8N1; a 10 ms BREAK answered by "!"; text commands ending in a
// carriage return; one-line replies; the prompt "LINDOVAR> " after a reboot; XMODEM with CRC-16 and
// 1024- or 128-byte blocks.
//
// CSerialLink is for one thread at a time. DeviceLink serves its public calls one at a time itself:
// a call made while another thread is inside one (a learning that waits for its code), or while a
// started IR send holds the link until its SendIRStop, returns at once without touching the port,
// with kLinkBusy where a call returns a result code.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

#include "kestro/common/configuration_size.h"
#include "kestro/link/link_types.h"

namespace kestro::platform {
class ISerialPort;
class ISerialPorts;
}  // namespace kestro::platform

namespace kestro::link {

// XMODEM control bytes.
constexpr uint8_t kSOH = 0x01;
constexpr uint8_t kSTX = 0x02;
constexpr uint8_t kEOT = 0x04;
constexpr uint8_t kACK = 0x06;
constexpr uint8_t kNAK = 0x15;
constexpr uint8_t kCAN = 0x18;
constexpr uint8_t kCRC = 'C';

// Number of port slots the search may use.
constexpr int kPortSlots = 10;

// The byte layer: one port at a time, opened by slot number, with the transfer state that the XMODEM
// sender and receiver work on. Every wait is scaled by the time scale (percent of real time; 0 for
// fakes: no waiting).
class CSerialLink {
 public:
  // Byte source: the next byte to send (0 to 255) or -1 at the end of the data.
  using ByteSource = int (*)(CSerialLink& link);
  // Byte sink: takes one received byte; false refuses it.
  using ByteSink = bool (*)(CSerialLink& link, uint8_t byte);
  using Progress = std::function<bool(unsigned long bytes)>;

  // `time_scale` < 0 takes the ports' own time scale.
  explicit CSerialLink(std::shared_ptr<platform::ISerialPorts> ports, int time_scale = -1);
  ~CSerialLink();
  CSerialLink(const CSerialLink&) = delete;
  CSerialLink& operator=(const CSerialLink&) = delete;

  // Opens the slot with 115200 8N1 and the given read and write time-out. Only on a closed link.
  bool Open(int port_index, unsigned long timeout_ms);
  // Set by Open when the port itself could not be opened (as opposed to refusing its settings).
  bool OpenFailed() const { return open_failed_; }
  bool IsOpen() const { return port_ != nullptr; }
  bool Close();
  // Sets the read and write time-outs; the previous read time-out goes to *previous.
  bool SetTimeout(unsigned long ms, unsigned long* previous);
  // Discards everything that has arrived. False on a closed link.
  bool Purge(unsigned long ms = 0);
  // One read or write under the time-outs; true only when all n bytes moved.
  bool Read(void* buffer, unsigned long n, unsigned long* got);
  bool Write(const void* buffer, unsigned long n, unsigned long* written);
  // One byte, or -1 when the read failed or nothing came within the read time-out.
  int ReadByte();
  bool SendBreak(unsigned long ms);
  // Writes CAN five times, one byte per write.
  bool Cancel();
  void SetProgressCallback(Progress progress) { progress_ = std::move(progress); }
  // The number of usable slots: stops at the first slot whose device does not exist (a busy port
  // counts), at most 10.
  short CountPorts();

  // Transfers (XMODEM with CRC-16). The file variants use an open stdio stream.
  bool SendBuffer(const void* data, unsigned long length);
  bool SendFile(std::FILE* file);
  bool ReceiveBuffer(void* buffer, unsigned long capacity);
  // `limit` bounds the bytes the file takes; a transfer that would pass it fails.
  bool ReceiveFile(std::FILE* file, unsigned long limit = kMaxConfigurationSize);
  bool XmodemSend();
  bool XmodemReceive();

  static int MemorySource(CSerialLink& link);
  static int FileSource(CSerialLink& link);
  static bool MemorySink(CSerialLink& link, uint8_t byte);
  static bool FileSink(CSerialLink& link, uint8_t byte);

  int port_index() const { return port_index_; }
  // Bytes taken from the source or given to the sink by the last transfer.
  unsigned long count() const { return count_; }
  // Milliseconds of real time for `ms` protocol milliseconds.
  unsigned long Scaled(unsigned long ms) const;
  void SleepMs(unsigned long ms) const;

 private:
  bool ReportProgress(unsigned long bytes);
  // Reads and drops input until a read brings nothing (bounded, so a flooding peer cannot hold us).
  void Drain(unsigned long chunk);

  std::shared_ptr<platform::ISerialPorts> ports_;
  int time_scale_;
  int port_index_ = 0;
  std::unique_ptr<platform::ISerialPort> port_;
  bool open_failed_ = false;
  unsigned long timeout_ = 0;  // protocol milliseconds, unscaled

  ByteSource source_ = nullptr;
  ByteSink sink_ = nullptr;
  Progress progress_;
  std::FILE* file_ = nullptr;
  const uint8_t* send_buffer_ = nullptr;
  uint8_t* receive_buffer_ = nullptr;
  uint32_t length_ = 0;
  uint32_t count_ = 0;
  uint8_t packet_[1029] = {};
};

// How a form of the library treats replies and learned codes.
struct LinkForm {
  // Console replies of 32 or 33 bytes are parsed (KestroUtil and the 44-export form) instead of
  // counting as empty (KVFUtil and the self-downloader).
  bool parse_long_replies;
  // Receive capacity of LearnIR, in bytes.
  uint32_t learn_capacity;
};
constexpr LinkForm kFormKVFUtil{false, 1032};
constexpr LinkForm kFormKestroUtil{true, 1248};
constexpr LinkForm kFormLibrary44{true, 1032};

// The configuration information of "q kvf".
struct KVFInfo {
  bool modified = false;
  uint32_t size = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // How many of the eight fields (in reply order: flag, size, the date and time) the replies so far
  // filled; `modified` is set only by a reply that filled all eight.
  int fields = 0;
};

// Reply parsers. `reply` is zero-terminated. Fields that the reply fills are stored even when the
// reply as a whole does not count.
// "%d %ld %4d%2d%2d %2d%2d%2d\n": true when all eight fields parse and the date and time are valid
// (year from 1900, month 1-12, day 1-31, hour 0-23, minute and second 0-59).
bool ParseKVFInfoReply(const char* reply, KVFInfo* info);
// "cap:0x%lx 0x%lx\n": true when both words parse. *fields (when given) is raised to the number of
// words the reply filled.
bool ParseCapabilitiesReply(const char* reply, uint32_t* capability1, uint32_t* capability2,
                            int* fields = nullptr);
// "capable:0x%lx\n": true when the word parses.
bool ParseCapableReply(const char* reply, uint32_t* capable, int* fields = nullptr);
// Exactly "yes".
bool IsYesReply(const char* reply);
// Formats "<prefix><item>\r" into out (size bytes); false for a null item, one with control
// characters, or one too long for the buffer.
bool FormatItemCommand(const char* prefix, const char* item, char* out, std::size_t size);

// The search and the console commands, with the state that persists between calls: the link, the
// port count, the slot where the next search begins, the per-slot status and the prompt matcher.
class DeviceLink {
 public:
  using Progress = std::function<bool(int phase, unsigned long bytes)>;

  // `ports` null: the machine's serial ports. `time_scale` < 0: the ports' time scale.
  explicit DeviceLink(LinkForm form, std::shared_ptr<platform::ISerialPorts> ports = nullptr,
                      int time_scale = -1);
  ~DeviceLink();

  // Finds the remote: true with the link open on its port (false also while the link is busy).
  // `stop`, when given, ends the search with false once it is set, at the latest after the port
  // being tried has had its time-out: how the thread that searches is told to stop.
  bool FindDevice(const std::atomic<bool>* stop = nullptr);
  int GetKVFInfo(KVFInfo* info);
  // The words a reply fills are stored also when the answer does not count; *fields (when given)
  // tells how many the replies filled.
  int GetCapabilities(const char* item, uint32_t* capability1, uint32_t* capability2,
                      int* fields = nullptr);
  int GetCapCapabilities(const char* item, uint32_t* capable, int* fields = nullptr);
  bool CompressCapable();
  int DownloadKVF(const char* path, const Progress& progress);
  // The download of bytes already in memory (3 when there are more than 32 bits can count).
  int DownloadKVF(const uint8_t* data, size_t size, const Progress& progress);
  int UploadKVF(const char* path, const Progress& progress);
  // `code` must hold form().learn_capacity bytes.
  int LearnIR(void* code, int value);
  // A send that started (0) owns the link until SendIRStop: meanwhile every other call, from any
  // thread, answers busy and touches no port; SendIRStop ends it (from any thread) and is never
  // refused while a send holds the link: it waits for the moment another call looks at the link.
  // Without a held send it answers busy while another thread is inside a call.
  int SendIRStart(const void* code);
  int SendChStart(const void* buffer);
  int SendIRStop();
  // *statuses: a copy of the port states of the last search, taken under the link's lock; the copy
  // is the link's and is rewritten by the next ConnectError only. While another thread is inside a
  // call: 0, with *statuses null.
  int ConnectError(TConnect** statuses);
  // The port slot, or -1 (also while the link is busy).
  int RebootKestro();
  // Null resets the match; else reads until `text` has been seen (true) or a read times out (false).
  // A partial match survives a time-out. False while the link is busy.
  bool WaitForText(const char* text);

  // The byte layer itself, outside the one-call-at-a-time rule: for tests on one thread.
  CSerialLink& link() { return link_; }
  const LinkForm& form() const { return form_; }
  short port_count() const { return port_count_; }
  int current_port() const { return current_port_; }

 private:
  // The right to run one public call: owned unless another thread is inside a call or a started
  // send holds the link. A call refused during a held send does not touch the lock, so that the
  // send's stop finds it free (it is taken only for the moment a call needs to see the send).
  std::unique_lock<std::mutex> Enter() {
    if (sending_.load()) return {};
    std::unique_lock<std::mutex> call(calls_, std::try_to_lock);
    if (call && sending_.load()) call.unlock();
    return call;
  }
  // The same, also while a send holds the link (for the calls that only read).
  std::unique_lock<std::mutex> EnterHeld() { return std::unique_lock<std::mutex>(calls_, std::try_to_lock); }
  bool Search(const std::atomic<bool>* stop = nullptr);
  // Sends the command up to twice and parses the reply into the 36-byte buffer; true when `parse`
  // accepted it. Leaves the link open.
  bool Query(const char* command, const std::function<bool(const char*)>& parse);
  bool WriteCommand(const char* command);
  // Phase 1, the search, the command, then the data moved by `move` with phase-2 progress:
  // 0 done, 1 no remote, 2 the transfer failed or was cancelled.
  int Transfer(const char* command, const Progress& progress, const std::function<bool()>& move);
  bool WaitForTextUntil(const char* text, bool limited, std::chrono::steady_clock::time_point deadline);

  std::mutex calls_;
  LinkForm form_;
  CSerialLink link_;
  short port_count_ = 0;
  int current_port_ = 0;
  TConnect status_[kPortSlots] = {};
  TConnect handed_[kPortSlots] = {};
  // A started IR send holds the link until SendIRStop (read without the lock by refused calls).
  std::atomic<bool> sending_{false};
  unsigned short match_index_ = 0;
};

}  // namespace kestro::link
