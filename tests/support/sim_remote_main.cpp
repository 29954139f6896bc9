// kestro-simremote: a simulated remote on a pseudo-terminal, for trying programs by hand and for tests
// that run whole programs. `kestro-simremote --help` explains every option with a working example.
//
// Prints the device path of the remote's serial port on the first line of standard output, then runs
// until SIGINT, SIGTERM or SIGHUP, or until its standard input closes when that is a pipe (a terminal
// is never read: a background job reading it would be stopped). Numbers may be decimal or
// 0x-hexadecimal.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "kestro/common/configuration_size.h"
#include "kestro/platform/atomic_file.h"
#include "support/sim_remote.h"

namespace {

constexpr char kHelp[] =
    "usage: kestro-simremote [--link PATH] [--config FILE] [--save FILE] [--caps C1,C2] [--capable C]\n"
    "                        [--compress] [--learn FILE] [--learn-stalls] [--learn-stalls-once]\n"
    "                        [--silent] [--modified] [--learn-holds SECONDS] [--time-scale PERCENT]\n"
    "                        [--log-commands]\n"
    "\n"
    "A simulated remote control on a pseudo-terminal. It prints the device path of its serial port on the\n"
    "first line and runs until it gets SIGINT (Ctrl+C), SIGTERM (kill) or SIGHUP (its terminal closes),\n"
    "or until its standard input ends when that is a pipe. It never reads a terminal, so it runs as a\n"
    "background job (&) of an interactive shell. Programs find it through KESTRO_PORTS.\n"
    "\n"
    "  --link PATH          also make PATH a symbolic link to the device, for a fixed KESTRO_PORTS entry\n"
    "                       (for example $XDG_RUNTIME_DIR/kestro-remote). The link leads to the device\n"
    "                       through the run's own descriptor (/proc/PID/fd/N), so once the run has ended,\n"
    "                       even by kill -9, it leads nowhere (never to the next terminal given the\n"
    "                       device's number). PATH must not exist, except as a link an earlier run\n"
    "                       left: the link of a run that is still going is never replaced. PATH.lock\n"
    "                       beside it marks the run (it holds the run's process id); both are removed\n"
    "                       at the end. Any other file at PATH.lock is left as it is, and the run is\n"
    "                       refused\n"
    "  --config FILE        the configuration the remote holds (what an upload gets; a file in the MLZO\n"
    "                       form is unpacked first); none by default: an upload then says that the RC\n"
    "                       device holds no configuration. Like --learn's, the file is at most what a\n"
    "                       remote's memory holds (8388610 bytes); a larger one is refused\n"
    "  --save FILE          write each configuration downloaded to the remote to FILE, as the remote keeps\n"
    "                       it: unpacked, without the transfer's padding. Each download is also told on\n"
    "                       standard output (its size as it came, and whether in the MLZO form)\n"
    "  --caps C1,C2         the remote's two capability words: C1 is the configuration format the remote\n"
    "                       takes (the self-downloading program checks its file against it), C2 the format\n"
    "                       the editor writes for it. Default 0x60301,0x60301: a colour remote, as the\n"
    "                       editor writes it for the Zandor family (tests/fixtures/kvf/rich_60301.kvf is one).\n"
    "                       A grey remote (Velmar): 0x60001,0x60001\n"
    "  --capable C          the answer to \"possible kvf\" (a capability bit mask); default 0x20000\n"
    "  --compress           the remote takes compressed configurations (answers \"yes\" to \"comp seg\") and\n"
    "                       sends its own in the MLZO form\n"
    "  --learn FILE         the IR code record that learning returns; without it learning fails at once.\n"
    "                       The record, all 16-bit words big-endian: the format word (0 for a learned\n"
    "                       code) and the carrier word (4 bytes), the number of burst pairs sent once\n"
    "                       and the number repeated (2 bytes each), then 4 bytes per burst pair (on and\n"
    "                       off time): 8 + 4 x pairs bytes. The editor learns a record of at most 254\n"
    "                       pairs (1024 bytes, what its 1032-byte buffer takes in 128-byte blocks).\n"
    "                       tests/fixtures/ir/learned_code.bin is one (20 bytes: 2 pairs once, 1 repeated)\n"
    "  --learn-stalls       learning (as the editor asks for it) is taken and then nothing follows: the\n"
    "                       learner waits for a code until it gives up\n"
    "  --learn-stalls-once  as --learn-stalls for the first learning only; later ones are answered with\n"
    "                       the --learn record\n"
    "  --learn-holds SECONDS with --learn-stalls or --learn-stalls-once: the learner is first kept waiting\n"
    "                       that long (a byte it skips now and then), as by a remote still waiting for a\n"
    "                       handset\n"
    "  --silent             the remote answers nothing: a port with nothing on it\n"
    "  --modified           the configuration on the remote is marked as changed there, so a download\n"
    "                       first asks before replacing it\n"
    "  --time-scale PERCENT the remote's own waits, in percent of the real ones (1 to 100, default 100)\n"
    "  --log-commands       tell each command the remote takes on standard output, as \"command TEXT\" in\n"
    "                       the order they came, among the lines that tell what the remote did (\"IR\n"
    "                       sending\", \"IR stopped\", \"received ...\")\n"
    "\n"
    "Example (both the editor and a self-downloading program accept it):\n"
    "  kestro-simremote --link \"$XDG_RUNTIME_DIR/kestro-remote\" --save \"$XDG_RUNTIME_DIR/got.kvf\" \\\n"
    "                   --config tests/fixtures/kvf/rich_60301.kvf &\n"
    "  remote=$!\n"
    "  KESTRO_PORTS=\"$XDG_RUNTIME_DIR/kestro-remote\" KestroEdit tests/fixtures/kvf/rich_60301.kvf\n"
    "  kill $remote\n"
    "  (Tools > Download to RC device writes got.kvf, Upload from RC device gets the --config file;\n"
    "  kill $remote ends this remote, where a job spec such as %1 or %?kestro-simremote may name another\n"
    "  job or none; exit leaves it running)\n";

int Usage(bool asked) {
  if (asked) {
    std::cout << kHelp;
    return 0;
  }
  std::cerr << "usage: kestro-simremote [--link PATH] [--config FILE] [--save FILE] [--caps C1,C2] [--capable C]\n"
               "                        [--compress] [--learn FILE] [--learn-stalls] [--learn-stalls-once]\n"
               "                        [--silent] [--modified] [--learn-holds SECONDS] [--time-scale PERCENT]\n"
               "                        [--log-commands]\n"
               "(kestro-simremote --help explains each option)\n";
  return 2;
}

// Whether `path` is a symbolic link as this program makes them: to /proc/PID/fd/N, or, as earlier
// versions made them, to a pseudo-terminal.
bool IsRemoteLink(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<size_t>(n) >= target.size()) return false;
  target.resize(static_cast<size_t>(n));
  if (target.rfind("/dev/pts/", 0) == 0) return true;
  const auto digits = [&target](size_t from, size_t to) {
    return to > from && std::all_of(target.begin() + static_cast<long>(from), target.begin() + static_cast<long>(to),
                                     [](char c) { return c >= '0' && c <= '9'; });
  };
  const size_t fd = target.find("/fd/");
  return target.rfind("/proc/", 0) == 0 && fd != std::string::npos && digits(6, fd) && digits(fd + 4, target.size());
}

