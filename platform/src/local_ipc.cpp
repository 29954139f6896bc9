/*
 * Carries short messages between local processes over Unix sequenced-packet sockets, with one
 * socket file per receiver in a private folder. A sender finds the files by name, connects and
 * sends an initiate; a matching receiver answers and remembers that connection, which may then
 * deliver one path to the reload handler. The encoders and DecodeIpcMessage share one byte layout,
 * so a change to either must be made in both. A receiver must be opened first and then polled
 * again and again, since its handlers run inside Poll. Each end compares the user id of its peer
 * before it exchanges messages.
 */
#include "kestro/platform/local_ipc.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kestro/common/bytes.h"

namespace kestro::platform {

namespace {

// Reads errno when it runs, so call it before close or any other call that may change errno.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Makes `path` a folder that only this user can enter; false when it exists as something else or
// belongs to another user.
bool EnsurePrivateFolder(const std::string& path, std::string* error) {
  // Creating first and checking afterwards leaves no gap between a test and the creation. EEXIST
  // is not a failure here: the checks below decide whether the existing entry will do.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    SetError(error, Errno("cannot create " + path));
    return false;
  }
  // lstat does not follow a symbolic link, so a link to a folder fails the folder test below
  // instead of passing for its target.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    SetError(error, Errno("cannot read " + path));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetError(error, path + " is not a folder");
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    SetError(error, path + " belongs to another user");
    return false;
  }
  // Changes the mode only when group or others have some access: 0755 & 077 is 055, so it becomes
  // 0700, while 0700 & 077 is 0 and is left alone.
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
    SetError(error, Errno("cannot make " + path + " private"));
    return false;
  }
  return true;
}

// Resolves links and dot segments. Failure gives an empty string, which a caller must test before
// it compares two results, or two failures would count as the same folder.
std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) return "";
  return buf;
}

// Writes a two-byte length and then the bytes without a terminator: "ab" becomes 00 02 61 62. A
// longer name is cut to 65535 bytes so that the length always fits its field and agrees with what
// follows.
void AppendName(std::vector<uint8_t>& out, const std::string& name) {
  const size_t n = std::min<size_t>(name.size(), 0xFFFF);
  AppendBE16(out, static_cast<uint16_t>(n));
  out.insert(out.end(), name.begin(), name.begin() + static_cast<long>(n));
}

// Reverses AppendName. When the announced bytes cannot be taken from the packet it returns false
// and leaves `name` unchanged.
bool ReadName(ByteReader& in, std::string* name) {
  const uint16_t n = in.BE16();
  const uint8_t* p = in.Take(n);
  if (!p) return false;
  name->assign(reinterpret_cast<const char*>(p), n);
  return true;
}

// The kernel recorded these credentials when the connection was set up; they do not come from
// anything the peer writes into a message.
bool PeerUid(int fd, uid_t* uid) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  *uid = cred.uid;
  return true;
}

// The path and its terminator must fit in sun_path, so a path of exactly that size is refused. An
// empty path is refused too, because Linux gives a leading zero byte in sun_path a meaning other
// than a file.
bool FillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A sequenced-packet socket sends a packet whole or not at all, so there is no remainder to resend
// and only an interrupted call is repeated. MSG_NOSIGNAL turns a vanished peer into a false result
// instead of a SIGPIPE that could end the process. On the receiver's non-blocking sockets a full
// buffer also gives false.
bool SendAll(int fd, const std::vector<uint8_t>& packet) {
  if (packet.size() > kMaxIpcPacketBytes) return false;
  for (;;) {
    const ssize_t n = ::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(packet.size())) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

constexpr const char* kMaxPacketNote = "a packet longer than the largest message";

// Connects to a window's socket; a socket that nobody listens on any more (its window ended without
// removing it) is removed.
std::unique_ptr<LocalIpcConnection> ConnectOrClean(const std::string& path) {
  std::string error;
  auto connection = LocalIpcConnection::Connect(path, &error);
  // Relies on Connect putting the errno of the failed connect back before it returns. Other
  // errors, such as a full queue, say nothing about the window having ended, so the file stays.
  if (!connection && errno == ECONNREFUSED) {
    struct stat st {};
    // Checks type and owner just before the removal, so that an ordinary file or another user's
    // socket under this name is left in place.
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(path.c_str());
  }
  return connection;
}
// Accept closes a new connection while this many are open.
constexpr size_t kMaxClients = 16;

}  // namespace

