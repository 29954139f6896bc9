/*
 * Picks the screenshot folder, numbers the files and writes the LCD picture. ScreenshotFolder
 * tries the environment, then the user-dirs file, then the data folder, and only computes a path;
 * WriteScreenshot creates the folder. The XDG variables count only when they hold an absolute
 * path, so a relative value falls through to the next choice.
 */
#include "kestro/emushell/screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "kestro/common/bmp_file.h"
#include "kestro/common/image.h"
#include "kestro/platform/atomic_file.h"

namespace kestro::emushell {

namespace {

std::string Home() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/tmp";
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

// The user-dirs file is a few lines; anything larger is not read.
constexpr uint64_t kMaxUserDirsBytes = 64 * 1024;

// XDG_PICTURES_DIR="$HOME/Pictures" in the user-dirs file (a regular file only: a FIFO there is
// not waited on).
std::string PicturesFromUserDirs() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string file = (config && *config == '/' ? std::string(config) : Home() + "/.config") + "/user-dirs.dirs";
  std::vector<uint8_t> bytes;
  if (!platform::ReadRegularFile(file, kMaxUserDirsBytes, &bytes)) return "";
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_PICTURES_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // With HOME=/home/user, the value "$HOME/Pictures" loses its first five characters and becomes
    // "/home/user/Pictures".
    if (value.rfind("$HOME", 0) == 0) value = Home() + value.substr(5);
    // A relative or empty value does not end the search; a later line with the key can still
    // supply the folder.
    if (!value.empty() && value[0] == '/') return value;
  }
  return "";
}

}  // namespace

std::string ScreenshotFolder() {
  std::string base;
  const char* pictures = std::getenv("XDG_PICTURES_DIR");
  if (pictures && *pictures == '/') {
    base = pictures;
  } else {
    const std::string fromFile = PicturesFromUserDirs();
    // Unlike the folder from the environment variable, this one must already exist, and a value
    // that is exactly the home path is passed over.
    if (IsFolder(fromFile) && fromFile != Home()) {
      base = fromFile;
    } else {
      const char* data = std::getenv("XDG_DATA_HOME");
      base = (data && *data == '/' ? std::string(data) : Home() + "/.local/share") + "/kestro";
    }
  }
  return base + "/KestroScreens";
}

std::string ScreenshotNamer::Next(const std::string& folder) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%d.bmp", "kestro", counter_);
  // After 99 comes 0, so the 101st call returns the first file name again.
  counter_ = (counter_ + 1) % 100;
  return folder + "/" + name;
}

bool WriteScreenshot(const firmware::EmuBitmap& screen, const std::string& path, std::string* error) {
  std::error_code ec;
  const std::filesystem::path target(path);
  // The error code keeps a file system error from being thrown; if the folder is still missing,
  // the write at the end fails and gives the result.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  Image image;
  if (!Image::CreateRgb(screen.Width(), screen.Height(), 0xFFFFFF, &image)) {
    if (error) *error = "out of memory";
    return false;
  }
  for (int y = 0; y < screen.Height(); ++y) {
    for (int x = 0; x < screen.Width(); ++x) image.SetPixel(x, y, screen.Pixel(x, y) & 0xFFFFFF);
  }
  // The screenshot's name is the program's own: the file is made new, a link there replaced.
  return platform::WriteOwnFile(path, EncodeBitmapFile8(image), error);
}

}  // namespace kestro::emushell