// Opens the device once more for the link to lead through, at a high descriptor number (one that a
// later process given this process id is unlikely to have open); -1 when it cannot be opened.
int HoldDevice(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 200);
  if (high < 0) return fd;
  ::close(fd);
  return high;
}

// Whether `path` is a symbolic link to `target`.
bool IsLinkTo(const std::string& path, const std::string& target) {
  std::string got(4096, '\0');
  const ssize_t n = ::readlink(path.c_str(), got.data(), got.size());
  return n > 0 && static_cast<size_t>(n) < got.size() && got.compare(0, static_cast<size_t>(n), target) == 0 &&
         static_cast<size_t>(n) == target.size();
}

// The lock file beside a link (PATH.lock), held for the whole run: a link whose lock another run
// holds belongs to a live remote and is never replaced; the lock of a run that was killed is free
// again (the system lets go of it with the process). The file holds the run's process id, for the
// message of a refused run. A run creates its lock file anew; a file already there is taken over only
// when it can be the lock of a run that was killed (a regular file of the user's, with one name, holding
// at most a process id), never written or removed otherwise.
class LinkLock {
 public:
  LinkLock() = default;
  LinkLock(const LinkLock&) = delete;
  LinkLock& operator=(const LinkLock&) = delete;
  ~LinkLock() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Takes the lock at `path`; false with the reason when another run holds it, when the file there is
  // no lock of this program, or when it cannot be made.
  bool Take(const std::string& path, std::string* why) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) {
        *why = "cannot create " + path + ": " + std::strerror(errno);
        return false;
      }
      if (fd < 0) {
        fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) continue;  // removed meanwhile by the run that held it
        if (fd < 0 || !IsLockFile(fd)) {
          if (fd >= 0) ::close(fd);
          *why = path + " exists and is not a lock file of kestro-simremote";
          return false;
        }
      }
      struct stat held {};
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0) {
        char pid[32] = {};
        const ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
        ::close(fd);
        *why = "the link is in use by a running kestro-simremote";
        if (n > 0) *why += std::string(" (process ") + std::string(pid, static_cast<size_t>(n)) + ")";
        return false;
      }
      // The lock counts only while the file is still the one at `path` (a run ending meanwhile
      // removes it).
      if (IsAt(path, held)) {
        // The process id is for the user's information only: the lock holds without it.
        const std::string pid = std::to_string(::getpid());
        if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
        fd_ = fd;
        path_ = path;
        return true;
      }
      ::close(fd);
    }
    *why = "cannot take " + path;
    return false;
  }

  // Removes the lock file, while it is still the one this run holds, and lets go of the lock.
  void Release() {
    if (fd_ < 0) return;
    struct stat held {};
    if (::fstat(fd_, &held) == 0 && IsAt(path_, held)) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
  }

 private:
  // Whether the open file `fd` can be the lock file of a run of this program: a regular file of the
  // user's with a single name, holding nothing but a process id (or nothing, from a run killed before
  // it wrote its id).
  static bool IsLockFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid() ||
        st.st_size > 20)
      return false;
    char text[21] = {};
    const ssize_t n = ::pread(fd, text, sizeof text, 0);
    if (n < 0 || n != st.st_size) return false;
    return std::all_of(text, text + n, [](char c) { return c >= '0' && c <= '9'; });
  }

  // Whether `path` names the file `held` (not a link to it).
  static bool IsAt(const std::string& path, const struct stat& held) {
    struct stat now {};
    return ::lstat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino;
  }

  int fd_ = -1;
  std::string path_;
};

