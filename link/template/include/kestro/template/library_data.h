#pragma once
// CKVFLibraryData: the library's container for one read or one write of a KVF file. It writes one
// layout, format id 0x20001 with capability word 1, and reads any KVF file whose header passes the
// checks (the marker, bit 0 of the format id, the size), decoding its records with the 0x20001
// record layouts. The records, the fix-up and the checksum are the model's codec (CKVFCodec) with
// the library's host answers (library_host.h): what differs lives there, or in the earlier build's
// reading of action entries.
//
//   writing: AddGroup for every group (lists 0, 1, 2 in order); the flags and the version text;
//            Write; destroy.
//   reading: Read; on result 0 take the groups with ResetSection/GetNextGroup (they then belong to
//            the caller); the flags, the version text and the file's format id; destroy.
//
// Result codes: 0 done, 1 header read short, 2 no "KVF" marker, 3 format id without bit 0, 4 file
// shorter than its stated size (read) or configuration above the memory limit (write), 5 a record
// that cannot be read (also a looping chain or an action kind above 9; in the earlier build above
// 8), 6 the medium failed.

#include <cstdint>

#include "kestro/model/binary_stream.h"
#include "kestro/model/kvf_data.h"

namespace kestro {

class CKVFLibraryData : public CKVFData {
 public:
  static constexpr uint32_t kFormatId = 0x20001;
  static constexpr uint32_t kCapability = 1;

  CKVFLibraryData();

  // Reads a whole file from the stream (header at its start), whatever its format id beyond bit 0.
  // Hides CKVFData::Read, which only reads the format ids of the editor's model table.
  int Read(CBinaryStream& archive);
};

}  // namespace kestro
