/*
 * Builds a self-downloading program by streaming three parts into one atomic writer: the Download
 * program, the configuration and the trailer. The sizes counted on the way become the trailer's
 * offset and length, so the parts must be written in this order with nothing between them. The
 * mode is set before the commit, and each failure returns before it, leaving the output
 * unreplaced. The path helpers here also serve payload extraction, which asks the same writer
 * whether a file could be replaced.
 */
#include "kestro/downloader/program_writer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "kestro/downloader/payload_trailer.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/platform/regular_file_stream.h"

namespace kestro::downloader {
namespace {

int ChangeMode(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)); }

// Shared by the whole process and not locked: change it while no write is running.
ProgramModeSetter g_setMode = ChangeMode;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Copies the whole of `in` into `out`; *copied receives the number of bytes. False on a read error
// (*read_failed set) or a write error.
bool Copy(FILE* in, platform::AtomicFileWriter& out, uint64_t* copied, bool* read_failed) {
  std::vector<char> buf(1 << 16);
  *copied = 0;
  for (;;) {
    const size_t n = std::fread(buf.data(), 1, buf.size(), in);
    if (n > 0) {
      // *read_failed stays as the caller set it here, so it must start false for a write error to
      // be told from a read error.
      if (!out.Write(buf.data(), n)) return false;
      *copied += n;
    }
    // A short fread means end of file or an error, and ferror tells which. An input of exactly
    // 65536 bytes takes a second pass that reads 0 bytes and ends here.
    if (n < buf.size()) {
      if (std::ferror(in)) {
        *read_failed = true;
        return false;
      }
      return true;
    }
  }
}

}  // namespace

void SetProgramModeSetter(ProgramModeSetter setter) { g_setMode = setter ? setter : ChangeMode; }

std::string LastNameComponent(const std::string& name) {
  // A name ending in a separator gives an empty string. WriteSelfDownloader stores that as it is,
  // but PayloadOutputPath later refuses to extract under it.
  const auto sep = name.find_last_of("/\\");
  return sep == std::string::npos ? name : name.substr(sep + 1);
}

std::string DefaultDownloadProgramPath() {
  const std::string self = GetModulePath();
  const auto slash = self.find_last_of('/');
  // "/opt/k/Editor" gives "/opt/k/Download"; an unknown program path gives "./Download", relative
  // to the current folder.
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/Download";
}

std::string WhyNotWritable(const std::string& path) {
  // What is there, through links as the writer follows them: a FIFO, a device or a folder is never
  // replaced by a regular file.
  struct stat st {};
  // A failed stat is no refusal: the file may simply not exist yet, and the probe below decides.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return "cannot write " + path + ": it is not a regular file";
  // The writer's own checks, made as it starts; abandoned, it leaves the file and the folder as they were.
  const platform::AtomicFileWriter probe(path);
  if (probe.ok()) return "";
  return probe.error().empty() ? "cannot write " + path : probe.error();
}

WriteProgramResult WriteSelfDownloader(const SelfDownloaderSpec& spec, std::string* error) {
  const std::string name = LastNameComponent(spec.name);
  // The same bound as in the trailer reader, which calls a name of 1000 bytes or more damaged; 999
  // bytes still pass.
  if (name.size() >= kMaxTrailerNameSize || name.find('\0') != std::string::npos) {
    SetError(error, "the configuration name is not usable");
    return WriteProgramResult::kBadName;
  }
  std::string why;
  // Opened before the writer is made, so an unreadable Download program is reported without
  // starting on the output.
  const platform::FileStream program = platform::OpenRegularStream(spec.download_program, nullptr, &why);
  if (!program) {
    SetError(error, why);
    return WriteProgramResult::kNoDownloadProgram;
  }

  platform::AtomicFileWriter out(spec.output);
  auto write_failed = [&] {
    SetError(error, out.error().empty() ? "cannot write " + spec.output : out.error());
    return WriteProgramResult::kCannotWrite;
  };
  if (!out.ok()) return write_failed();

  uint64_t program_size = 0, configuration_size = 0;
  bool read_failed = false;
  if (!Copy(program.get(), out, &program_size, &read_failed)) {
    if (!read_failed) return write_failed();
    SetError(error, "cannot read " + spec.download_program);
    return WriteProgramResult::kNoDownloadProgram;
  }
  if (!out.Write(spec.configuration.data(), spec.configuration.size())) return write_failed();
  configuration_size = spec.configuration.size();
  // The first test keeps the subtraction from wrapping. With a program of 0xFFFFFFF0 bytes, a
  // configuration of up to 15 bytes fits. Returning here leaves the bytes already written
  // uncommitted.
  if (program_size > 0xFFFFFFFFu || configuration_size > 0xFFFFFFFFu - program_size) {
    SetError(error, "the program would be too large");
    return WriteProgramResult::kTooLarge;
  }

  // The payload starts where the program ends, so the program's size is its offset. MakeTrailer
  // does not shorten texts, hence the bound on the comments here.
  const std::vector<uint8_t> trailer =
      MakeTrailer(static_cast<uint32_t>(program_size), static_cast<uint32_t>(configuration_size), name,
                  spec.distributor, BoundTrailerComments(spec.comments));
  if (!out.Write(trailer.data(), trailer.size())) return write_failed();
  // Done on the open descriptor before Commit, so the program does not appear under its final name
  // without its mode having been tried.
  if (g_setMode(out.fd(), 0755) != 0 && errno != ENOSYS && errno != EPERM) {
    SetError(error, "cannot make " + spec.output + " executable: " + std::strerror(errno));
    return WriteProgramResult::kCannotWrite;
  }
  if (!out.Commit()) return write_failed();
  return WriteProgramResult::kWritten;
}

}  // namespace kestro::downloader
