// Pack-and-Go and Make .EXE without windows: the names the dialog accepts, the filter, the program
// written from an open golden configuration (its trailer checked by hand-worked bytes and by a
// python3 struct script), the temporary configuration, a failed save and an unwritable output, the
// program paths both refuse (the packed configuration, the open document's file, through links and
// ".." paths) and the existing files Pack-and-Go asks about.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "doc_fixture.h"
#include "kestro/app/pack_and_go.h"
#include "kestro/app/settings.h"
#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/downloader/payload_trailer.h"
#include "kestro/downloader/program_writer.h"
#include "kestro/model/dov_button.h"
#include "support/test_support.h"

namespace kestro::test {
namespace {

using app::PackOutcome;
using app::PackRequest;

TEST(PackAndGo, NamesAreCheckedAsTheDialogConfirms) {
  struct Case {
    const char* typed;
    const char* message;
    const char* name;
  };
  const Case cases[] = {
      {"cfg", "", "cfg.kvf"},
      {"a.kvf", "", "a.kvf"},
      {"a.txt", app::kPackBadExtension, "a.txt"},
      {"a.KVF", app::kPackBadExtension, "a.KVF"},
      {"a.kvf.bak", app::kPackBadExtension, "a.kvf.bak"},
      {"", app::kPackFillInAll, ""},
      {"/x/", app::kPackFillInAll, ""},
      {"/x/y/z.kvf", "", "z.kvf"},
      {"c:\\dir\\w", "", "w.kvf"},
  };
  for (const Case& c : cases) {
    std::string name = c.typed;
    EXPECT_EQ(app::CheckPackName(name), c.message) << c.typed;
    EXPECT_EQ(name, c.name) << c.typed;
  }
}

TEST(PackAndGo, FilterAndDefaultName) {
  EXPECT_EQ(app::PackAndGoFilter("Zandor Files (*.kvf)|*.kvf||", "Velmar (*.kvf)|*.kvf|Quorin (*.kvf)|*.kvf||"),
            "Zandor Files (*.exe)|*.exe|Velmar (*.exe)|*.exe|Quorin (*.exe)|*.exe||");
  EXPECT_EQ(app::PackAndGoFilter("Zandor Files (*.kvf)|*.kvf||", "|"), "Zandor Files (*.exe)|*.exe||");
  EXPECT_EQ(app::PackDefaultPath(""), "Untitled");
  EXPECT_EQ(app::PackDefaultName(""), "Untitled");
  EXPECT_EQ(app::PackDefaultPath("/home/u/configs/living.room.kvf"), "/home/u/configs/living.room");
  EXPECT_EQ(app::PackDefaultName("/home/u/configs/living.room.kvf"), "living.room");
  EXPECT_EQ(app::PackDefaultPath("/home/u/con.figs/plain"), "/home/u/con.figs/plain");
  EXPECT_EQ(app::PackDefaultName("/home/u/con.figs/plain"), "plain");
}

class PackWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    TestDocument::aliasesAsWritten = true;
    path_ = CopyFixture(world_, "rich_60301.kvf");
    doc_ = world_.Open(path_);
    ASSERT_NE(doc_, nullptr);
    golden_ = ReadFileBytes(Fixture("kvf/rich_60301.kvf"));
    // A stand-in Download program of 37 bytes.
    download_ = world_.dir.File("Download");
    WriteFileBytes(download_, std::vector<uint8_t>(37, 0xD0));
    out_ = world_.dir.path() + "/out";
    std::filesystem::create_directory(out_);
  }
  PackRequest Request(const std::string& name, bool keep) const {
    PackRequest r;
    r.programPath = out_ + "/remote.exe";
    r.name = name;
    r.comments = "x";
    r.saveKvf = keep;
    return r;
  }

  DocWorld world_{kRowZandor};
  TestDocument* doc_ = nullptr;
  std::string path_, download_, out_;
  std::vector<uint8_t> golden_;
};

