#pragma once
// The link functions Download needs to reach the remote: the device search, the console queries and
// the XMODEM download. Each call is synchronous and used by one thread at a time. Results of the int
// functions: 0 done, 1 no remote answered, 2 wrong answer or failed transfer.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestro::downloader {

struct KvfInfo {
  bool modified = false;
  unsigned long size = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Progress of a download: phase 1 once before the search, then phase 2 with the bytes sent.
// Answering false cancels the transfer.
using LinkProgress = std::function<bool(int phase, unsigned long bytes)>;

class DeviceLink {
 public:
  virtual ~DeviceLink() = default;
  // Looks for the remote on every port; the port that answered stays open for the next call. Setting
  // `stop` from another thread ends the search soon (within one port's time-out), with false.
  virtual bool FindDevice(const std::atomic<bool>& stop) = 0;
  virtual int GetKVFInfo(KvfInfo* info) = 0;
  virtual int GetCapabilities(const std::string& item, uint32_t* capability1, uint32_t* capability2) = 0;
  virtual int GetCapCapabilities(const std::string& item, uint32_t* capable) = 0;
  virtual bool CompressCapable() = 0;
  // Sends the configuration (or its compressed form) as it is in memory.
  virtual int DownloadKVF(const std::vector<uint8_t>& bytes, const LinkProgress& progress) = 0;
  // What the last search found on each port it counted (0 opened, 1 could not be opened, 2 opened
  // but refused the line settings); none for a link that has no ports to tell of.
  virtual std::vector<int> PortStates() { return {}; }
};

// The link over the serial ports (the link library's static form).
std::unique_ptr<DeviceLink> MakeSerialDeviceLink();

}  // namespace kestro::downloader
