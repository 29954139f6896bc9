#pragma once
// Copying the carried configuration out of the running program, beside it, before a download.

#include <string>

#include "kestro/downloader/payload_trailer.h"

namespace kestro::downloader {

// The copy that is deleted again after a successful download.
constexpr char kTemporaryCopyName[] = "!temp!.kvf";

// Where the copy goes: the program's folder and either the last component of the stored file name
// (when extracting; the stored name is outside input, so both '/' and '\' separate components, and
// "", "." and ".." are refused) or "!temp!.kvf". The stored name is Windows-1252 and becomes UTF-8
// here. Returns false when the stored name cannot be used as a file name.
bool PayloadOutputPath(const std::string& program_path, const CPayloadInfo& payload, bool extract,
                       std::string* out);

// Copies the payload out of the program into `output` (replaced whole, never half-written). Returns 0
// or the id of the message to show: 126 no payload, 125 the program cannot be read (or ends before
// the payload does), 130 the copy cannot be written.
unsigned CopyPayload(const std::string& program_path, const CPayloadInfo& payload, const std::string& output);

}  // namespace kestro::downloader
