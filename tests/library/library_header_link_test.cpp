// The 44-export library's public header as an outside program meets it: a program that calls
// members the header declares links against libKestroUtil44.so alone. The header
// (kestro/link/KestroUtil44.h) brings in the template classes and, with them, the model classes they
// derive from and use; every class and free function those headers define or declare is looked up
// in the static libraries the shared one is made of, and a program that refers to each of their
// out-of-line members (by its symbol) and calls a few through the header is compiled and linked
// with nothing of ours but the shared library.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace kestro::librarytest {
namespace {

const char kLibrary[] = KESTROUTIL44_LIBRARY;
const char kCompiler[] = KESTRO_CXX_COMPILER;
const char kSanitize[] = KESTRO_SANITIZE_FLAGS;
const char* const kIncludeDirs[] = {KESTRO_SOURCE_DIR "/link/template/include", KESTRO_SOURCE_DIR "/link/include",
                                    KESTRO_SOURCE_DIR "/editor/model/include", KESTRO_SOURCE_DIR "/common/include"};

std::string Demangle(const std::string& symbol) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && text ? std::string(text.get()) : symbol;
}

// The headers KestroUtil44.h brings in from our include folders, followed through their includes.
std::vector<std::string> PublicHeaders() {
  std::vector<std::string> found;
  std::vector<std::string> pending{"kestro/link/KestroUtil44.h"};
  std::set<std::string> seen;
  const std::regex include(R"re(^#include "(kestro/[^"]+)")re");
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    if (!seen.insert(name).second) continue;
    for (const char* dir : kIncludeDirs) {
      std::ifstream in(std::string(dir) + "/" + name);
      if (!in) continue;
      found.push_back(std::string(dir) + "/" + name);
      std::smatch m;
      for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, m, include)) pending.push_back(m[1]);
      break;
    }
  }
  return found;
}

// What those headers declare at namespace level in kestro: the classes they define and the free
// functions they declare, as the start of a demangled symbol ("kestro::CDovDevice::",
// "kestro::TakeAction(").
std::vector<std::string> DeclaredNames(const std::vector<std::string>& headers) {
  std::vector<std::string> names;
  const std::regex type(R"(^(class|struct) (\w+)\b[^;]*$)");
  const std::regex function(R"(^[A-Za-z_][\w:<>\*&, ]*[ \*&](operator==|\w+)\([^;]*\);)");
  for (const std::string& header : headers) {
    std::ifstream in(header);
    bool inKestro = false;
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("namespace kestro {", 0) == 0) inKestro = true;
      if (line.rfind("}  // namespace kestro", 0) == 0) inKestro = false;
      if (!inKestro) continue;
      if (std::regex_search(line, m, type)) names.push_back("kestro::" + m[2].str() + "::");
      else if (std::regex_search(line, m, function)) names.push_back("kestro::" + m[1].str() + "(");
    }
  }
  return names;
}

// The global symbols the static libraries define in code or data (not the weak copies of inline
// functions and templates, which a caller makes itself), mangled.
std::vector<std::string> DefinedSymbols() {
  std::vector<std::string> symbols;
  for (const char* archive : {KESTRO_LIBMODEL_ARCHIVE, KESTRO_MODEL_ARCHIVE, KESTRO_COMMON_ARCHIVE}) {
    std::string out;
    EXPECT_EQ(test::RunProgram({"nm", "-g", "--defined-only", "--format=posix", archive}, "", &out), 0) << archive;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string name, kind;
      if (fields >> name >> kind && kind.size() == 1 && std::string("TDBR").find(kind) != std::string::npos)
        symbols.push_back(name);
    }
  }
  return symbols;
}

