// Configuration files reach the 44-export library from outside programs. Each input is loaded into
// a document as LoadKVF loads it, written again when it reads, and appended to a document with a
// home group as AppendKVF appends it: no crash, hang, overrun or leak.

#include <cstddef>
#include <cstdint>

#include "kestro/model/binary_stream.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/template/library_data.h"
#include "kestro/template/library_doc.h"
#include "kestro/template/library_host.h"

namespace {

void Quiet(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestro;
  SetHostMessageBox(Quiet);
  {
    CKVFLibraryDoc doc;
    LibraryHost host(&doc);
    CMemoryStream in(data, size);
    if (doc.Serialize(in, false) == kKVFOk) {
      CMemoryStream out;
      (void)doc.Serialize(out, true);
    }
  }
  {
    CKVFLibraryDoc doc;
    LibraryHost host(&doc);
    auto* home = new CDovDevice();
    home->AddPanel(new CDovPanel(240, 219), nullptr, false);
    doc.AddItem(0, home);
    CKVFLibraryData file;
    CMemoryStream in(data, size);
    if (file.Read(in) == kKVFOk) {
      doc.Append(file);
      CMemoryStream out;
      (void)doc.Serialize(out, true);
    }
  }
  return 0;
}
