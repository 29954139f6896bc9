// Download's link over the serial ports: the link library's static form, in the form whose console
// replies of 32 bytes or more count as empty.
#include "kestro/downloader/device_link.h"
#include "kestro/link/device_link.h"

namespace kestro::downloader {
namespace {

// Adapts the link library's pointer-based calls to the DeviceLink interface, handing return codes
// back unchanged.
class SerialDeviceLink final : public DeviceLink {
 public:
  SerialDeviceLink() : link_(link::kFormKVFUtil) {}

  // The search gets the address of the caller's flag, not a snapshot, so setting it from another
  // thread can be seen during the call.
  bool FindDevice(const std::atomic<bool>& stop) override { return link_.FindDevice(&stop); }
  int GetKVFInfo(KvfInfo* info) override {
    link::KVFInfo raw;
    // The fields are copied out whatever the call returned, so callers must check the result
    // before relying on them.
    const int r = link_.GetKVFInfo(&raw);
    *info = KvfInfo{raw.modified, raw.size, raw.year, raw.month, raw.day, raw.hour, raw.minute, raw.second};
    return r;
  }
  int GetCapabilities(const std::string& item, uint32_t* capability1, uint32_t* capability2) override {
    return link_.GetCapabilities(item.c_str(), capability1, capability2);
  }
  int GetCapCapabilities(const std::string& item, uint32_t* capable) override {
    return link_.GetCapCapabilities(item.c_str(), capable);
  }
  bool CompressCapable() override { return link_.CompressCapable(); }
  int DownloadKVF(const std::vector<uint8_t>& bytes, const LinkProgress& progress) override {
    return link_.DownloadKVF(bytes.data(), bytes.size(), progress);
  }
  std::vector<int> PortStates() override {
    // A null array gives an empty list whatever the count; otherwise the entries are copied as
    // ints, so the caller's list does not depend on the link's array.
    TConnect* states = nullptr;
    const int count = link_.ConnectError(&states);
    return states ? std::vector<int>(states, states + count) : std::vector<int>{};
  }

 private:
  link::DeviceLink link_;
};

}  // namespace

std::unique_ptr<DeviceLink> MakeSerialDeviceLink() { return std::make_unique<SerialDeviceLink>(); }

}  // namespace kestro::downloader
