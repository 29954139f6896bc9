#pragma once
// Helpers shared by the link tests: a pty pair owned by the test, XMODEM packet builders, and
// scripted peers for fake serial lines.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kestro/common/crc16.h"
#include "kestro/platform/serial_port.h"

namespace kestro::linktest {

constexpr uint8_t SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;

// A pseudo-terminal whose master side the test drives; the slave is what the code under test opens.
class Pty {
 public:
  Pty() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    termios tio;
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    path_ = name;
  }
  ~Pty() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& path() const { return path_; }
  int master() const { return master_; }

  void Write(const std::vector<uint8_t>& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + off, bytes.size() - off);
      if (n > 0) off += static_cast<size_t>(n);
      else {
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 100);
      }
    }
  }
  // Reads what arrives until `n` bytes came or `timeout_ms` passed.
  std::vector<uint8_t> Read(size_t n, int timeout_ms) {
    std::vector<uint8_t> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (out.size() < n) {
      uint8_t buf[4096];
      const ssize_t r = ::read(master_, buf, std::min(sizeof buf, n - out.size()));
      if (r > 0) {
        out.insert(out.end(), buf, buf + r);
        continue;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd p{master_, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left));
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Deterministic test data.
inline std::vector<uint8_t> Pattern(size_t n, uint32_t seed = 1) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

// One XMODEM packet: header, data padded with `pad` to the block size, CRC-16 high byte first.
inline std::vector<uint8_t> Packet(uint8_t number, const std::vector<uint8_t>& data, size_t size,
                                   uint8_t pad = 0) {
  std::vector<uint8_t> p;
  p.push_back(size == 1024 ? STX : SOH);
  p.push_back(number);
  p.push_back(static_cast<uint8_t>(255 - number));
  std::vector<uint8_t> field(size, pad);
  std::copy(data.begin(), data.begin() + static_cast<long>(std::min(size, data.size())), field.begin());
  p.insert(p.end(), field.begin(), field.end());
  const uint16_t crc = Crc16(field.data(), field.size());
  p.push_back(static_cast<uint8_t>(crc >> 8));
  p.push_back(static_cast<uint8_t>(crc));
  return p;
}

inline void Append(std::deque<int>& q, const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) q.push_back(b);
}

// A scripted peer for a fake line: each write of the code under test takes the next response, which
// is queued as input (an empty response answers nothing). Writes past the script get no answer.
struct ScriptedPeer {
  std::deque<std::vector<uint8_t>> responses;

  void Attach(platform::FakeSerialLine& line) {
    line.on_write = [this](platform::FakeSerialLine& l, const std::vector<uint8_t>&) {
      if (responses.empty()) return;
      l.Feed(responses.front());
      responses.pop_front();
    };
  }
};

// A fake XMODEM receiver for testing the sender: answers each packet with the next of
// `packet_replies` (ACK when they run out; -1 answers nothing) and each EOT with the next of
// `eot_replies` (ACK when they run out). Remembers the packets.
struct ReceiverPeer {
  std::deque<int> packet_replies;
  std::deque<int> eot_replies;
  std::vector<std::vector<uint8_t>> packets;
  int eots = 0;

  void Attach(platform::FakeSerialLine& line) {
    line.on_write = [this](platform::FakeSerialLine& l, const std::vector<uint8_t>& w) {
      int reply = -1;
      if (w.size() >= 133 && (w[0] == SOH || w[0] == STX)) {
        packets.push_back(w);
        reply = ACK;
        if (!packet_replies.empty()) {
          reply = packet_replies.front();
          packet_replies.pop_front();
        }
      } else if (w.size() == 1 && w[0] == EOT) {
        ++eots;
        reply = ACK;
        if (!eot_replies.empty()) {
          reply = eot_replies.front();
          eot_replies.pop_front();
        }
      }
      if (reply >= 0) l.input.push_back(reply);
    };
  }
};

}  // namespace kestro::linktest
