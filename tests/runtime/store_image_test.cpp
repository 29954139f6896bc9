// The configuration store's image: loading, validation with its error codes and traces, the CRC-16
// of a fresh image, the word sum of an accepted one, bounded access, the memory kept from one store
// to the next, saving and reverting.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/firmware/hardware.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/runtime/rt_device.h"
#include "runtime/runtime_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

constexpr uint32_t kMemory = 64 * 1024;

// The smallest usable image, worked out field by field (176 bytes, then its CRC-16):
// header, a 20-byte read of the system record at 64 (RF channel 2 at its byte 15), one home
// device at 84 named by the text "Home" at 170, which also names the configuration.
const char* const kTinyImage =
    "000000AA 00000000 00000000 00000000"  //  0: name text at 170
    "000000B0 07E80506 00070809 00000000"  // 16: (size), 2024-05-06, 07:08:09
    "4B564600 00060301 000000B0 00000040"  // 32: "KVF", format 0x60301, size 176, system at 64
    "00000054 00000000 00000000 00000000"  // 48: home device at 84, no devices, macros, timers
    "00000000 00000000 00000000 00000002"  // 64: flags, template chain, RF channel 2
    "00000000"                             // 80
    "00000000 000000AA 00000000 00000000 00000000"  // 84: device: next, name, icons, own list
    "00000000 00000000 00000000 00000000 00000000"  // 104: key lists 0-4
    "00000000 00000000 00000000 00000000 00000000"  // 124: key lists 5-9
    "00000000 00000000 00000000 00000000"  // 144: labels of keys 0, 1, 7, 8
    "00000000 00 00 00000000"              // 160: first panel, flags, extender, word
    "04 486F6D65 00";                      // 170: "Home", pad to 176
// binascii.crc_hqx(tiny, 0) as python3 computes it.
constexpr uint16_t kTinyCrc = 0x0A69;

std::vector<uint8_t> TinyFile() {
  std::vector<uint8_t> bytes = Hex(kTinyImage);
  AppendBE16(bytes, kTinyCrc);
  return bytes;
}

// The file with its CRC recomputed after a change.
std::vector<uint8_t> Resealed(std::vector<uint8_t> file, uint32_t size) {
  file.resize(size);
  AppendBE16(file, Crc16(file.data(), size));
  return file;
}

class StoreImage : public ::testing::Test {
 protected:
  RuntimeFixture fw;
};

TEST_F(StoreImage, TinyFixtureCrcAgreesWithPython) {
  std::vector<uint8_t> image = Hex(kTinyImage);
  ASSERT_EQ(image.size(), 176u);
  EXPECT_EQ(Crc16(image.data(), image.size()), kTinyCrc);
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 not installed";
  std::string out;
  ASSERT_EQ(RunProgram({"python3", "-c",
                        "import binascii,sys; print(binascii.crc_hqx(bytes.fromhex(sys.stdin.read()), 0))"},
                       HexOf(image.data(), image.size()), &out),
            0);
  EXPECT_EQ(std::stoi(out), kTinyCrc);
}

TEST_F(StoreImage, AcceptsAFreshImage) {
  fw.WriteConfig(TinyFile());
  ASSERT_EQ(fw.Load(), 0);
  CKVFStore& store = fw.Store();
  EXPECT_TRUE(fw.host.HasTrace("\n_KVF,Home [05/06/2024 07:08]\n"));
  EXPECT_TRUE(fw.host.HasTrace("freshly loaded KVF\n"));
  EXPECT_TRUE(store.WasLoadedFresh());
  const uint8_t* image = store.GetImage();
  EXPECT_EQ(ReadBE32(image + 40), 0xFFFFFFFFu);
  EXPECT_EQ(ReadBE32(image + 16), 0u);
  uint32_t size = 0, sum = 0;
  GetImageChecksum(&size, &sum);
  EXPECT_EQ(size, 176u);
  EXPECT_EQ(sum, store.Checksum(0, 176));
  EXPECT_TRUE(HasRevertCopy());
  EXPECT_TRUE(store.CanRevert());
  EXPECT_EQ(fw.system->waits, (std::vector<std::string>{"show low", "hide low"}));

  ASSERT_EQ(store.GetDeviceList(0)->GetCount(), 1);
  auto* home = static_cast<CRtDevice*>(store.GetDeviceList(0)->GetAt(store.GetDeviceList(0)->GetHeadPosition()));
  EXPECT_EQ(home->GetRecordOffset(), 84u);
  EXPECT_EQ(std::string(home->GetName()->GetNarrowText()), "Home");
  EXPECT_EQ(store.GetHomeDevice(), 84u);
  EXPECT_EQ(store.GetSystemRecordOffset(), 64u);
  uint8_t channel = 0, extender = 9;
  EXPECT_TRUE(store.ReadChannelSettings(84, &channel, &extender));
  EXPECT_EQ(channel, 2);
  EXPECT_EQ(extender, 0);
  EXPECT_EQ(store.GetUsedMemory(), 176u);
  EXPECT_EQ(store.GetFreeMemory(), kMemory - 176);
}

