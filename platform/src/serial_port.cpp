/*
 * Finds, opens and drives serial devices by slot number, and offers in-memory fakes of the same
 * interface. SystemSerialPorts takes its slot list from the environment, a stored setting or a
 * scan, and hands a slot's path to OpenSerialDevice, which locks the device, sets the line up and
 * passes the descriptor to PosixSerialPort. Probing and opening both go through OpenLocked, so
 * they meet the same refusals. PortOpenErrors and ConnectErrorLines turn a failed search into text
 * for the user.
 */
#include "kestro/platform/serial_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include "kestro/platform/settings_store.h"

namespace kestro::platform {

const char kSerialSettingsKey[] = "Software\\Valdane Electronics N.V.\\Kestro\\Settings";

namespace {

using Clock = std::chrono::steady_clock;

// Unix98 pty slaves have majors 136 to 143; the old BSD-style slaves major 3.
bool IsPtySlave(const struct stat& st) {
  const unsigned m = major(st.st_rdev);
  return (m >= 136 && m <= 143) || m == 3;
}

bool BaudConstant(unsigned baud, speed_t* out) {
  static const std::pair<unsigned, speed_t> kRates[] = {
      {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},
      {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
  };
  for (const auto& r : kRates) {
    if (r.first == baud) {
      *out = r.second;
      return true;
    }
  }
  return false;
}

// Tells a device that is not there from one that cannot be had now. EACCES falls into the default
// with the rest; SerialDeviceOpenError keeps the errno itself.
SerialOpenResult OpenErrorKind(int err) {
  switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
      return SerialOpenResult::kNotFound;
    default:
      return SerialOpenResult::kUnavailable;
  }
}

// Milliseconds left until `deadline`, at least 0.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  // Clamped for poll, which takes an int and waits without end on a negative one. After a clamped
  // wait the caller's loop asks again.
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// Owns a descriptor that is already locked, set up and non-blocking. Read and Write try the call
// first and poll only on EAGAIN, with one deadline for the whole call.
class PosixSerialPort : public ISerialPort {
 public:
  PosixSerialPort(int fd, bool pty) : fd_(fd), pty_(pty) {}
  ~PosixSerialPort() override {
    if (!pty_) ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }

  // Only stores the limits for later calls. Zero differs between the two: Read then takes what is
  // waiting and returns, Write waits as long as it must.
  bool SetTimeouts(unsigned read_ms, unsigned write_ms) override {
    read_ms_ = read_ms;
    write_ms_ = write_ms;
    return true;
  }

  bool Read(void* buffer, size_t n, size_t* got_out) override {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    bool ok = true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(read_ms_);
    while (got < n) {
      const ssize_t r = ::read(fd_, out + got, n - got);
      if (r > 0) {
        got += static_cast<size_t>(r);
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        ok = false;  // hang-up or a device error
        break;
      }
      // The clock is looked at only when the line has nothing to give: waiting bytes are taken
      // even with a limit of 0, and a steady flow is read on past the deadline.
      const int left = MsLeft(deadline);
      if (left == 0) break;
      pollfd p{fd_, POLLIN, 0};
      const int pr = ::poll(&p, 1, left);
      if (pr < 0 && errno != EINTR) {
        ok = false;
        break;
      }
      // A hang-up counts only without POLLIN: when both are set, the next read fetches the
      // remaining bytes first.
      if (pr > 0 && !(p.revents & POLLIN) && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        ok = false;
        break;
      }
    }
    if (got_out) *got_out = got;
    return ok && got == n;
  }

