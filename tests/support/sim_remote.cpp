#include "support/sim_remote.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestro/common/bytes.h"
#include "kestro/common/configuration_size.h"
#include "kestro/common/mlzo.h"

namespace kestro::test {
namespace {

constexpr uint8_t kSOH = 0x01, kSTX = 0x02, kEOT = 0x04, kACK = 0x06, kNAK = 0x15, kCAN = 0x18;
constexpr uint8_t kESC = 0x1B;

// The MLZO form: its header (block size, total length, "MLZO") and the block size of a remote's file.
// The largest block or total this remote unpacks is the largest configuration (kMaxConfigurationSize).
constexpr size_t kMlzoHeader = 12;
constexpr uint32_t kRemoteBlock = 0x10000;
// A configuration's header: "KVF" and a zero byte at 32; its size as ConfigurationSize reads it.
constexpr uint8_t kKvfMark[4] = {'K', 'V', 'F', 0};

using Clock = std::chrono::steady_clock;

// CRC-16 (polynomial 0x1021, initial 0), bit by bit: deliberately not the link's table code.
uint16_t BitwiseCrc16(const uint8_t* data, size_t size) {
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
    for (int b = 0; b < 8; ++b)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", v);
  return buf;
}

}  // namespace

SimRemote::SimRemote(unsigned time_scale_percent) : time_scale_(time_scale_percent ? time_scale_percent : 1) {
  char name[256] = {};
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
  termios tio;
  if (::tcgetattr(slave, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    ::close(master);
    ::close(slave);
    return;
  }
  master_ = master;
  slave_ = slave;  // held open so that the master never sees a hang-up between the link's opens
  path_ = name;
  thread_ = std::thread([this] { Run(); });
}

SimRemote::~SimRemote() {
  if (thread_.joinable()) {
    const char stop = 1;
    (void)!::write(stop_pipe_[1], &stop, 1);
    thread_.join();
  }
  for (int fd : {master_, slave_, stop_pipe_[0], stop_pipe_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

int SimRemote::Scaled(int ms) const {
  const long v = static_cast<long>(ms) * time_scale_ / 100;
  return v < 1 ? 1 : static_cast<int>(v);
}

// ---- The forms of a configuration ----

bool SimRemote::IsMlzo(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= kMlzoHeader && std::memcmp(bytes.data() + 8, "MLZO", 4) == 0;
}

std::vector<uint8_t> SimRemote::ConfigurationOf(const std::vector<uint8_t>& received) {
  std::vector<uint8_t> bytes = received;
  if (IsMlzo(received)) {
    const uint32_t block = ReadBE32(received.data());
    const uint32_t total = ReadBE32(received.data() + 4);
    std::vector<uint8_t> unpacked, out(block);
    bool whole = block > 0 && block <= kMaxConfigurationSize && total <= kMaxConfigurationSize;
    for (size_t at = kMlzoHeader; whole;) {
      if (received.size() - at < 4) {
        whole = false;
        break;
      }
      const uint32_t n = ReadBE32(received.data() + at);
      at += 4;
      if (n == 0) break;
      size_t got = 0;
      if (n > block || received.size() - at < n ||
          MlzoDecompressBlock(received.data() + at, n, out.data(), out.size(), &got) ||
          unpacked.size() + got > kMaxConfigurationSize) {
        whole = false;
        break;
      }
      unpacked.insert(unpacked.end(), out.begin(), out.begin() + static_cast<long>(got));
      at += (n + 3) & ~size_t{3};
      if (at > received.size()) at = received.size();
    }
    if (!whole || unpacked.size() < total) return received;
    unpacked.resize(total);
    bytes = std::move(unpacked);
  }
  uint32_t stated = 0;
  if (ConfigurationSize(bytes.data(), bytes.size(), &stated) &&
      std::equal(kKvfMark, kKvfMark + 4, bytes.begin() + 32)) {
    const uint64_t size = uint64_t{stated} + 2;
    if (size >= kMinConfigurationSize && size <= bytes.size()) bytes.resize(size);
  }
  return bytes;
}

std::vector<uint8_t> SimRemote::RemoteMlzo(const std::vector<uint8_t>& configuration) {
  std::vector<uint8_t> header(kMlzoHeader);
  WriteBE32(header.data(), kRemoteBlock);
  WriteBE32(header.data() + 4, static_cast<uint32_t>(configuration.size()));
  std::memcpy(header.data() + 8, "MLZO", 4);
  std::vector<uint8_t> file = header;
  std::vector<uint8_t> out(MlzoCompressBound(kRemoteBlock));
  for (size_t at = 0; at < configuration.size(); at += kRemoteBlock) {
    const auto n = static_cast<uint32_t>(std::min<size_t>(kRemoteBlock, configuration.size() - at));
    size_t packed = 0;
    if (MlzoCompressBlock(configuration.data() + at, n, out.data(), &packed)) return {};
    uint8_t length[4];
    WriteBE32(length, static_cast<uint32_t>(packed));
    file.insert(file.end(), length, length + 4);
    file.insert(file.end(), out.begin(), out.begin() + static_cast<long>(packed));
    file.resize((file.size() + 3) & ~size_t{3}, 0xFF);
  }
  file.insert(file.end(), 4, 0);  // the end mark
  file.insert(file.end(), header.begin(), header.end());
  return file;
}

// ---- Settings ----

void SimRemote::SetConfiguration(std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  configuration_ = std::move(bytes);
}
std::vector<uint8_t> SimRemote::Configuration() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return configuration_;
}
void SimRemote::SetModified(bool modified) {
  std::lock_guard<std::mutex> lock(mutex_);
  modified_ = modified;
}
void SimRemote::SetTimestamp(int year, int month, int day, int hour, int minute, int second) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int v[6] = {year, month, day, hour, minute, second};
  std::copy(v, v + 6, stamp_);
}
void SimRemote::SetCapabilities(uint32_t capability1, uint32_t capability2) {
  std::lock_guard<std::mutex> lock(mutex_);
  capability1_ = capability1;
  capability2_ = capability2;
}
void SimRemote::SetCapable(uint32_t capable) {
  std::lock_guard<std::mutex> lock(mutex_);
  capable_ = capable;
}
void SimRemote::SetCompress(bool yes) {
  std::lock_guard<std::mutex> lock(mutex_);
  compress_ = yes;
}
void SimRemote::SetLearnResult(std::vector<uint8_t> record) {
  std::lock_guard<std::mutex> lock(mutex_);
  learn_result_ = std::move(record);
}
void SimRemote::SetLearnHold(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  learn_hold_ms_ = ms;
}
void SimRemote::SetBootText(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  boot_text_ = std::move(text);
}
void SimRemote::SetPromptAfterReboot(bool prompt) {
  std::lock_guard<std::mutex> lock(mutex_);
  prompt_after_reboot_ = prompt;
}
void SimRemote::SetDownloadHandler(DownloadHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  download_handler_ = std::move(handler);
}
void SimRemote::SetIrHandler(IrHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  ir_handler_ = std::move(handler);
}
void SimRemote::SetCommandHandler(CommandHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  command_handler_ = std::move(handler);
}
void SimRemote::SetReply(const std::string& command, const std::string& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[command] = reply;
}
void SimRemote::QueueReply(const std::string& command, const std::string& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  queued_[command].push_back(reply);
}
void SimRemote::SetBreakReply(const std::string& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  break_reply_ = reply;
}
void SimRemote::SetSilent(bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = silent;
}
void SimRemote::SetSilentAfter(const std::string& command) {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_after_ = command;
}
void SimRemote::AddFault(const SimFault& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(fault);
}
void SimRemote::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}
std::vector<uint8_t> SimRemote::GarbageBytes() {
  return {0x55, 0xAA, 0x43, 0x00, 0x7F, 0x15, 0xFF, 0x31, 0x06, 0x99};
}

// ---- Observation ----

std::vector<uint8_t> SimRemote::Input() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return input_;
}
void SimRemote::ClearInput() {
  std::lock_guard<std::mutex> lock(mutex_);
  input_.clear();
}
std::vector<std::string> SimRemote::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}
unsigned SimRemote::Breaks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return breaks_;
}
std::vector<SimTransfer> SimRemote::Transfers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return transfers_;
}
bool SimRemote::IrSending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ir_sending_;
}
std::vector<uint8_t> SimRemote::IrCode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ir_code_;
}
unsigned SimRemote::IrStops() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ir_stops_;
}
std::vector<int> SimRemote::LearnValues() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return learn_values_;
}

