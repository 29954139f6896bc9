#pragma once
// The "MLZO" segmented compressed file. Remotes that accept compressed data take their configuration
// in this form, and may send it back in it.
//
// Layout (every number a big-endian 32-bit word):
//   header        block size, total length (uncompressed bytes), the letters "MLZO"
//   block ...     compressed length n (never 0), n bytes of LZO1X data, 0xFF up to a multiple of 4
//                 (the padding is not counted in n)
//   end mark      0
//   header again  the same 12 bytes
//
// The writer fills the last input block up to the full block size with 0xFF before compressing it, so
// each of its blocks decompresses to exactly one block size. The reader does not cut the output: it
// requires the decompressed lengths to add up to the total length, which holds for the form in which
// a remote sends the file (its last block carries only the remaining bytes).

#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace kestro {

// Block size of every compressed download.
constexpr uint32_t kMlzoBlockSize = 0x10000;
constexpr size_t kMlzoHeaderSize = 12;

// Results. The writer answers a negative size on success; both answer these codes otherwise.
enum MlzoResult : int {
  kMlzoOk = 0,
  kMlzoNoMemory = 1,         // buffers cannot be allocated (the writer also for a block size of 0)
  kMlzoTruncated = 2,        // reader: the input ended before the end mark
  kMlzoCompressFailed = 4,   // writer: a block failed to compress, or did not shrink
  kMlzoCorrupt = 5,          // reader: not in this form, or damaged
  kMlzoIoError = 6,          // a stream could not be read, written or positioned
  kMlzoTooLarge = 7,         // reader: the file expands past the caller's output limit
};

// Compresses everything `input` delivers into `output`, in blocks of `block_size` bytes with
// LZO1X-999 at level 8. On success returns minus the number of bytes written up to and including
// the end mark (the trailing copy of the header follows them). `output` must be seekable: the
// leading header's total length is filled in at the end.
int MlzoCompressFile(std::istream& input, std::ostream& output, uint32_t block_size);

// Decompresses an MLZO file into `output`, at most `output_limit` bytes (the editor's upload passes
// the largest configuration, 8 MiB). Returns kMlzoOk, kMlzoNoMemory, kMlzoTruncated, kMlzoCorrupt,
// kMlzoIoError or kMlzoTooLarge. Nothing past the end mark is read. When the input is not in this
// form (shorter than a header, or no "MLZO") or the header's total length passes the limit, nothing
// is written. A file whose header understates what its blocks expand to fails with kMlzoTooLarge
// before a block would take the output past the limit; as after every failure, the caller discards
// what was written (a write through platform::AtomicFileWriter that is not committed).
int MlzoDecompressFile(std::istream& input, std::ostream& output, uint64_t output_limit);

// One block: LZO1X-999 at level 8. `out` must hold MlzoCompressBound(block_size) bytes. Returns true
// when it FAILED: the library reported an error, or the result is not smaller than the block.
bool MlzoCompressBlock(const uint8_t* block, uint32_t block_size, uint8_t* out, size_t* out_len);
// The most that LZO1X can write for `size` input bytes.
constexpr size_t MlzoCompressBound(size_t size) { return size + size / 16 + 64 + 3; }

// One block: LZO1X decompression into `out`, which holds `out_capacity` bytes. Returns true when it
// FAILED: damaged data, output that would exceed the capacity, or an empty result.
bool MlzoDecompressBlock(const uint8_t* data, size_t size, uint8_t* out, size_t out_capacity,
                         size_t* out_len);

}  // namespace kestro