// ---- Folders and hand-over files ----

std::string LocalIpcFolder(std::string* error) {
  // Prefers the runtime folder when it is an absolute path to a directory of this user. Otherwise
  // the folder goes under TMPDIR or /tmp, where the user id in the name keeps users apart: user
  // 1000 gets /tmp/kestro-1000. Sender and receiver must arrive at the same folder to meet, so
  // processes with different values of these variables may not find each other.
  std::string base;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
      st.st_uid == ::geteuid()) {
    base = std::string(runtime) + "/kestro";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string root = (tmp && tmp[0] == '/' && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode)) ? tmp : "/tmp";
    base = root + "/kestro-" + std::to_string(::geteuid());
  }
  if (!EnsurePrivateFolder(base, error)) return "";
  return base;
}

// The files sit in a subfolder of the socket folder. Its name has no dot, so FindIpcWindows passes
// over it.
std::string HandoverFolder(std::string* error) {
  const std::string base = LocalIpcFolder(error);
  if (base.empty()) return "";
  const std::string folder = base + "/handover";
  if (!EnsurePrivateFolder(folder, error)) return "";
  return folder;
}

// Creates an empty file and returns its path; removing it later is up to the caller, for instance
// through DeleteHandoverFile. A slash in the prefix would put the file in some other folder, so it
// is refused.
std::string MakeHandoverFile(const std::string& prefix, std::string* error) {
  if (prefix.find('/') != std::string::npos) {
    SetError(error, "a file name prefix must not hold a slash");
    return "";
  }
  const std::string folder = HandoverFolder(error);
  if (folder.empty()) return "";
  std::string pattern = folder + "/" + prefix + "XXXXXX";
  // mkostemp writes the chosen letters over the six X characters, so it needs a writable,
  // terminated copy of the pattern. It creates the file in the same step, so two callers cannot
  // get the same name.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const int fd = ::mkostemp(buf.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) {
    SetError(error, Errno("cannot create a file in " + folder));
    return "";
  }
  ::close(fd);
  return buf.data();
}

// Accepts a path only if its parent resolves to the hand-over folder and the entry itself is a
// regular file of this user. Comparing resolved parents lets different spellings of the folder
// match, while a path that merely begins with the folder's name but leads elsewhere does not.
bool IsHandoverFile(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  const size_t slash = path.rfind('/');
  const std::string name = path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  const std::string folder = HandoverFolder();
  if (folder.empty()) return false;
  // For "/a" the part before the slash is empty, so the root is named explicitly.
  const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  const std::string realDir = RealPath(dir);
  if (realDir.empty() || realDir != RealPath(folder)) return false;
  struct stat st {};
  // The last part of the path is not followed: a symbolic link inside the folder is not a regular
  // file and fails the next test.
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

bool DeleteHandoverFile(const std::string& path) {
  if (!IsHandoverFile(path)) return false;
  return ::unlink(path.c_str()) == 0;
}

// ---- Messages ----

std::optional<std::string> DecodePathData(const uint8_t* data, size_t size) {
  // The size includes the terminator, so the shortest accepted data is one character and a zero
  // byte, and the limit itself is already too long.
  if (!data || size < 2 || size >= kMaxReloadDataBytes) return std::nullopt;
  if (data[size - 1] != 0) return std::nullopt;
  // A zero byte before the last one would make C functions see a shorter path than the string
  // holds. So 61 00 gives "a", but 61 00 00 is refused.
  if (std::memchr(data, 0, size - 1) != nullptr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(data), size - 1);
}

// Applies the same limits as DecodePathData, so whatever it produces can be decoded. An empty
// result means the path cannot be sent; it cannot be mistaken for real data, which has at least
// two bytes.
std::vector<uint8_t> EncodePathData(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos || path.size() + 1 >= kMaxReloadDataBytes) return {};
  std::vector<uint8_t> out(path.begin(), path.end());
  out.push_back(0);
  return out;
}

// Four bytes of kind and then two names with their lengths: "a" and "b" make 4 + 3 + 3 = 10 bytes.
std::vector<uint8_t> EncodeInitiate(const std::string& application, const std::string& topic) {
  std::vector<uint8_t> out;
  AppendBE32(out, static_cast<uint32_t>(IpcKind::kInitiate));
  AppendName(out, application);
  AppendName(out, topic);
  return out;
}