// Makes `link` a symbolic link to `device`, under the lock beside it. Only a link that an earlier
// run left is replaced, and only when no running remote holds its lock; any other file at the path
// stays. False with the reason printed.
bool MakeLink(const std::string& link, const std::string& device, LinkLock* lock) {
  struct stat st {};
  if (::lstat(link.c_str(), &st) == 0 && !IsRemoteLink(link)) {
    std::cerr << "kestro-simremote: " << link << " exists and is not a link of kestro-simremote; not replaced\n";
    return false;
  }
  std::string why;
  if (!lock->Take(link + ".lock", &why)) {
    std::cerr << "kestro-simremote: " << link << ": " << why << "; not replaced\n";
    return false;
  }
  if (::lstat(link.c_str(), &st) == 0) {
    // Left by a run that ended without removing it (killed).
    if (!IsRemoteLink(link)) {
      std::cerr << "kestro-simremote: " << link << " exists and is not a link of kestro-simremote; not replaced\n";
      lock->Release();
      return false;
    }
    ::unlink(link.c_str());
  }
  if (::symlink(device.c_str(), link.c_str()) != 0) {
    std::cerr << "kestro-simremote: cannot create " << link << ": " << std::strerror(errno) << "\n";
    lock->Release();
    return false;
  }
  return true;
}

