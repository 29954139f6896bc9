#include "kestro/downloader/payload_trailer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "kestro/common/bytes.h"
#include "kestro/platform/atomic_file.h"

namespace kestro::downloader {
namespace {

// Reads `n` bytes at `offset`; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, void* buffer, size_t n)>;

int Walk(uint64_t size, const ReadAt& read, CPayloadInfo* info) {
  *info = CPayloadInfo{};
  if (size < kTrailerMarkerSize) return kTrailerNoMarker;
  char marker[kTrailerMarkerSize];
  if (!read(size - kTrailerMarkerSize, marker, sizeof marker)) return kTrailerNoMarker;
  if (std::memcmp(marker, kTrailerMarker, kTrailerMarkerSize) != 0) return kTrailerNoMarker;

  // k is the distance from the end of the file of the field read next. Every field must lie inside
  // the file; the sums stay far below 2^64.
  uint64_t k = 12;
  auto word = [&](uint32_t* v) {
    uint8_t b[4];
    if (k > size || !read(size - k, b, 4)) return false;
    *v = ReadLE32(b);
    return true;
  };
  // A text of `length` bytes ends at k; only its first `keep` bytes are read.
  auto text = [&](uint32_t length, std::string* s, size_t keep = SIZE_MAX) {
    k += length;
    if (k > size) return false;
    std::string t(std::min<size_t>(length, keep), '\0');
    if (!t.empty() && !read(size - k, t.data(), t.size())) return false;
    *s = std::move(t);
    return true;
  };

  CPayloadInfo p;
  uint32_t m = 0, d = 0, n = 0;
  // One byte beyond the bound tells whether the comments were longer.
  if (!word(&m) || !text(m, &p.comments, kMaxTrailerCommentsSize + 1)) return kTrailerDamaged;
  p.comments = BoundTrailerComments(p.comments);
  k += 4;
  if (!word(&d) || !text(d, &p.distributor)) return kTrailerDamaged;
  k += 4;
  if (!word(&n) || n >= kMaxTrailerNameSize || !text(n, &p.file_name)) return kTrailerDamaged;
  k += 4;
  if (!word(&p.length)) return kTrailerDamaged;
  k += 4;
  if (!word(&p.offset)) return kTrailerDamaged;
  // The payload lies before the trailer's first word.
  if (uint64_t{p.offset} + p.length > size - k) return kTrailerDamaged;
  p.present = true;
  *info = std::move(p);
  return kTrailerRead;
}

}  // namespace

std::string BoundTrailerComments(const std::string& comments) {
  if (comments.size() <= kMaxTrailerCommentsSize) return comments;
  const auto lineEnd = comments.rfind('\n', kMaxTrailerCommentsSize - 1);
  return comments.substr(0, lineEnd == std::string::npos ? kMaxTrailerCommentsSize : lineEnd + 1);
}

int ParseTrailer(const uint8_t* data, size_t size, CPayloadInfo* info) {
  return Walk(size,
              [&](uint64_t offset, void* buffer, size_t n) {
                if (offset > size || n > size - offset) return false;
                if (n > 0) std::memcpy(buffer, data + offset, n);
                return true;
              },
              info);
}

int CPayloadInfo::ReadTrailer(const std::string& path) {
  *this = CPayloadInfo{};
  uint64_t size = 0;
  const int fd = platform::OpenRegularFile(path, &size);
  if (fd < 0) return kTrailerCannotOpen;
  const int r = Walk(size,
                     [fd](uint64_t offset, void* buffer, size_t n) {
                       return platform::ReadFileAt(fd, offset, buffer, n);
                     },
                     this);
  ::close(fd);
  return r;
}

std::vector<uint8_t> MakeTrailer(uint32_t offset, uint32_t length, const std::string& file_name,
                                 const std::string& distributor, const std::string& comments) {
  std::vector<uint8_t> t;
  AppendLE32(t, offset);
  AppendLE32(t, length);
  for (const std::string* s : {&file_name, &distributor, &comments}) {
    t.insert(t.end(), s->begin(), s->end());
    AppendLE32(t, static_cast<uint32_t>(s->size()));
  }
  t.insert(t.end(), kTrailerMarker, kTrailerMarker + kTrailerMarkerSize);
  return t;
}

std::string GetModulePath() {
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace kestro::downloader