// A header of kind, tag and length, twelve bytes in all, comes before the data. The total is not
// limited here; SendAll refuses a packet that is too long.
std::vector<uint8_t> EncodeCopyData(uint32_t tag, const void* data, size_t size) {
  std::vector<uint8_t> out;
  AppendBE32(out, static_cast<uint32_t>(IpcKind::kCopyData));
  AppendBE32(out, tag);
  AppendBE32(out, static_cast<uint32_t>(size));
  const auto* p = static_cast<const uint8_t*>(data);
  if (p && size) out.insert(out.end(), p, p + size);
  return out;
}

std::vector<uint8_t> EncodeBare(IpcKind kind) {
  std::vector<uint8_t> out;
  AppendBE32(out, static_cast<uint32_t>(kind));
  return out;
}

// Builds the message in a local and moves it to `out` only at the end, so a refused packet leaves
// `out` as it was.
bool DecodeIpcMessage(const uint8_t* packet, size_t size, IpcMessage* out) {
  if (!packet || !out) return false;
  ByteReader in(packet, size);
  IpcMessage m;
  const uint32_t kind = in.BE32();
  if (!in.ok()) return false;
  switch (static_cast<IpcKind>(kind)) {
    case IpcKind::kInitiate:
      m.kind = IpcKind::kInitiate;
      if (!ReadName(in, &m.application) || !ReadName(in, &m.topic)) return false;
      break;
    case IpcKind::kAnswer:
      m.kind = IpcKind::kAnswer;
      m.pid = in.BE32();
      if (!ReadName(in, &m.windowClass) || !ReadName(in, &m.application) || !ReadName(in, &m.topic)) return false;
      break;
    case IpcKind::kCopyData: {
      m.kind = IpcKind::kCopyData;
      m.tag = in.BE32();
      const uint32_t length = in.BE32();
      // The length must match the rest of the packet exactly: 3 announced with 5 bytes left is
      // refused, and so is 5 announced with 3 left.
      if (!in.ok() || length != in.remaining()) return false;
      const uint8_t* bytes = in.Take(length);
      if (length && !bytes) return false;
      if (length) m.data.assign(bytes, bytes + length);
      break;
    }
    case IpcKind::kClose:
    case IpcKind::kAcknowledge:
    case IpcKind::kDecline:
      m.kind = static_cast<IpcKind>(kind);
      break;
    default:
      return false;
  }
  // Catches number reads that ran past the end, such as a cut-off pid, and bytes left over after a
  // complete message. A kind without fields is therefore exactly four bytes long.
  if (!in.ok() || in.remaining() != 0) return false;
  *out = std::move(m);
  return true;
}

