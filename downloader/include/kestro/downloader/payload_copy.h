#pragma once
// Copying the carried configuration out of the running program, beside it, before a download.

#include <cstdint>
#include <string>
#include <vector>

#include "kestro/downloader/payload_trailer.h"
#include "kestro/platform/atomic_file.h"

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

// Reads the payload out of the program (opened once, as a regular file) into *bytes. Returns 0, 126
// when there is no payload, or 125 when the program cannot be read or ends before the payload does.
unsigned ReadPayload(const std::string& program_path, const CPayloadInfo& payload, std::vector<uint8_t>* bytes);

// Reads the carried configuration as ReadPayload does and checks it before anything is copied or
// sent: 125 as well when it is not a whole configuration (damaged bytes must never replace the
// remote's working configuration). *bytes (when given) receives what was read and checked.
unsigned CheckPayload(const std::string& program_path, const CPayloadInfo& payload,
                      std::vector<uint8_t>* bytes = nullptr);

// What keeps the configuration from being extracted over the existing file `output` (a user's file
// beside the program): the program's own file, or what the writer would refuse before writing
// (WhyNotWritable: read-only, not a regular file); "" when it may be replaced. Asked before the
// question about replacing it.
std::string WhyNotExtractable(const std::string& program_path, const std::string& output);
// The message of an extraction refused or failed, headed by the file: nothing was written there.
std::string ExtractFailedText(const std::string& output, const std::string& reason);

// Writes the copy of the payload, `bytes`, to `output` (replaced whole, never half-written), never
// over the program itself. `rule` says whose name `output` is: the temporary copy's, and a stored
// name nobody was asked about, are the program's own (made new, a link there replaced, watched by
// `guard` when given); a stored name the user agreed to replace is the user's (written through a
// link). Returns 0, or 130 with *error (when given) naming the folder that could not be written and
// the system's reason.
unsigned WritePayloadCopy(const std::string& program_path, const std::vector<uint8_t>& bytes,
                          const std::string& output, platform::NameRule rule, std::string* error = nullptr,
                          platform::RemoveFileOnSignal* guard = nullptr);

}  // namespace kestro::downloader
