// Device lists, template files and system files come from outside programs. The input holds the
// three texts separated by zero bytes; the template is the file of type "T" (a first section of
// type T always reads it), and the whole input also goes through the tokenizer. No crash, hang,
// overrun or leak.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kestro/platform/atomic_file.h"
#include "kestro/template/generator.h"
#include "kestro/template/library_host.h"

namespace {

void Quiet(const char*) {}

std::string g_folder;

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
}

// A private folder for the template files, made once and removed at exit.
const std::string& Prefix() {
  static const std::string prefix = [] {
    char folder[] = "/tmp/kestro-template-fuzz-XXXXXX";
    if (!::mkdtemp(folder)) std::abort();
    g_folder = folder;
    std::atexit(RemoveFolder);
    return g_folder + "/f";
  }();
  return prefix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestro;
  SetHostMessageBox(Quiet);
  const std::string input(reinterpret_cast<const char*>(data), size);
  SplitTokens(input);

  std::vector<std::string> parts(3);
  size_t part = 0;
  for (char c : input) {
    if (c == '\0' && part < 2) {
      ++part;
    } else {
      parts[part] += c;
    }
  }
  if (!platform::WriteFileAtomically(Prefix() + "_T.xjq", parts[1]) ||
      !platform::WriteFileAtomically(Prefix() + "system.xjq", parts[2])) {
    std::abort();
  }
  std::vector<uint8_t> out;
  (void)GenerateConfiguration("[LindovarDevice]\nname F\ntype T\n" + parts[0], Prefix(), &out);
  return 0;
}
