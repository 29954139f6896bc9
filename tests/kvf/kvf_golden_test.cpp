// The golden files: the rich configuration written in each format equals the hand-worked layout,
// and reading a golden file and writing it again gives the same bytes.

#include <gtest/gtest.h>

#include "kestro/common/crc16.h"
#include "kvf/kvf_rich.h"
#include "support/test_support.h"

namespace kestro::test {
namespace {

// Holds the writer and the reader to fixture files byte for byte, once for each Golden value. One
// test builds the rich configuration and writes it; the other reads the fixture and writes what it
// got. The row chooses the host's model and formatId the format, and the two are separate because
// one model can serve several formats.
struct Golden {
  uint32_t formatId;
  int row;
  const char* file;
};

// GoogleTest prints a parameter through this operator; without it, a failure would show the struct
// as raw bytes.
std::ostream& operator<<(std::ostream& os, const Golden& g) { return os << g.file; }

class KvfGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(KvfGolden, WriterProducesTheHandWorkedFile) {
  const Golden& g = GetParam();
  const std::vector<uint8_t> expected = ReadFileBytes(Fixture(std::string("kvf/") + g.file));
  KvfHost host(g.row);
  RichConfig config;
  BuildRich(host, g.formatId, &config);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(WriteConfig(host, RichWriteOptions(host, g.formatId), &bytes), kKVFOk);
  // Comparing dumps as text lets a failure show where the files differ in readable form.
  EXPECT_EQ(HexDump(bytes), HexDump(expected));
}

TEST_P(KvfGolden, ReadingAndWritingAgainReproducesTheFile) {
  const Golden& g = GetParam();
  const std::vector<uint8_t> expected = ReadFileBytes(Fixture(std::string("kvf/") + g.file));
  // Checks the fixture itself first: its last two bytes are the big-endian CRC-16 of everything
  // before them, so a damaged file is told apart from a reader failure.
  ASSERT_EQ(BE16At(expected, expected.size() - 2), Crc16(expected.data(), expected.size() - 2));

  KvfHost host(g.row);
  RichConfig templateSource;  // only for the macro template panel, which this write takes from the application
  BuildRich(host, g.formatId, &templateSource);
  // Takes the built groups out of the host again, so that the groups written below can come only
  // from the fixture.
  host.Open({}, {}, {});
  // A format id that no model declares is read by its codec; the container refuses it.
  const bool declared = host.context.ModelTable().FindModelRowByFormatId(g.formatId) > 0;
  if (!declared) {
    EXPECT_EQ(ReadConfig(expected).result, kKVFBadRecord);
  }
  ReadResult r = declared ? ReadConfig(expected) : ReadWithCodec(g.formatId, expected);
  ASSERT_EQ(r.result, kKVFOk);
  host.Open(r.groups.section[0], r.groups.section[1], r.groups.section[2]);
  // The groups alone do not reproduce the file: version, protection and the other flags come back
  // in ReadResult and must be copied over, while the capabilities come from the model.
  WriteOptions options;
  options.formatId = g.formatId;
  options.capability = host.context.TargetOrCurrentModel().capabilities;
  options.version = r.version;
  options.writeProtected = r.writeProtected;
  options.homeWriteProtected = r.homeWriteProtected;
  options.factoryDefault = r.factoryDefault;
  options.extraFlag = r.extraFlag;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(WriteConfig(host, options, &bytes), kKVFOk);
  EXPECT_EQ(HexDump(bytes), HexDump(expected));
}

// Velmar stands here twice, with 0x60001 and 0x60401, so its row alone could not tell which format
// to write.
INSTANTIATE_TEST_SUITE_P(Formats, KvfGolden,
                         ::testing::Values(Golden{1, kRowRedidur, "rich_1.kvf"},
                                           Golden{0x20001, kRowQuorin, "rich_20001.kvf"},
                                           Golden{0x80001, kRowFarvelOld, "rich_80001.kvf"},
                                           Golden{0xA01, kRowBrisel, "rich_a01.kvf"},
                                           Golden{0xB01, kRowGantor, "rich_b01.kvf"},
                                           Golden{0x60001, kRowVelmar, "rich_60001.kvf"},
                                           Golden{0x60401, kRowVelmar, "rich_60401.kvf"},
                                           Golden{0x60201, kRowYondel, "rich_60201.kvf"},
                                           Golden{0x60301, kRowZandor, "rich_60301.kvf"}),
                         [](const ::testing::TestParamInfo<Golden>& p) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, which rules out the file names with their dots. 0x20001
                           // becomes F20001, and the longest result, F with eight hex digits, fits
                           // easily.
                           char name[32];
                           std::snprintf(name, sizeof name, "F%X", p.param.formatId);
                           return std::string(name);
                         });

}  // namespace
}  // namespace kestro::test
