/*
 * Reads and edits settings text made of [section] headers and key=value lines, matching names
 * without regard to case. The parsing and editing functions work on strings alone; the path-based
 * ones load a file, call them and, for changes, store the result. Changes go through
 * ChangeProfile, which holds a lock file from the read to the write so that cooperating writers do
 * not lose each other's edits. A missing file counts as empty text, while a file that is refused
 * stops a change before anything is written.
 */
#include "kestro/platform/profile_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <sstream>
#include <vector>

#include "kestro/platform/atomic_file.h"
#include "kestro/platform/settings_store.h"

namespace kestro::platform {

namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  // The carriage return is trimmed too, since getline leaves it on lines that end in CR LF. The
  // last search cannot fail here, because a character to keep was already found.
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts keep bytes above 127 from reaching tolower as negative values, for which
           // its behaviour is undefined.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The settings folder may not exist yet.
void MakeParentFolders(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return;
  std::string dir = path.substr(0, slash), cur;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 steps over a leading slash. For "/a/b/c.ini", dir is "/a/b": the
    // first pass makes "/a", the second finds no further slash, makes "/a/b" and ends the loop.
    pos = dir.find('/', pos + 1);
    cur = dir.substr(0, pos);
    // The result is ignored because mkdir also fails for a folder that already exists.
    if (!cur.empty()) ::mkdir(cur.c_str(), 0700);
  }
}

}  // namespace

bool ReadProfileFile(const std::string& path, std::string* text, std::string* error) {
  text->clear();
  std::vector<uint8_t> bytes;
  std::string reason;
  ReadRefusal why = ReadRefusal::kNone;
  if (!ReadRegularFile(path, kMaxProfileFileBytes, &bytes, &reason, &why)) {
    // Only a path where nothing is (a dangling link included) is an empty profile.
    struct stat st {};
    // The order matters: errno is looked at only after stat has failed, so it belongs to that
    // call. Any other failure, such as a denied folder, is reported and not taken for an empty
    // profile.
    if (why == ReadRefusal::kCannotOpen && ::stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;
    if (error) *error = reason;
    return false;
  }
  text->assign(bytes.begin(), bytes.end());
  return true;
}

std::string ProfileFilePath(const std::string& fileName) {
  return FileSettingsStore::DefaultRoot() + "/" + fileName;
}

// The first match wins, and the search goes on through later sections of the same name. A key with
// nothing after its "=" yields an empty string, not the fallback.
std::string GetProfileValue(const std::string& text, const std::string& section, const std::string& key,
                            const std::string& fallback, size_t maxChars) {
  std::istringstream in(text);
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    const std::string t = Trim(line);
    // The size test comes first because front() and back() must not be called on an empty string.
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      inSection = EqualNoCase(Trim(t.substr(1, t.size() - 2)), section);
      continue;
    }
    if (!inSection) continue;
    // Only the first "=" splits the line, so "a=b=c" gives the key "a" and the value "b=c".
    const auto eq = t.find('=');
    if (eq == std::string::npos || !EqualNoCase(Trim(t.substr(0, eq)), key)) continue;
    std::string value = Trim(t.substr(eq + 1));
    // A limit of 0 means no limit; otherwise it counts bytes.
    if (maxChars != 0 && value.size() > maxChars) value.resize(maxChars);
    return value;
  }
  return fallback;
}

std::string GetProfileString(const std::string& path, const std::string& section, const std::string& key,
                             const std::string& fallback, size_t maxChars) {
  std::string text;
  // A refused file gives the fallback just as an absent key does, and the reason is dropped.
  if (!ReadProfileFile(path, &text)) return fallback;
  return GetProfileValue(text, section, key, fallback, maxChars);
}