struct ErrorCase {
  const char* name;
  std::function<void(RuntimeFixture&)> prepare;  // writes the file (or not)
  int code;
  const char* trace;  // expected among the traces, or null
};

std::ostream& operator<<(std::ostream& os, const ErrorCase& c) { return os << c.name; }

std::vector<uint8_t> WithWord(std::vector<uint8_t> file, size_t at, uint32_t value) {
  WriteBE32(&file[at], value);
  return file;
}

const ErrorCase kErrorCases[] = {
    {"no file", [](RuntimeFixture&) {}, 1, nullptr},
    {"file of exactly the memory size",
     [](RuntimeFixture& f) {
       auto file = TinyFile();
       file.resize(kMemory, 0);
       f.WriteConfig(file);
     },
     0, "freshly loaded KVF\n"},
    {"file one byte longer than the memory",
     [](RuntimeFixture& f) {
       auto file = TinyFile();
       file.resize(kMemory + 1, 0);
       f.WriteConfig(file);
     },
     6, nullptr},
    {"odd size even with a matching CRC",
     [](RuntimeFixture& f) { f.WriteConfig(Resealed(WithWord(Hex(kTinyImage), 40, 177), 177)); }, 6,
     "freshly loaded KVF\n"},
    {"size + 2 beyond the memory",
     [](RuntimeFixture& f) { f.WriteConfig(WithWord(TinyFile(), 40, kMemory)); }, 6, nullptr},
    {"size near 4 GB does not wrap",
     [](RuntimeFixture& f) { f.WriteConfig(WithWord(TinyFile(), 40, 0xFFFFFFFE)); }, 6, nullptr},
    {"no marker", [](RuntimeFixture& f) { f.WriteConfig(WithWord(TinyFile(), 32, 0x4B565800)); }, 3, nullptr},
    {"grey format", [](RuntimeFixture& f) { f.WriteConfig(WithWord(TinyFile(), 36, 0x60001)); }, 4,
     "invalidkvfcode:10111\n"},
    {"older colour format with timers",
     [](RuntimeFixture& f) { f.WriteConfig(WithWord(WithWord(TinyFile(), 36, 0x60201), 60, 0x100)); }, 4,
     "invalidkvfcode:11111\n"},
    {"format without bit 0x20000",
     [](RuntimeFixture& f) { f.WriteConfig(WithWord(TinyFile(), 36, 0x50301)); }, 4, "invalidkvfcode:00111\n"},
    {"one byte changed",
     [](RuntimeFixture& f) {
       auto file = TinyFile();
       file[171] = 'h';
       f.WriteConfig(file);
     },
     6, nullptr},
    {"home chain back to itself",
     [](RuntimeFixture& f) { f.WriteConfig(Resealed(WithWord(Hex(kTinyImage), 84, 84), 176)); }, 6, nullptr},
    {"system record beyond the memory",
     [](RuntimeFixture& f) { f.WriteConfig(Resealed(WithWord(Hex(kTinyImage), 44, kMemory - 10), 176)); }, 6,
     nullptr},
};

class StoreErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(StoreErrors, SetsTheCode) {
  RuntimeFixture fw;
  GetParam().prepare(fw);
  EXPECT_EQ(fw.Load(), GetParam().code);
  if (GetParam().trace) {
    EXPECT_TRUE(fw.host.HasTrace(GetParam().trace)) << fw.host.AllTraces();
  }
  if (GetParam().code != 0) {
    EXPECT_EQ(fw.Store().GetDeviceList(0), nullptr) << "no devices after a failed validation";
    // Once set, the code stops every reader.
    EXPECT_EQ(fw.Store().ReadText(170, false), nullptr);
    EXPECT_EQ(fw.Store().Validate(&fw.listener), GetParam().code);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StoreErrors, ::testing::ValuesIn(kErrorCases));

TEST_F(StoreImage, TooLargeFileIsNotRead) {
  auto file = TinyFile();
  file.resize(kMemory + 1, 0x55);
  fw.WriteConfig(file);
  CKVFStore* store = fw.NewStore();
  EXPECT_EQ(store->GetErrorCode(), 6);
  EXPECT_EQ(store->GetImage()[100], 0) << "nothing of the file reached the memory";
}

// The file the program opened at its start is the one the load reads, whatever its path names by
// then, and it is read once; one too large for the memory is told with both sizes.
TEST_F(StoreImage, TheLoadReadsTheFileTheHostOpened) {
  const std::vector<uint8_t> opened = TinyFile();
  for (const size_t size : {opened.size(), size_t{kMemory} + 2}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> file = opened;
    file.resize(size, 0);
    fw.WriteConfig(file);
    uint64_t openedSize = 0;
    const int fd = platform::OpenRegularFile(fw.ConfigPath(), &openedSize);
    ASSERT_GE(fd, 0);
    fw.host.Services().SetConfigPath(fw.ConfigPath(), false, fd, openedSize);
    // Another file put in its place.
    const std::string other = fw.ConfigPath() + ".other";
    WriteFileBytes(other, std::vector<uint8_t>(opened.size(), 0x55));
    std::filesystem::rename(other, fw.ConfigPath());
    fw.host.ClearTraces();
    RequestConfigurationFileLoad();
    CKVFStore* store = fw.NewStore();
    if (size == opened.size()) {
      EXPECT_EQ(std::vector<uint8_t>(store->GetImage(), store->GetImage() + size), opened);
    } else {
      EXPECT_TRUE(fw.host.HasTrace("the configuration file " + fw.ConfigPath() + " holds 65538 bytes, more than "
                                   "the configuration memory of 65536 bytes (set by "))
          << fw.host.AllTraces();
      EXPECT_EQ(store->GetImage()[100], 0) << "nothing of the file reached the memory";
    }
    uint64_t again = 0;
    EXPECT_EQ(fw.host.Services().TakeConfigFile(&again), -1) << "the load took the file";
  }
}

TEST_F(StoreImage, ByteChangedOutsideAnEditFailsTheNextValidation) {
  fw.WriteConfig(TinyFile());
  ASSERT_EQ(fw.Load(), 0);
  uint32_t size = 0, expected = 0;
  GetImageChecksum(&size, &expected);
  uint8_t byte = 'h';
  ASSERT_TRUE(fw.Store().Seek(171));
  ASSERT_TRUE(fw.Store().Write(&byte, 1));
  uint32_t found = fw.Store().Checksum(0, size);

  fw.host.ClearTraces();
  EXPECT_EQ(fw.Load(), 6) << "the memory, not the file, is validated again";
  char trace[128];
  std::snprintf(trace, sizeof trace, "KVF checksum failure (exp: %08x, found: %08x, size: %08x)\n", expected, found,
                size);
  EXPECT_TRUE(fw.host.HasTrace(trace)) << fw.host.AllTraces();
  EXPECT_FALSE(fw.host.HasTrace("freshly loaded KVF\n"));
}

TEST_F(StoreImage, AcceptedImageChecks) {
  fw.WriteConfig(TinyFile());
  ASSERT_EQ(fw.Load(), 0);
  EXPECT_EQ(fw.Load(), 0) << "an accepted image with its pair loads again";

  uint32_t size = 0, sum = 0;
  GetImageChecksum(&size, &sum);
  SetImageChecksum(kMemory + 4, sum);
  EXPECT_EQ(fw.Load(), 6) << "stored size above the memory";

  SetImageChecksum(size, sum);
  WriteBE32(fw.Store().GetImage() + 48, 0);
  fw.host.ClearTraces();
  EXPECT_EQ(fw.Load(), 6) << "no home device";
  EXPECT_FALSE(fw.host.HasTrace("KVF checksum failure")) << "refused before the sum";
}

TEST_F(StoreImage, ChecksumWidensToWholeWords) {
  fw.WriteConfig(TinyFile());
  CKVFStore* store = fw.NewStore();
  const uint8_t bytes[12] = {1, 0, 0, 0, 2, 0, 0, 0, 0x10, 0x20, 0x30, 0x40};
  ASSERT_TRUE(store->Seek(0));
  ASSERT_TRUE(store->Write(bytes, sizeof bytes));
  ASSERT_TRUE(store->Seek(123));
  EXPECT_EQ(store->Checksum(8, 8), 0u);
  EXPECT_EQ(store->Checksum(9, 9), 0x40302010u);
  EXPECT_EQ(store->Checksum(6, 10), 2u + 0x40302010u);
  EXPECT_EQ(store->Checksum(0, 12), 3u + 0x40302010u);
  EXPECT_EQ(store->GetPosition(), 123u) << "the position stays";
  // Beyond the memory only zeros are added, and a range up to 4 GB ends at once.
  EXPECT_EQ(store->Checksum(0, 0xFFFFFFFF), store->Checksum(0, kMemory));
  EXPECT_EQ(store->Checksum(kMemory, 0xFFFFFFFF), 0u);
}

TEST_F(StoreImage, AccessIsBoundedByTheMemory) {
  fw.WriteConfig(TinyFile());
  CKVFStore* store = fw.NewStore();
  uint8_t buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_FALSE(store->Seek(kMemory));
  ASSERT_TRUE(store->Seek(kMemory - 8));
  EXPECT_FALSE(store->Read(buffer, 8));
  EXPECT_EQ(buffer[0], 0xEE) << "nothing copied";
  EXPECT_EQ(store->GetPosition(), kMemory - 8);
  EXPECT_FALSE(store->Write(buffer, 8));
  ASSERT_TRUE(store->Seek(kMemory - 9));
  EXPECT_TRUE(store->Read(buffer, 8));
  EXPECT_EQ(store->GetPosition(), kMemory - 1);
  ASSERT_TRUE(store->Seek(kMemory - 1));
  EXPECT_FALSE(store->Read(buffer, 0xFFFFFFFF)) << "no wrap";
}

TEST_F(StoreImage, MemoryIsKeptUntilAFileLoadIsRequested) {
  fw.WriteConfig(TinyFile());
  ASSERT_EQ(fw.Load(), 0);
  // An edit in memory: a changed name letter with the pair brought up to date.
  uint8_t byte = 'R';
  ASSERT_TRUE(fw.Store().Seek(171));
  ASSERT_TRUE(fw.Store().Write(&byte, 1));
  uint32_t size = 0, sum = 0;
  TakeImageChecksum(&size, &sum);
  SetImageChecksum(size, fw.Store().Checksum(0, size));

  // The file changes on disk meanwhile; a reload (clean-up, revert, game end) keeps the memory.
  auto other = Resealed(Hex(kTinyImage), 176);
  other[172] = 'X';
  fw.WriteConfig(Resealed(other, 176));
  fw.host.ClearTraces();
  ASSERT_EQ(fw.Load(), 0);
  EXPECT_TRUE(fw.host.HasTrace("\n_KVF,Rome [05/06/2024 07:08]\n")) << fw.host.AllTraces();
  EXPECT_FALSE(fw.host.HasTrace("freshly loaded KVF\n"));

  // A new file from the editor is read.
  RequestConfigurationFileLoad();
  fw.host.ClearTraces();
  ASSERT_EQ(fw.Load(), 0);
  EXPECT_TRUE(fw.host.HasTrace("\n_KVF,HXme [05/06/2024 07:08]\n")) << fw.host.AllTraces();
  EXPECT_TRUE(fw.host.HasTrace("freshly loaded KVF\n"));
}

TEST_F(StoreImage, RevertBringsBackTheFirstImage) {
  fw.WriteConfig(TinyFile());
  ASSERT_EQ(fw.Load(), 0);
  std::vector<uint8_t> accepted(fw.Store().GetImage(), fw.Store().GetImage() + 176);
  uint8_t byte = 'R';
  ASSERT_TRUE(fw.Store().Seek(171));
  ASSERT_TRUE(fw.Store().Write(&byte, 1));
  uint32_t size = 0, sum = 0;
  TakeImageChecksum(&size, &sum);
  SetImageChecksum(size, fw.Store().Checksum(0, size));
  WriteBE32(fw.Store().GetImage() + 16, 0x1234);

  fw.system->waits.clear();
  fw.Store().Revert();
  EXPECT_EQ(fw.system->waits, (std::vector<std::string>{"show low", "hide low"}));
  ASSERT_EQ(fw.Load(), 0) << "the System reloads after a revert";
  EXPECT_EQ(std::vector<uint8_t>(fw.Store().GetImage(), fw.Store().GetImage() + 176), accepted);
  EXPECT_TRUE(fw.host.HasTrace("\n_KVF,Home [05/06/2024 07:08]\n"));
}

TEST_F(StoreImage, RevertCopyIsReplacedOnlyByAFreshLoadThatAsksForIt) {
  fw.WriteConfig(TinyFile());
  ASSERT_EQ(fw.Load(), 0);
  auto other = Hex(kTinyImage);
  other[172] = 'X';
  RequestConfigurationFileLoad();
  fw.WriteConfig(Resealed(other, 176));
  ASSERT_EQ(fw.Load(), 0);
  fw.Store().Revert();
  ASSERT_EQ(fw.Load(), 0);
  EXPECT_EQ(fw.Store().GetImage()[172], 'o') << "the first image is still the revert copy";

  other[67] = 1;  // system flag bit 0: this configuration replaces the revert copy
  RequestConfigurationFileLoad();
  fw.WriteConfig(Resealed(other, 176));
  ASSERT_EQ(fw.Load(), 0);
  fw.Store().Revert();
  ASSERT_EQ(fw.Load(), 0);
  EXPECT_EQ(fw.Store().GetImage()[172], 'X');
}

TEST_F(StoreImage, SaveWritesAFileThatLoadsAgain) {
  fw.WriteConfig(TinyFile());
  ASSERT_EQ(fw.Load(), 0);
  fw.Store().Save();
  std::vector<uint8_t> saved = ReadFileBytes(fw.ConfigPath());
  ASSERT_EQ(saved.size(), 178u);
  EXPECT_EQ(ReadBE32(&saved[40]), 176u);
  EXPECT_EQ(ReadBE32(&saved[16]), 0u);
  EXPECT_EQ(ReadBE16(&saved[176]), Crc16(saved.data(), 176));
  EXPECT_EQ(ReadBE32(fw.Store().GetImage() + 40), 0xFFFFFFFFu) << "the memory stays accepted";
  EXPECT_EQ(GetActivityCount(), 0) << "the stay-awake hold is released";

  // An odd size after edits is written even, with a pad byte.
  uint32_t size = 0, sum = 0;
  TakeImageChecksum(&size, &sum);
  uint8_t extra = 0x77;
  ASSERT_TRUE(fw.Store().Seek(176));
  ASSERT_TRUE(fw.Store().Write(&extra, 1));
  SetImageChecksum(177, fw.Store().Checksum(0, 177));
  fw.Store().Save();
  saved = ReadFileBytes(fw.ConfigPath());
  ASSERT_EQ(saved.size(), 180u);
  EXPECT_EQ(ReadBE32(&saved[40]), 178u);
  EXPECT_EQ(saved[176], 0x77);
  EXPECT_EQ(saved[177], 0x00);
  EXPECT_EQ(ReadBE16(&saved[178]), Crc16(saved.data(), 178));
  for (const auto& entry : std::filesystem::directory_iterator(fw.dir.path())) {
    EXPECT_EQ(entry.path().filename(), "config.kvf") << "no temporary file left";
  }

  RequestConfigurationFileLoad();
  fw.host.ClearTraces();
  EXPECT_EQ(fw.Load(), 0);
  EXPECT_TRUE(fw.host.HasTrace("freshly loaded KVF\n"));
}

TEST_F(StoreImage, SaveWritesNothingForAPairThatDoesNotMatch) {
  fw.WriteConfig(TinyFile());
  ASSERT_EQ(fw.Load(), 0);
  uint32_t size = 0, sum = 0;
  GetImageChecksum(&size, &sum);
  SetImageChecksum(size, sum + 1);
  fw.Store().Save();
  EXPECT_EQ(ReadFileBytes(fw.ConfigPath()), TinyFile());

  // A file that cannot be created is skipped.
  SetImageChecksum(size, sum);
  fw.host.Services().SetConfigPath(fw.dir.File("missing/config.kvf"), false);
  fw.Store().Save();
  EXPECT_FALSE(std::filesystem::exists(fw.dir.File("missing")));
}

// A configuration this user may not write is not replaced by the save: one its owner marked
// read-only, and another user's file in a folder anyone may write, saved by a second user. The save
// fails with the reason (the program's "changes could not be saved" box shows it) and the file keeps
// its bytes and its owner.
TEST_F(StoreImage, SaveRefusesAFileThisUserMayNotWrite) {
  fw.WriteConfig(TinyFile());
  ASSERT_EQ(fw.Load(), 0);
  uint32_t size = 0, sum = 0;
  TakeImageChecksum(&size, &sum);
  uint8_t extra = 0x77;
  ASSERT_TRUE(fw.Store().Seek(176));
  ASSERT_TRUE(fw.Store().Write(&extra, 1));
  SetImageChecksum(177, fw.Store().Checksum(0, 177));
  const std::string path = fw.ConfigPath();
  const std::string readOnly = "cannot write " + path + ": the file is read-only";

  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  std::string error;
  EXPECT_FALSE(fw.Store().Save(&error));
  EXPECT_EQ(error, readOnly);
  EXPECT_EQ(ReadFileBytes(path), TinyFile());

  KESTRO_ROWS_NEEDING_ROOT("the row of another user's save");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(fw.dir.path().c_str(), 0777), 0);
  const std::optional<std::string> said = RunAsOtherUser([&] {
    std::string why;
    return fw.Store().Save(&why) ? std::string("saved") : why;
  });
  EXPECT_EQ(said.value_or("the other user's save did not run"), readOnly);
  EXPECT_EQ(ReadFileBytes(path), TinyFile());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u) << "the file changed hands";
}

