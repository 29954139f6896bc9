#include "kestro/downloader/payload_copy.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "kestro/common/bytes.h"
#include "kestro/common/cp1252.h"
#include "kestro/common/crc16.h"
#include "kestro/downloader/download_worker.h"
#include "kestro/downloader/program_writer.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/platform/regular_file_stream.h"

namespace kestro::downloader {

bool PayloadOutputPath(const std::string& program_path, const CPayloadInfo& payload, bool extract,
                       std::string* out) {
  const auto slash = program_path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : program_path.substr(0, slash);
  std::string name = kTemporaryCopyName;
  if (extract) {
    name = Cp1252ToUtf8(LastNameComponent(payload.file_name));
    if (name.empty() || name[0] == '.') return false;
    for (size_t i = 0; i < name.size(); ++i) {
      const auto c = static_cast<unsigned char>(name[i]);
      // C0 controls and DEL, and the C1 controls (U+0080 to U+009F, 0xC2 0x80-0x9F in UTF-8) that
      // the unassigned Windows-1252 bytes become.
      if (c < 0x20 || c == 0x7F) return false;
      if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0) return false;
    }
  }
  *out = folder + "/" + name;
  return true;
}

namespace {

// What the handler removes, filled in before it is armed: the handler only reads it.
char g_endPath[PATH_MAX];
dev_t g_endDevice;
ino_t g_endInode;
std::atomic<bool> g_endArmed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flag");

void RemoveAndEnd(int signal) {
  if (g_endArmed.load()) {
    struct stat st {};
    if (::lstat(g_endPath, &st) == 0 && st.st_dev == g_endDevice && st.st_ino == g_endInode) ::unlink(g_endPath);
  }
  // The default action is back (SA_RESETHAND): the signal raised again ends the program once this
  // handler returns.
  ::raise(signal);
}

}  // namespace

void RemoveAtEndSignal(const std::string& path) {
  struct stat st {};
  if (path.size() >= sizeof g_endPath || ::lstat(path.c_str(), &st) != 0) return;
  g_endArmed = false;
  std::memcpy(g_endPath, path.c_str(), path.size() + 1);
  g_endDevice = st.st_dev;
  g_endInode = st.st_ino;
  g_endArmed = true;
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction was {};
    if (::sigaction(signal, nullptr, &was) != 0 || was.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

void KeepAtEndSignal() { g_endArmed = false; }

bool IsWholeConfiguration(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 46) return false;
  const uint32_t size = ReadBE32(bytes.data() + 16);
  if (ReadBE32(bytes.data() + 40) != size || uint64_t{size} + 2 != bytes.size()) return false;
  return Crc16(bytes.data(), size) == ReadBE16(bytes.data() + size);
}

unsigned CheckPayload(const std::string& program_path, const CPayloadInfo& payload) {
  if (!payload.present) return kTextNoPayload;
  if (payload.length > kMaxConfigurationSize + 2) return kTextIncorrectArchive;
  const platform::FileStream program = platform::OpenRegularStream(program_path);
  if (!program) return kTextIncorrectArchive;
  std::vector<uint8_t> bytes(payload.length);
  if (std::fseek(program.get(), static_cast<long>(payload.offset), SEEK_SET) != 0 ||
      std::fread(bytes.data(), 1, bytes.size(), program.get()) != bytes.size())
    return kTextIncorrectArchive;
  return IsWholeConfiguration(bytes) ? 0u : static_cast<unsigned>(kTextIncorrectArchive);
}

unsigned CopyPayload(const std::string& program_path, const CPayloadInfo& payload, const std::string& output) {
  if (!payload.present) return kTextNoPayload;
  const platform::FileStream program = platform::OpenRegularStream(program_path);
  if (!program) return kTextIncorrectArchive;
  // A stored name equal to the program's own file name must not replace the program with its payload.
  struct stat self {}, target {};
  if (::fstat(::fileno(program.get()), &self) == 0 && ::stat(output.c_str(), &target) == 0 &&
      self.st_dev == target.st_dev && self.st_ino == target.st_ino) {
    return kTextCannotCreateTemp;
  }
  platform::AtomicFileWriter out(output);
  if (!out.ok()) return kTextCannotCreateTemp;
  if (std::fseek(program.get(), static_cast<long>(payload.offset), SEEK_SET) != 0) return kTextIncorrectArchive;
  char buf[1000];
  uint32_t left = payload.length;
  while (left > 0) {
    const size_t want = left < sizeof buf ? left : sizeof buf;
    const size_t got = std::fread(buf, 1, want, program.get());
    // A program that ends before its payload does: stop instead of waiting for bytes.
    if (got == 0) return kTextIncorrectArchive;
    if (!out.Write(buf, got)) return kTextCannotCreateTemp;
    left -= static_cast<uint32_t>(got);
  }
  return out.Commit() ? 0u : static_cast<unsigned>(kTextCannotCreateTemp);
}

}  // namespace kestro::downloader
