// kestro-simremote: a simulated remote on a pseudo-terminal, for trying programs by hand and for tests
// that run whole programs. `kestro-simremote --help` explains every option with a working example.
//
// Prints the device path of the remote's serial port on the first line of standard output, then runs
// until its standard input closes. Numbers may be decimal or 0x-hexadecimal.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "kestro/platform/atomic_file.h"
#include "support/sim_remote.h"

namespace {

constexpr char kHelp[] =
    "usage: kestro-simremote [--link PATH] [--config FILE] [--save FILE] [--caps C1,C2] [--capable C]\n"
    "                        [--compress] [--learn FILE] [--silent] [--modified] [--time-scale PERCENT]\n"
    "\n"
    "A simulated remote control on a pseudo-terminal. It prints the device path of its serial port on the\n"
    "first line and runs until its standard input closes (Ctrl+D). Programs find it through KESTRO_PORTS.\n"
    "\n"
    "  --link PATH          also make PATH a symbolic link to the device, for a fixed KESTRO_PORTS entry;\n"
    "                       PATH must not exist, except as a link an earlier run left to a pseudo-terminal;\n"
    "                       the link is removed at the end\n"
    "  --config FILE        the configuration the remote holds (what an upload gets); none by default\n"
    "  --save FILE          write each configuration downloaded to the remote to FILE\n"
    "  --caps C1,C2         the remote's two capability words: C1 is the configuration format the remote\n"
    "                       takes (the self-downloading program checks its file against it), C2 the format\n"
    "                       the editor writes for it. Default 0x60301,0x60301: a colour remote, as the\n"
    "                       editor's default family (Zandor) writes it. A grey remote (Velmar): 0x60001,0x60001\n"
    "  --capable C          the answer to \"possible kvf\" (a capability bit mask); default 0x20000\n"
    "  --compress           the remote takes compressed configurations (answers \"yes\" to \"comp seg\")\n"
    "  --learn FILE         the IR code record that learning returns; without it learning fails\n"
    "  --silent             the remote answers nothing: a port with nothing on it\n"
    "  --modified           the configuration on the remote is marked as changed there, so a download\n"
    "                       first asks before replacing it\n"
    "  --time-scale PERCENT the remote's own waits, in percent of the real ones (1 to 100, default 100)\n"
    "\n"
    "Example (both the editor and a self-downloading program accept it):\n"
    "  kestro-simremote --link /tmp/kestro-remote --save /tmp/got.kvf\n"
    "  KESTRO_PORTS=/tmp/kestro-remote KestroEdit      (then Download or Upload in the editor)\n";

int Usage(bool asked) {
  if (asked) {
    std::cout << kHelp;
    return 0;
  }
  std::cerr << "usage: kestro-simremote [--link PATH] [--config FILE] [--save FILE] [--caps C1,C2] [--capable C]\n"
               "                        [--compress] [--learn FILE] [--silent] [--modified] [--time-scale PERCENT]\n"
               "(kestro-simremote --help explains each option)\n";
  return 2;
}

// Whether `path` is a symbolic link to a pseudo-terminal, as this program makes them.
bool IsPtyLink(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<size_t>(n) >= target.size()) return false;
  target.resize(static_cast<size_t>(n));
  return target.rfind("/dev/pts/", 0) == 0;
}

// Whether `path` is a symbolic link to `target`.
bool IsLinkTo(const std::string& path, const std::string& target) {
  std::string got(4096, '\0');
  const ssize_t n = ::readlink(path.c_str(), got.data(), got.size());
  return n > 0 && static_cast<size_t>(n) < got.size() && got.compare(0, static_cast<size_t>(n), target) == 0 &&
         static_cast<size_t>(n) == target.size();
}

bool Number(const std::string& text, uint32_t* out) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || v > 0xFFFFFFFFull) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
  std::string error;
  if (kestro::platform::ReadWholeFile(path, out, &error)) return true;
  std::cerr << "kestro-simremote: " << error << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string link, config, save, learn;
  // The default capability words are those of the editor's default family, a colour remote, which
  // both the editor and a self-downloading program written by it accept.
  uint32_t cap1 = 0x60301, cap2 = 0x60301, capable = 0, scale = 100;
  bool have_capable = false, compress = false, silent = false, modified = false;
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
    } else if (a == "--silent") {
      silent = true;
    } else if (a == "--modified") {
      modified = true;
    } else if (a == "--help") {
      return Usage(true);
    } else {
      return Usage(false);
    }
  }

  kestro::test::SimRemote remote(scale);
  if (!remote.ok()) {
    std::cerr << "kestro-simremote: cannot create a pseudo-terminal\n";
    return 1;
  }
  std::vector<uint8_t> bytes;
  if (!config.empty()) {
    if (!ReadFile(config, &bytes)) return 1;
    remote.SetConfiguration(bytes);
  }
  if (!learn.empty()) {
    if (!ReadFile(learn, &bytes)) return 1;
    remote.SetLearnResult(bytes);
  }
  remote.SetCapabilities(cap1, cap2);
  if (have_capable) remote.SetCapable(capable);
  remote.SetCompress(compress);
  remote.SetSilent(silent);
  remote.SetModified(modified);
  if (!save.empty()) {
    remote.SetDownloadHandler([save](const std::vector<uint8_t>& data) {
      std::string error;
      if (!kestro::platform::WriteFileAtomically(save, data, &error))
        std::cerr << "kestro-simremote: " << error << "\n";
    });
  }
  if (!link.empty()) {
    // Only a link an earlier run left behind is replaced; any other file at PATH stays.
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0) {
      if (!IsPtyLink(link)) {
        std::cerr << "kestro-simremote: " << link << " exists and is not a link to a pseudo-terminal; not replaced\n";
        return 1;
      }
      ::unlink(link.c_str());
    }
    if (::symlink(remote.path().c_str(), link.c_str()) != 0) {
      std::cerr << "kestro-simremote: cannot create " << link << ": " << std::strerror(errno) << "\n";
      return 1;
    }
  }

  std::cout << remote.path() << std::endl;
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  // The link goes unless another run has taken the path meanwhile.
  if (!link.empty() && IsLinkTo(link, remote.path())) ::unlink(link.c_str());
  return 0;
}
