/*
 * Takes the configuration carried at the end of the running program and puts it in a file beside
 * that program. The caller supplies a trailer already read into CPayloadInfo; from it come the
 * output path and, after size and wholeness checks, the payload bytes, which are then handed to
 * the writer for the name rule given. Functions that return unsigned give 0 or a message id, so a
 * caller can show the result directly. Reading and writing are separate steps joined by the byte
 * vector, so what was checked is what gets written.
 */
#include "kestro/downloader/payload_copy.h"

#include <sys/stat.h>

#include <cstdio>

#include "kestro/common/configuration_size.h"
#include "kestro/common/cp1252.h"
#include "kestro/downloader/download_worker.h"
#include "kestro/downloader/program_writer.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/platform/regular_file_stream.h"

namespace kestro::downloader {

bool PayloadOutputPath(const std::string& program_path, const CPayloadInfo& payload, bool extract,
                       std::string* out) {
  std::string name = kTemporaryCopyName;
  if (extract) {
    // The last component is taken before the conversion, while each character is still one byte. A
    // stored "a/b\c.kvf" gives "c.kvf"; a name ending in a separator gives an empty one, refused
    // below.
    name = Cp1252ToUtf8(LastNameComponent(payload.file_name));
    if (name.empty() || name[0] == '.') return false;
    for (size_t i = 0; i < name.size(); ++i) {
      const auto c = static_cast<unsigned char>(name[i]);
      // C0 controls and DEL, and the C1 controls (U+0080 to U+009F, 0xC2 0x80-0x9F in UTF-8) that
      // the unassigned Windows-1252 bytes become.
      if (c < 0x20 || c == 0x7F) return false;
      // Byte 0x81 becomes 0xC2 0x81 and is refused, while the no-break space, 0xC2 0xA0, passes.
      if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0) return false;
    }
  }
  *out = platform::BesideFile(program_path, name);
  return true;
}

namespace {

// What follows message 130: the folder and the system's reason.
std::string CopyNotWritten(const std::string& output, const std::string& reason) {
  return "Folder: " + platform::FolderOf(output) + "\n" + reason +
         "\nThe program makes its copy beside itself: run it from a folder you may write in.";
}

std::string ProgramsOwnFile(const std::string& output) { return output + ": the program's own file"; }

// A stored name equal to the program's own file name must not replace the program with its payload.
bool IsProgramsOwnFile(const std::string& program_path, const std::string& output) {
  // Compares device and inode instead of path text, so a link to the program or another spelling
  // of its path is recognised too. When either stat fails, as for an output that does not exist
  // yet, the answer is false.
  struct stat self {}, target {};
  return ::stat(program_path.c_str(), &self) == 0 && ::stat(output.c_str(), &target) == 0 &&
         self.st_dev == target.st_dev && self.st_ino == target.st_ino;
}

}  // namespace

std::string WhyNotExtractable(const std::string& program_path, const std::string& output) {
  if (IsProgramsOwnFile(program_path, output)) return ProgramsOwnFile(output);
  return WhyNotWritable(output);
}

std::string ExtractFailedText(const std::string& output, const std::string& reason) {
  return "The configuration file was not extracted to " + output + ".\n\n" + reason;
}

unsigned ReadPayload(const std::string& program_path, const CPayloadInfo& payload, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (!payload.present) return kTextNoPayload;
  // The length comes from the trailer and may be anything up to 32 bits, so it is bounded before
  // the resize below allocates that much.
  if (payload.length > kMaxConfigurationSize + 2) return kTextIncorrectArchive;
  const platform::FileStream program = platform::OpenRegularStream(program_path);
  if (!program) return kTextIncorrectArchive;
  bytes->resize(payload.length);
  // A program that ends before its payload does: stop instead of waiting for bytes.
  if (std::fseek(program.get(), static_cast<long>(payload.offset), SEEK_SET) != 0 ||
      std::fread(bytes->data(), 1, bytes->size(), program.get()) != bytes->size()) {
    bytes->clear();
    return kTextIncorrectArchive;
  }
  return 0;
}

unsigned CheckPayload(const std::string& program_path, const CPayloadInfo& payload, std::vector<uint8_t>* bytes) {
  std::vector<uint8_t> read;
  // Reads into a local vector, so on failure the caller's *bytes keeps its old content, unlike
  // ReadPayload, which clears it.
  if (const unsigned message = ReadPayload(program_path, payload, &read); message != 0) return message;
  if (!IsWholeConfiguration(read)) return kTextIncorrectArchive;
  if (bytes) *bytes = std::move(read);
  return 0;
}

unsigned WritePayloadCopy(const std::string& program_path, const std::vector<uint8_t>& bytes,
                          const std::string& output, platform::NameRule rule, std::string* error,
                          platform::RemoveFileOnSignal* guard) {
  // Tested here as well as in WhyNotExtractable, so the refusal holds for callers that never asked
  // that question.
  if (IsProgramsOwnFile(program_path, output)) {
    if (error) *error = CopyNotWritten(output, ProgramsOwnFile(output));
    return kTextCannotCreateTemp;
  }
  std::string reason;
  // The guard goes to the writer just for the program's own names; under the other rule it is
  // ignored.
  const bool written = rule == platform::NameRule::kOwnName
                           ? platform::WriteOwnFile(output, bytes, &reason, guard)
                           : platform::WriteFileAtomically(output, bytes, &reason);
  if (written) return 0;
  if (error) *error = CopyNotWritten(output, reason);
  return kTextCannotCreateTemp;
}

}  // namespace kestro::downloader