TEST(Library44Header, EveryDeclaredMemberLinksAgainstTheLibraryAlone) {
  const std::vector<std::string> headers = PublicHeaders();
  ASSERT_GE(headers.size(), 5u);
  const std::vector<std::string> declared = DeclaredNames(headers);
  std::set<std::string> wanted;  // mangled
  for (const std::string& symbol : DefinedSymbols()) {
    const std::string name = Demangle(symbol);
    for (const std::string& prefix : declared)
      if (name.rfind(prefix, 0) == 0) wanted.insert(symbol);
  }
  // The members an inherited call needs are among them.
  ASSERT_EQ(wanted.count("_ZNK6kestro10CDovDevice11GetKeyLabelB5cxx11Ei"), 1u);
  ASSERT_EQ(wanted.count("_ZN6kestro10CKVFDeviceC1EPKc"), 1u);

  test::TempDir dir;
  // Each member by its symbol, and a few called as a program writes them.
  std::ofstream refs(dir.File("members.c"));
  refs << "typedef void Member(void);\n";
  for (const std::string& symbol : wanted) refs << "extern Member " << symbol << ";\n";
  refs << "Member* const kMembers[] = {\n";
  for (const std::string& symbol : wanted) refs << "  &" << symbol << ",\n";
  refs << "};\nint MemberCount(void) { return (int)(sizeof kMembers / sizeof kMembers[0]); }\n";
  refs.close();
  std::ofstream caller(dir.File("caller.cpp"));
  // Besides: one object of every concrete class the headers declare, made as a caller makes it
  // (on the stack and with new), and an action class of the caller's own.
  caller << "#include \"kestro/link/KestroUtil44.h\"\n"
            "extern \"C\" int MemberCount(void);\n"
            "struct OwnAction : kestro::CDovAction {\n"
            "  OwnAction() : kestro::CDovAction(kestro::ActionKind::Delay) {}\n"
            "  kestro::CDovAction* Clone() const override { return new OwnAction; }\n"
            "};\n"
            "struct OwnShared : kestro::CRefCounted {};\n"
            "int main() {\n"
            "  OwnShared* shared = new OwnShared;\n"
            "  shared->AddRef();\n"
            "  shared->Release();\n"
            "  kestro::CKVFDevice dev(\"t\");\n"
            "  kestro::CKVFButton button(&dev);\n"
            "  std::string line = \"dimension 40 20\";\n"
            "  button.Parse(line);\n"
            "  dev.SetName(\"TV\");\n"
            "  const std::string label = dev.GetKeyLabel(5);  // inherited from CDovDevice\n"
            "  kestro::CKVFPanel kvfPanel(&dev);\n"
            "  kestro::CKVFPage kvfPage(&dev);\n"
            "  kestro::CDovDevice device;\n"
            "  kestro::CDovFrame frame(20, 10);\n"
            "  kestro::CDovPanel panel(20, 10);\n"
            "  kestro::CDovButton plain(20, 10);\n"
            "  kestro::CDovBitmap bitmap(\"/nonexistent/picture.bmp\");\n"
            "  kestro::Image image;\n"
            "  kestro::JumpTarget target(&panel);\n"
            "  const uint8_t code[kestro::CDovIRCode::kCodeBytes] = {};\n"
            "  kestro::CDovActionList list;\n"
            "  kestro::CDovTimerAction timer;\n"
            "  kestro::CDovAction* actions[] = {new kestro::CDovIRCode(code, \"power\", true),\n"
            "                                   new kestro::CDovAlias(&device),\n"
            "                                   new kestro::CDovDelay(100),\n"
            "                                   new kestro::CDovBeep(1000, 100, 5),\n"
            "                                   new kestro::CDovJump(target),\n"
            "                                   new kestro::CDovTimerAction(),\n"
            "                                   new OwnAction()};\n"
            "  int kinds = 0;\n"
            "  for (kestro::CDovAction* action : actions) {\n"
            "    kinds += static_cast<int>(action->GetKind());\n"
            "    kestro::CDovAction* copy = action->Clone();\n"
            "    if (!list.Insert(copy)) kestro::GiveUpAction(copy);\n"
            "    kestro::GiveUpAction(action);\n"
            "  }\n"
            "  const bool made = kinds > 0 && timer.GetKind() == kestro::ActionKind::Timer && image == image &&\n"
            "                    frame.GetWidth() == 20 && plain.GetHeight() == 10 && kvfPage.GetWidth() >= 0 &&\n"
            "                    kvfPanel.GetWidth() >= 0 && bitmap.GetRefCount() == 0;\n"
            "  return made && button.GetWidth() == 40 && label.size() < 1000 && MemberCount() > 0 ? 0 : 1;\n"
            "}\n";
  caller.close();

  std::vector<std::string> argv{kCompiler};
  std::istringstream sanitize(kSanitize);
  for (std::string flag; sanitize >> flag;) argv.push_back(flag);
  for (const char* include : kIncludeDirs) argv.push_back(std::string("-I") + include);
  const std::string library = kLibrary;
  const std::string folder = library.substr(0, library.rfind('/'));
  for (const std::string& part : {std::string("-x"), std::string("c"), dir.File("members.c"), std::string("-x"),
                                  std::string("c++"), std::string("-std=c++17"), dir.File("caller.cpp"), std::string("-x"), std::string("none"),
                                  library, "-Wl,-rpath," + folder, std::string("-o"), dir.File("caller")})
    argv.push_back(part);
  // The compiler's messages come back with its output.
  std::vector<std::string> command{"sh", "-c", "exec \"$@\" 2>&1", "sh"};
  command.insert(command.end(), argv.begin(), argv.end());
  std::string out;
  const int linked = test::RunProgram(command, "", &out);
  // The linker's complaints name the members that are missing; show them readable.
  std::string missing;
  const std::regex undefined("undefined reference to `([^']+)'");
  std::set<std::string> names;
  for (std::sregex_iterator it(out.begin(), out.end(), undefined), end; it != end; ++it) names.insert(Demangle((*it)[1]));
  for (const std::string& name : names) missing += "  " + name + "\n";
  ASSERT_EQ(linked, 0) << wanted.size() << " members; not in the library:\n" << missing << out.substr(0, 4000);
  std::string ran;
  EXPECT_EQ(test::RunProgram({dir.File("caller")}, "", &ran), 0) << ran;
}