namespace {
std::string Upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, which a plain char above 127 may have.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

// Decides whether an initiate is meant for this window. The case of the application name counts
// unless applicationAnyCase is set; the case of the topic never does.
bool InitiateMatches(const std::string& windowClass, const std::string& application, const std::string& topic,
                     bool applicationAnyCase) {
  if (application.size() > kMaxIpcNameBytes || topic.size() > kMaxIpcNameBytes) return false;
  if (application.size() != windowClass.size()) return false;
  if (applicationAnyCase ? Upper(application) != Upper(windowClass) : application != windowClass) return false;
  const std::string wanted = kReloadTopic;
  // Only the incoming topic is turned to upper case, so kReloadTopic must itself be in upper case
  // or nothing would match.
  return topic.size() == wanted.size() && Upper(topic) == wanted;
}

// The class becomes part of a socket file name, so slashes and dots are kept out. FindIpcWindows
// splits that name at its last dot and applies this same test, so a character allowed here must
// suit both.
bool IsValidWindowClass(const std::string& windowClass) {
  if (windowClass.empty() || windowClass.size() > 64) return false;
  return std::all_of(windowClass.begin(), windowClass.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

// ---- Receiver ----

LocalIpcReceiver::LocalIpcReceiver(Options options, Handlers handlers)
    : options_(std::move(options)), handlers_(std::move(handlers)) {
  // The value -1 stands for no choice and is replaced by this process's own user, so Accept can
  // compare ids without a special case.
  if (options_.peerUid == static_cast<uid_t>(-1)) options_.peerUid = ::geteuid();
}

LocalIpcReceiver::~LocalIpcReceiver() { CloseAll(); }

void LocalIpcReceiver::Trace(const std::string& text) const {
  if (options_.trace) options_.trace(text);
}

// Calling it again while open does nothing and succeeds. The members are set only after every step
// has worked, so a failed call leaves the receiver closed and may be repeated.
bool LocalIpcReceiver::Open(std::string* error) {
  if (listen_fd_ >= 0) return true;
  if (!IsValidWindowClass(options_.windowClass)) {
    SetError(error, "not a usable window class: " + options_.windowClass);
    return false;
  }
  std::string folder = options_.folder.empty() ? LocalIpcFolder(error) : options_.folder;
  if (folder.empty()) return false;
  const std::string path = folder + "/" + options_.windowClass + "." + std::to_string(::getpid());
  // The socket is bound and listening under a name no sender looks for, then takes its own name:
  // a sender never finds it refusing connections, which would pass for a socket left behind by a
  // window that ended (and be removed).
  const std::string pending = folder + "/." + options_.windowClass + "." + std::to_string(::getpid()) + ".pending";
  sockaddr_un addr{};
  // Both calls fill the same address, so their order matters: the first only checks that the final
  // path fits, and the second leaves the pending path in place for bind.
  if (!FillAddress(path, &addr) || !FillAddress(pending, &addr)) {
    SetError(error, "socket path too long: " + pending);
    return false;
  }
  // Sockets left by an earlier process with the same number.
  for (const std::string& old : {path, pending}) {
    struct stat st {};
    // bind fails when the name already exists, even if nobody uses that socket any more. Anything
    // that is not a socket is left alone, and bind then reports it.
    if (::lstat(old.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(old.c_str());
  }
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    SetError(error, Errno("cannot create a socket"));
    return false;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    SetError(error, Errno("cannot bind " + pending));
    ::close(fd);
    return false;
  }
  ::chmod(pending.c_str(), 0600);
  // Renaming does not disturb the listening socket; connections simply reach it under the new
  // name. Until then FindIpcWindows ignores the file, because "pending" after the last dot is not
  // a number.
  if (::listen(fd, 8) != 0 || ::rename(pending.c_str(), path.c_str()) != 0) {
    SetError(error, Errno("cannot listen on " + path));
    ::close(fd);
    ::unlink(pending.c_str());
    return false;
  }
  listen_fd_ = fd;
  path_ = path;
  return true;
}

// Can be called repeatedly, and the destructor relies on it. The socket file is removed only if
// this object had opened it, and a later Open starts without a partner.
void LocalIpcReceiver::CloseAll() {
  for (Client& c : clients_) ::close(c.fd);
  clients_.clear();
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
    ::unlink(path_.c_str());
  }
  partner_ = 0;
}

void LocalIpcReceiver::Poll(int timeoutMs) {
  // A handler may run an event loop that calls Poll again. The inner call returns at once, because
  // it would otherwise change the client list while the outer one is walking it.
  if (polling_ || listen_fd_ < 0) return;
  polling_ = true;
  std::vector<pollfd> fds;
  fds.push_back({listen_fd_, POLLIN, 0});
  for (const Client& c : clients_) fds.push_back({c.fd, POLLIN, 0});
  // poll takes a negative time-out as waiting without end, so such values become 0.
  int ready = ::poll(fds.data(), fds.size(), std::max(timeoutMs, 0));
  if (ready > 0) {
    // Clients first (by id, since the list may change while handlers run), then new connections,
    // whose first message usually came with them: it is handled now, not at the next poll.
    std::vector<uint64_t> readable;
    // Entry 0 is the listening socket, so entry i belongs to client i - 1. That holds only until
    // the list changes, which is why ids are gathered before any handler runs. Any event counts,
    // since reading is also how a closed connection is noticed.
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents != 0) readable.push_back(clients_[i - 1].id);
    }
    const auto readAll = [this](const std::vector<uint64_t>& ids) {
      for (uint64_t id : ids) {
        auto it = std::find_if(clients_.begin(), clients_.end(), [id](const Client& c) { return c.id == id; });
        if (it == clients_.end()) continue;
        if (!ReadFrom(*it)) {
          // Looks the client up again, because handlers ran during ReadFrom and the earlier
          // iterator may no longer be valid.
          auto again = std::find_if(clients_.begin(), clients_.end(), [id](const Client& c) { return c.id == id; });
          if (again != clients_.end()) {
            ::close(again->fd);
            clients_.erase(again);
          }
        }
      }
    };
    readAll(readable);
    if (fds[0].revents & POLLIN) {
      // Ids are handed out in rising order, so the clients with this id or a higher one are
      // exactly those that Accept adds.
      const uint64_t firstNew = next_id_;
      Accept();
      std::vector<uint64_t> accepted;
      for (const Client& c : clients_) {
        if (c.id >= firstNew) accepted.push_back(c.id);
      }
      readAll(accepted);
    }
  }
  polling_ = false;
}

void LocalIpcReceiver::Accept() {
  // Takes every waiting connection until accept4 fails, which on this non-blocking socket is also
  // how an empty queue shows. A refused connection is closed and the loop goes on to the next.
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    uid_t uid = 0;
    if (!PeerUid(fd, &uid) || uid != options_.peerUid) {
      Trace("refused a connection from user " + std::to_string(uid));
      ::close(fd);
      continue;
    }
    if (clients_.size() >= kMaxClients) {
      Trace("refused a connection: too many open connections");
      ::close(fd);
      continue;
    }
    // The id identifies a client for good, whereas the kernel reuses descriptor numbers after a
    // close. No id may be 0, since partner_ uses 0 for no partner.
    clients_.push_back(Client{fd, next_id_++});
  }
}