bool SimRemote::WaitForInput(size_t n, unsigned timeout_ms) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return input_.size() >= n; });
}

bool SimRemote::WaitIdle(unsigned timeout_ms) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !busy_; });
}

// ---- The remote's thread ----

int SimRemote::GetByte(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  while (pending_.empty()) {
    int wait = -1;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return -1;
      wait = static_cast<int>(left);
    }
    pollfd fds[2] = {{master_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    const int r = ::poll(fds, 2, wait);
    if (r < 0 && errno != EINTR) return -2;
    if (fds[1].revents) return -2;
    if (r <= 0) continue;
    if (fds[0].revents & POLLIN) {
      uint8_t buf[4096];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) pending_.insert(pending_.end(), buf, buf + n);
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      // Nobody holds the slave open; cannot happen while we hold it, but never spin.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  const uint8_t b = pending_.front();
  pending_.pop_front();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    input_.push_back(b);
  }
  changed_.notify_all();
  return b;
}

bool SimRemote::Put(const std::vector<uint8_t>& bytes) {
  size_t off = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (off < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + off, bytes.size() - off);
    if (n > 0) {
      off += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fds[2] = {{master_, POLLOUT, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(left)) > 0 && fds[1].revents) return false;
  }
  return true;
}

bool SimRemote::Flood(const std::vector<uint8_t>& noise) {
  size_t off = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (off < noise.size() && Clock::now() < deadline) {
    pollfd fds[2] = {{master_, POLLIN | POLLOUT, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, 10) <= 0) continue;
    if (fds[1].revents) return true;
    if (fds[0].revents & POLLIN) {
      for (int answer = GetByte(10); answer >= 0; answer = GetByte(10)) {
        if (answer == kCAN) return false;
      }
    } else if (fds[0].revents & POLLOUT) {
      const ssize_t n = ::write(master_, noise.data() + off, std::min<size_t>(64, noise.size() - off));
      if (n > 0) off += static_cast<size_t>(n);
    }
  }
  return true;
}

bool SimRemote::Put(const std::string& text) { return Put(std::vector<uint8_t>(text.begin(), text.end())); }

void SimRemote::Run() {
  std::string line;
  for (;;) {
    const int b = GetByte(-1);
    if (b == -2) return;
    std::string break_reply;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (silent_) continue;
      if (b == 0) {
        ++breaks_;
        break_reply = break_reply_;
      }
    }
    if (b == 0) {
      line.clear();
      Put(break_reply);
    } else if (b == '\r') {
      Execute(line);
      line.clear();
    } else if (b >= 0x20 && b != 0x7F && line.size() < 256) {
      line += static_cast<char>(b);
    }
  }
}