TEST_F(PackWorld, TemporaryConfigurationGoesAndTheDocumentStaysAsItWas) {
  doc_->MarkModified(true);
  world_.host.exportRows = {6};
  PackRequest request = Request("a.kvf", false);
  request.filterEntry = 1;
  std::string message = "?";
  ASSERT_EQ(app::PackAndGo(*doc_, request, download_, &message), PackOutcome::kWritten);
  EXPECT_EQ(message, "");
  EXPECT_EQ(world_.host.targets, (std::vector<int>{6, 0})) << "entry 1 is the first other model";

  const std::vector<uint8_t> program = ReadFileBytes(request.programPath);
  const size_t P = 37, L = golden_.size();
  ASSERT_EQ(program.size(), P + L + 4 + 4 + 5 + 4 + 0 + 4 + 1 + 4 + 8);
  EXPECT_EQ(std::vector<uint8_t>(program.begin(), program.begin() + P), std::vector<uint8_t>(P, 0xD0));
  // The configuration, then offset and length (little-endian), "a.kvf" 5, "" 0, "x" 1, the mark.
  const size_t t = P + L;
  std::vector<uint8_t> trailer(program.begin() + static_cast<long>(t), program.end());
  std::vector<uint8_t> want = {37, 0, 0, 0, static_cast<uint8_t>(L), static_cast<uint8_t>(L >> 8),
                               static_cast<uint8_t>(L >> 16), 0};
  for (uint8_t b : Hex("61 2e 6b 76 66  05 00 00 00  00 00 00 00  78  01 00 00 00  21 44 57 5f 45 58 45 21"))
    want.push_back(b);
  EXPECT_EQ(trailer, want);
  // The written configuration is the golden file (the model of entry 1 has the Zandor's format).
  EXPECT_EQ(std::vector<uint8_t>(program.begin() + P, program.begin() + static_cast<long>(t)), golden_);
  struct stat st {};
  ASSERT_EQ(::stat(request.programPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  if (HaveProgram("python3")) {
    std::string out;
    EXPECT_EQ(RunProgram({"python3", std::string(KESTRO_SOURCE_DIR) + "/tests/editordoc/check_self_downloader.py",
                          request.programPath, "37", std::to_string(L), "a.kvf", "", "x"},
                         "", &out),
              0)
        << out;
  }
  // The trailer reader Download uses finds the same.
  downloader::CPayloadInfo info;
  ASSERT_EQ(info.ReadTrailer(request.programPath), downloader::kTrailerRead);
  EXPECT_EQ(info.file_name, "a.kvf");
  EXPECT_EQ(info.offset, 37u);
  EXPECT_EQ(info.comments, "x");

  EXPECT_FALSE(std::filesystem::exists(out_ + "/!Temp!.kvf"));
  EXPECT_EQ(std::filesystem::directory_iterator(out_)->path().filename(), "remote.exe");
  EXPECT_EQ(doc_->GetPathName(), path_);
  EXPECT_EQ(doc_->title, "rich_60301.kvf");
  EXPECT_TRUE(doc_->modified) << "a temporary save is not the configuration's own";
}

// The editor ended by a signal once the configuration is saved and before the program is written,
// or as the save's worker ends (the file whole under its name, the save not yet returned): the
// temporary configuration goes with it, and the folder is as it was; a kept one is the user's.
TEST_F(PackWorld, APackEndedByASignalLeavesTheFolderAsItWas) {
  const struct {
    int signal;
    bool keep;
    bool at_worker_end;
    std::vector<std::string> left;
  } cases[] = {
      {SIGTERM, false, false, {"notes.txt"}},
      {SIGHUP, false, false, {"notes.txt"}},
      {SIGINT, false, false, {"notes.txt"}},
      {SIGTERM, true, false, {"a.kvf", "notes.txt"}},
      {SIGTERM, false, true, {"notes.txt"}},
      {SIGINT, false, true, {"notes.txt"}},
  };
  WriteFileBytes(out_ + "/notes.txt", {'h', 'i'});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.keep ? ", kept" : "") +
                 (c.at_worker_end ? ", as the save's worker ends" : ""));
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      // The conversion target is set for the save and given back once it is done: the signal comes then.
      world_.host.onTarget = [this, &c](int) {
        if (!c.at_worker_end && world_.host.targets.size() == 2) ::raise(c.signal);
      };
      world_.host.onWorkerEnd = [&c] {
        if (c.at_worker_end) ::raise(c.signal);
      };
      std::string message;
      app::PackAndGo(*doc_, Request("a.kvf", c.keep), download_, &message);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "the pack did not end by the signal";
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.left);
    std::filesystem::remove(out_ + "/a.kvf");
  }
}

// Without "Save KVF-file" the configuration is only encoded: whatever is at the temporary name (a
// link to a file outside the folder, a link to nothing, another's file), there before the pack or
// put there once the configuration is saved, is neither read nor written nor removed. With it, a link
// put over the kept configuration once it is saved is not packed either. The program carries the
// configuration as saved (the golden file's bytes); the file a link leads to keeps its bytes.
TEST_F(PackWorld, TheProgramCarriesTheBytesTheSaveEncoded) {
  const std::string notes = world_.dir.File("notes.txt"), absent = world_.dir.File("absent.kvf");
  const std::vector<uint8_t> noteBytes = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'};
  enum When { kBefore, kAfterTheSave };
  const struct Case {
    const char* name;
    const char* to;  // what the link holds; nullptr: a file of another's
    When when;
    bool keep;
  } cases[] = {
      {"a link to a file outside, there before", "../notes.txt", kBefore, false},
      {"a link to nothing, there before", "../absent.kvf", kBefore, false},
      {"another's file, there before", nullptr, kBefore, false},
      {"a link to a file outside, swapped in after the save", "../notes.txt", kAfterTheSave, false},
      {"a link to a file outside, swapped over the kept file after the save", "../notes.txt", kAfterTheSave, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(notes, noteBytes);
    std::filesystem::remove(absent);
    std::filesystem::remove_all(out_);
    std::filesystem::create_directory(out_);
    const std::string at = out_ + (c.keep ? "/a.kvf" : "/!Temp!.kvf");
    auto put = [&] {
      if (c.to) {
        // Renamed onto the name, as another program with the right to write the folder would.
        std::filesystem::create_symlink(c.to, out_ + "/.swap");
        std::filesystem::rename(out_ + "/.swap", at);
      } else {
        WriteFileBytes(at, {0xEE, 0xEE});
      }
    };
    if (c.when == kBefore) put();
    // The conversion target is given back once the save is through: the swap comes then.
    world_.host.onTarget = [&](int) {
      if (c.when == kAfterTheSave && world_.host.targets.size() == 2) put();
    };
    std::string message = "?";
    const PackRequest request = Request("a.kvf", c.keep);
    ASSERT_EQ(app::PackAndGo(*doc_, request, download_, &message), PackOutcome::kWritten) << message;
    world_.host.onTarget = nullptr;
    world_.host.targets.clear();
    EXPECT_EQ(ReadFileBytes(notes), noteBytes);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(absent)));
    const std::vector<uint8_t> program = ReadFileBytes(request.programPath);
    ASSERT_EQ(program.size(), 37 + golden_.size() + 4 + 4 + 5 + 4 + 0 + 4 + 1 + 4 + 8);
    EXPECT_EQ(std::vector<uint8_t>(program.begin() + 37, program.begin() + 37 + static_cast<long>(golden_.size())),
              golden_);
    // What was put at the name is as it was put.
    if (c.to) {
      ASSERT_TRUE(std::filesystem::is_symlink(at));
      EXPECT_EQ(std::filesystem::read_symlink(at), c.to);
    } else {
      EXPECT_EQ(ReadFileBytes(at), (std::vector<uint8_t>{0xEE, 0xEE}));
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{c.keep ? "a.kvf" : "!Temp!.kvf", "remote.exe"}));
    if (c.keep) doc_->TakeWrittenFile(path_);
  }
}