  // Carries a partial write on from where it stopped. True means the driver took all n bytes, not
  // that they have left the line.
  bool Write(const void* data, size_t n, size_t* written_out) override {
    const auto* in = static_cast<const uint8_t*>(data);
    size_t written = 0;
    const bool limited = write_ms_ != 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(write_ms_);
    while (written < n) {
      const ssize_t w = ::write(fd_, in + written, n - written);
      if (w > 0) {
        written += static_cast<size_t>(w);
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
      const int left = limited ? MsLeft(deadline) : -1;
      if (left == 0) break;
      pollfd p{fd_, POLLOUT, 0};
      const int pr = ::poll(&p, 1, left);
      if (pr < 0 && errno != EINTR) break;
      // Woken without POLLOUT means an error or a hang-up; going round again would spin, since
      // poll would return at once.
      if (pr > 0 && !(p.revents & POLLOUT)) break;
    }
    if (written_out) *written_out = written;
    return written == n;
  }

  // On a pseudo-terminal one zero byte is written in place of a break and ms is unused. On a real
  // device the call blocks for ms between setting and clearing the break.
  bool SendBreak(unsigned ms) override {
    if (pty_) {
      const uint8_t nul = 0;
      return Write(&nul, 1, nullptr);
    }
    if (::ioctl(fd_, TIOCSBRK) != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return ::ioctl(fd_, TIOCCBRK) == 0;
  }

 private:
  int fd_;
  bool pty_;
  unsigned read_ms_ = 0;
  unsigned write_ms_ = 0;
};

// Opens the device for reading and writing and takes the exclusive lock; -1 and the reason on failure
// (with the errno in *error when given: EBUSY for a lock another program holds).
int OpenLocked(const std::string& path, SerialOpenResult* result, int* error = nullptr) {
  if (path.empty()) {
    *result = SerialOpenResult::kNotFound;
    if (error) *error = ENOENT;
    return -1;
  }
  // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK keeps open from
  // waiting for carrier and later gives Read and Write the EAGAIN they rely on.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *result = OpenErrorKind(errno);
    if (error) *error = errno;
    return -1;
  }
  // The lock belongs to this one open of the device, so a second open within the same program is
  // refused too. LOCK_NB fails at once where a plain lock would wait for the holder.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    *result = SerialOpenResult::kUnavailable;
    if (error) *error = EBUSY;
    return -1;
  }
  *result = SerialOpenResult::kOpened;
  return fd;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// The number after `prefix` in `name`, or -1 when name is not prefix followed by digits only.
long DeviceNumber(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  long n = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    // The bound is checked before the multiplication, so n cannot pass 1000009 or overflow; a
    // longer number gives -1.
    if (name[i] < '0' || name[i] > '9' || n > 100000) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

}  // namespace

// Until PosixSerialPort takes the descriptor over at the end, each failure after the lock must go
// through setup_failed, or the device would stay open and locked.
std::unique_ptr<ISerialPort> OpenSerialDevice(const std::string& path, unsigned baud,
                                              SerialOpenResult* result) {
  SerialOpenResult dummy;
  if (!result) result = &dummy;
  const int fd = OpenLocked(path, result);
  if (fd < 0) return nullptr;
  auto setup_failed = [&]() -> std::unique_ptr<ISerialPort> {
    ::flock(fd, LOCK_UN);
    ::close(fd);
    *result = SerialOpenResult::kSetupFailed;
    return nullptr;
  };
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return setup_failed();
  termios tio;
  speed_t speed;
  if (::tcgetattr(fd, &tio) != 0 || !BaudConstant(baud, &speed)) return setup_failed();
  ::cfmakeraw(&tio);
  // cfmakeraw leaves the stop bits and hardware flow control as an earlier user of the port set
  // them. The outcome is 8 data bits, no parity and one stop bit, with the modem lines ignored
  // (CLOCAL).
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 1;  // with O_NONBLOCK: no data reads as EAGAIN, a hang-up as 0
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return setup_failed();
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) return setup_failed();
  // A real device drops exclusive mode with its last descriptor. A pseudo-terminal keeps it while
  // its other side stays open, also after a program that held it was killed, and then refuses
  // every later open by a user without administrator rights: there the lock alone keeps a second
  // program out.
  const bool pty = IsPtySlave(st);
  if (!pty && ::ioctl(fd, TIOCEXCL) != 0) return setup_failed();
  *result = SerialOpenResult::kOpened;
  return std::make_unique<PosixSerialPort>(fd, pty);
}

// Opens and locks the device for a moment, then gives it back. kOpened does not promise that
// OpenSerialDevice succeeds: the kind of file and the line settings are not tried.
SerialOpenResult ProbeSerialDevice(const std::string& path) {
  SerialOpenResult result;
  const int fd = OpenLocked(path, &result);
  if (fd >= 0) {
    ::flock(fd, LOCK_UN);
    ::close(fd);
  }
  return result;
}

int SerialDeviceOpenError(const std::string& path) {
  SerialOpenResult result;
  int error = 0;
  const int fd = OpenLocked(path, &result, &error);
  if (fd < 0) return error;
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return 0;
}

std::optional<PortHolder> FindPortHolder(const std::string& path, const std::string& proc_dir) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Each lock as the kernel lists it: "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 0 EOF", the file as
  // the major and minor number (hex) of its file system's device and its inode; waiters carry "->".
  std::ifstream locks(proc_dir + "/locks");
  // Built in the kernel's format so that comparing text finds the file: major 0, minor 5 and inode
  // 87 give "00:05:87".
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string id, kind, advisory, mode, pid, where;
    // A waiter's line has "->" in second place, so it drops out here along with locks of other
    // kinds.
    if (!(fields >> id >> kind) || kind != "FLOCK") continue;
    if (!(fields >> advisory >> mode >> pid >> where) || where != file) continue;
    PortHolder holder;
    holder.pid = std::atoi(pid.c_str());
    if (holder.pid <= 0) continue;
    std::ifstream comm(proc_dir + "/" + pid + "/comm");
    std::getline(comm, holder.name);
    return holder;
  }
  return std::nullopt;
}