// Returns false when the caller should close and remove the client. True means that it stays, or
// that it has already gone from the list.
bool LocalIpcReceiver::ReadFrom(Client& client) {
  const uint64_t id = client.id;
  const int fd = client.fd;
  std::vector<uint8_t> buf(kMaxIpcPacketBytes);
  // The limit keeps a client that sends without pause from holding up the others. Packets beyond
  // it stay queued, and the next Poll finds the socket readable again.
  for (int count = 0; count < 64; ++count) {
    // MSG_TRUNC makes recv return the packet's full length even when the buffer held only part of
    // it; without it a cut packet would look complete.
    const ssize_t n = ::recv(fd, buf.data(), buf.size(), MSG_TRUNC | MSG_DONTWAIT);
    if (n == 0) return false;  // the peer closed
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    if (static_cast<size_t>(n) > buf.size()) {
      Trace(std::string("refused ") + kMaxPacketNote);
      // A copy-data message still ends the partnership.
      if (id == partner_ || ReadBE32(buf.data()) == static_cast<uint32_t>(IpcKind::kCopyData)) partner_ = 0;
      continue;
    }
    // Handle works on a copy, since a handler may empty the list while Handle still uses its
    // client.
    Client copy = client;
    Handle(copy, buf.data(), static_cast<size_t>(n));
    // A handler may have run an event loop; the client may be gone.
    auto it = std::find_if(clients_.begin(), clients_.end(), [id](const Client& c) { return c.id == id; });
    if (it == clients_.end()) return true;
  }
  return true;
}

