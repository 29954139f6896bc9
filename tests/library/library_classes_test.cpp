// The exported template classes of the 44-export library called by an outside program before any
// of the library's functions: a child process that has never loaded the library dlopens it, drives
// the classes through their exported symbols (a button's dimension and state bitmap, an IR code
// line of a device section), then loads a configuration with LoadKVF and drives them again. Both
// rounds must give the same, right results. What the child read comes back as lines of text.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "kestro/link/KestroUtil44.h"
#include "support/test_support.h"

namespace kestro::librarytest {
namespace {

const char kLibrary[] = KESTROUTIL44_LIBRARY;

// The members as the library exports them (this-pointer first, as the ABI passes it).
using DeviceCtor = void (*)(void* self, const char* prefix);
using DeviceParse = int (*)(CKVFDevice* self, std::string& line, int pass);
using ButtonCtor = void (*)(void* self, CKVFDevice* device);
using ButtonParse = int (*)(CKVFButton* self, std::string& line);
using ButtonSetColor = void (*)(CKVFButton* self, bool active, bool selected, int c1, int c2, const char* bitmap);

// One round with the library's classes; what it found, one fact a line.
std::string Round(void* lib, const std::string& prefix, const std::string& bitmap) {
  auto sym = [&](const char* name) { return ::dlsym(lib, name); };
  auto deviceCtor = reinterpret_cast<DeviceCtor>(sym("_ZN6kestro10CKVFDeviceC1EPKc"));
  auto deviceParse = reinterpret_cast<DeviceParse>(
      sym("_ZN6kestro10CKVFDevice5ParseERNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi"));
  auto buttonCtor = reinterpret_cast<ButtonCtor>(sym("_ZN6kestro10CKVFButtonC1EPNS_10CKVFDeviceE"));
  auto buttonParse = reinterpret_cast<ButtonParse>(
      sym("_ZN6kestro10CKVFButton5ParseERNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"));
  auto setColor = reinterpret_cast<ButtonSetColor>(sym("_ZN6kestro10CKVFButton17SetColorAndBitmapEbbiiPKc"));
  if (!deviceCtor || !deviceParse || !buttonCtor || !buttonParse || !setColor) return "missing symbols\n";

  // The objects stay alive until the child ends.
  auto* device = static_cast<CKVFDevice*>(::operator new(sizeof(CKVFDevice)));
  deviceCtor(device, prefix.c_str());
  auto* button = static_cast<CKVFButton*>(::operator new(sizeof(CKVFButton)));
  buttonCtor(button, device);

  std::ostringstream out;
  std::string line = "dimension 40 20";
  buttonParse(button, line);
  out << "dimension " << button->GetWidth() << " x " << button->GetHeight() << "\n";
  setColor(button, true, false, 1, 2, bitmap.c_str());
  out << "bitmap " << (button->GetBitmap(true, false) ? "set" : "none") << "\n";

  for (std::string l : {"name TV"}) deviceParse(device, l, 1);
  for (std::string l : {"button Play", "action ir MyName RC5 1-2"}) deviceParse(device, l, 0);
  const CDovActionList* list = device->GetCurrentList();
  if (!list || list->Actions().size() != 1 || list->Actions()[0]->GetKind() != ActionKind::IRCode) {
    out << "ir none\n";
  } else {
    const auto* code = static_cast<const CDovIRCode*>(list->Actions()[0]);
    out << "ir " << code->GetName(false) << " / " << code->GetName(true) << "\n";
  }
  return out.str();
}

TEST(Library44Classes, WorkBeforeAndAfterADocumentCall) {
  test::TempDir dir;
  const std::string key = test::Fixture("library/generator/genkey.bmp");
  test::WriteFileBytes(dir.File("tk1.bmp"), test::ReadFileBytes(key));
  test::WriteFileBytes(dir.File("tk2.bmp"), test::ReadFileBytes(key));
  const std::string prefix = dir.File("t");
  const std::string configuration = test::Fixture("library/empty.kvf");

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    std::string report;
    if (void* lib = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL)) {
      report = Round(lib, prefix, "k1.bmp");
      auto load = reinterpret_cast<decltype(&::LoadKVF)>(::dlsym(lib, "_Z7LoadKVFPKc"));
      report += std::string("loaded ") + (load && load(configuration.c_str()) ? "yes" : "no") + "\n";
      report += Round(lib, prefix, "k2.bmp");
    } else {
      report = ::dlerror();
    }
    const bool written = ::write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
  const std::string round =
      "dimension 40 x 20\n"
      "bitmap set\n"
      "ir RC5 / RC5 1 2\n";
  EXPECT_EQ(report, round + "loaded yes\n" + round);
}

}  // namespace
}  // namespace kestro::librarytest
