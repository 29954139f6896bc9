/*
 * Tests the trailer that ends a self-contained download program: parsing it from memory and from
 * disk, and writing a program, its payload and the trailer as one output. Most tests build bytes
 * with Bytes, Cat and MakeTrailer and then read them back through Parse or ReadTrailer. The writer
 * tests put a stand-alone program in a temporary folder, run WriteSelfDownloader on it and compare
 * the output byte for byte. A hand-worked hex image anchors both sides, so a matching mistake in
 * maker and parser would still show. One test swaps the process-wide mode setter and has to put it
 * back before others run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kestro/downloader/payload_trailer.h"
#include "kestro/downloader/program_writer.h"
#include "support/refused_inputs.h"
#include "support/test_support.h"

namespace kestro::downloader {
namespace {

using test::Hex;

// A literal passed here ends at its terminating NUL, which is not copied, so Bytes("PROG") is
// exactly four bytes.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
// The left operand is taken by value, so the shared program and payload vectors stay unchanged
// when a case is built from them.
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

int Parse(const std::vector<uint8_t>& file, CPayloadInfo* info) { return ParseTrailer(file.data(), file.size(), info); }

// A program of four bytes "PROG", a payload of three bytes "CFG", the name "a.kvf", no distributor,
// the comment "x". Worked out by hand: offset 4, length 3, each text followed by its length.
const char kSmallProgram[] =
    "50524f47"            // program
    "434647"              // payload
    "04000000 03000000"   // offset, length
    "612e6b7666 05000000" // "a.kvf", 5
    "00000000"            // distributor "", 0
    "78 01000000"         // "x", 1
    "2144575f45584521";   // "!DW_EXE!"

// Checks the maker and the parser against the same fixed bytes, each on its own. The image is 41
// bytes: 7 of program and payload, then a 34-byte trailer.
TEST(Trailer, HandWorkedFile) {
  const std::vector<uint8_t> file = Hex(kSmallProgram);
  // P + L + 4 + 4 + 5 + 4 + 0 + 4 + 1 + 4 + 8
  ASSERT_EQ(file.size(), 4u + 3 + 4 + 4 + 5 + 4 + 0 + 4 + 1 + 4 + 8);
  // MakeTrailer returns the trailer alone and is told the offset and length, so the caller must
  // put exactly 4 + 3 bytes in front of it.
  EXPECT_EQ(Cat(Hex("50524f47 434647"), MakeTrailer(4, 3, "a.kvf", "", "x")), file);
  CPayloadInfo info;
  ASSERT_EQ(Parse(file, &info), kTrailerRead);
  EXPECT_TRUE(info.present);
  EXPECT_EQ(info.offset, 4u);
  EXPECT_EQ(info.length, 3u);
  EXPECT_EQ(info.file_name, "a.kvf");
  EXPECT_EQ(info.distributor, "");
  EXPECT_EQ(info.comments, "x");
}

// Each damaged case changes one aspect of a sound 64-byte file: 8 of program, 13 of payload and 43
// of trailer, which therefore starts at 21. Because the lengths follow their texts, positions are
// counted from the end.
TEST(Trailer, Table) {
  const std::vector<uint8_t> program = Bytes("PROGRAM!");
  const std::vector<uint8_t> payload = Bytes("configuration");
  auto make = [&](const std::string& name, const std::string& dist, const std::string& comm) {
    return Cat(Cat(program, payload), MakeTrailer(8, 13, name, dist, comm));
  };
  // Replaces the 32-bit word at `from_end` bytes before the end.
  auto patch = [](std::vector<uint8_t> f, size_t from_end, uint32_t v) {
    // Writes the low byte first, the order the trailer uses. With from_end 12 in the 64-byte file,
    // bytes 52 to 55 change, which is the length of the comments just before the 8-byte marker.
    for (int i = 0; i < 4; ++i) f[f.size() - from_end + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    return f;
  };
  const std::vector<uint8_t> good = make("cfg.kvf", "Dist", "Comm");  // trailer: 8+7+4+4+4+4+4+8 = 43
  const std::string name999(999, 'n');
  // The marker has to be the very last eight bytes, so a single byte after it hides an otherwise
  // whole trailer.
  std::vector<uint8_t> one_more = good;
  one_more.push_back('!');
  std::vector<uint8_t> no_marker = good;
  no_marker.back() = '?';

  // A missing marker and a bad trailer are different results: a file that is just the marker
  // counts as damaged. The payload may stop short of the trailer but not run into it: from offset
  // 8, length 12 ends at 20 and is read, while 14 ends at 22, past 21. The wrapping case adds
  // 0xFFFFFFFF and 2, which is 1 in 32 bits, so a 32-bit sum would let it through.
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    int result;
  } cases[] = {
      {"whole", good, kTrailerRead},
      {"empty texts", make("", "", ""), kTrailerRead},
      {"999-byte name", make(name999, "", ""), kTrailerRead},
      {"no marker", no_marker, kTrailerNoMarker},
      {"one byte after the marker", one_more, kTrailerNoMarker},
      {"empty file", {}, kTrailerNoMarker},
      {"marker only", Bytes("!DW_EXE!"), kTrailerDamaged},
      {"1000-byte name", make(std::string(1000, 'n'), "", ""), kTrailerDamaged},
      {"comments longer than the file", patch(good, 12, 0xFFFFFFF0u), kTrailerDamaged},
      {"distributor longer than the file", patch(good, 20, 5000), kTrailerDamaged},
      {"name length beyond the file", patch(make("", "", ""), 20, 900), kTrailerDamaged},
      // Payload words: offset at 43 - 0 from the end, length at 39.
      {"payload past the end", patch(good, 43 - 4, 0x7FFFFFFF), kTrailerDamaged},
      {"payload overlapping the trailer", patch(good, 43 - 4, 14), kTrailerDamaged},
      {"offset past the end", patch(good, 43, 1000), kTrailerDamaged},
      {"offset plus length wraps", patch(patch(good, 43, 0xFFFFFFFF), 43 - 4, 2), kTrailerDamaged},
      {"payload ending early", patch(good, 43 - 4, 12), kTrailerRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CPayloadInfo info;
    // A leftover name shows that a failed parse clears the caller's object instead of leaving old
    // values in it.
    info.file_name = "stale";
    EXPECT_EQ(Parse(c.file, &info), c.result);
    EXPECT_EQ(info.present, c.result == kTrailerRead);
    if (c.result != kTrailerRead) {
      EXPECT_TRUE(info.file_name.empty());
      EXPECT_EQ(info.length, 0u);
    }
  }
  // One object serves both parses, so the short name must fully replace the 999-byte one.
  CPayloadInfo info;
  ASSERT_EQ(Parse(make(name999, "", ""), &info), kTrailerRead);
  EXPECT_EQ(info.file_name, name999);
  ASSERT_EQ(Parse(good, &info), kTrailerRead);
  EXPECT_EQ(info.file_name, "cfg.kvf");
  EXPECT_EQ(info.distributor, "Dist");
  EXPECT_EQ(info.comments, "Comm");
}

TEST(Trailer, ReadsFiles) {
  test::TempDir dir;
  // The same object is used for every read, so the last one, which finds no marker, must also wipe
  // the comment "x" left by the good file.
  CPayloadInfo info;
  EXPECT_EQ(info.ReadTrailer(dir.File("missing")), kTrailerCannotOpen);
  EXPECT_EQ(info.ReadTrailer(dir.path()), kTrailerCannotOpen);
  test::WriteFileBytes(dir.File("p"), Hex(kSmallProgram));
  ASSERT_EQ(info.ReadTrailer(dir.File("p")), kTrailerRead);
  EXPECT_EQ(info.file_name, "a.kvf");
  EXPECT_EQ(info.comments, "x");
  test::WriteFileBytes(dir.File("q"), Bytes("no trailer at all"));
  EXPECT_EQ(info.ReadTrailer(dir.File("q")), kTrailerNoMarker);
  EXPECT_FALSE(info.present);
  EXPECT_TRUE(info.comments.empty());
}

// Download's own program file is opened only as a regular file: a FIFO without a writer (whose
// plain open waits for good) and a folder are refused at once, and nothing is written.
TEST(Trailer, OnlyRegularFilesAreOpened) {
  test::TempDir dir;
  const test::WriterlessFifo fifo(dir.File("fifo"));
  ASSERT_TRUE(fifo.ok());
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("folder")));
  test::WriteFileBytes(dir.File("Download"), Bytes("PROG"));
  for (const std::string& path : {fifo.path(), dir.File("folder")}) {
    SCOPED_TRACE(path);
    int trailer = -1;
    // Starts as the opposite of the expected result, so a call that never ran cannot pass as a
    // refusal.
    WriteProgramResult asProgram = WriteProgramResult::kWritten;
    // Both openings run inside Returns, so that one that blocks on the FIFO is reported as a
    // failure of this test.
    EXPECT_TRUE(fifo.Returns([&] {
      CPayloadInfo info;
      trailer = info.ReadTrailer(path);
      asProgram = WriteSelfDownloader({path, Bytes("CFG"), dir.File("out"), "a.kvf", "", ""});
    })) << "a reader waited on the FIFO";
    EXPECT_EQ(trailer, kTrailerCannotOpen);
    EXPECT_EQ(asProgram, WriteProgramResult::kNoDownloadProgram);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
  }
}

TEST(ProgramWriter, WritesProgramPayloadAndTrailer) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("Download"), Bytes("PROG"));
  SelfDownloaderSpec spec{dir.File("Download"), Bytes("CFG"), dir.File("out"), "a.kvf", "", "x"};
  ASSERT_EQ(WriteSelfDownloader(spec), WriteProgramResult::kWritten);
  // Expecting the hand-worked image proves that the writer derives offset 4 and length 3 from the
  // program and payload sizes, since the spec does not carry them.
  EXPECT_EQ(test::ReadFileBytes(dir.File("out")), Hex(kSmallProgram));
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("out").c_str(), &st), 0);
  // The mask drops the file type but keeps the set-id and sticky bits, so the mode must be exactly
  // 0755 with none of those set.
  EXPECT_EQ(st.st_mode & 07777, 0755u);

  // A name with a folder part is stored as its last component, whichever separator it uses.
  for (const char* name : {"C:\\configs\\a.kvf", "/home/u/a.kvf", "x/y\\a.kvf"}) {
    // The output already exists by now, so each pass also replaces an earlier program.
    spec.name = name;
    ASSERT_EQ(WriteSelfDownloader(spec), WriteProgramResult::kWritten);
    EXPECT_EQ(test::ReadFileBytes(dir.File("out")), Hex(kSmallProgram)) << name;
  }
}

// Comments are bounded at 4096 bytes, on reading and on writing alike. A longer text is cut after
// its last whole line that fits: 40 lines take 4000 bytes and a 41st would end at 4100. Text
// without a line break in that range is cut at the bound itself.
TEST(Trailer, LongCommentsAreCutAtALine) {
  // Lines of 100 bytes ("line NN" padded with dots, then '\n'): 40 whole lines fit into 4096 bytes.
  std::string lines;
  for (int i = 0; i < 60; ++i) {
    std::string line = "line " + std::to_string(i);
    line.resize(99, '.');
    lines += line + "\n";
  }
  const std::string forty = lines.substr(0, 4000);
  const std::string oneLine(100 * 1024, 'x');
  const struct {
    const char* what;
    std::string stored, kept;
  } cases[] = {
      {"short", "Living room\nand kitchen", "Living room\nand kitchen"},
      {"exactly the bound", std::string(4096, 'y'), std::string(4096, 'y')},
      {"sixty lines", lines, forty},
      {"one line of 100 KB", oneLine, std::string(4096, 'x')},
  };
  test::TempDir dir;
  test::WriteFileBytes(dir.File("Download"), Bytes("PROG"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A reader of a program written elsewhere keeps the bounded text.
    const std::vector<uint8_t> file = Cat(Bytes("PROGCFG"), MakeTrailer(4, 3, "a.kvf", "", c.stored));
    CPayloadInfo info;
    ASSERT_EQ(Parse(file, &info), kTrailerRead);
    EXPECT_EQ(info.comments, c.kept);
    // These fields lie before the comments, so they come out right only if shortening the text
    // does not disturb the way back to them.
    EXPECT_EQ(info.offset, 4u);
    EXPECT_EQ(info.length, 3u);
    EXPECT_EQ(info.file_name, "a.kvf");
    // The writer stores no more than that.
    SelfDownloaderSpec spec{dir.File("Download"), Bytes("CFG"), dir.File("out"), "a.kvf", "", c.stored};
    ASSERT_EQ(WriteSelfDownloader(spec), WriteProgramResult::kWritten);
    // Comparing with a trailer made from the kept text also checks that the stored length counts
    // the shortened comment, not the one in the spec.
    EXPECT_EQ(test::ReadFileBytes(dir.File("out")), Cat(Bytes("PROGCFG"), MakeTrailer(4, 3, "a.kvf", "", c.kept)));
  }
}

TEST(ProgramWriter, FailuresLeaveTheOutputAlone) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("Download"), Bytes("PROG"));
  test::WriteFileBytes(dir.File("out"), Bytes("old"));
  // The name with a NUL inside is built with an explicit length of 3, as the literal alone would
  // end at "a". The last case fails on its own missing folder, so there "out" is merely a
  // bystander.
  const struct {
    SelfDownloaderSpec spec;
    WriteProgramResult result;
  } cases[] = {
      {{dir.File("none"), Bytes("CFG"), dir.File("out"), "a.kvf", "", ""}, WriteProgramResult::kNoDownloadProgram},
      {{dir.File("Download"), Bytes("CFG"), dir.File("out"), std::string(1000, 'n'), "", ""},
       WriteProgramResult::kBadName},
      {{dir.File("Download"), Bytes("CFG"), dir.File("out"), std::string("a\0b", 3), "", ""},
       WriteProgramResult::kBadName},
      {{dir.File("Download"), Bytes("CFG"), dir.File("no/such/dir/out"), "a.kvf", "", ""},
       WriteProgramResult::kCannotWrite},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(WriteSelfDownloader(c.spec, &error), c.result) << c.spec.output;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(test::ReadFileBytes(dir.File("out")), Bytes("old"));
  }
  // A 999-byte name is written and read back whole.
  SelfDownloaderSpec spec{dir.File("Download"), Bytes("CFG"), dir.File("out"), std::string(999, 'n'), "d", "c"};
  // 999 bytes is the longest name the parser takes, so writer and reader have to agree on this
  // limit: one byte more is kBadName here and kTrailerDamaged there.
  ASSERT_EQ(WriteSelfDownloader(spec), WriteProgramResult::kWritten);
  CPayloadInfo info;
  ASSERT_EQ(info.ReadTrailer(dir.File("out")), kTrailerRead);
  EXPECT_EQ(info.file_name.size(), 999u);
  EXPECT_EQ(info.offset, 4u);
  EXPECT_EQ(info.length, 3u);
}

// A file system that keeps no modes (a FAT stick: fchmod fails with EPERM, or ENOSYS where the
// call is missing) takes the program whole, as it is; any other failure to set the mode is a failed
// write that leaves the old file.
TEST(ProgramWriter, AModeTheFileSystemCannotKeepIsNoFailedWrite) {
  // Static because the setter below captures nothing, yet must see the value chosen for each row.
  static int failWith = 0;
  // The setter outlives this test, so the destructor clears it however the body is left; otherwise
  // later writes would go on failing to set the mode.
  struct Restore {
    ~Restore() { SetProgramModeSetter(nullptr); }
  } restore;
  SetProgramModeSetter([](int, unsigned) {
    errno = failWith;
    return -1;
  });
  test::TempDir dir;
  test::WriteFileBytes(dir.File("Download"), Bytes("PROG"));
  const struct {
    int errnoValue;
    WriteProgramResult result;
  } rows[] = {
      {EPERM, WriteProgramResult::kWritten},
      {ENOSYS, WriteProgramResult::kWritten},
      {EIO, WriteProgramResult::kCannotWrite},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::strerror(row.errnoValue));
    failWith = row.errnoValue;
    // Put back for each row, since a row that succeeds replaces the old file and the EIO row needs
    // it there to show that it survived.
    test::WriteFileBytes(dir.File("out"), Bytes("old"));
    std::string error;
    SelfDownloaderSpec spec{dir.File("Download"), Bytes("CFG"), dir.File("out"), "a.kvf", "", "x"};
    EXPECT_EQ(WriteSelfDownloader(spec, &error), row.result);
    if (row.result == WriteProgramResult::kWritten) {
      EXPECT_EQ(test::ReadFileBytes(dir.File("out")), Hex(kSmallProgram));
    } else {
      EXPECT_EQ(test::ReadFileBytes(dir.File("out")), Bytes("old"));
      // The message has to name both the output path and the system's reason; EIO is the one row
      // that gets here.
      EXPECT_NE(error.find(dir.File("out")), std::string::npos) << error;
      EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
    }
  }
}

// Both separators count on any platform, and the last of either kind decides. A name ending in one
// yields an empty component rather than the folder before it.
TEST(ProgramWriter, NameComponents) {
  EXPECT_EQ(LastNameComponent("a.kvf"), "a.kvf");
  EXPECT_EQ(LastNameComponent("dir\\a.kvf"), "a.kvf");
  EXPECT_EQ(LastNameComponent("dir/a.kvf"), "a.kvf");
  EXPECT_EQ(LastNameComponent("a/b\\"), "");
}

}  // namespace
}  // namespace kestro::downloader