// The descriptors of the pipes a packing child stopped while its program is written reports on and
// waits on.
int g_packReport = -1;
int g_packHold = -1;
int StopWhileTheProgramIsWritten(int, unsigned) {
  const char mark = 'w';
  (void)!::write(g_packReport, &mark, 1);
  char none;
  (void)!::read(g_packHold, &none, 1);
  return 0;
}

// The editor killed (SIGKILL: nothing of it runs after) while Pack-and-Go writes the program, all of
// whose bytes are written but not yet in place: the folder holds what it held (the kept
// configuration, saved before) and the old program whole, or no program when there was none. No
// temporary configuration is there to be left.
TEST_F(PackWorld, APackKilledWhileTheProgramIsWrittenLeavesTheOldProgramWhole) {
  const std::vector<uint8_t> oldProgram = {'o', 'l', 'd'};
  const struct Case {
    bool keep;
    bool oldThere;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keep ? "kept" : "not kept") + (c.oldThere ? ", an old program there" : ""));
    std::filesystem::remove_all(out_);
    std::filesystem::create_directory(out_);
    WriteFileBytes(out_ + "/notes.txt", {'h', 'i'});
    if (c.oldThere) WriteFileBytes(out_ + "/remote.exe", oldProgram);
    int report[2], hold[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(hold), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      g_packReport = report[1];
      g_packHold = hold[0];
      downloader::SetProgramModeSetter(StopWhileTheProgramIsWritten);
      std::string message;
      app::PackAndGo(*doc_, Request("a.kvf", c.keep), download_, &message);
      ::_exit(0);
    }
    ::close(report[1]);
    ::close(hold[0]);
    char mark = 0;
    const ssize_t got = ::read(report[0], &mark, 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(report[0]);
    ::close(hold[1]);
    ASSERT_EQ(got, 1) << "the program was not written";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"notes.txt"};
    if (c.keep) expected.insert(expected.begin(), "a.kvf");
    if (c.oldThere) expected.push_back("remote.exe");
    EXPECT_EQ(names, expected);
    if (c.keep) {
      EXPECT_EQ(ReadFileBytes(out_ + "/a.kvf"), golden_);
    }
    if (c.oldThere) {
      EXPECT_EQ(ReadFileBytes(out_ + "/remote.exe"), oldProgram);
    }
  }
}

TEST_F(PackWorld, KeptConfigurationBecomesTheDocumentsFile) {
  doc_->MarkModified(true);
  std::string message;
  PackRequest request = Request("/somewhere/else/kept.kvf", true);
  ASSERT_EQ(app::PackAndGo(*doc_, request, download_, &message), PackOutcome::kWritten);
  EXPECT_EQ(world_.host.targets, (std::vector<int>{0, 0})) << "entry 0 is the current model";
  const std::string kept = out_ + "/kept.kvf";
  EXPECT_EQ(ReadFileBytes(kept), golden_);
  EXPECT_EQ(doc_->GetPathName(), kept);
  EXPECT_EQ(doc_->title, "kept.kvf");
  EXPECT_FALSE(doc_->modified);
  downloader::CPayloadInfo info;
  ASSERT_EQ(info.ReadTrailer(request.programPath), downloader::kTrailerRead);
  EXPECT_EQ(info.file_name, "kept.kvf");
}

