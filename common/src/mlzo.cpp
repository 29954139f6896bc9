#include "kestro/common/mlzo.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <vector>

#include "kestro/common/bytes.h"

namespace kestro {
namespace {

constexpr char kMagic[4] = {'M', 'L', 'Z', 'O'};
// Buffers start at most this large and grow towards the block size only when a block needs it, so
// a header that declares a huge block size costs nothing until the data is really there.
constexpr size_t kInitialBuffer = size_t{1} << 20;
constexpr size_t kReadChunk = size_t{1} << 16;

bool LzoReady() {
  static const bool ready = lzo_init() == LZO_E_OK;
  return ready;
}

uint64_t RoundUp4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

void MakeHeader(uint8_t* p, uint32_t block_size, uint32_t total) {
  WriteBE32(p, block_size);
  WriteBE32(p + 4, total);
  std::memcpy(p + 8, kMagic, 4);
}

bool Put(std::ostream& out, const void* data, size_t size) {
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// Reads up to `size` bytes; returns how many arrived. Sets *error on a read failure other than the
// end of the input.
size_t Get(std::istream& in, void* data, size_t size, bool* error) {
  if (size == 0) return 0;
  in.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
  const auto got = static_cast<size_t>(in.gcount());
  if (in.bad()) *error = true;
  return got;
}

int DecompressInto(const uint8_t* data, size_t size, uint8_t* out, size_t capacity, size_t* out_len) {
  lzo_uint len = capacity;
  const int r = lzo1x_decompress_safe(data, size, out, &len, nullptr);
  *out_len = len;
  return r;
}

}  // namespace

bool MlzoCompressBlock(const uint8_t* block, uint32_t block_size, uint8_t* out, size_t* out_len) {
  if (!LzoReady()) return true;
  std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[LZO1X_999_MEM_COMPRESS]);
  if (!work) return true;
  lzo_uint len = 0;
  const int r = lzo1x_999_compress_level(block, block_size, out, &len, work.get(), nullptr, 0, nullptr, 8);
  *out_len = len;
  return r != LZO_E_OK || len >= block_size;
}

bool MlzoDecompressBlock(const uint8_t* data, size_t size, uint8_t* out, size_t out_capacity,
                         size_t* out_len) {
  if (!LzoReady()) return true;
  const int r = DecompressInto(data, size, out, out_capacity, out_len);
  return r != LZO_E_OK || *out_len == 0;
}

int MlzoCompressFile(std::istream& input, std::ostream& output, uint32_t block_size) {
  if (block_size == 0 || !LzoReady()) return kMlzoNoMemory;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[block_size]);
  // LZO1X may write more than it was given (incompressible data); size the output for that, and
  // judge "did not shrink" afterwards.
  std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[MlzoCompressBound(block_size)]);
  if (!block || !packed) return kMlzoNoMemory;

  uint8_t header[kMlzoHeaderSize];
  MakeHeader(header, block_size, 0);
  const std::streampos start = output.tellp();
  if (!Put(output, header, sizeof header)) return kMlzoIoError;
  uint64_t written = sizeof header;
  uint64_t total = 0;

  auto emit = [&]() -> int {
    size_t n = 0;
    if (MlzoCompressBlock(block.get(), block_size, packed.get(), &n)) return kMlzoCompressFailed;
    uint8_t word[4];
    WriteBE32(word, static_cast<uint32_t>(n));
    static const uint8_t kPad[3] = {0xFF, 0xFF, 0xFF};
    const size_t pad = static_cast<size_t>(RoundUp4(n) - n);
    if (!Put(output, word, 4) || !Put(output, packed.get(), n) || !Put(output, kPad, pad)) return kMlzoIoError;
    written += 4 + n + pad;
    return kMlzoOk;
  };

  bool read_error = false;
  for (;;) {
    std::memset(block.get(), 0xFF, block_size);
    const size_t got = Get(input, block.get(), block_size, &read_error);
    if (read_error) return kMlzoIoError;
    total += got;
    if (total > 0xFFFFFFFFu) return kMlzoCompressFailed;  // the total length word cannot hold it
    if (got > 0) {
      if (const int r = emit(); r != kMlzoOk) return r;
    }
    if (got < block_size) break;
  }

  uint8_t end[4] = {0, 0, 0, 0};
  if (!Put(output, end, 4)) return kMlzoIoError;
  written += 4;
  MakeHeader(header, block_size, static_cast<uint32_t>(total));
  if (!Put(output, header, sizeof header)) return kMlzoIoError;
  output.seekp(start);
  if (!Put(output, header, sizeof header)) return kMlzoIoError;
  output.seekp(0, std::ios::end);
  output.flush();
  if (!output) return kMlzoIoError;
  return -static_cast<int>(std::min<uint64_t>(written, 0x7FFFFFFF));
}