std::string SimRemote::ReplyFor(const std::string& command) {
  auto q = queued_.find(command);
  if (q != queued_.end() && !q->second.empty()) {
    std::string r = q->second.front();
    q->second.pop_front();
    return r;
  }
  auto p = replies_.find(command);
  return p != replies_.end() ? p->second : std::string();
}

bool SimRemote::TakeFault(SimFault::Kind kind, int block) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->kind != kind || (kind != SimFault::Kind::kNoHandshake && it->block != block)) continue;
    if (--it->times <= 0) faults_.erase(it);
    return true;
  }
  return false;
}

void SimRemote::Execute(const std::string& command) {
  std::string reply;
  bool has_override = false;
  std::vector<uint8_t> configuration, learn;
  bool compress = false;
  int hold = 0;
  CommandHandler told;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    told = command_handler_;
  }
  if (told) told(command);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back(command);
    const bool queued = queued_.count(command) && !queued_[command].empty();
    if (queued || replies_.count(command)) {
      reply = ReplyFor(command);
      has_override = true;
    } else if (command == "q kvf") {
      char buf[96];
      std::snprintf(buf, sizeof buf, "%d %lu %04d%02d%02d %02d%02d%02d\n", modified_ ? 1 : 0,
                    static_cast<unsigned long>(configuration_.size()), stamp_[0], stamp_[1], stamp_[2],
                    stamp_[3], stamp_[4], stamp_[5]);
      reply = buf;
      has_override = true;
    } else if (command == "cap kvf") {
      reply = "cap:0x" + Hex(capability1_) + " 0x" + Hex(capability2_) + "\n";
      has_override = true;
    } else if (command == "possible kvf") {
      reply = "capable:0x" + Hex(capable_) + "\n";
      has_override = true;
    } else if (command == "comp seg") {
      reply = compress_ ? "yes" : "no";
      has_override = true;
    }
    configuration = configuration_;
    compress = compress_;
    learn = learn_result_;
    if (has_override && command.rfind("irlearn ", 0) == 0) hold = learn_hold_ms_;
    busy_ = !has_override;
  }
  changed_.notify_all();
  if (has_override) {
    Put(reply);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!silent_after_.empty() && command == silent_after_) silent_ = true;
    }
    // Held: a NUL now and then (the receiver skips bytes that start no block), whatever it sends.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(hold);
    while (std::chrono::steady_clock::now() < end) {
      if (!Put(std::vector<uint8_t>{0}) || GetByte(Scaled(300)) == -2) break;
    }
    return;
  }

  SimTransfer t;
  t.command = command;
  bool transfer = true;
  if (command == "dl kvf") {
    ReceiveTransfer(&t);
    if (t.completed) {
      DownloadHandler handler;
      std::vector<uint8_t> kept = ConfigurationOf(t.data);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        configuration_ = kept;
        modified_ = false;
        handler = download_handler_;
      }
      if (handler) handler(kept, t.data);
    }
  } else if (command == "ul kvf") {
    std::vector<uint8_t> packed;
    if (compress && !configuration.empty()) packed = RemoteMlzo(configuration);
    SendTransfer(packed.empty() ? configuration : packed, &t);
  } else if (command.rfind("irlearn ", 0) == 0) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      learn_values_.push_back(std::atoi(command.c_str() + 8));
    }
    if (learn.empty()) {
      // Nothing learned: refuse the transfer once the receiver is ready.
      t.remote_sent = true;
      for (int i = 0; i < 10; ++i) {
        const int b = GetByte(Scaled(1000));
        if (b == -2) break;
        if (b == 'C') {
          Put(std::vector<uint8_t>{kCAN, kCAN});
          break;
        }
      }
    } else {
      SendTransfer(learn, &t);
    }
  } else if (command == "irstart" || command == "chstart") {
    ReceiveTransfer(&t);
    IrHandler handler;
    if (t.completed) {
      std::lock_guard<std::mutex> lock(mutex_);
      ir_code_ = t.data;
      ir_sending_ = true;
      handler = ir_handler_;
    }
    if (handler) handler(true);
  } else if (command == "irstop") {
    transfer = false;
    IrHandler handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ir_sending_ = false;
      ++ir_stops_;
      handler = ir_handler_;
    }
    if (handler) handler(false);
  } else if (command == "reboot") {
    transfer = false;
    Reboot();
  } else {
    transfer = false;
    Put("?\n");
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (transfer) transfers_.push_back(t);
    busy_ = false;
  }
  changed_.notify_all();
}