// Words one line per slot, counted from 1. The lists run by slot but may differ in length: without
// a path the brackets are left out, and a missing error counts as 0, which gives the plain access
// text.
std::vector<std::string> ConnectErrorLines(const std::vector<int>& states, const std::vector<std::string>& paths,
                                           const std::vector<int>& open_errors) {
  static const char* const kStates[] = {"opened but no response from RC device",
                                        "access denied (in use by other application?)",
                                        "does not support 115200 baud"};
  auto slotName = [&paths](size_t slot) {
    std::string name = "COM" + std::to_string(slot + 1);
    if (slot < paths.size() && !paths[slot].empty()) name += " (" + paths[slot] + ")";
    return name;
  };
  auto errorOf = [&open_errors](size_t slot) { return slot < open_errors.size() ? open_errors[slot] : 0; };
  // What the system said of a port that could not be opened, in the user's terms, after the
  // search's words; a reason that is no matter of access stands alone.
  auto reason = [&](size_t slot) -> std::string {
    switch (const int error = errorOf(slot)) {
      case 0: return kStates[1];
      case EACCES:
      case EPERM:
        return std::string(kStates[1]) +
               " - permission denied: join the group that owns the port (e.g. dialout) and log in again";
      case EBUSY: {
        std::string text = std::string(kStates[1]) + " - held by another program";
        const auto holder = slot < paths.size() ? FindPortHolder(paths[slot]) : std::nullopt;
        if (holder) {
          text += ": process " + std::to_string(holder->pid);
          if (!holder->name.empty()) text += " (" + holder->name + ")";
        }
        return text;
      }
      default: return std::strerror(error);
    }
  };
  std::vector<std::string> lines;
  for (size_t slot = 0; slot < states.size(); ++slot) {
    const int s = states[slot];
    lines.push_back(slotName(slot) + ": " + (s == 1 ? reason(slot) : s == 0 || s == 2 ? kStates[s] : "unknown state"));
  }
  // The search counts the ports up to the first device that does not exist: that one was not
  // found, the ports after it were not tried.
  for (size_t slot = states.size(); slot < paths.size(); ++slot)
    lines.push_back(slotName(slot) + (slot == states.size() ? ": no such device" : ": not tried (a port before it does not exist)"));
  if (states.empty() && paths.empty()) lines.push_back("No serial port was found");
  return lines;
}

// Opens each port in state 1 once more, because the state carries no errno. A port freed in the
// meantime gives 0. The result is as long as states, so both are indexed by slot.
std::vector<int> PortOpenErrors(const std::vector<int>& states, const std::vector<std::string>& paths) {
  std::vector<int> errors(states.size(), 0);
  for (size_t slot = 0; slot < states.size() && slot < paths.size(); ++slot)
    if (states[slot] == 1) errors[slot] = SerialDeviceOpenError(paths[slot]);
  return errors;
}