int MlzoDecompressFile(std::istream& input, std::ostream& output, uint64_t output_limit) {
  bool read_error = false;
  uint8_t header[kMlzoHeaderSize];
  const size_t got = Get(input, header, sizeof header, &read_error);
  if (read_error) return kMlzoIoError;
  if (got < sizeof header || std::memcmp(header + 8, kMagic, 4) != 0) return kMlzoCorrupt;
  if (!LzoReady()) return kMlzoNoMemory;
  const uint32_t block_size = ReadBE32(header);
  const uint32_t total = ReadBE32(header + 4);
  if (total > output_limit) return kMlzoTooLarge;

  // The data of one block is read with its padding, so the input buffer holds the block size
  // rounded up to four; each length is checked against the block size before anything is read.
  std::vector<uint8_t> in;
  std::vector<uint8_t> out;
  try {
    in.reserve(static_cast<size_t>(std::min<uint64_t>(RoundUp4(block_size), kInitialBuffer)));
    out.resize(static_cast<size_t>(std::min<uint64_t>(block_size, kInitialBuffer)));
  } catch (const std::bad_alloc&) {
    return kMlzoNoMemory;
  }

  uint64_t sum = 0;
  for (;;) {
    uint8_t word[4];
    if (Get(input, word, 4, &read_error) < 4) return read_error ? kMlzoIoError : kMlzoTruncated;
    const uint32_t n = ReadBE32(word);
    if (n == 0) break;
    if (n > block_size) return kMlzoCorrupt;

    // Read the padded data in chunks: a damaged length must not make us allocate what never comes.
    const uint64_t want = RoundUp4(n);
    in.clear();
    while (in.size() < want) {
      const size_t chunk = static_cast<size_t>(std::min<uint64_t>(want - in.size(), kReadChunk));
      const size_t before = in.size();
      try {
        in.resize(before + chunk);
      } catch (const std::bad_alloc&) {
        return kMlzoNoMemory;
      }
      const size_t arrived = Get(input, in.data() + before, chunk, &read_error);
      in.resize(before + arrived);
      if (read_error) return kMlzoIoError;
      if (arrived < chunk) return kMlzoTruncated;
    }

    // Decompress bounded by the block size; the output buffer grows towards it as needed.
    size_t len = 0;
    for (;;) {
      const int r = DecompressInto(in.data(), n, out.data(), out.size(), &len);
      if (r == LZO_E_OUTPUT_OVERRUN && out.size() < block_size) {
        try {
          out.resize(static_cast<size_t>(std::min<uint64_t>(uint64_t{out.size()} * 2, block_size)));
        } catch (const std::bad_alloc&) {
          return kMlzoNoMemory;
        }
        continue;
      }
      if (r != LZO_E_OK || len == 0) return kMlzoCorrupt;
      break;
    }
    // The output never grows past the caller's limit, whatever the header claimed.
    if (sum + len > output_limit) return kMlzoTooLarge;
    if (!Put(output, out.data(), len)) return kMlzoIoError;
    sum += len;
  }
  output.flush();
  if (!output) return kMlzoIoError;
  return sum == total ? kMlzoOk : kMlzoCorrupt;
}

}  // namespace kestro
