// The exported document functions and host services of the 44-export library (the link functions
// are in link/src/link.cpp, built into the same library).

#include <sys/stat.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "kestro/link/KestroUtil44.h"
#include "kestro/model/binary_stream.h"
#include "kestro/model/kvf_data.h"
#include "kestro/model/kvf_format.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/template/generator.h"
#include "kestro/template/library_data.h"
#include "kestro/template/library_doc.h"
#include "kestro/template/library_host.h"

using kestro::CKVFLibraryData;
using kestro::CKVFLibraryDoc;
using kestro::CMemoryStream;
using kestro::LibraryHost;

// Only these functions leave the library (the rest is built hidden).
#define KESTRO_EXPORT __attribute__((visibility("default")))

namespace {

// The template classes leave the library too, and an outside program may use them before any
// function: the library's model host is in place as soon as the library is loaded.
__attribute__((constructor)) void InstallModelHostOnLoad() { kestro::InstallLibraryModelHost(); }

// Writes the configuration through a temporary file beside `path`, renamed over it only when it is
// complete: on any failure the old file stays as it was and the save message (57392) is shown.
bool WriteConfigurationFile(const char* path, const std::vector<uint8_t>& bytes) {
  if (path && kestro::platform::WriteFileAtomically(path, bytes)) return true;
  kestro::ShowLibraryMessage(kestro::LibraryText(kestro::kIdSaveFailed));
  return false;
}

// The whole file, or false when it cannot be opened or read, is not a regular file (a FIFO, a
// device, a folder) or is larger than `limit` (nothing of it is read then).
bool ReadFile(const char* path, uint64_t limit, std::vector<uint8_t>* bytes,
              kestro::platform::ReadRefusal* why = nullptr) {
  return path && kestro::platform::ReadRegularFile(path, limit, bytes, nullptr, why);
}

// A refused path that opens (a FIFO, a device, a file larger than any configuration) is no
// configuration: the warning 57370, as for a file that does not read. A path that does not open
// as a file (missing, a folder) gives nothing.
void WarnUnlessUnopened(const char* path, kestro::platform::ReadRefusal why) {
  struct stat st {};
  const bool folder = ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
  if (why == kestro::platform::ReadRefusal::kCannotOpen || folder) return;
  kestro::ShowLibraryMessage(kestro::LibraryText(kestro::kIdNotAConfiguration));
}

}  // namespace

KESTRO_EXPORT CKVFLibraryDoc* LoadKVF(const char* path) {
  try {
    std::vector<uint8_t> bytes;
    kestro::platform::ReadRefusal why = kestro::platform::ReadRefusal::kNone;
    if (!ReadFile(path, kestro::CKVFData::kMaxFileBytes, &bytes, &why)) {
      if (path) WarnUnlessUnopened(path, why);
      return nullptr;
    }
    auto document = std::make_unique<CKVFLibraryDoc>();
    LibraryHost host(document.get());
    CMemoryStream archive(bytes.data(), bytes.size());
    document->Serialize(archive, false);
    if (!document->IsLoaded()) return nullptr;  // the message has been shown
    return document.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

KESTRO_EXPORT bool SaveKVF(CKVFLibraryDoc* document, const char* path) {
  if (!document || !path) return false;
  try {
    LibraryHost host(document);
    CMemoryStream archive;
    if (document->Serialize(archive, true) != kestro::kKVFOk) return false;  // the message has been shown
    return WriteConfigurationFile(path, archive.Bytes());
  } catch (const std::bad_alloc&) {
    return false;
  }
}

KESTRO_EXPORT bool AppendKVF(CKVFLibraryDoc* document, const char* path) {
  if (!document) return false;
  try {
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, kestro::CKVFData::kMaxFileBytes, &bytes)) return false;
    LibraryHost host(document);
    CKVFLibraryData data;
    CMemoryStream archive(bytes.data(), bytes.size());
    if (data.Read(archive) != kestro::kKVFOk) return false;
    document->Append(data);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

KESTRO_EXPORT void DeleteKVF(CKVFLibraryDoc* document) {
  if (!document) return;
  LibraryHost host(document);
  document->DeleteContents();
  delete document;
}

KESTRO_EXPORT int GenerateKVF(const char* output, const char* deviceList, const char* templatePrefix) {
  try {
    std::vector<uint8_t> list;
    if (!ReadFile(deviceList, kestro::kMaxGeneratorTextBytes, &list)) return 3;
    std::vector<uint8_t> bytes;
    const int result = kestro::GenerateConfiguration(std::string(list.begin(), list.end()),
                                                     templatePrefix ? templatePrefix : "", &bytes);
    if (result == kestro::kKVFTooLarge) return result;  // the size message has been shown
    if (result != kestro::kKVFOk) return kestro::kKVFFailed;
    if (!WriteConfigurationFile(output, bytes)) return kestro::kKVFFailed;
    return kestro::kKVFOk;
  } catch (const std::bad_alloc&) {
    return kestro::kKVFFailed;
  }
}

KESTRO_EXPORT void SetHostStringTable(int (*provider)(unsigned id, char* buffer, int size)) {
  kestro::SetHostStringTable(provider);
}

KESTRO_EXPORT void SetHostMessageBox(void (*show)(const char* text)) { kestro::SetHostMessageBox(show); }
