#pragma once
// Copying the carried configuration out of the running program, beside it, before a download.

#include <cstdint>
#include <string>
#include <vector>

#include "kestro/downloader/payload_trailer.h"

namespace kestro::downloader {

// The copy that is deleted again after a successful download.
constexpr char kTemporaryCopyName[] = "!temp!.kvf";

// Where the copy goes: the program's folder and either the last component of the stored file name
// (when extracting; the stored name is outside input, so both '/' and '\' separate components, and
// an empty name, a name that begins with "." (hidden files, "." and "..") and a name that holds a
// control character are refused) or "!temp!.kvf". The stored name is Windows-1252 and becomes
// UTF-8 here. Returns false when the stored name cannot be used as a file name.
bool PayloadOutputPath(const std::string& program_path, const CPayloadInfo& payload, bool extract,
                       std::string* out);

// Copies the payload out of the program into `output` (replaced whole, never half-written). Returns 0
// or the id of the message to show: 126 no payload, 125 the program cannot be read (or ends before
// the payload does), 130 the copy cannot be written.
unsigned CopyPayload(const std::string& program_path, const CPayloadInfo& payload, const std::string& output);

// The temporary copy at `path` (just written) is removed should the program be ended by SIGTERM,
// SIGHUP or SIGINT while it is there; the program still ends by that signal. A signal the program
// ignores stays ignored. Only that file goes: another file put under the name meanwhile stays.
// KeepAtEndSignal() forgets it (once it has been deleted).
void RemoveAtEndSignal(const std::string& path);
void KeepAtEndSignal();

// Whether `bytes` are a whole configuration file: both size words (offsets 16 and 40, big-endian)
// give the size without the checksum, the file is that size plus two, and the big-endian CRC-16 after
// that size is the CRC-16 of everything before it.
bool IsWholeConfiguration(const std::vector<uint8_t>& bytes);

// Checks the carried configuration inside the program before anything is copied or sent. Returns 0,
// 126 when there is no payload, or 125 when the program cannot be read or the payload is not a whole
// configuration (damaged bytes must never replace the remote's working configuration).
unsigned CheckPayload(const std::string& program_path, const CPayloadInfo& payload);

}  // namespace kestro::downloader