void SimRemote::ReceiveTransfer(SimTransfer* t) {
  t->remote_sent = false;
  if (TakeFault(SimFault::Kind::kNoHandshake, 0)) return;
  const int wait = Scaled(1000);
  Put("C");
  int c_sent = 1, timeouts = 0, position = 0;
  uint8_t expected = 1;
  std::vector<uint8_t> packet;
  for (;;) {
    const int b = GetByte(wait);
    if (b == -2) return;
    if (b == -1) {
      if (position == 0) {
        if (c_sent >= 10) return;
        Put("C");
        ++c_sent;
      } else {
        if (++timeouts >= 10) return;
        Put(std::vector<uint8_t>{kNAK});
        ++t->naks;
      }
      continue;
    }
    if (b == kSOH || b == kSTX) {
      const size_t size = b == kSOH ? 128 : 1024;
      packet.assign(size + 4, 0);
      bool complete = true;
      for (size_t i = 0; i < packet.size(); ++i) {
        const int v = GetByte(wait);
        if (v == -2) return;
        if (v < 0) {
          complete = false;
          break;
        }
        packet[i] = static_cast<uint8_t>(v);
      }
      if (!complete || packet[0] + packet[1] != 255) {
        // The rest of a late or garbled packet may still be arriving: its bytes must not be read as
        // the start of the next packet (a 0x04 among them would end the transfer). The NAK goes once
        // the line has been quiet for a whole wait.
        for (;;) {
          const int v = GetByte(wait);
          if (v == -2) return;
          if (v == -1) break;
        }
        Put(std::vector<uint8_t>{kNAK});
        ++t->naks;
        continue;
      }
      const uint8_t number = packet[0];
      const bool next = number == expected;
      const bool repeat = position > 0 && number == static_cast<uint8_t>(expected - 1);
      const int pos = next ? position + 1 : position;
      ++t->sends[pos];
      if (next && TakeFault(SimFault::Kind::kDrop, pos)) continue;
      if (next && TakeFault(SimFault::Kind::kCorrupt, pos)) {
        Put(std::vector<uint8_t>{kNAK});
        ++t->naks;
        continue;
      }
      if (next && TakeFault(SimFault::Kind::kCancel, pos)) {
        Put(std::vector<uint8_t>{kCAN, kCAN});
        return;
      }
      const uint16_t crc = static_cast<uint16_t>((packet[2 + size] << 8) | packet[3 + size]);
      if (BitwiseCrc16(packet.data() + 2, size) != crc) {
        Put(std::vector<uint8_t>{kNAK});
        ++t->naks;
        continue;
      }
      if (next) {
        t->data.insert(t->data.end(), packet.begin() + 2, packet.begin() + 2 + static_cast<long>(size));
        t->block_sizes.push_back(static_cast<int>(size));
        t->block_numbers.push_back(number);
        ++position;
        ++expected;
        timeouts = 0;
        Put(std::vector<uint8_t>{kACK});
      } else if (repeat) {
        Put(std::vector<uint8_t>{kACK});
      } else {
        Put(std::vector<uint8_t>{kCAN, kCAN});
        return;
      }
      continue;
    }
    if (b == kEOT) {
      ++t->eots;
      Put(std::vector<uint8_t>{kACK});
      t->completed = true;
      return;
    }
    if (b == kCAN) {
      const int n = GetByte(wait);
      if (n == -2) return;
      if (n == kCAN) {
        t->cancelled_by_peer = true;
        return;
      }
    }
  }
}

