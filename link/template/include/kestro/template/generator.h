#pragma once
// The template generator: a configuration built from a text device list ("[LindovarDevice]"
// sections), one template file per device type and a system file, with the template classes of
// kvf_template.h. Text files are read line by line; a trailing "\r" is dropped, so files written
// on Windows read the same.

#include <cstdint>
#include <string>
#include <vector>

#include "kestro/template/kvf_template.h"

namespace kestro {

// ---- Tokens ----

constexpr int kMaxTokens = 260;
// Splits a line into tokens at spaces, "=" and ","; spaces between a pair of ' or " quotes stay
// inside a token, whose quotes are then removed when it begins with one. At most 260 tokens are
// kept (in the library-wide token array, which every call refills); the number kept.
int SplitTokens(const std::string& line);
const std::vector<std::string>& Tokens();
// The lines of a text, each without its line end and a trailing "\r".
std::vector<std::string> SplitLines(const std::string& text);

// The device whose template is being read; null outside.
CKVFDevice* CurrentDevice();

// ---- The system file and the whole generation ----

// The largest device list or template file read. A configuration is at most a remote's memory
// (8 MB for the largest model); its text takes up to about three characters per byte (an IR code's
// pairs, "65535-65535 " for four bytes), so 32 MB holds the text of any configuration a model can
// take. The system file holds three "key=value" lines; 1 MB leaves room for comments. Anything but
// a regular file, or a file past its bound, is refused unread, as a missing file is.
constexpr uint64_t kMaxGeneratorTextBytes = 32u * 1024 * 1024;
constexpr uint64_t kMaxSystemFileBytes = 1024 * 1024;

// Reads the template prefix's "system.xjq": keys revert, readOnly and homePanelsReadOnly set the
// three flags to (value is "true"). 3 when the file cannot be read (the flags unchanged), else 0.
int ReadSystemTemplate(const std::string& prefix, bool* factoryDefault, bool* writeProtected,
                       bool* homePanelsWriteProtected);

// Builds the configuration of a device-list text into `out` (the file's bytes); the result code:
// 0, 4 when it is larger than the memory limit, 5 or 6 when it cannot be encoded (the document
// has shown its message). It starts from empty maps (what the template classes entered before,
// used on their own, is not taken), and the maps are empty afterwards.
int GenerateConfiguration(const std::string& deviceList, const std::string& prefix, std::vector<uint8_t>* out);
// Empties the five maps, lets go of the references the generator holds (what nothing else holds
// is freed) and forgets the current device; the start and the end of every GenerateConfiguration.
void ResetGenerator();

}  // namespace kestro