TEST_F(StoreImage, LowMemoryBelow2560FreeBytes) {
  fw.WriteConfig(TinyFile());
  ASSERT_EQ(fw.Load(), 0);
  uint32_t size = 0, sum = 0;
  GetImageChecksum(&size, &sum);
  SetImageChecksum(kMemory - 2560, sum);
  EXPECT_FALSE(fw.Store().IsLowOnMemory());
  SetImageChecksum(kMemory - 2559, sum);
  EXPECT_TRUE(fw.Store().IsLowOnMemory());
  SetImageChecksum(0xFFFFFFFF, 0xFFFFFFFF);  // an edit is open
  EXPECT_EQ(fw.Store().GetUsedMemory(), 0u);
}

// The configuration file is read only when it is a regular file: a FIFO (whose open would block the
// remote for good) and a device cannot be opened (error 1).
TEST_F(StoreImage, OnlyARegularFileIsLoaded) {
  ASSERT_EQ(::mkfifo(fw.dir.File("fifo.kvf").c_str(), 0600), 0);
  for (const std::string& path : {fw.dir.File("fifo.kvf"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    fw.host.Services().SetConfigPath(path, false);
    RequestConfigurationFileLoad();
    EXPECT_EQ(fw.Load(), CKVFStore::kErrorCannotOpen);
  }
}

}  // namespace
}  // namespace kestro::test