TEST_F(PackWorld, FailuresPackNothingOrSaySo) {
  // The configuration to keep cannot be saved (its folder is gone): nothing is packed, nothing extra
  // shown. Without a kept configuration nothing is saved there: the program's write says why.
  std::string message;
  PackRequest request = Request("a.kvf", true);
  request.programPath = out_ + "/missing/remote.exe";
  EXPECT_EQ(app::PackAndGo(*doc_, request, download_, &message), PackOutcome::kNotSaved);
  EXPECT_EQ(message, "");
  EXPECT_FALSE(std::filesystem::exists(request.programPath));
  request.saveKvf = false;
  EXPECT_EQ(app::PackAndGo(*doc_, request, download_, &message), PackOutcome::kWriteFailed);
  EXPECT_EQ(message, std::string(app::kPackFailed) + "\ncannot create a temporary file beside " +
                         request.programPath + ": No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(request.programPath));

  // The program cannot be written over a folder of its name: the failure text with the file and the
  // reason, no temporary file.
  request = Request("a.kvf", false);
  std::filesystem::create_directory(request.programPath);
  EXPECT_EQ(app::PackAndGo(*doc_, request, download_, &message), PackOutcome::kWriteFailed);
  EXPECT_EQ(message, std::string(app::kPackFailed) + "\ncannot write " + request.programPath + ": it is not a regular file");
  EXPECT_FALSE(std::filesystem::exists(out_ + "/!Temp!.kvf"));

  // A read-only configuration of the kept name: not saved elsewhere and packed stale, but refused.
  request = Request("locked.kvf", true);
  request.programPath = out_ + "/locked.exe";
  WriteFileBytes(out_ + "/locked.kvf", {1, 2, 3});
  ::chmod((out_ + "/locked.kvf").c_str(), 0444);
  world_.host.okAnswer = true;
  EXPECT_EQ(app::PackAndGo(*doc_, request, download_, &message), PackOutcome::kNotSaved);
  EXPECT_EQ(message, std::string(app::kPackFailed) + "\ncannot write " + out_ + "/locked.kvf: the file is read-only");
  EXPECT_FALSE(std::filesystem::exists(request.programPath));
  EXPECT_TRUE(world_.host.okCancel.empty()) << "no save question";
  EXPECT_EQ(ReadFileBytes(out_ + "/locked.kvf"), (std::vector<uint8_t>{1, 2, 3}));

  // No Download program beside the editor: the same text, naming the missing program.
  request = Request("a.kvf", false);
  request.programPath = out_ + "/other.exe";
  EXPECT_EQ(app::PackAndGo(*doc_, request, world_.dir.File("nothing"), &message), PackOutcome::kWriteFailed);
  EXPECT_EQ(message, std::string(app::kPackFailed) + "\ncannot open " + world_.dir.File("nothing") +
                         ": No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(request.programPath));
}

TEST_F(PackWorld, ProgramNeverReplacesTheConfigurationOrTheDocumentsFile) {
  doc_->MarkModified(true);
  // The configuration as it was opened from the output folder, links to it and to the document's
  // file, and a second name (hard link) of the configuration.
  const std::string conf = out_ + "/conf.kvf";
  WriteFileBytes(conf, golden_);
  std::filesystem::create_directory(out_ + "/sub");
  std::filesystem::create_symlink(path_, out_ + "/link.exe");
  std::filesystem::create_symlink(conf, out_ + "/conf-link.exe");
  std::filesystem::create_hard_link(conf, out_ + "/conf-hard.exe");
  const std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(out_ + "/sub");
  // Pack-and-Go rows name the configuration it saves; Make .EXE rows the file it packs.
  enum Command { kPack, kMakeExe };
  struct Row {
    Command command;
    std::string program;
    std::string name;  // Pack-and-Go: the configuration name; Make .EXE: the configuration's path
    bool keep;
  };
  const Row rows[] = {
      {kPack, conf, "conf", true},                  // the configuration it saves, named without extension
      {kPack, conf, "conf.kvf", true},              // ... and with it
      {kPack, out_ + "/sub/../conf.kvf", "conf.kvf", true},
      {kPack, path_, "other.kvf", false},           // the document's own file
      {kPack, path_, "rich_60301.kvf", true},
      {kPack, out_ + "/link.exe", "a.kvf", false},  // a link to the document's file
      {kPack, out_ + "/!Temp!.kvf", "a.kvf", false},  // the temporary configuration
      {kPack, out_ + "/new.kvf", "new", true},      // a configuration that does not exist yet
      {kMakeExe, conf, conf, false},                // the configuration it packs
      {kMakeExe, out_ + "/sub/../conf.kvf", conf, false},
      {kMakeExe, "../conf.kvf", conf, false},       // relative to the working folder
      {kMakeExe, conf, "../conf.kvf", false},
      {kMakeExe, out_ + "/conf-link.exe", conf, false},  // a link to it
      {kMakeExe, out_ + "/conf-hard.exe", conf, false},  // the same file under another name
      {kMakeExe, path_, conf, false},               // the open document's file, packing another
      {kMakeExe, out_ + "/link.exe", conf, false},  // a link to the document's file
  };
  for (const Row& row : rows) {
    std::string message;
    if (row.command == kPack) {
      PackRequest request = Request(row.name, row.keep);
      request.programPath = row.program;
      EXPECT_EQ(app::PackAndGo(*doc_, request, download_, &message), PackOutcome::kNotSaved) << row.program;
      EXPECT_EQ(app::CheckPackProgramPath(row.program, row.name, row.keep, path_), app::kPackOverConfiguration)
          << row.program;
    } else {
      bool written = true;
      message = app::MakeExe({row.name, row.program, path_, "Shop", "x"}, download_, &written);
      EXPECT_FALSE(written) << row.program;
      EXPECT_EQ(app::CheckProgramPath(row.program, row.name, path_), app::kPackOverConfiguration) << row.program;
    }
    EXPECT_EQ(message, app::kPackOverConfiguration) << row.program;
    EXPECT_EQ(ReadFileBytes(conf), golden_) << row.program;
    EXPECT_EQ(ReadFileBytes(path_), golden_) << row.program;
    EXPECT_TRUE(std::filesystem::is_symlink(out_ + "/conf-link.exe")) << row.program;
    EXPECT_EQ(std::filesystem::hard_link_count(conf), 2u) << row.program;
    EXPECT_FALSE(std::filesystem::exists(out_ + "/new.kvf")) << row.program;
    EXPECT_FALSE(std::filesystem::exists(out_ + "/!Temp!.kvf")) << row.program;
    EXPECT_EQ(doc_->GetPathName(), path_);
    EXPECT_TRUE(doc_->modified) << row.program;
  }
  std::filesystem::current_path(here);
  // Beside them, a program of another name is written and the kept configuration is saved.
  EXPECT_EQ(app::CheckPackProgramPath(out_ + "/conf.exe", "conf", true, path_), "");
  EXPECT_EQ(app::CheckProgramPath(out_ + "/conf.exe", conf, path_), "");
  PackRequest request = Request("conf", true);
  request.programPath = out_ + "/conf.exe";
  std::string message;
  EXPECT_EQ(app::PackAndGo(*doc_, request, download_, &message), PackOutcome::kWritten) << message;
  EXPECT_EQ(doc_->GetPathName(), conf);
}

// Which existing files Pack-and-Go asks about before replacing them, and with which question: the
// program, and the configuration it saves unless that is the open document's own file saved in its
// own format. A configuration kept in another model's format is asked about with a question that
// names the format, the document's own file included.
TEST_F(PackWorld, ExistingProgramsAndOtherConfigurationsAreAskedAbout) {
  const std::string program = out_ + "/keep.exe";
  const std::string conf = out_ + "/conf.kvf";
  const std::string temp = out_ + "/!Temp!.kvf";
  const auto plain = [](const std::string& path) { return path + " already exists.\nDo you want to replace it?"; };
  const auto velmar = [](const std::string& path) {
    return path + " already exists.\nIt will be written in the Velmar format.\nDo you want to replace it?";
  };
  struct Row {
    std::vector<std::string> present;  // files made before the question
    const char* name;
    bool keep;
    std::string document;
    const char* otherModel;  // "" for the document's own format
    std::vector<std::string> asked;
    bool ownFileOtherFormat = false;  // the document's file still holds the format it was read from
  };
  const auto zandorLeftOut = [](const std::string& path) {
    return path + " already exists.\nIt will be written in the Zandor format; what that format cannot hold will "
                  "be left out.\nDo you want to replace it?";
  };
  const Row rows[] = {
      {{}, "conf", true, path_, "", {}},
      {{program}, "conf", false, path_, "", {plain(program)}},
      {{program}, "conf", true, path_, "", {plain(program)}},
      {{conf}, "conf", true, path_, "", {plain(conf)}},  // another configuration of that name
      {{program, conf}, "conf.kvf", true, path_, "", {plain(program), plain(conf)}},
      {{conf}, "conf", true, conf, "", {}},       // the open document's own file: saved over as ever
      {{program, conf}, "conf", true, conf, "", {plain(program)}},
      {{conf}, "conf", false, path_, "", {}},     // not saved: the file of that name is not touched
      {{temp}, "conf", false, path_, "", {}},  // no configuration file is written: a file of the temporary
      {{temp}, "!Temp!", false, temp, "", {}},  // name is not touched
      // In another model's format.
      {{}, "conf", true, conf, "Velmar", {}},
      {{conf}, "conf", true, conf, "Velmar", {velmar(conf)}},  // the document's own file converted
      {{program, conf}, "conf", true, conf, "Velmar", {plain(program), velmar(conf)}},
      {{conf}, "conf", true, path_, "Velmar", {velmar(conf)}},
      {{conf}, "conf", false, conf, "Velmar", {}},
      {{temp}, "conf", false, path_, "Velmar", {}},
      // The document's own file, read in another format than the document's.
      {{conf}, "conf", true, conf, "", {zandorLeftOut(conf)}, true},
      {{program, conf}, "conf", true, conf, "", {plain(program), zandorLeftOut(conf)}, true},
      {{conf}, "conf", true, conf, "Velmar", {velmar(conf)}, true},
      {{conf}, "conf", true, path_, "", {plain(conf)}, true},  // another file of that name
      {{conf}, "conf", false, conf, "", {}, true},
  };
  for (const Row& row : rows) {
    std::filesystem::remove_all(out_);
    std::filesystem::create_directory(out_);
    for (const std::string& file : row.present) WriteFileBytes(file, {1, 2, 3});
    std::vector<std::string> asked;
    for (const app::FileToConfirm& file : app::PackFilesToConfirm(program, row.name, row.keep, row.document, row.otherModel,
                                                                     row.ownFileOtherFormat)) {
      EXPECT_EQ(file.question.rfind(file.path + " ", 0), 0u) << file.question;
      asked.push_back(file.question);
    }
    EXPECT_EQ(asked, row.asked) << row.name << " keep " << row.keep << " present " << row.present.size() << " "
                                << row.otherModel;
  }
  // A folder is not replaced (writing there fails by itself); through a link the file it names
  // counts; a link to nothing names no file yet.
  std::filesystem::remove_all(out_);
  std::filesystem::create_directory(out_);
  EXPECT_FALSE(app::WouldReplaceFile(out_));
  std::filesystem::create_symlink(path_, program);
  EXPECT_TRUE(app::WouldReplaceFile(program));
  std::filesystem::remove(program);
  std::filesystem::create_symlink(out_ + "/nothing", program);
  EXPECT_FALSE(app::WouldReplaceFile(program));
  EXPECT_EQ(app::ReplaceQuestion("/d/keep.exe"), "/d/keep.exe already exists.\nDo you want to replace it?");
}

// The filter entries that write another model's format: the model's name; the current model's
// entry and a model of the same format give "".
TEST_F(PackWorld, EntriesOfAnotherFormatNameTheirModel) {
  world_.host.exportRows = {kRowVelmar, 6, kRowGantor};
  EXPECT_EQ(app::PackOtherModel(0), "");
  EXPECT_EQ(app::PackOtherModel(1), "Velmar");
  EXPECT_EQ(app::PackOtherModel(2), "") << "the Ombrin writes the Zandor's format";
  EXPECT_EQ(app::PackOtherModel(3), "Gantor");
  EXPECT_EQ(app::PackOtherModel(4), "") << "no such entry";
}

// Pack-and-Go keeping its configuration, in the document's own format or in another model's, as the
// document's own file or under another name. The document and its file never disagree silently:
// a configuration kept in the own format becomes the document's file; one in another model's format
// leaves the document its path and title, and when it replaced the document's own file the
// document is marked modified (its configuration is saved nowhere any more).
TEST(PackAndGoFormats, AConfigurationKeptInAnotherFormatIsNotTakenAsTheDocumentsFile) {
  struct Row {
    const char* what;
    int exportRow;  // the model of filter entry 1, the entry chosen (0: entry 0, the current model)
    bool ownFile;   // the configuration name is the document's own file
    uint32_t format;  // the format id of the kept file (word 36)
    bool takesPath;
    bool modified;
  };
  const Row rows[] = {
      {"own format, own file", 0, true, 0x60301, true, false},
      {"own format, another name", 0, false, 0x60301, true, false},
      {"Velmar format, own file", kRowVelmar, true, 0x60001, false, true},
      {"Velmar format, another name", kRowVelmar, false, 0x60001, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DocWorld world(kRowZandor);
    TestDocument::aliasesAsWritten = true;
    const std::string path = CopyFixture(world, "rich_60301.kvf", "grey.kvf");
    TestDocument* doc = world.Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->modified);
    const std::string download = world.dir.File("Download");
    WriteFileBytes(download, std::vector<uint8_t>(37, 0xD0));
    world.host.exportRows = {row.exportRow};
    PackRequest request;
    request.programPath = world.dir.File("grey.exe");
    request.filterEntry = row.exportRow ? 1 : 0;
    request.name = row.ownFile ? "grey.kvf" : "kept.kvf";
    request.saveKvf = true;
    std::string message;
    ASSERT_EQ(app::PackAndGo(*doc, request, download, &message), PackOutcome::kWritten) << message;
    const std::string kept = world.dir.File(request.name);
    const std::vector<uint8_t> bytes = ReadFileBytes(kept);
    ASSERT_GE(bytes.size(), 40u);
    EXPECT_EQ(BE32At(bytes, 36), row.format);
    EXPECT_EQ(doc->GetPathName(), row.takesPath ? kept : path);
    EXPECT_EQ(doc->title, row.takesPath ? request.name : "grey.kvf");
    EXPECT_EQ(doc->modified, row.modified);
    if (!row.ownFile) {
      EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(Fixture("kvf/rich_60301.kvf")));
    }
    // A save afterwards writes the document's own format to its own file.
    doc->MarkModified(true);
    ASSERT_TRUE(doc->FileSave());
    EXPECT_EQ(BE32At(ReadFileBytes(doc->GetPathName()), 36), 0x60301u);
  }
}

// A document read from a file of an older format, packed with its configuration kept: kept under
// another name (in the document's own format) that file is the document's, and saving there asks
// nothing; not kept, the document stays on its older file, and the first save there asks once.
TEST(PackAndGoFormats, AKeptFileInTheOwnFormatIsSavedWithoutAConversionQuestion) {
  struct Row {
    const char* file;
    uint32_t fileFormat;
  };
  const Row rows[] = {{"rich_a01.kvf", 0xA01}, {"rich_1.kvf", 0x1}, {"rich_b01.kvf", 0xB01}};
  for (const Row& row : rows) {
    for (bool keep : {true, false}) {
      SCOPED_TRACE(std::string(row.file) + (keep ? ", kept as kept.kvf" : ", not kept"));
      DocWorld world(kRowZandor);
      const std::string mine = CopyFixture(world, row.file, "mine.kvf");
      const std::vector<uint8_t> before = ReadFileBytes(mine);
      ASSERT_EQ(BE32At(before, 36), row.fileFormat);
      TestDocument* doc = world.Open(mine);
      ASSERT_NE(doc, nullptr);
      ASSERT_TRUE(doc->OwnFileHoldsOtherFormat());
      const std::string download = world.dir.File("Download");
      WriteFileBytes(download, std::vector<uint8_t>(37, 0xD0));
      PackRequest request;
      request.programPath = world.dir.File("packed.exe");
      request.filterEntry = 0;
      request.name = "kept.kvf";
      request.saveKvf = keep;
      std::string message;
      ASSERT_EQ(app::PackAndGo(*doc, request, download, &message), PackOutcome::kWritten) << message;
      const std::string own = keep ? world.dir.File("kept.kvf") : mine;
      EXPECT_EQ(doc->GetPathName(), own);
      EXPECT_EQ(doc->title, keep ? "kept.kvf" : "mine.kvf");
      EXPECT_EQ(doc->OwnFileHoldsOtherFormat(), !keep);
      EXPECT_EQ(ReadFileBytes(mine), before);
      // An edit, then Save twice.
      doc->NewDevice(1)->SetName("DVD");
      doc->MarkModified(true);
      world.host.yesNoAnswer = true;
      ASSERT_TRUE(doc->FileSave());
      EXPECT_EQ(world.host.yesNo.size(), keep ? 0u : 1u);
      EXPECT_EQ(BE32At(ReadFileBytes(own), 36), 0x60301u);
      EXPECT_FALSE(doc->modified);
      doc->MarkModified(true);
      ASSERT_TRUE(doc->FileSave());
      EXPECT_EQ(world.host.yesNo.size(), keep ? 0u : 1u);
      if (keep) {
        EXPECT_EQ(ReadFileBytes(mine), before) << "the older file is left alone";
      }
    }
  }
}

// The name of the macro template panel a written file carries (the panel record the system record
// names), "" when it carries none.
std::string TemplateNameIn(const std::vector<uint8_t>& bytes) {
  const uint32_t system = BE32At(bytes, 44);
  const uint32_t record = system + 8 <= bytes.size() ? BE32At(bytes, system + 4) : 0;
  if (record == 0 || record + 8 > bytes.size()) return "";
  const uint32_t name = BE32At(bytes, record + 4);
  if (name >= bytes.size() || name + 1u + bytes[name] > bytes.size()) return "?";
  return std::string(bytes.begin() + name + 1, bytes.begin() + name + 1 + bytes[name]);
}

// Writes for the document's own family keep the macro template its file held ("Template"); writes
// for another family, and a file converted to the current family when it was read, carry the
// application's template of the family written for.
TEST(PackAndGoFormats, AWriteForAnotherFamilyCarriesThatFamilysMacroTemplate) {
  enum Write { kSave, kExport, kPack };
  struct Row {
    const char* what;
    int row;           // the current model
    const char* file;  // read into it
    Write write;
    int targetRow;     // the model exported or packed for (0: the current one)
    uint32_t format;   // of the file written
    bool filesTemplate;
  };
  const Row rows[] = {
      {"Zandor file saved", kRowZandor, "rich_60301.kvf", kSave, 0, 0x60301, true},
      {"Zandor file packed as Zandor", kRowZandor, "rich_60301.kvf", kPack, 0, 0x60301, true},
      {"Zandor file exported as Velmar", kRowZandor, "rich_60301.kvf", kExport, kRowVelmar, 0x60001, false},
      {"Zandor file packed as Velmar", kRowZandor, "rich_60301.kvf", kPack, kRowVelmar, 0x60001, false},
      {"Velmar file saved", kRowVelmar, "rich_60001.kvf", kSave, 0, 0x60001, true},
      {"Velmar file exported as Quorin", kRowVelmar, "rich_60001.kvf", kExport, kRowQuorin, 0x20001, false},
      {"Gantor file converted to Zandor, saved", kRowZandor, "rich_b01.kvf", kSave, 0, 0x60301, false},
      {"Brisel file converted to Velmar, saved", kRowVelmar, "rich_a01.kvf", kSave, 0, 0x60001, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DocWorld world(row.row, false);
    TestDocument::aliasesAsWritten = true;
    RefPtr<CDovPanel> application(new CDovPanel(240, world.model.context.GetScreenHeight()));
    application->SetName("Template of the editor");
    auto* button = new CDovButton(40, 30);
    button->SetLabel("T");
    application->AddChild(button, 10, 10);
    world.model.context.macroTemplate = application.get();
    const std::string path = CopyFixture(world, row.file, "mine.kvf");
    ASSERT_EQ(TemplateNameIn(ReadFileBytes(path)), "Template");
    TestDocument* doc = world.Open(path);
    ASSERT_NE(doc, nullptr);
    world.host.exportRows = {row.targetRow};
    world.host.yesNoAnswer = true;
    std::string written = path;
    switch (row.write) {
      case kSave:
        doc->MarkModified(true);
        ASSERT_TRUE(doc->FileSave());
        break;
      case kExport:
        written = world.dir.File("exported.kvf");
        world.host.fileAnswers.push_back({written, 1});
        ASSERT_TRUE(doc->ExportConfiguration());
        break;
      case kPack: {
        const std::string download = world.dir.File("Download");
        WriteFileBytes(download, std::vector<uint8_t>(37, 0xD0));
        PackRequest request;
        request.programPath = world.dir.File("packed.exe");
        request.filterEntry = row.targetRow ? 1 : 0;
        request.name = "kept.kvf";
        request.saveKvf = true;
        std::string message;
        ASSERT_EQ(app::PackAndGo(*doc, request, download, &message), PackOutcome::kWritten) << message;
        written = world.dir.File("kept.kvf");
        break;
      }
    }
    const std::vector<uint8_t> bytes = ReadFileBytes(written);
    ASSERT_GE(bytes.size(), 64u);
    EXPECT_EQ(BE32At(bytes, 36), row.format);
    EXPECT_EQ(TemplateNameIn(bytes), row.filesTemplate ? "Template" : "Template of the editor");
    world.model.context.macroTemplate = nullptr;
  }
}

TEST_F(PackWorld, MakeExePacksAFileFromDisk) {
  bool written = false;
  const std::string output = out_ + "/made.exe";
  EXPECT_EQ(app::MakeExe({path_, output, path_, "Shop", "two\nlines"}, download_, &written), app::kMakeExeDone);
  EXPECT_TRUE(written);
  downloader::CPayloadInfo info;
  ASSERT_EQ(info.ReadTrailer(output), downloader::kTrailerRead);
  EXPECT_EQ(info.file_name, "rich_60301.kvf");
  EXPECT_EQ(info.distributor, "Shop");
  EXPECT_EQ(info.comments, "two\nlines");
  EXPECT_EQ(app::MakeExe({out_ + "/none.kvf", out_ + "/none.exe", path_, "", ""}, download_, &written),
            std::string(app::kPackFailed) + "\ncannot open " + out_ + "/none.kvf: No such file or directory");
  EXPECT_FALSE(written);
  EXPECT_FALSE(std::filesystem::exists(out_ + "/none.exe"));
}

// Make .EXE packs only a configuration its program's Download takes, read once and packed as read:
// the editor's save, the firmware's save (word 16 cleared), and the largest configuration a remote
// holds are made; a copy cut short, one with a wrong checksum, a file a byte over the largest (sparse,
// and a 2 GiB one) and a file that is no configuration are refused, each
// with a message that names the file and what is wrong, and nothing is written.
TEST_F(PackWorld, MakeExePacksOnlyAConfigurationTheDownloadTakes) {
  // The golden file's header: its size word (offset 40) gives 1120, the checksum follows at 1120.
  ASSERT_EQ(golden_.size(), 1122u);
  ASSERT_EQ(BE32At(golden_, 40), 1120u);
  ASSERT_EQ(BE32At(golden_, 16), 1120u);
  const auto withChecksum = [](std::vector<uint8_t> bytes) {
    const size_t size = bytes.size() - 2;
    WriteBE16(&bytes[size], Crc16(bytes.data(), size));
    return bytes;
  };
  std::vector<uint8_t> firmware = golden_;
  WriteBE32(&firmware[16], 0);
  firmware = withChecksum(firmware);
  // The largest configuration: 0x800000 bytes and the checksum, the size in both words.
  std::vector<uint8_t> largest(0x800002);
  std::copy(golden_.begin(), golden_.begin() + 44, largest.begin());
  WriteBE32(&largest[16], 0x800000);
  WriteBE32(&largest[40], 0x800000);
  largest = withChecksum(largest);
  std::vector<uint8_t> wrongSum = golden_;
  wrongSum.back() ^= 0x01;
  const std::string text = "Living room remote, version 2\nKeys: power, volume, channel\n";

  const std::string refused = "\nNo .EXE file was created.";
  struct Row {
    const char* what;
    std::string name;
    std::vector<uint8_t> bytes;
    uint64_t sparseSize;  // > 0: the file is the bytes, then holes up to this size
    std::string message;  // "" for a program made
  };
  const std::string over = out_ + "/over.kvf", huge = out_ + "/huge.kvf", cut = out_ + "/trunc.kvf";
  const Row rows[] = {
      {"the editor's save", out_ + "/saved.kvf", golden_, 0, ""},
      {"the firmware's save", out_ + "/firmware.kvf", firmware, 0, ""},
      {"the largest a remote holds", out_ + "/largest.kvf", largest, 0, ""},
      {"cut short", cut, std::vector<uint8_t>(golden_.begin(), golden_.begin() + 1000), 0,
       cut + " is not a whole configuration: its header gives 1120 bytes and a 2-byte checksum, the file has 1000" +
           refused},
      {"a wrong checksum", out_ + "/sum.kvf", wrongSum, 0,
       out_ + "/sum.kvf is damaged: its checksum does not match its contents" + refused},
      {"a byte over the largest", over, golden_, 0x800003,
       over + " is larger than any remote's memory: a configuration file has at most 8388610 bytes" + refused},
      {"2 GiB", huge, golden_, uint64_t{2} << 30,
       huge + " is larger than any remote's memory: a configuration file has at most 8388610 bytes" + refused},
      {"no configuration", out_ + "/notes.kvf", std::vector<uint8_t>(text.begin(), text.end()), 0,
       out_ + "/notes.kvf is not a configuration: it has no configuration header" + refused},
  };
  const std::vector<uint8_t> download = ReadFileBytes(download_);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WriteFileBytes(row.name, row.bytes);
    if (row.sparseSize > 0) {
      ASSERT_EQ(::truncate(row.name.c_str(), static_cast<off_t>(row.sparseSize)), 0);
    }
    const std::string program = out_ + "/made.exe";
    bool written = !row.message.empty();
    const std::string message = app::MakeExe({row.name, program, path_, "Shop", "x"}, download_, &written);
    if (row.message.empty()) {
      EXPECT_EQ(message, app::kMakeExeDone);
      EXPECT_TRUE(written);
      // The Download program, then the configuration's bytes as they are on disk, then the trailer
      // that describes them.
      const std::vector<uint8_t> made = ReadFileBytes(program);
      ASSERT_GT(made.size(), download.size() + row.bytes.size());
      EXPECT_TRUE(std::equal(download.begin(), download.end(), made.begin()));
      EXPECT_TRUE(std::equal(row.bytes.begin(), row.bytes.end(), made.begin() + static_cast<long>(download.size())));
      downloader::CPayloadInfo info;
      ASSERT_EQ(info.ReadTrailer(program), downloader::kTrailerRead);
      EXPECT_EQ(info.offset, download.size());
      EXPECT_EQ(info.length, row.bytes.size());
      std::filesystem::remove(program);
    } else {
      EXPECT_EQ(message, row.message);
      EXPECT_FALSE(written);
      EXPECT_FALSE(std::filesystem::exists(program));
    }
    std::filesystem::remove(row.name);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(out_)) left.push_back(entry.path().filename());
    EXPECT_TRUE(left.empty()) << left.front();
  }
}

