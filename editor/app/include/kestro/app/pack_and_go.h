#pragma once
// Self-downloading programs from the editor: Pack-and-Go (the open configuration, saved for a
// chosen model, packed behind a copy of the Download program) and Make .EXE (a configuration file
// from disk). The program layout and its writing belong to kestro/downloader/program_writer.h.

#include <string>
#include <vector>

#include "kestro/app/replace_file.h"
#include "kestro/downloader/program_writer.h"

namespace kestro::app {

class KVFDocument;

inline constexpr char kPackAndGoTitle[] = "Pack-and-Go...";
inline constexpr char kPackTempName[] = "!Temp!.kvf";
inline constexpr char kPackFillInAll[] = "Please, fill in all fields";
inline constexpr char kPackBadExtension[] = "Please, indicate the correct file extension";
inline constexpr char kPackFailed[] = "Save canceled to unknown error !";
inline constexpr char kPackOverConfiguration[] =
    "The program cannot replace the configuration it packs or the open configuration file.\n"
    "Please, choose another file name.";
inline constexpr char kMakeExeTitle[] = "Save Kestro .KVF-file as .EXE-file";
inline constexpr char kMakeExeFilter[] = "Executable File|*.exe||";
inline constexpr char kMakeExeDone[] = "The .EXE file has been successfully created";
// Under the reason why Make .EXE packs no configuration its program's Download would refuse.
inline constexpr char kMakeExeRefused[] = "No .EXE file was created.";

// The message of a program that could not be written: the failure text, then what failed (the file
// and the system's reason, as the writer gives it) on a line of its own.
std::string PackFailedText(const std::string& failure);
// The message of a file the writer refuses before anything is written (`reason`, as it says it),
// headed by the file the user named.
std::string CannotSaveText(const std::string& path, const std::string& reason);
// Pack-and-Go's message when the configuration was kept at `configuration` but the program failed.
std::string PackKeptButNoProgram(const std::string& configuration, const std::string& failure);

// A name without any '.' gets ".kvf" appended and is accepted; a name with a '.' only when the
// text after its last '.' is exactly "kvf".
bool HasKvfExtension(std::string& name);

// Checks the configuration name of Pack-and-Go as the dialog confirms it: the name is cut to its
// last component (a name is never a path), then "" when it may be used (completed with ".kvf"),
// else the message to show.
std::string CheckPackName(std::string& name);

// The file dialog's filter of Pack-and-Go: the current model's open filter (its closing "||" cut
// to "|"), then the other models' filter, with every "*.kvf" made "*.exe". Entry 0 stands for the
// current model, entry k for the k-th other model.
std::string PackAndGoFilter(const std::string& openFilter, const std::string& otherModelsFilter);

// The dialog's default file name: "Untitled", or the configuration's path without its extension
// (the program goes beside the configuration unless the user picks another folder).
std::string PackDefaultPath(const std::string& documentPath);
// The configuration name it starts with: the last component of that (a name is never a path).
std::string PackDefaultName(const std::string& documentPath);

// The configuration Pack-and-Go saves beside the program: the program's folder and the
// configuration name (kept; ".kvf" added to a name without extension) or "!Temp!.kvf".
std::string PackConfigurationPath(const std::string& programPath, const std::string& name, bool saveKvf);

// The one check of both commands: refuses a program path that is the configuration it packs or
// the open document's file (writing the program there would destroy the configuration):
// kPackOverConfiguration, else "". Paths are compared as files: the same existing file (device and
// inode, so links and ".." paths count), or the same absolute path once "." and ".." are resolved.
std::string CheckProgramPath(const std::string& programPath, const std::string& configuration,
                             const std::string& documentPath);
// Pack-and-Go's form of it, for the configuration it would save (PackConfigurationPath).
std::string CheckPackProgramPath(const std::string& programPath, const std::string& name, bool saveKvf,
                                 const std::string& documentPath);

// The files Pack-and-Go writes (the program, and with `saveKvf` the configuration it keeps beside
// it): the first one the writer would refuse before writing (read-only, not a regular file, a folder
// that takes no new file) as CannotSaveText says it, "" when it would take both. The dialog asks it
// before any question about replacing them.
std::string CheckPackWritable(const std::string& programPath, const std::string& name, bool saveKvf);

// What Pack-and-Go's filter entry (0 the current model, k the k-th other model) writes: the model
// row it makes the conversion target (0: none, the current model), and that model's name when its
// format is not the current model's ("" when the format is the same). The dialog's questions and
// the save both take it from here.
struct PackTarget {
  int row = 0;
  std::string otherModel;
};
PackTarget PackTargetOf(int filterEntry);
// Its model name alone.
std::string PackOtherModel(int filterEntry);

// The files Pack-and-Go would replace that it asks about first, in the order asked, each with its
// question: the program, then the configuration it saves beside it. The open document's own file
// saved in its own format (`otherModel` "", PackOtherModel) is not asked about, unless that file
// still holds another format the document was read from (`ownFileOtherFormat`): the question then
// names the current model's format and says what it cannot hold is left out. In another model's
// format it is asked about, and the question names that format, as for any other kept
// configuration. The
// temporary "!Temp!.kvf" is removed after packing, so it is asked about even when it is the
// document's file.
struct FileToConfirm {
  std::string path;
  std::string question;
  bool operator==(const FileToConfirm& other) const { return path == other.path && question == other.question; }
};
std::vector<FileToConfirm> PackFilesToConfirm(const std::string& programPath, const std::string& name,
                                              bool saveKvf, const std::string& documentPath,
                                              const std::string& otherModel, bool ownFileOtherFormat = false);

// Texts are UTF-8 here; the trailer carries them as Windows-1252 bytes.
struct PackRequest {
  std::string programPath;  // the program to write
  int filterEntry = 0;      // the chosen model: 0 the current one, k the k-th other model
  std::string name;         // the configuration name, checked by CheckPackName
  std::string distributor;
  std::string comments;
  bool saveKvf = false;     // keep the configuration file beside the program
};

enum class PackOutcome {
  kWritten,
  kNotSaved,     // the configuration was not saved (cancelled or failed, or a read-only file of
                 // its name is in the way, which the message says): nothing was packed
  kWriteFailed,  // the program could not be written (the message says so)
};

// Pack-and-Go after its dialog: saves `document` for the chosen model into the program's folder as
// the configuration name (with saveKvf), or only encodes it (no "!Temp!.kvf" is made), and writes
// the program with the bytes the save encoded.
// With saveKvf and the current model's format the document takes that path and the name as its
// title and counts as saved; a configuration kept in another model's format, like a temporary save,
// leaves its path, title and modified flag alone, except that the document is marked modified when
// its own file was the one converted. *message receives the text to
// show ("" for none). A program path that CheckPackProgramPath refuses writes nothing (kNotSaved).
PackOutcome PackAndGo(KVFDocument& document, const PackRequest& request, const std::string& downloadProgram,
                      std::string* message);

// Make .EXE after its save dialog: packs `configuration` (named by its last component) into
// `output`. Returns the message to show: the success text, the failure text, or
// kPackOverConfiguration (nothing written) when CheckProgramPath refuses `output` for the
// configuration or `documentPath`, the open document's file ("" for none). The configuration is read
// once and packed as read, and only when the packed program's Download will take it (one whole
// configuration a remote has room for); otherwise nothing is written and the message names the
// file and what is wrong with it, then kMakeExeRefused.
struct MakeExeRequest {
  std::string configuration;
  std::string output;
  std::string documentPath;
  std::string distributor;
  std::string comments;
};
std::string MakeExe(const MakeExeRequest& request, const std::string& downloadProgram, bool* written = nullptr);

}  // namespace kestro::app