void LocalIpcReceiver::Handle(Client& client, const uint8_t* data, size_t size) {
  IpcMessage m;
  if (!DecodeIpcMessage(data, size, &m)) {
    // Whatever comes of it, a copy-data message ends the partnership.
    if (size >= 4 && ReadBE32(data) == static_cast<uint32_t>(IpcKind::kCopyData)) {
      partner_ = 0;
      Trace("refused a damaged copy-data message");
    } else {
      Trace("refused a damaged or unknown message");
    }
    return;
  }
  switch (m.kind) {
    case IpcKind::kInitiate: {
      // A declined initiate leaves partner_ alone, so it does not take the permission from another
      // client.
      if (!InitiateMatches(options_.windowClass, m.application, m.topic, options_.applicationAnyCase)) {
        // Handled, not answered: the sender need not wait for this window.
        if (!SendAll(client.fd, EncodeBare(IpcKind::kDecline))) Trace("the decline of an initiate could not be sent");
        return;
      }
      // There is one partner at a time, so a newer accepted initiate replaces the older one. It is
      // noted before the answer goes out, so a delivery sent on receipt of the answer is accepted.
      partner_ = client.id;
      std::vector<uint8_t> answer;
      AppendBE32(answer, static_cast<uint32_t>(IpcKind::kAnswer));
      AppendBE32(answer, static_cast<uint32_t>(::getpid()));
      AppendName(answer, options_.windowClass);
      // Application and topic go back as the sender spelled them, while the class is this window's
      // own spelling. The order of the fields must match the kAnswer case of DecodeIpcMessage.
      AppendName(answer, m.application);
      AppendName(answer, m.topic);
      if (!SendAll(client.fd, answer)) Trace("the answer to an initiate could not be sent");
      return;
    }
    case IpcKind::kCopyData: {
      // Each initiate allows one delivery.
      const bool fromPartner = partner_ != 0 && partner_ == client.id;
      // Cleared before any check, so refused deliveries use up the permission too. If client 1 and
      // then client 2 initiate, 2 is the partner; copy-data from 1 is refused and also ends the
      // partnership of 2, which must initiate again.
      partner_ = 0;
      if (!fromPartner) {
        Trace("refused a copy-data message without an accepted initiate");
        return;
      }
      if (m.tag != kReloadTag) {
        Trace("refused a copy-data message with another tag");
        return;
      }
      std::optional<std::string> path = DecodePathData(m.data.data(), m.data.size());
      if (!path) {
        Trace("refused a copy-data path: " +
              std::string(m.data.size() >= kMaxReloadDataBytes ? "1024 bytes or more" : "not a terminated path"));
        return;
      }
      // The handler runs while Poll is still active, so messages that arrive meanwhile are read
      // only after it returns.
      if (handlers_.reload) handlers_.reload(*path);
      return;
    }
    case IpcKind::kClose:
      // Unlike a delivery, a close needs no earlier initiate and leaves partner_ unchanged.
      if (handlers_.close) handlers_.close();
      return;
    case IpcKind::kAcknowledge:
    case IpcKind::kAnswer:
    case IpcKind::kDecline:
      return;
  }
}

// ---- Sender ----

std::unique_ptr<LocalIpcConnection> LocalIpcConnection::Connect(const std::string& socketPath, std::string* error) {
  sockaddr_un addr{};
  if (!FillAddress(socketPath, &addr)) {
    SetError(error, "socket path too long: " + socketPath);
    return nullptr;
  }
  // Connected without waiting: a window whose queue of connections is full (stopped, or busy in a
  // question box of its own) is busy, not answering, and must not hold the caller up.
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    SetError(error, Errno("cannot create a socket"));
    return nullptr;
  }
  int rc = 0;
  do {
    rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Kept because building the error text and closing the socket may change errno.
    const int e = errno;
    // On a Unix socket EAGAIN means that the listener's queue is full, so the window exists but is
    // not accepting at the moment.
    if (e == EAGAIN || e == EINPROGRESS) SetError(error, socketPath + " is busy and does not take connections");
    else SetError(error, Errno("cannot connect to " + socketPath));
    ::close(fd);
    errno = e;  // callers tell a socket nobody listens on by ECONNREFUSED
    return nullptr;
  }
  // Once connected, sends and reads work as before (reads wait through poll with their time-out).
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    SetError(error, Errno("cannot set up the connection to " + socketPath));
    ::close(fd);
    return nullptr;
  }
  uid_t uid = 0;
  // The sender checks the receiver as well, before any message, so a path is not sent to a process
  // of another user.
  if (!PeerUid(fd, &uid) || uid != ::geteuid()) {
    SetError(error, socketPath + " belongs to another user");
    ::close(fd);
    return nullptr;
  }
  // From here the connection object owns the descriptor and its destructor closes it; each failure
  // above had to close it itself.
  return std::unique_ptr<LocalIpcConnection>(new LocalIpcConnection(fd, socketPath));
}

LocalIpcConnection::~LocalIpcConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool LocalIpcConnection::SendPacket(const std::vector<uint8_t>& packet) { return SendAll(fd_, packet); }

bool LocalIpcConnection::SendInitiate(const std::string& application, const std::string& topic) {
  return SendPacket(EncodeInitiate(application, topic));
}

