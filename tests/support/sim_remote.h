#pragma once
// A simulated remote control on a pseudo-terminal, for tests of everything that talks to the remote's
// serial console (the link library, the editor's transfers, the self-downloader, the emulator's IR
// worker).
//
// The remote holds the master side of a pty; programs open the slave side, path(), as a serial port
// (put it in KESTRO_PORTS). Its console:
//   - a NUL byte while idle is a BREAK: the console forgets any partial command and answers "!";
//   - a command ends with a carriage return; the console does not echo;
//   - "q kvf"        -> "<modified> <size> <yyyymmdd> <hhmmss>\n" of the stored configuration
//   - "cap <item>"   -> "cap:0x<c1> 0x<c2>\n" (item "kvf"; others get "?\n")
//   - "possible <item>" -> "capable:0x<c>\n"
//   - "comp seg"     -> "yes" or "no"
//   - "dl kvf"       -> receives a configuration by XMODEM (CRC-16, 128/1024-byte blocks) and keeps the
//                       configuration itself (ConfigurationOf): unpacked when it came in the MLZO form,
//                       without the transfer's padding
//   - "ul kvf"       -> sends the stored configuration by XMODEM: as it is, or in the MLZO form in which a
//                       remote sends it (RemoteMlzo) when the remote takes compressed data (SetCompress)
//   - "irlearn <n>"  -> sends the learn result by XMODEM (with none set: CAN CAN after the 'C')
//   - "irstart", "chstart" -> receives an IR code (with its two leading bytes for chstart) and
//                       "sends" it until "irstop"
//   - "reboot"       -> prints the boot text, waits for ESC, then prints "\r\nLINDOVAR> "
//   - anything else  -> "?\n"
// Replies can be replaced per command, once or for good; faults can be scripted per transfer block.
// Everything the remote receives is logged.
//
// The remote's own waits (for a block, a reply, the ESC after a reboot) are scaled by the time scale
// given to the constructor, like the link's.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestro::test {

// A fault the remote applies in its transfers. `block` is the 1-based position of the block in the
// transfer (not the wrapping block number); `times` is how many sends or arrivals of it are affected.
struct SimFault {
  enum class Kind {
    kNoHandshake,  // receiving: never sends 'C'; sending: ignores the 'C' and sends nothing
    kCorrupt,      // sending: the block goes with a wrong CRC; receiving: the block is taken as damaged (NAK)
    kDrop,         // sending: the block is not sent; receiving: the block gets no reply
    kRepeat,       // sending: after its ACK the block is sent once more (each of `times`)
    kCancel,       // CAN CAN in place of the block (sending) or of its ACK (receiving); the transfer ends
    kGarbage,      // sending: noise bytes go before the block
    kCanNoise,     // sending: `times` pairs of a lone CAN and another byte go before the block (a
                   // flood, which stops early when the receiver gives up with CAN)
  };
  Kind kind = Kind::kCorrupt;
  int block = 1;
  int times = 1;
};

// One transfer as the remote saw it.
struct SimTransfer {
  std::string command;
  bool remote_sent = false;       // the remote was the sender
  bool completed = false;         // ended normally (EOT acknowledged)
  bool cancelled_by_peer = false; // the other side sent CAN CAN
  std::vector<uint8_t> data;      // bytes received (padding included) or sent
  std::vector<int> block_sizes;   // sizes of the blocks accepted (receiving) or acknowledged (sending)
  std::vector<int> block_numbers; // their wire block numbers
  std::map<int, int> sends;       // per block position: how often it arrived (receiving) or was sent (sending)
  int naks = 0;                   // NAKs the remote sent (receiving) or received (sending)
  int eots = 0;                   // EOTs received (receiving) or sent (sending)
};

class SimRemote {
 public:
  explicit SimRemote(unsigned time_scale_percent = 100);
  ~SimRemote();
  SimRemote(const SimRemote&) = delete;
  SimRemote& operator=(const SimRemote&) = delete;

  // The device path that a program opens as the serial port; empty when the pty could not be made.
  const std::string& path() const { return path_; }
  bool ok() const { return master_ >= 0; }

  // ---- Stored state ----
  void SetConfiguration(std::vector<uint8_t> bytes);
  std::vector<uint8_t> Configuration() const;
  void SetModified(bool modified);
  void SetTimestamp(int year, int month, int day, int hour, int minute, int second);
  void SetCapabilities(uint32_t capability1, uint32_t capability2);
  void SetCapable(uint32_t capable);
  void SetCompress(bool yes);
  // The IR code record that "irlearn" sends; empty: learning fails (CAN CAN).
  void SetLearnResult(std::vector<uint8_t> record);
  // An "irlearn" answered by a reply of its own (SetReply) keeps the learner waiting this long (real
  // milliseconds): a byte the receiver ignores is sent every few tenths of a second, so its waits
  // never run out. Then nothing follows and the learner gives up by itself.
  void SetLearnHold(int ms);
  // The text printed after "reboot" (must hold "Bo" for a reboot to be noticed) and whether the
  // prompt follows the ESC.
  void SetBootText(std::string text);
  void SetPromptAfterReboot(bool prompt);
  // Called with each configuration that "dl kvf" stored, and the bytes as they arrived (padding included).
  using DownloadHandler =
      std::function<void(const std::vector<uint8_t>& configuration, const std::vector<uint8_t>& received)>;
  void SetDownloadHandler(DownloadHandler handler);
  // Called when the remote starts sending an IR code ("irstart" took it: true) and when it stops.
  using IrHandler = std::function<void(bool sending)>;
  void SetIrHandler(IrHandler handler);
  // Called with each command as the remote takes it (without its carriage return), before it is
  // answered or carried out: on the remote's thread, in the order the commands came.
  using CommandHandler = std::function<void(const std::string& command)>;
  void SetCommandHandler(CommandHandler handler);