// "/dev/a,,/dev/b," gives "/dev/a", "" and "/dev/b": an empty entry in the middle stays, so the
// slots after it keep their numbers.
std::vector<std::string> ParsePortList(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    out.push_back(Trim(text.substr(start, comma - start)));
    start = comma + 1;
  }
  // A trailing comma names no further slot.
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// Lists ttyUSB, then ttyACM, then ttyS devices, whatever order readdir gives. Within a group the
// number decides, so ttyUSB2 stands before ttyUSB10, where sorting by text would swap them. A
// folder that cannot be opened gives an empty list.
std::vector<std::string> ScanSerialDevices(const std::string& dev_dir, const std::string& sys_dir) {
  std::vector<std::pair<long, std::string>> groups[3];
  static const char* const kPrefixes[3] = {"ttyUSB", "ttyACM", "ttyS"};
  if (DIR* d = ::opendir(dev_dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      for (int g = 0; g < 3; ++g) {
        const long n = DeviceNumber(name, kPrefixes[g]);
        if (n < 0) continue;
        if (g == 2) {
          std::ifstream type(sys_dir + "/" + name + "/type");
          std::string value;
          // Only a type that reads 0 leaves the device out; without a readable type file it stays
          // in. The break skips the line that adds the entry.
          if (type && std::getline(type, value) && Trim(value) == "0") break;
        }
        groups[g].emplace_back(n, dev_dir + "/" + name);
        break;
      }
    }
    ::closedir(d);
  }
  std::vector<std::string> out;
  for (auto& g : groups) {
    std::sort(g.begin(), g.end());
    for (auto& entry : g) out.push_back(entry.second);
  }
  return out;
}

// Takes 1 to 100 and answers 100 for anything else: "50" gives 50, while "", "0", "250" and "5x"
// give 100.
unsigned ParseTimeScale(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty() || t.size() > 3) return 100;
  unsigned v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return 100;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v >= 1 && v <= 100 ? v : 100;
}

// ---- SystemSerialPorts ----

SystemSerialPorts::SystemSerialPorts(const ISettingsStore* settings) : settings_(settings) {}
SystemSerialPorts::~SystemSerialPorts() = default;

void SystemSerialPorts::LoadIfNeeded() {
  if (!loaded_) Refresh();
}

// Reads everything anew: a non-empty environment variable wins over the stored setting, and that
// over the scan or the default of 100. Paths and scale are decided apart, so they may come from
// different sources.
void SystemSerialPorts::Refresh() {
  loaded_ = true;
  std::optional<std::string> ports_setting;
  std::optional<uint32_t> scale_setting;
  {
    FileSettingsStore fallback;
    const ISettingsStore& store = settings_ ? *settings_ : static_cast<const ISettingsStore&>(fallback);
    ports_setting = store.GetString(kSerialSettingsKey, "Ports");
    scale_setting = store.GetDword(kSerialSettingsKey, "TimeScale");
  }

  const char* env_ports = std::getenv("KESTRO_PORTS");
  if (env_ports && *env_ports) {
    // A list of commas only still counts as set: no scan follows and there are no slots.
    paths_ = ParsePortList(env_ports);
  } else if (ports_setting && !Trim(*ports_setting).empty()) {
    paths_ = ParsePortList(*ports_setting);
  } else {
    paths_ = ScanSerialDevices();
  }

  const char* env_scale = std::getenv("KESTRO_TIME_SCALE");
  if (env_scale && *env_scale) {
    time_scale_ = ParseTimeScale(env_scale);
  } else if (scale_setting) {
    time_scale_ = (*scale_setting >= 1 && *scale_setting <= 100) ? *scale_setting : 100;
  } else {
    time_scale_ = 100;
  }
}

// A slot out of range gives an empty path, which OpenLocked answers with kNotFound, so Probe and
// Open need no range check of their own.
std::string SystemSerialPorts::SlotPath(int slot) {
  LoadIfNeeded();
  if (slot < 0 || static_cast<size_t>(slot) >= paths_.size()) return "";
  return paths_[static_cast<size_t>(slot)];
}

std::vector<std::string> SystemSerialPorts::SlotPaths() {
  LoadIfNeeded();
  return paths_;
}

SerialOpenResult SystemSerialPorts::Probe(int slot) { return ProbeSerialDevice(SlotPath(slot)); }

std::unique_ptr<ISerialPort> SystemSerialPorts::Open(int slot, unsigned baud, SerialOpenResult* result) {
  return OpenSerialDevice(SlotPath(slot), baud, result);
}

unsigned SystemSerialPorts::TimeScalePercent() {
  LoadIfNeeded();
  return time_scale_;
}