namespace {

// Only kNothingYet means that waiting longer may help; the other three settle the matter for this
// connection.
enum class Reply { kNothingYet, kAnswer, kDeclined, kGone };

// The first answer or decline among the packets that have arrived on the socket, without waiting;
// other packets are passed over.
Reply ReadReply(int fd, LocalIpcConnection::Answer* answer) {
  std::vector<uint8_t> buf(kMaxIpcPacketBytes);
  for (;;) {
    const ssize_t n = ::recv(fd, buf.data(), buf.size(), MSG_TRUNC | MSG_DONTWAIT);
    if (n == 0) return Reply::kGone;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? Reply::kNothingYet : Reply::kGone;
    }
    // The buffer holds only the start of such a packet, so it is skipped without decoding.
    if (static_cast<size_t>(n) > buf.size()) continue;
    IpcMessage m;
    if (!DecodeIpcMessage(buf.data(), static_cast<size_t>(n), &m)) continue;
    if (m.kind == IpcKind::kDecline) return Reply::kDeclined;
    if (m.kind != IpcKind::kAnswer) continue;
    answer->pid = static_cast<pid_t>(m.pid);
    answer->windowClass = std::move(m.windowClass);
    answer->application = std::move(m.application);
    answer->topic = std::move(m.topic);
    return Reply::kAnswer;
  }
}

}  // namespace

std::optional<LocalIpcConnection::Answer> LocalIpcConnection::ReadAnswer(int timeoutMs) {
  // The deadline is fixed once, so interruptions and packets of other kinds do not lengthen the
  // wait. A time-out of 0 or less still picks up an answer that has already arrived.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    Answer answer;
    switch (ReadReply(fd_, &answer)) {
      case Reply::kAnswer:
        return answer;
      case Reply::kDeclined:
      case Reply::kGone:
        // A decline, a closed connection and a time-out all look the same to the caller.
        return std::nullopt;
      case Reply::kNothingYet:
        break;
    }
  }
}

// The receiver takes the path only if this connection's initiate was accepted and is still the
// latest, so call SendInitiate and get an answer first. True means that the packet was sent, not
// that the window acted on it.
bool LocalIpcConnection::SendPath(const std::string& path) {
  const std::vector<uint8_t> data = EncodePathData(path);
  if (data.empty()) return false;
  return SendCopyData(kReloadTag, data.data(), data.size());
}

bool LocalIpcConnection::SendCopyData(uint32_t tag, const void* data, size_t size) {
  return SendPacket(EncodeCopyData(tag, data, size));
}

bool LocalIpcConnection::SendClose() { return SendPacket(EncodeBare(IpcKind::kClose)); }
bool LocalIpcConnection::SendAcknowledge() { return SendPacket(EncodeBare(IpcKind::kAcknowledge)); }

// Lists sockets by name only, without testing whether anybody listens. An empty class selects
// every window; otherwise case is ignored. An empty folder argument means the default folder.
std::vector<std::string> FindIpcWindows(const std::string& windowClass, const std::string& folderIn) {
  std::vector<std::string> out;
  const std::string folder = folderIn.empty() ? LocalIpcFolder() : folderIn;
  if (folder.empty()) return out;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return out;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    // Splits at the last dot: "Main.120" gives class "Main" and number "120". Entries such as ".."
    // fail because nothing follows the dot.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) continue;
    const std::string cls = name.substr(0, dot);
    const std::string pid = name.substr(dot + 1);
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    if (!IsValidWindowClass(cls) || (!windowClass.empty() && Upper(cls) != Upper(windowClass))) continue;
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    out.push_back(path);
  }
  ::closedir(dir);
  // readdir promises no order, so sorting makes the order in which windows are asked repeatable.
  // It compares text, not numbers: "Main.10" comes before "Main.9".
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

