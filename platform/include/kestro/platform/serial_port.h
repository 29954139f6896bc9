#pragma once
// Serial ports as numbered slots, in place of the numbered COM ports the link protocol was made for.
//
// Slot i is the i-th device path of the setting "Ports" (comma-separated) in the key
// kSerialSettingsKey; the environment variable KESTRO_PORTS overrides the setting. With neither, the
// slots are the serial devices present: USB adapters (/dev/ttyUSB*, /dev/ttyACM*) first, then the
// /dev/ttyS* ports that have a UART behind them.
//
// A port opens raw (8N1, no echo, no XON/XOFF, no modem-control wait), exclusively (TIOCEXCL plus an
// flock, so a second program gets "busy"), and reads and writes under total time-outs kept with poll().
// A BREAK is TIOCSBRK, a sleep and TIOCCBRK; a pseudo-terminal carries no BREAK, so there one NUL byte
// is written instead (what a UART receiver reads for a BREAK). That keeps every program testable end to
// end against a simulated remote on a pty.
//
// The value "TimeScale" of the same key (environment KESTRO_TIME_SCALE) is a percentage, 1 to 100, by
// which the link protocol's waits are shortened; tests set it so that time-outs do not cost real
// seconds. Anything else means 100.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestro::platform {

class ISettingsStore;

// The suite-wide key that holds "Ports" and "TimeScale".
extern const char kSerialSettingsKey[];

// What opening (or probing) a slot found.
enum class SerialOpenResult {
  kOpened,       // the device opened (and, for Open, took the line settings)
  kNotFound,     // no such device: the slot lies past the last port
  kUnavailable,  // the device exists but cannot be opened: in use by another program, or no access
  kSetupFailed,  // the device opened but is not a serial port or refused the line settings
};

// One open serial port.
class ISerialPort {
 public:
  virtual ~ISerialPort() = default;
  // Total time-outs in milliseconds. A read returns once every requested byte has arrived or read_ms
  // after it began, whichever comes first; read_ms 0 returns at once with what has arrived. A write
  // gives up write_ms after it began; write_ms 0 waits as long as the write takes.
  virtual bool SetTimeouts(unsigned read_ms, unsigned write_ms) = 0;
  // True only when all n bytes moved; *got / *written (when not null) receive how many did.
  virtual bool Read(void* buffer, size_t n, size_t* got) = 0;
  virtual bool Write(const void* data, size_t n, size_t* written) = 0;
  // Holds the line in BREAK for ms milliseconds (one NUL byte on a pseudo-terminal).
  virtual bool SendBreak(unsigned ms) = 0;
};

// The machine's serial ports, by slot.
class ISerialPorts {
 public:
  virtual ~ISerialPorts() = default;
  // Reads again which device each slot names and the time scale.
  virtual void Refresh() = 0;
  // Opens the slot's device and closes it again, without touching its settings: kOpened, kNotFound or
  // kUnavailable.
  virtual SerialOpenResult Probe(int slot) = 0;
  // Opens the slot's device raw and exclusively at `baud` with 8N1; nullptr and the reason on failure.
  virtual std::unique_ptr<ISerialPort> Open(int slot, unsigned baud, SerialOpenResult* result) = 0;
  // Percentage of real time that protocol waits take: 100 normally, less in tests.
  virtual unsigned TimeScalePercent() = 0;
};

// Opens one device path as described above.
std::unique_ptr<ISerialPort> OpenSerialDevice(const std::string& path, unsigned baud,
                                              SerialOpenResult* result);
SerialOpenResult ProbeSerialDevice(const std::string& path);

// Where the ports are set, for messages about a remote that was not found: the value in its settings
// key (kSerialSettingsKey), the command that sets it, and the environment variable.
constexpr char kPortsSettingHint[] =
    "Serial ports are set by the setting \"Ports\" of the key "
    "'Software\\Valdane Electronics N.V.\\Kestro\\Settings', for example with the command "
    "kestro-settings set 'Software\\Valdane Electronics N.V.\\Kestro\\Settings' Ports sz:/dev/ttyUSB0, "
    "or by the environment variable KESTRO_PORTS, which comes first (comma-separated device paths)";

// Why a device cannot be opened now: the errno of its open, EBUSY while another program holds its
// lock, 0 when it opens (it is closed again at once, its settings untouched).
int SerialDeviceOpenError(const std::string& path);

// The process that holds a device's lock (its id and command name, the name empty when it cannot be
// read), as `proc_dir` (the process file system) lists the locks; none when no lock is listed.
struct PortHolder {
  int pid = 0;
  std::string name;
};
std::optional<PortHolder> FindPortHolder(const std::string& path, const std::string& proc_dir = "/proc");