// Waits until SIGINT, SIGTERM or SIGHUP comes (they are blocked, `signals` reads them) or, when
// standard input is a pipe or a socket, until it ends. A terminal is never read: a background job
// reading it would be stopped by the terminal.
void WaitForTheEnd(int signals) {
  struct stat in {};
  const bool watch_input = ::fstat(0, &in) == 0 && (S_ISFIFO(in.st_mode) || S_ISSOCK(in.st_mode));
  for (;;) {
    pollfd fds[2] = {{signals, POLLIN, 0}, {0, POLLIN, 0}};
    if (::poll(fds, watch_input ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    if (watch_input && fds[1].revents != 0) {
      char buf[256];
      const ssize_t n = ::read(0, buf, sizeof buf);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return;
    }
  }
}

bool Number(const std::string& text, uint32_t* out) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || v > 0xFFFFFFFFull) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// A file the remote is to hold: at most what a remote's memory holds, a configuration of the largest
// size and its checksum. A larger one is refused before anything of it is read.
bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
  std::string error;
  if (kestro::platform::ReadRegularFile(path, uint64_t{kestro::kMaxConfigurationSize} + 2, out, &error)) return true;
  std::cerr << "kestro-simremote: " << error << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string link, config, save, learn;
  // The default capability words are those of the Zandor family, a colour remote, which
  // both the editor and a self-downloading program written by it accept.
  uint32_t cap1 = 0x60301, cap2 = 0x60301, capable = 0, scale = 100;
  bool have_capable = false, compress = false, silent = false, modified = false, learnStalls = false, learnStallsOnce = false,
       logCommands = false;
  uint32_t learnHold = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--link" && has_value) {
      link = argv[++i];
    } else if (a == "--config" && has_value) {
      config = argv[++i];
    } else if (a == "--save" && has_value) {
      save = argv[++i];
    } else if (a == "--learn" && has_value) {
      learn = argv[++i];
    } else if (a == "--caps" && has_value) {
      const std::string v = argv[++i];
      const auto comma = v.find(',');
      if (comma == std::string::npos || !Number(v.substr(0, comma), &cap1) || !Number(v.substr(comma + 1), &cap2))
        return Usage(false);
    } else if (a == "--capable" && has_value) {
      if (!Number(argv[++i], &capable)) return Usage(false);
      have_capable = true;
    } else if (a == "--time-scale" && has_value) {
      if (!Number(argv[++i], &scale) || scale < 1 || scale > 100) return Usage(false);
    } else if (a == "--compress") {
      compress = true;
    } else if (a == "--learn-stalls") {
      learnStalls = true;
    } else if (a == "--learn-stalls-once") {
      learnStallsOnce = true;
    } else if (a == "--learn-holds" && has_value) {
      if (!Number(argv[++i], &learnHold) || learnHold > 3600) return Usage(false);
    } else if (a == "--silent") {
      silent = true;
    } else if (a == "--modified") {
      modified = true;
    } else if (a == "--log-commands") {
      logCommands = true;
    } else if (a == "--help" || a == "-h") {
      return Usage(true);
    } else {
      return Usage(false);
    }
  }

  // The end signals are taken by WaitForTheEnd, from every thread (the remote's thread inherits the
  // blocked set).
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  const int signals = ::signalfd(-1, &ending, SFD_CLOEXEC);
  if (signals < 0) {
    std::cerr << "kestro-simremote: " << std::strerror(errno) << "\n";
    return 1;
  }

  kestro::test::SimRemote remote(scale);
  if (!remote.ok()) {
    std::cerr << "kestro-simremote: cannot create a pseudo-terminal\n";
    return 1;
  }
  std::vector<uint8_t> bytes;
  if (!config.empty()) {
    if (!ReadFile(config, &bytes)) return 1;
    remote.SetConfiguration(kestro::test::SimRemote::ConfigurationOf(bytes));
  }
  if (!learn.empty()) {
    if (!ReadFile(learn, &bytes)) return 1;
    remote.SetLearnResult(bytes);
  }
  // The editor learns with the value 5000: an empty reply answers its command with nothing.
  if (learnStalls) remote.SetReply("irlearn 5000", "");
  if (learnStallsOnce) remote.QueueReply("irlearn 5000", "");
  remote.SetLearnHold(static_cast<int>(learnHold) * 1000);
  remote.SetCapabilities(cap1, cap2);
  if (have_capable) remote.SetCapable(capable);
  remote.SetCompress(compress);
  remote.SetSilent(silent);
  remote.SetModified(modified);
  // Each download is told on standard output (the form it came in, for tests that check what the
  // sender chose) and its configuration written to the --save file.
  remote.SetDownloadHandler([save](const std::vector<uint8_t>& configuration, const std::vector<uint8_t>& received) {
    std::cout << "received " << received.size() << " bytes"
              << (kestro::test::SimRemote::IsMlzo(received) ? " in the MLZO form" : "") << ": a configuration of "
              << configuration.size() << " bytes" << std::endl;
    std::string error;
    if (!save.empty() && !kestro::platform::WriteFileAtomically(save, configuration, &error))
      std::cerr << "kestro-simremote: " << error << "\n";
  });
  // Each IR send is told on standard output too, for tests that wait for the remote to send.
  remote.SetIrHandler([](bool sending) { std::cout << (sending ? "IR sending" : "IR stopped") << std::endl; });
  // With --log-commands each command too, as it comes: a test sees the order in which a program
  // talked to the remote.
  if (logCommands)
    remote.SetCommandHandler([](const std::string& command) { std::cout << "command " << command << std::endl; });
  LinkLock lock;
  std::string device;
  // "$XDG_RUNTIME_DIR/kestro-remote" with the variable unset or empty names a link in the root folder.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!link.empty() && (!runtime || !*runtime) && link.size() > 1 && link[0] == '/' &&
      link.find('/', 1) == std::string::npos) {
    std::cerr << "kestro-simremote: XDG_RUNTIME_DIR is empty, so the link " << link
              << " would be made in the root folder; set XDG_RUNTIME_DIR to a folder only you can use, or give "
                 "--link a path in a folder of your own\n";
    return 1;
  }
  if (!link.empty()) {
    const int held = HoldDevice(remote.path());
    if (held < 0) {
      std::cerr << "kestro-simremote: cannot open " << remote.path() << ": " << std::strerror(errno) << "\n";
      return 1;
    }
    device = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(held);
    if (!MakeLink(link, device, &lock)) return 1;
  }

  std::cout << remote.path() << std::endl;
  WaitForTheEnd(signals);
  // The link goes unless another run has taken the path meanwhile.
  if (!link.empty() && IsLinkTo(link, device)) ::unlink(link.c_str());
  lock.Release();
  ::close(signals);
  return 0;
}
