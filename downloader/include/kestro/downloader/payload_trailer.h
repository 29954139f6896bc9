#pragma once
// The trailer of a self-downloading program: the Download program, then the configuration (the
// payload), then, as little-endian 32-bit words and texts without a terminating zero:
//   payload offset, payload length, file name, its length, distributor, its length, comments, its
//   length, and last the eight bytes "!DW_EXE!".
// A reader walks backwards from the end. Texts are single-byte (Windows-1252) characters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestro::downloader {

constexpr char kTrailerMarker[] = "!DW_EXE!";
constexpr size_t kTrailerMarkerSize = 8;
// The stored file name is always shorter than this.
constexpr size_t kMaxTrailerNameSize = 1000;
// The comments a writer stores and a reader keeps: at most this many bytes, cut after the last line
// break that fits (the wizard's first page shows them in a text control, which lays out a very long
// text for minutes).
constexpr size_t kMaxTrailerCommentsSize = 4096;

// `comments` bounded as above: unchanged when short enough, else cut after the last line break
// within the bound, or at the bound when the first line alone is longer.
std::string BoundTrailerComments(const std::string& comments);

enum TrailerResult : int {
  kTrailerRead = 0,
  kTrailerNoMarker = 1,     // the file does not end in "!DW_EXE!"
  kTrailerCannotOpen = 2,
  kTrailerDamaged = 3,      // a length points outside the file, into the trailer, or the name is too long
};

// What a self-downloading program carries. All fields are empty or zero unless present.
struct CPayloadInfo {
  uint32_t length = 0;
  std::string file_name;
  uint32_t offset = 0;
  std::string distributor;
  std::string comments;
  bool present = false;

  // Reads the trailer of the file at `path`; the fields are set (present true) only on kTrailerRead.
  int ReadTrailer(const std::string& path);
};

// ReadTrailer over a whole file held in memory.
int ParseTrailer(const uint8_t* data, size_t size, CPayloadInfo* info);

// The trailer bytes that follow a payload of `length` bytes at `offset`.
std::vector<uint8_t> MakeTrailer(uint32_t offset, uint32_t length, const std::string& file_name,
                                 const std::string& distributor, const std::string& comments);

// The full path of the running program, or empty when the system does not tell.
std::string GetModulePath();

}  // namespace kestro::downloader