// The port list of the message shown when no remote answered, one line per port:
// "COM<slot + 1> (<device path>): <state>". `states` are the device search's, one per port it
// counted (0 opened, 1 could not be opened, 2 opened but refused the line settings); `paths` the
// device path of each slot (the ports after the counted ones are the first that does not exist and
// the ones the search did not try). `open_errors`, by slot, gives the reason a port of state 1 could
// not be opened (SerialDeviceOpenError; 0 or missing: not known).
std::vector<std::string> ConnectErrorLines(const std::vector<int>& states, const std::vector<std::string>& paths,
                                           const std::vector<int>& open_errors = {});
// The reasons to go with ConnectErrorLines: each port of state 1 is tried again now.
std::vector<int> PortOpenErrors(const std::vector<int>& states, const std::vector<std::string>& paths);

// The real ports. The configuration is read on first use and again by Refresh.
class SystemSerialPorts : public ISerialPorts {
 public:
  // `settings` may be null: the default settings folder is read then.
  explicit SystemSerialPorts(const ISettingsStore* settings = nullptr);
  ~SystemSerialPorts() override;

  void Refresh() override;
  SerialOpenResult Probe(int slot) override;
  std::unique_ptr<ISerialPort> Open(int slot, unsigned baud, SerialOpenResult* result) override;
  unsigned TimeScalePercent() override;

  // The device path of a slot; "" past the last one.
  std::string SlotPath(int slot);
  std::vector<std::string> SlotPaths();

 private:
  void LoadIfNeeded();

  const ISettingsStore* settings_;
  bool loaded_ = false;
  std::vector<std::string> paths_;
  unsigned time_scale_ = 100;
};

// The list of device paths of a "Ports" text: comma-separated, blanks around each path ignored.
std::vector<std::string> ParsePortList(const std::string& text);
// The serial devices present under `dev_dir`, in slot order: ttyUSB<n>, then ttyACM<n>, then ttyS<n>,
// each by number; a ttyS<n> whose "<sys_dir>/ttyS<n>/type" reads 0 (no UART) is left out.
std::vector<std::string> ScanSerialDevices(const std::string& dev_dir = "/dev",
                                           const std::string& sys_dir = "/sys/class/tty");
// A time-scale text: 1 to 100, else 100.
unsigned ParseTimeScale(const std::string& text);

// ---- A fake for tests ----

// The far end of a fake port, shared between the test and the port object. Reads are served from
// `input`; an entry of -1 stands for silence (a read that reaches it ends there, as at a time-out, and
// consumes it). When the input is used up a read times out at once. Every write is recorded and then
// handed to `on_write`, which may queue replies.
struct FakeSerialLine {
  std::mutex mutex;
  std::deque<int> input;
  std::vector<std::vector<uint8_t>> writes;
  std::function<void(FakeSerialLine&, const std::vector<uint8_t>&)> on_write;
  unsigned breaks = 0;
  std::vector<uint8_t> break_reply;  // queued as input on each BREAK
  unsigned read_timeout_ms = 0;
  unsigned write_timeout_ms = 0;
  unsigned opens = 0;
  bool open = false;
  bool fail_writes = false;

  void Feed(const std::vector<uint8_t>& bytes) { for (uint8_t b : bytes) input.push_back(b); }
  void Feed(const std::string& text) { for (char c : text) input.push_back(static_cast<uint8_t>(c)); }
  void FeedSilence() { input.push_back(-1); }
  // All written bytes in order.
  std::vector<uint8_t> Written() const;
};

class FakeSerialPort : public ISerialPort {
 public:
  explicit FakeSerialPort(std::shared_ptr<FakeSerialLine> line);
  ~FakeSerialPort() override;
  bool SetTimeouts(unsigned read_ms, unsigned write_ms) override;
  bool Read(void* buffer, size_t n, size_t* got) override;
  bool Write(const void* data, size_t n, size_t* written) override;
  bool SendBreak(unsigned ms) override;

 private:
  std::shared_ptr<FakeSerialLine> line_;
};

// Slots of fake ports: each slot is missing, busy, refuses its settings, or leads to a line.
class FakeSerialPorts : public ISerialPorts {
 public:
  enum class Kind { kMissing, kBusy, kSetupFails, kLine };
  struct Slot {
    Kind kind = Kind::kMissing;
    std::shared_ptr<FakeSerialLine> line;
  };

  std::vector<Slot> slots;
  unsigned time_scale = 0;  // 0: no waiting at all
  std::vector<int> opened;  // slots passed to Open, in order
  std::vector<int> probed;  // slots passed to Probe, in order

  std::shared_ptr<FakeSerialLine> AddLine();
  void AddSlot(Kind kind) { slots.push_back(Slot{kind, nullptr}); }

  void Refresh() override {}
  SerialOpenResult Probe(int slot) override;
  std::unique_ptr<ISerialPort> Open(int slot, unsigned baud, SerialOpenResult* result) override;
  unsigned TimeScalePercent() override { return time_scale; }
};

}  // namespace kestro::platform