  // ---- The forms of a configuration ----
  // What a remote keeps of the bytes a download brought: a file in the MLZO form is unpacked (cut to
  // the total length of its header, since the editor's last block is filled up to the block size); a
  // configuration ("KVF" at 32) is cut to the size its header gives, checksum included. Other
  // bytes, and an MLZO file that does not unpack, are kept as they came.
  static std::vector<uint8_t> ConfigurationOf(const std::vector<uint8_t>& received);
  // The MLZO form in which a remote sends `configuration`: blocks of 65536 bytes, the last one holding
  // only the bytes that remain. Empty when a block does not shrink (the remote then sends it as it is).
  static std::vector<uint8_t> RemoteMlzo(const std::vector<uint8_t>& configuration);
  // Whether `bytes` begin with the header of an MLZO file.
  static bool IsMlzo(const std::vector<uint8_t>& bytes);

  // ---- Replies and faults ----
  // `command` is the command text without its carriage return; `reply` the exact bytes answered.
  void SetReply(const std::string& command, const std::string& reply);
  void QueueReply(const std::string& command, const std::string& reply);  // used once, before SetReply's
  void SetBreakReply(const std::string& reply);  // "!" normally
  void SetSilent(bool silent);                   // ignores everything (still logs it)
  // Goes silent once it has answered `command`, as a remote unplugged right after it.
  void SetSilentAfter(const std::string& command);
  void AddFault(const SimFault& fault);          // applies to the next transfers until used up
  void ClearFaults();
  // Bytes sent before each transfer block when a kGarbage fault applies.
  static std::vector<uint8_t> GarbageBytes();

  // ---- What happened ----
  std::vector<uint8_t> Input() const;  // every byte received, in order
  void ClearInput();
  std::vector<std::string> Commands() const;
  unsigned Breaks() const;
  std::vector<SimTransfer> Transfers() const;
  bool IrSending() const;
  std::vector<uint8_t> IrCode() const;  // the code of the last irstart/chstart
  unsigned IrStops() const;
  std::vector<int> LearnValues() const;
  // Waits until the remote has received at least n bytes in all / is idle in its console with no
  // transfer running; false on time-out (real milliseconds).
  bool WaitForInput(size_t n, unsigned timeout_ms = 5000) const;
  bool WaitIdle(unsigned timeout_ms = 5000) const;

 private:
  void Run();
  // The next received byte, waiting at most timeout_ms (< 0: until stopped); -1 on time-out, -2 when
  // the remote is being stopped.
  int GetByte(int timeout_ms);
  // Writes noise while watching the line; false when the receiver gave up (sent CAN) before its end.
  bool Flood(const std::vector<uint8_t>& noise);
  bool Put(const std::vector<uint8_t>& bytes);
  bool Put(const std::string& text);
  void Execute(const std::string& command);
  std::string ReplyFor(const std::string& command);
  bool TakeFault(SimFault::Kind kind, int block);
  void ReceiveTransfer(SimTransfer* t);
  void SendTransfer(const std::vector<uint8_t>& data, SimTransfer* t);
  void Reboot();
  int Scaled(int ms) const;

  unsigned time_scale_;
  int master_ = -1;
  int slave_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::string path_;
  std::thread thread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<uint8_t> pending_;  // read from the pty, not yet consumed (used by the remote's thread only)

  // Guarded by mutex_.
  std::vector<uint8_t> configuration_;
  bool modified_ = false;
  int stamp_[6] = {2024, 1, 15, 9, 30, 0};
  uint32_t capability1_ = 0x00000001;
  uint32_t capability2_ = 0x00060301;
  uint32_t capable_ = 0x00020000;
  bool compress_ = false;
  std::vector<uint8_t> learn_result_;
  int learn_hold_ms_ = 0;
  std::string boot_text_ = "\r\nBooting Kestro...\r\n";
  bool prompt_after_reboot_ = true;
  DownloadHandler download_handler_;
  IrHandler ir_handler_;
  CommandHandler command_handler_;
  std::map<std::string, std::string> replies_;
  std::map<std::string, std::deque<std::string>> queued_;
  std::string break_reply_ = "!";
  bool silent_ = false;
  std::string silent_after_;
  std::vector<SimFault> faults_;
  std::vector<uint8_t> input_;
  std::vector<std::string> commands_;
  unsigned breaks_ = 0;
  std::vector<SimTransfer> transfers_;
  bool busy_ = false;
  bool ir_sending_ = false;
  std::vector<uint8_t> ir_code_;
  unsigned ir_stops_ = 0;
  std::vector<int> learn_values_;
};

}  // namespace kestro::test