std::string SetProfileValue(const std::string& text, const std::string& section, const std::string& key,
                            const std::string& value) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  const std::string entry = key + "=" + value;
  // sectionLine is -1 until the section is found, then the index of its header, and -2 once a line
  // was replaced. sectionEnd is the index just past the section, the end of the text unless
  // another header follows.
  int sectionLine = -1, sectionEnd = static_cast<int>(lines.size());
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const std::string t = Trim(lines[i]);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      if (sectionLine >= 0) {
        sectionEnd = i;
        break;
      }
      if (EqualNoCase(Trim(t.substr(1, t.size() - 2)), section)) sectionLine = i;
      continue;
    }
    if (sectionLine < 0) continue;
    const auto eq = t.find('=');
    if (eq != std::string::npos && EqualNoCase(Trim(t.substr(0, eq)), key)) {
      lines[i] = entry;
      sectionLine = -2;  // done
      break;
    }
  }
  if (sectionLine == -1) {
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  } else if (sectionLine >= 0) {
    // Insert after the section's last non-empty line.
    int at = sectionEnd;
    while (at > sectionLine + 1 && Trim(lines[at - 1]).empty()) --at;
    // Keeps the blank lines before the next header below the new entry. With "[a]", "x=1", "" and
    // "[b]", at goes from 3 to 2, so the entry lands right after "x=1".
    lines.insert(lines.begin() + at, entry);
  }
  std::string out;
  // Each line gets a newline, so a last line that had none gains one.
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Adds only what is absent: a key already present keeps its value, even an empty one.
std::string MergeProfileDefaults(const std::string& text, const std::string& defaults) {
  std::string out = text;
  std::istringstream in(defaults);
  std::string section;
  for (std::string line; std::getline(in, line);) {
    const std::string t = Trim(line);
    // Without this skip, a commented-out "; a=b" would be added as a key named "; a".
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      section = Trim(t.substr(1, t.size() - 2));
      continue;
    }
    const auto eq = t.find('=');
    if (section.empty() || eq == std::string::npos) continue;
    const std::string key = Trim(t.substr(0, eq));
    // A value of a single NUL stands for "missing": no real value can hold one.
    static const std::string kMissing(1, '\0');
    // The lookup runs on out, not text, so additions made so far count and the first of two equal
    // defaults is kept.
    if (!key.empty() && GetProfileValue(out, section, key, kMissing) == kMissing) {
      out = SetProfileValue(out, section, key, Trim(t.substr(eq + 1)));
    }
  }
  return out;
}

namespace {

// Reads the profile at `path` (a missing one is empty), changes its text with `change` and writes it
// back, holding the lock file beside it from the read to the write. A text that would be larger than
// the readers take is not written. False, with the reason in *error, when nothing was written.
template <typename Change>
bool ChangeProfile(const std::string& path, std::string* error, Change change) {
  std::string text;
  // What is refused is left as it is, and gets no lock file beside it.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !ReadProfileFile(path, &text, error)) return false;
  MakeParentFolders(path);
  LockFileBeside held(path);
  // Read again under the lock, as another writer may have changed the file since the check above.
  if (!ReadProfileFile(path, &text, error)) return false;
  // A change that leaves this flag alone has its text written; clearing it ends the call
  // successfully without a write.
  bool write = true;
  const std::string changed = change(text, &write);
  if (!write) return true;
  if (changed.size() > kMaxProfileFileBytes) {
    if (error) {
      *error = "cannot write " + path + ": the profile would be larger than " + std::to_string(kMaxProfileFileBytes) +
               " bytes; nothing was changed";
    }
    return false;
  }
  return WriteFileAtomically(path, changed, error);
}

}  // namespace

bool InstallProfileDefaults(const std::string& path, const std::string& defaults, std::string* error) {
  return ChangeProfile(path, error, [&](const std::string& text, bool*) { return MergeProfileDefaults(text, defaults); });
}

// Drops each matching line in all sections of that name, so a duplicate further down cannot become
// the value after the removal.
std::string RemoveProfileValue(const std::string& text, const std::string& section, const std::string& key,
                               bool* removed) {
  *removed = false;
  std::istringstream in(text);
  std::string out;
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    const std::string t = Trim(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      inSection = EqualNoCase(Trim(t.substr(1, t.size() - 2)), section);
    } else if (inSection) {
      const auto eq = t.find('=');
      if (eq != std::string::npos && EqualNoCase(Trim(t.substr(0, eq)), key)) {
        *removed = true;
        continue;
      }
    }
    out += line + "\n";
  }
  return out;
}

// When the key is absent this returns true with *removed false, and the profile is not rewritten.
// Rely on *removed only when the call returns true, since it is set before the write.
bool RemoveProfileString(const std::string& path, const std::string& section, const std::string& key, bool* removed,
                         std::string* error) {
  *removed = false;
  return ChangeProfile(path, error, [&](const std::string& text, bool* write) {
    const std::string rest = RemoveProfileValue(text, section, key, removed);
    *write = *removed;
    return rest;
  });
}

bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value, std::string* error) {
  return ChangeProfile(path, error,
                       [&](const std::string& text, bool*) { return SetProfileValue(text, section, key, value); });
}

}  // namespace kestro::platform
