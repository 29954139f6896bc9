#pragma once
// Profile files ("name.ini": [section] lines with key=value entries), in place of the system's
// profile-file functions. They live in the settings folder ($XDG_CONFIG_HOME/kestro). Section and
// key names match without regard to case.

#include <cstdint>
#include <string>

namespace kestro::platform {

// The largest profile file taken. The programs' profiles hold a few dozen short lines (a few KB);
// the bound leaves ample room for comments and hand edits and refuses what no profile is.
constexpr uint64_t kMaxProfileFileBytes = 1024 * 1024;

// The text of a profile file: true with its text, or with an empty text when there is no file at
// the path. False (and *error) for a path that is there but not taken: anything but a regular file
// (a FIFO, a device, a folder), a file larger than kMaxProfileFileBytes, a file that cannot be
// read. Nothing of a refused file is read, and the writers below leave it as it is.
bool ReadProfileFile(const std::string& path, std::string* text, std::string* error = nullptr);

// Path of a profile file of that name in the settings folder.
std::string ProfileFilePath(const std::string& fileName);

// The value of key in [section] of the text (surrounding blanks removed), cut to `maxChars`
// characters (0: no limit) as the fixed buffers of its readers are; `fallback` when the section or
// the key is missing.
std::string GetProfileValue(const std::string& text, const std::string& section, const std::string& key,
                            const std::string& fallback, size_t maxChars = 0);
// The same read from the file; `fallback` also when the file is missing or refused.
std::string GetProfileString(const std::string& path, const std::string& section, const std::string& key,
                             const std::string& fallback, size_t maxChars = 0);

// The writers below hold the lock file beside the profile (see LockFileBeside) from their read to
// their write, so that writers of one profile at once never undo each other's entries, and write
// nothing that would be larger than kMaxProfileFileBytes. Each gives its reason in *error, when given,
// where it wrote nothing.

// Sets key=value in [section] (adding the section or the key when missing; other lines stay as
// they are) and writes the file atomically. False when the file cannot be written, or is there but
// refused by ReadProfileFile (it is then left as it is).
bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value, std::string* error = nullptr);
// The text with every key of the defaults' sections that the text lacks added with its default
// value; values already there stay as they are.
std::string MergeProfileDefaults(const std::string& text, const std::string& defaults);
// The install step: merges a defaults profile into the profile file at `path` (created when
// missing), written atomically. False when it cannot be written or is refused by ReadProfileFile.
bool InstallProfileDefaults(const std::string& path, const std::string& defaults, std::string* error = nullptr);

// The text without the entries of key in [section] (every section of that name); *removed tells
// whether there was one. Other lines stay as they are.
std::string RemoveProfileValue(const std::string& text, const std::string& section, const std::string& key,
                               bool* removed);
// The same in the file, written atomically when an entry went. False when the file cannot be read
// (or is refused by ReadProfileFile) or written; a missing file has no entry.
bool RemoveProfileString(const std::string& path, const std::string& section, const std::string& key, bool* removed,
                         std::string* error = nullptr);

// The text with key=value set in [section].
std::string SetProfileValue(const std::string& text, const std::string& section, const std::string& key,
                            const std::string& value);

}  // namespace kestro::platform