void SimRemote::SendTransfer(const std::vector<uint8_t>& data, SimTransfer* t) {
  t->remote_sent = true;
  const int wait = Scaled(1000);
  const int reply_wait = Scaled(3000);
  for (int waits = 0;;) {
    const int b = GetByte(wait);
    if (b == -2) return;
    if (b == 'C') break;
    if (b == kCAN) {
      if (GetByte(wait) == kCAN) {
        t->cancelled_by_peer = true;
        return;
      }
      continue;
    }
    if (b == -1 && ++waits >= 10) return;
  }
  if (TakeFault(SimFault::Kind::kNoHandshake, 0)) return;

  // The reply to a packet or an EOT: ACK, NAK, CAN CAN (as kCAN), 'C' (taken as NAK), -1 or -2.
  auto await_reply = [&]() -> int {
    for (;;) {
      const int r = GetByte(reply_wait);
      if (r < 0 || r == kACK || r == kNAK || r == 'C') return r;
      if (r == kCAN) {
        const int n = GetByte(wait);
        if (n == kCAN) return kCAN;
        if (n < 0) return n;
      }
    }
  };

  size_t offset = 0;
  int position = 0;
  uint8_t number = 1;
  while (offset < data.size()) {
    const size_t size = data.size() - offset >= 1024 ? 1024 : 128;
    std::vector<uint8_t> packet(size + 5, 0);
    packet[0] = size == 1024 ? kSTX : kSOH;
    packet[1] = number;
    packet[2] = static_cast<uint8_t>(255 - number);
    const size_t n = std::min(size, data.size() - offset);
    std::copy(data.begin() + static_cast<long>(offset), data.begin() + static_cast<long>(offset + n),
              packet.begin() + 3);
    const uint16_t crc = BitwiseCrc16(packet.data() + 3, size);
    packet[3 + size] = static_cast<uint8_t>(crc >> 8);
    packet[4 + size] = static_cast<uint8_t>(crc);
    ++position;
    for (int attempts = 1;; ++attempts) {
      if (TakeFault(SimFault::Kind::kCancel, position)) {
        Put(std::vector<uint8_t>{kCAN, kCAN});
        return;
      }
      if (TakeFault(SimFault::Kind::kGarbage, position)) Put(GarbageBytes());
      if (TakeFault(SimFault::Kind::kCanNoise, position)) {
        std::vector<uint8_t> noise{kCAN, 'x'};
        while (TakeFault(SimFault::Kind::kCanNoise, position)) noise.insert(noise.end(), {kCAN, 'x'});
        if (!Flood(noise)) {
          t->cancelled_by_peer = true;
          return;
        }
      }
      ++t->sends[position];
      if (TakeFault(SimFault::Kind::kDrop, position)) {
        // lost on the line
      } else if (TakeFault(SimFault::Kind::kCorrupt, position)) {
        std::vector<uint8_t> bad = packet;
        bad[3 + size] ^= 0xFF;
        Put(bad);
      } else {
        Put(packet);
      }
      int r = await_reply();
      if (r == -2) return;
      while (r == kACK && TakeFault(SimFault::Kind::kRepeat, position)) {
        ++t->sends[position];
        Put(packet);
        r = await_reply();
        if (r == -2) return;
      }
      if (r == kACK) break;
      if (r == kCAN) {
        t->cancelled_by_peer = true;
        return;
      }
      if (r == kNAK) ++t->naks;
      if (attempts >= 10) {
        Put(std::vector<uint8_t>{kCAN, kCAN});
        return;
      }
    }
    t->data.insert(t->data.end(), packet.begin() + 3, packet.begin() + 3 + static_cast<long>(size));
    t->block_sizes.push_back(static_cast<int>(size));
    t->block_numbers.push_back(number);
    offset += size;
    ++number;
  }
  for (int i = 0; i < 10; ++i) {
    Put(std::vector<uint8_t>{kEOT});
    ++t->eots;
    const int r = await_reply();
    if (r == -2) return;
    if (r == kACK) {
      t->completed = true;
      return;
    }
    if (r == kCAN) {
      t->cancelled_by_peer = true;
      return;
    }
    if (r == kNAK) ++t->naks;
  }
}

void SimRemote::Reboot() {
  std::string boot;
  bool prompt;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    boot = boot_text_;
    prompt = prompt_after_reboot_;
  }
  Put(boot);
  const auto deadline = Clock::now() + std::chrono::milliseconds(Scaled(5000));
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    const int b = GetByte(static_cast<int>(left));
    if (b < 0) return;
    if (b == kESC) break;
  }
  if (prompt) Put("\r\nLINDOVAR> ");
}

}  // namespace kestro::test