// ---- Fakes ----

std::vector<uint8_t> FakeSerialLine::Written() const {
  std::vector<uint8_t> all;
  for (const auto& w : writes) all.insert(all.end(), w.begin(), w.end());
  return all;
}

FakeSerialPort::FakeSerialPort(std::shared_ptr<FakeSerialLine> line) : line_(std::move(line)) {
  std::lock_guard<std::mutex> lock(line_->mutex);
  line_->open = true;
  ++line_->opens;
}

FakeSerialPort::~FakeSerialPort() {
  std::lock_guard<std::mutex> lock(line_->mutex);
  line_->open = false;
}

bool FakeSerialPort::SetTimeouts(unsigned read_ms, unsigned write_ms) {
  std::lock_guard<std::mutex> lock(line_->mutex);
  line_->read_timeout_ms = read_ms;
  line_->write_timeout_ms = write_ms;
  return true;
}

// Does not wait: a negative entry in the input stands for a silence and is used up by the read it
// ends. With 1, 2, -1, 3 queued, a read of 4 gets 2 bytes and fails, and the next read starts at
// 3.
bool FakeSerialPort::Read(void* buffer, size_t n, size_t* got_out) {
  std::lock_guard<std::mutex> lock(line_->mutex);
  auto* out = static_cast<uint8_t*>(buffer);
  size_t got = 0;
  while (got < n && !line_->input.empty()) {
    const int v = line_->input.front();
    line_->input.pop_front();
    if (v < 0) break;  // silence: the read times out here
    out[got++] = static_cast<uint8_t>(v);
  }
  if (got_out) *got_out = got;
  return got == n;
}

bool FakeSerialPort::Write(const void* data, size_t n, size_t* written) {
  std::lock_guard<std::mutex> lock(line_->mutex);
  if (line_->fail_writes) {
    if (written) *written = 0;
    return n == 0;
  }
  const auto* p = static_cast<const uint8_t*>(data);
  line_->writes.emplace_back(p, p + n);
  // Runs with the mutex held: the callback can queue a reply in the line's input directly, but
  // must not lock the mutex or call this port.
  if (line_->on_write) line_->on_write(*line_, line_->writes.back());
  if (written) *written = n;
  return true;
}

bool FakeSerialPort::SendBreak(unsigned) {
  std::lock_guard<std::mutex> lock(line_->mutex);
  ++line_->breaks;
  for (uint8_t b : line_->break_reply) line_->input.push_back(b);
  return true;
}

std::shared_ptr<FakeSerialLine> FakeSerialPorts::AddLine() {
  auto line = std::make_shared<FakeSerialLine>();
  slots.push_back(Slot{Kind::kLine, line});
  return line;
}

SerialOpenResult FakeSerialPorts::Probe(int slot) {
  probed.push_back(slot);
  if (slot < 0 || static_cast<size_t>(slot) >= slots.size()) return SerialOpenResult::kNotFound;
  const Slot& s = slots[static_cast<size_t>(slot)];
  switch (s.kind) {
    case Kind::kMissing: return SerialOpenResult::kNotFound;
    case Kind::kBusy: return SerialOpenResult::kUnavailable;
    // The failure shows only in Open, as with a real device, whose line settings a probe does not
    // touch.
    case Kind::kSetupFails: return SerialOpenResult::kOpened;
    case Kind::kLine: return s.line->open ? SerialOpenResult::kUnavailable : SerialOpenResult::kOpened;
  }
  return SerialOpenResult::kNotFound;
}

std::unique_ptr<ISerialPort> FakeSerialPorts::Open(int slot, unsigned, SerialOpenResult* result) {
  opened.push_back(slot);
  SerialOpenResult r = Probe(slot);
  // Probe is used here for its answer only; its entry is taken out again so that probed does not
  // list slots that were opened.
  probed.pop_back();
  std::unique_ptr<ISerialPort> port;
  if (r == SerialOpenResult::kOpened) {
    const Slot& s = slots[static_cast<size_t>(slot)];
    if (s.kind == Kind::kSetupFails) {
      r = SerialOpenResult::kSetupFailed;
    } else {
      port = std::make_unique<FakeSerialPort>(s.line);
    }
  }
  if (result) *result = r;
  return port;
}

}  // namespace kestro::platform
