#pragma once
// Buffered reading of outside input: a stream over a file opened as OpenRegularFile opens it (never
// blocking, regular files only), for readers that seek and read through stdio.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "kestro/platform/atomic_file.h"

namespace kestro::platform {

struct StreamCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileStream = std::unique_ptr<std::FILE, StreamCloser>;

// The file for reading in binary, with its size in *size when given; nothing (and *error, *why) for
// a path that cannot be opened or is no regular file.
FileStream OpenRegularStream(const std::string& path, uint64_t* size = nullptr, std::string* error = nullptr,
                             ReadRefusal* why = nullptr);

}  // namespace kestro::platform