// Writes that fail, for each command that writes a file of the user's: the message names the file
// and the system's reason, and says what was written before the failure. The failures: the file's
// folder is a file, and the process's file-size limit is reached (SIGXFSZ ignored, so the write
// fails with EFBIG; the limit lets the configuration through but not the program, or nothing of
// the grid file).
TEST_F(PackWorld, FailedWritesNameTheFileAndTheReason) {
  enum Command { kMakeExe, kPackProgram, kExportGrids };
  enum Failure { kFolderIsAFile, kSizeLimit };
  const std::string notAFolder = out_ + "/plain";
  WriteFileBytes(notAFolder, {1});
  const std::string conf = out_ + "/conf.kvf";
  const std::string limited = out_ + "/limited";
  std::filesystem::create_directory(limited);
  const std::string kept = limited + "/kept.kvf";
  const std::string tooLarge = std::strerror(EFBIG), notADirectory = std::strerror(ENOTDIR);
  const std::string failed = app::kPackFailed, gridsFailed = "Error exporting grid definitions";
  struct Row {
    Command command;
    Failure failure;
    std::string file;     // the file the command writes
    std::string message;  // the whole message, up to the system's reason
    std::string reason;
  };
  const Row rows[] = {
      {kMakeExe, kFolderIsAFile, notAFolder + "/made.exe",
       failed + "\ncannot create a temporary file beside " + notAFolder + "/made.exe: ", notADirectory},
      {kMakeExe, kSizeLimit, limited + "/made.exe", failed + "\ncannot write " + limited + "/made.exe: ", tooLarge},
      // The configuration cannot be saved either: the save's own message says so, nothing is packed.
      {kPackProgram, kFolderIsAFile, notAFolder + "/kept.exe",
       "Error saving RC device configuration\n" + notAFolder + "/kept.kvf\ncannot create a temporary file beside " +
           notAFolder + "/kept.kvf: ",
       notADirectory},
      {kPackProgram, kSizeLimit, limited + "/kept.exe",
       "The configuration was saved as " + kept + "; the program could not be written: cannot write " + limited +
           "/kept.exe: ",
       tooLarge},
      {kExportGrids, kFolderIsAFile, notAFolder + "/grids.txt",
       gridsFailed + "\ncannot create a temporary file beside " + notAFolder + "/grids.txt: ", notADirectory},
      {kExportGrids, kSizeLimit, limited + "/grids.txt", gridsFailed + "\ncannot write " + limited + "/grids.txt: ",
       tooLarge},
  };
  WriteFileBytes(conf, golden_);
  struct rlimit unlimited {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    world_.host.messages.clear();
    std::string message;
    bool wrote = false;
    // Room for the configuration file (a few bytes over it), not for a program that carries it.
    if (row.failure == kSizeLimit) {
      struct rlimit limit = unlimited;
      limit.rlim_cur = row.command == kExportGrids ? 16 : golden_.size() + 16;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    switch (row.command) {
      case kMakeExe: message = app::MakeExe({conf, row.file, path_, "", ""}, download_, &wrote); break;
      case kPackProgram: {
        PackRequest request = Request("kept", true);
        request.programPath = row.file;
        const PackOutcome outcome = app::PackAndGo(*doc_, request, download_, &message);
        EXPECT_EQ(outcome, row.failure == kSizeLimit ? PackOutcome::kWriteFailed : PackOutcome::kNotSaved);
        if (message.empty() && !world_.host.messages.empty()) message = world_.host.MessageTexts().back();
        break;
      }
      case kExportGrids: wrote = app::ExportGridFile(row.file, app::DefaultGrids{}, &message); break;
    }
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &unlimited), 0);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(message, row.message + row.reason);
    EXPECT_FALSE(std::filesystem::exists(row.file));
    if (row.command == kPackProgram && row.failure == kSizeLimit) {
      EXPECT_EQ(ReadFileBytes(kept), golden_) << "the configuration was saved whole";
      EXPECT_EQ(doc_->GetPathName(), kept) << "and is the document's file now";
    }
  }
  std::signal(SIGXFSZ, oldHandler);
  // Nothing half-written or temporary is left in either folder.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(limited)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, (std::vector<std::string>{"kept.kvf"}));
}

}  // namespace
}  // namespace kestro::test