// Whether the program behind a connected socket is stopped (by a signal or a debugger): it will
// not answer before someone continues it. False when that cannot be told.
bool PeerStopped(int fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.pid <= 0) return false;
  const int stat = ::open(("/proc/" + std::to_string(cred.pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (stat < 0) return false;
  char buf[512];
  // One byte is kept back for the terminator that strrchr needs.
  const ssize_t n = ::read(stat, buf, sizeof buf - 1);
  ::close(stat);
  if (n <= 0) return false;
  buf[n] = '\0';
  // "pid (name) state ...": the name may hold anything, the state follows its last ')'.
  const char* close = std::strrchr(buf, ')');
  // For "12 (a) b) T 1" the last bracket is the one after b, and the T two places on is the state.
  // Linux uses T for a stop by a signal and t for a stop by a tracer.
  return close && close[1] == ' ' && (close[2] == 'T' || close[2] == 't');
}

// How often a broadcast looks again whether the windows it waits for are stopped.
constexpr int kStoppedCheckMs = 100;

}  // namespace

std::vector<IpcBroadcastAnswer> BroadcastInitiate(const std::string& application, const std::string& topic,
                                                  int timeoutMs, const std::string& folder) {
  // Every window gets the initiate first; then the replies are collected until every window has
  // answered or declined, or the time is up.
  std::vector<std::unique_ptr<LocalIpcConnection>> asked;
  for (const std::string& path : FindIpcWindows("", folder)) {
    auto connection = ConnectOrClean(path);
    if (connection && connection->SendInitiate(application, topic)) asked.push_back(std::move(connection));
  }
  // Runs parallel to `asked`. A window is still awaited while it has a connection and no entry
  // here; an answer fills the entry, and a window given up loses its connection.
  std::vector<std::optional<LocalIpcConnection::Answer>> got(asked.size());
  const auto start = std::chrono::steady_clock::now();
  // A stopped window gets no more than the grace.
  const auto stoppedGrace = start + std::chrono::milliseconds(std::min(std::max(timeoutMs, 0), kBroadcastGraceMs));
  auto deadline = start + std::chrono::milliseconds(std::max(timeoutMs, 0));
  // Must equal the number of windows still awaited, so each one is subtracted exactly once, when
  // it answers or is given up.
  size_t waiting = asked.size();
  while (waiting > 0) {
    auto now = std::chrono::steady_clock::now();
    if (now >= stoppedGrace) {
      for (size_t i = 0; i < asked.size(); ++i) {
        if (got[i] || !asked[i] || !PeerStopped(asked[i]->fd())) continue;
        asked[i].reset();
        --waiting;
      }
      if (waiting == 0) break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    if (left.count() <= 0) break;
    // Wake up at the grace, and after it now and then, to let stopped windows go.
    const auto check = std::max(stoppedGrace, now + std::chrono::milliseconds(kStoppedCheckMs));
    // The conversion drops fractions, so 0.4 ms would become 0 and the loop would spin; the added
    // millisecond prevents that. After the grace this comes to about 101 ms, or less when the
    // deadline is nearer.
    const auto wait = std::min(left, std::chrono::duration_cast<std::chrono::milliseconds>(check - now) +
                                         std::chrono::milliseconds(1));
    std::vector<pollfd> fds;
    // Settled windows are left out of the poll list, so this maps a position there back to one in
    // `asked`.
    std::vector<size_t> index;
    for (size_t i = 0; i < asked.size(); ++i) {
      if (got[i] || !asked[i]) continue;
      fds.push_back({asked[i]->fd(), POLLIN, 0});
      index.push_back(i);
    }
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      const size_t i = index[k];
      LocalIpcConnection::Answer answer;
      const Reply reply = ReadReply(asked[i]->fd(), &answer);
      // The deadline can only move closer: a second answer from the wanted class leaves it where
      // the first one put it.
      if (reply == Reply::kAnswer) {
        // The window that was asked for: the others get a short grace, not the whole time-out.
        if (Upper(answer.windowClass) == Upper(application))
          deadline = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(kBroadcastGraceMs));
        got[i] = std::move(answer);
      } else if (reply != Reply::kNothingYet || (fds[k].revents & (POLLHUP | POLLERR))) {
        // A hang-up is dropped even when no reply was found, because poll would report it again at
        // once on every round.
        asked[i].reset();  // declined, or gone
      }
      if (got[i] || !asked[i]) --waiting;
    }
  }
  std::vector<IpcBroadcastAnswer> answers;
  for (size_t i = 0; i < asked.size(); ++i) {
    // The connection goes to the caller still open, because the receiver ties its permission to
    // this very connection and a path must be sent over it. Connections without an answer close
    // when `asked` goes out of scope.
    if (got[i]) answers.push_back(IpcBroadcastAnswer{*got[i], std::move(asked[i])});
  }
  return answers;
}

int CloseIpcWindows(const std::string& windowClass, const std::string& folder) {
  // FindIpcWindows takes an empty class to mean all windows, so without this test an empty name
  // would close every one.
  if (windowClass.empty()) return 0;
  int reached = 0;
  for (const std::string& path : FindIpcWindows(windowClass, folder)) {
    auto connection = ConnectOrClean(path);
    // Counts the windows to which the request was sent; it does not wait to see whether they
    // close.
    if (connection && connection->SendClose()) ++reached;
  }
  return reached;
}

}  // namespace kestro::platform
