#pragma once
// KestroUtil in its 44-export form: the link functions, and grey configurations (format 0x20001,
// capability word 1) that outside programs load, save, append and free as documents.
//
// Every function is exported under its C++ (decorated) name; nothing else leaves the library. The
// library keeps library-wide state (its settings, the host's string table and message box, the
// count of groups in documents): one caller at a time, and every call is synchronous on the
// caller's thread.

#include "kestro/link/link_functions.h"
#include "kestro/template/kvf_template.h"

namespace kestro {
// A configuration document, known to callers only by its pointer.
class CKVFLibraryDoc;
}  // namespace kestro

// ---- Link functions ----
// GetKVFInfo, GetCapabilities, GetCapCapabilities, DownloadKVF, UploadKVF, LearnIR (1032 bytes),
// SendIRStart, SendIRStop, ConnectError, RebootKestro: kestro/link/link_functions.h. There is
// neither SendChStart nor CompressCapable.

// ---- Configuration documents ----

// Reads a KVF file into a new document, which the caller frees with DeleteKVF. A file that cannot
// be opened gives null silently; a file that is not a readable configuration gives null after the
// message "File is not a valid RC device configuration". Of the file's home groups only the first
// is kept. (The earlier build, libKestroUtil44Earlier.so, keeps every home group and refuses files
// with jump actions.)
kestro::CKVFLibraryDoc* LoadKVF(const char* path);
// Writes the document to the file as format 0x20001. The file is replaced only by a complete new
// one: on any failure it stays as it was. A configuration larger than the library's memory limit
// gives the size message; any other encoding failure, and a file that cannot be written or
// replaced, "Error saving RC device configuration" (57392); false in every failure.
bool SaveKVF(kestro::CKVFLibraryDoc* document, const char* path);
// Merges a file into the document: the panels of its home groups go to the end of the document's
// first home group (or are dropped when it has none), its devices and macro groups to the end of
// the document's lists. False, the document unchanged and no message, when the file does not read.
bool AppendKVF(kestro::CKVFLibraryDoc* document, const char* path);
// Frees a document made by LoadKVF.
void DeleteKVF(kestro::CKVFLibraryDoc* document);

// ---- Template generator ----

// Builds a configuration from the device list (text, "[LindovarDevice]" sections), the template
// files (template prefix, "_", type, ".xjq"), the system file (template prefix, "system.xjq") and
// the bitmaps they name, and writes it to `output` as format 0x20001. 0 done; 3 the device list
// cannot be read (nothing written); 4 the configuration is larger than the memory limit (the size
// message shown); 6 the output cannot be written ("Error saving RC device configuration", 57392,
// shown). On any failure the old output stays whole. (4 and 6 rather than a bare 0 after a failure:
// the caller can tell a configuration that is too large from an output it cannot write.)
int GenerateKVF(const char* output, const char* deviceList, const char* templatePrefix);

// The template classes kestro::CKVFDevice (with its static maps buttonMap, pageMap, bitmapMap,
// aliasMap and pageJumpMap), kestro::CKVFButton, kestro::CKVFPanel and kestro::CKVFPage:
// kestro/template/kvf_template.h. Their own members and the maps are exported, and so is what that
// header declares of the model classes they derive from and use (kestro::CDovDevice,
// kestro::CDovButton, the frames and panels, actions and action lists, bitmaps and images, with
// kestro::TakeAction, kestro::GiveUpAction and the images' comparison), with the classes' run-time
// types and virtual tables: a caller may call every member it sees there, make objects of these
// classes and derive its own from them.

// ---- Host services ----

// The host's string table: copies the text of string `id` (Windows-1252, zero-terminated) into
// `buffer` of `size` bytes and returns its length, 0 when the host has no such string. The library
// takes its messages and the names of hard keys 2 to 7 from it. Without a provider the library uses
// its own texts; with one, an id the provider lacks gives an empty text. Null removes the provider.
void SetHostStringTable(int (*provider)(unsigned id, char* buffer, int size));
// Shows a warning message to the user (modal, on the caller's thread, inside the exported call).
// Without a callback, messages go to standard error. Null removes the callback.
void SetHostMessageBox(void (*show)(const char* text));
