// kestro-simremote: a simulated remote on a pseudo-terminal, for trying programs by hand and for tests
// that run whole programs.
//
//   kestro-simremote [--link PATH] [--config FILE] [--save FILE] [--caps C1,C2] [--capable C]
//                    [--compress] [--learn FILE] [--silent] [--modified] [--time-scale PERCENT]
//
// Prints the device path of the remote's serial port on the first line of standard output, then runs
// until its standard input closes. --link makes PATH a symbolic link to that device (removed at the
// end), so that KESTRO_PORTS can name a fixed path. --config sets the stored configuration, --save
// writes each downloaded configuration to FILE, --learn sets the IR code record that learning returns,
// --modified marks the stored configuration as changed on the remote.
// Numbers may be decimal or 0x-hexadecimal.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "kestro/platform/atomic_file.h"
#include "support/sim_remote.h"

namespace {

int Usage() {
  std::cerr << "usage: kestro-simremote [--link PATH] [--config FILE] [--save FILE] [--caps C1,C2]\n"
               "                        [--capable C] [--compress] [--learn FILE] [--silent] [--modified]\n"
               "                        [--time-scale PERCENT]\n";
  return 2;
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
  uint32_t cap1 = 0, cap2 = 0, capable = 0, scale = 100;
  bool have_caps = false, have_capable = false, compress = false, silent = false, modified = false;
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
        return Usage();
      have_caps = true;
    } else if (a == "--capable" && has_value) {
      if (!Number(argv[++i], &capable)) return Usage();
      have_capable = true;
    } else if (a == "--time-scale" && has_value) {
      if (!Number(argv[++i], &scale) || scale < 1 || scale > 100) return Usage();
    } else if (a == "--compress") {
      compress = true;
    } else if (a == "--silent") {
      silent = true;
    } else if (a == "--modified") {
      modified = true;
    } else {
      return Usage();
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
  if (have_caps) remote.SetCapabilities(cap1, cap2);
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
    ::unlink(link.c_str());
    if (::symlink(remote.path().c_str(), link.c_str()) != 0) {
      std::cerr << "kestro-simremote: cannot create " << link << "\n";
      return 1;
    }
  }

  std::cout << remote.path() << std::endl;
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  if (!link.empty()) ::unlink(link.c_str());
  return 0;
}