// The library as installed: `cmake --install` of its component into an empty prefix, then a small
// program compiled and linked with the compile line link/template/README.md gives, against that
// prefix alone, and run.
TEST(Library44Header, AProgramCompilesAgainstTheInstalledPrefix) {
  test::TempDir dir;
  const std::string prefix = dir.File("prefix");
  std::string out;
  ASSERT_EQ(test::RunProgram({"sh", "-c", "exec \"$@\" 2>&1", "sh", KESTRO_CMAKE_COMMAND, "--install", KESTRO_BINARY_DIR,
                              "--prefix", prefix, "--component", "KestroUtil44"},
                             "", &out),
            0)
      << out;

  // The README's line, with the prefix, the program and the library of this build put in.
  std::ifstream readme(KESTRO_SOURCE_DIR "/link/template/README.md");
  std::string line;
  for (std::string l; std::getline(readme, l);)
    if (l.find("-lKestroUtil44 ") != std::string::npos) line = l;
  ASSERT_FALSE(line.empty()) << "no compile line in link/template/README.md";
  const std::string library = kLibrary;
  const std::string file = library.substr(library.rfind('/') + 1);            // libKestroUtil44*.so
  const std::string name = file.substr(3, file.size() - 6);                    // KestroUtil44*
  line = std::regex_replace(line, std::regex("PREFIX"), prefix);
  line = std::regex_replace(line, std::regex("-lKestroUtil44 "), "-l" + name + " ");
  line = std::regex_replace(line, std::regex("program\\.cpp"), dir.File("program.cpp"));
  line = std::regex_replace(line, std::regex("-o program"), "-o " + dir.File("program"));
  line = std::regex_replace(line, std::regex("^ *c\\+\\+ "), std::string(kCompiler) + " " + kSanitize + " ");

  std::ofstream program(dir.File("program.cpp"));
  program << "#include \"kestro/link/KestroUtil44.h\"\n"
             "int main(int argc, char** argv) {\n"
             "  kestro::CKVFDevice device(\"t\");\n"
             "  kestro::CKVFButton button(&device);\n"
             "  std::string text = \"dimension 40 20\";\n"
             "  button.Parse(text);\n"
             "  kestro::CKVFLibraryDoc* doc = argc > 1 ? LoadKVF(argv[1]) : nullptr;\n"
             "  const bool loaded = doc != nullptr;\n"
             "  if (doc) DeleteKVF(doc);\n"
             "  return loaded && button.GetWidth() == 40 ? 0 : 1;\n"
             "}\n";
  program.close();
  ASSERT_EQ(test::RunProgram({"sh", "-c", line + " 2>&1"}, "", &out), 0) << line << "\n" << out.substr(0, 4000);
  EXPECT_EQ(test::RunProgram({dir.File("program"), test::Fixture("library/empty.kvf")}, "", &out), 0) << out;
}

}  // namespace
}  // namespace kestro::librarytest
