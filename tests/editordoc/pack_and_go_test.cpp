// Pack-and-Go and Make .EXE without windows: the names the dialog accepts, the filter, the program
// written from an open golden configuration (its trailer checked by hand-worked bytes and by a
// python3 struct script), the temporary configuration, a failed save and an unwritable output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "doc_fixture.h"
#include "kestro/app/pack_and_go.h"
#include "kestro/downloader/payload_trailer.h"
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
  // The configuration cannot be saved (its folder is gone): nothing is packed, nothing extra shown.
  std::string message;
  PackRequest request = Request("a.kvf", false);
  request.programPath = out_ + "/missing/remote.exe";
  EXPECT_EQ(app::PackAndGo(*doc_, request, download_, &message), PackOutcome::kNotSaved);
  EXPECT_EQ(message, "");
  EXPECT_FALSE(std::filesystem::exists(request.programPath));

  // The program cannot be written over a folder of its name: the failure text, no temporary file.
  request = Request("a.kvf", false);
  std::filesystem::create_directory(request.programPath);
  EXPECT_EQ(app::PackAndGo(*doc_, request, download_, &message), PackOutcome::kWriteFailed);
  EXPECT_EQ(message, app::kPackFailed);
  EXPECT_FALSE(std::filesystem::exists(out_ + "/!Temp!.kvf"));

  // A read-only configuration of the kept name: not saved elsewhere and packed stale, but refused.
  request = Request("locked.kvf", true);
  request.programPath = out_ + "/locked.exe";
  WriteFileBytes(out_ + "/locked.kvf", {1, 2, 3});
  ::chmod((out_ + "/locked.kvf").c_str(), 0444);
  world_.host.okAnswer = true;
  EXPECT_EQ(app::PackAndGo(*doc_, request, download_, &message), PackOutcome::kNotSaved);
  EXPECT_EQ(message, app::kPackFailed);
  EXPECT_FALSE(std::filesystem::exists(request.programPath));
  EXPECT_TRUE(world_.host.okCancel.empty()) << "no save question";
  EXPECT_EQ(ReadFileBytes(out_ + "/locked.kvf"), (std::vector<uint8_t>{1, 2, 3}));

  // No Download program beside the editor: the same text.
  request = Request("a.kvf", false);
  request.programPath = out_ + "/other.exe";
  EXPECT_EQ(app::PackAndGo(*doc_, request, world_.dir.File("nothing"), &message), PackOutcome::kWriteFailed);
  EXPECT_EQ(message, app::kPackFailed);
  EXPECT_FALSE(std::filesystem::exists(request.programPath));
}

TEST_F(PackWorld, ProgramNeverReplacesTheConfigurationOrTheDocumentsFile) {
  doc_->MarkModified(true);
  // The configuration as it was opened from the output folder, and a link to the document's file.
  const std::string conf = out_ + "/conf.kvf";
  WriteFileBytes(conf, golden_);
  std::filesystem::create_directory(out_ + "/sub");
  std::filesystem::create_symlink(path_, out_ + "/link.exe");
  struct Row {
    std::string program;
    const char* name;
    bool keep;
  };
  const Row rows[] = {
      {conf, "conf", true},                  // the configuration it saves, named without extension
      {conf, "conf.kvf", true},              // ... and with it
      {out_ + "/sub/../conf.kvf", "conf.kvf", true},
      {path_, "other.kvf", false},           // the document's own file
      {path_, "rich_60301.kvf", true},
      {out_ + "/link.exe", "a.kvf", false},  // a link to the document's file
      {out_ + "/!Temp!.kvf", "a.kvf", false},  // the temporary configuration
      {out_ + "/new.kvf", "new", true},      // a configuration that does not exist yet
  };
  for (const Row& row : rows) {
    PackRequest request = Request(row.name, row.keep);
    request.programPath = row.program;
    std::string message;
    EXPECT_EQ(app::PackAndGo(*doc_, request, download_, &message), PackOutcome::kNotSaved) << row.program;
    EXPECT_EQ(message, app::kPackOverConfiguration) << row.program;
    EXPECT_EQ(app::CheckPackProgramPath(row.program, row.name, row.keep, path_), app::kPackOverConfiguration)
        << row.program;
    EXPECT_EQ(ReadFileBytes(conf), golden_) << row.program;
    EXPECT_EQ(ReadFileBytes(path_), golden_) << row.program;
    EXPECT_FALSE(std::filesystem::exists(out_ + "/new.kvf")) << row.program;
    EXPECT_FALSE(std::filesystem::exists(out_ + "/!Temp!.kvf")) << row.program;
    EXPECT_EQ(doc_->GetPathName(), path_);
    EXPECT_TRUE(doc_->modified) << row.program;
  }
  // Beside them, a program of another name is written and the kept configuration is saved.
  EXPECT_EQ(app::CheckPackProgramPath(out_ + "/conf.exe", "conf", true, path_), "");
  PackRequest request = Request("conf", true);
  request.programPath = out_ + "/conf.exe";
  std::string message;
  EXPECT_EQ(app::PackAndGo(*doc_, request, download_, &message), PackOutcome::kWritten) << message;
  EXPECT_EQ(doc_->GetPathName(), conf);
}

TEST_F(PackWorld, MakeExePacksAFileFromDisk) {
  bool written = false;
  const std::string output = out_ + "/made.exe";
  EXPECT_EQ(app::MakeExe(path_, output, "Shop", "two\nlines", download_, &written), app::kMakeExeDone);
  EXPECT_TRUE(written);
  downloader::CPayloadInfo info;
  ASSERT_EQ(info.ReadTrailer(output), downloader::kTrailerRead);
  EXPECT_EQ(info.file_name, "rich_60301.kvf");
  EXPECT_EQ(info.distributor, "Shop");
  EXPECT_EQ(info.comments, "two\nlines");
  EXPECT_EQ(app::MakeExe(out_ + "/none.kvf", out_ + "/none.exe", "", "", download_, &written), app::kPackFailed);
  EXPECT_FALSE(written);
  EXPECT_FALSE(std::filesystem::exists(out_ + "/none.exe"));
}

}  // namespace
}  // namespace kestro::test
