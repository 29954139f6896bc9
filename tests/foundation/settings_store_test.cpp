#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "kestro/platform/atomic_file.h"
#include "kestro/platform/profile_file.h"
#include "kestro/platform/settings_store.h"
#include "support/refused_inputs.h"
#include "support/test_support.h"

namespace kestro::platform {
namespace {

const char kKey[] = "Software\\Valdane Electronics N.V.\\KestroEdit\\4.0.12\\Settings";

TEST(SettingsStore, RootFollowsXdgConfigHome) {
  test::TempDir dir;
  test::ScopedEnv env("XDG_CONFIG_HOME", dir.path());
  FileSettingsStore store;
  EXPECT_EQ(store.root(), dir.path() + "/kestro");
  EXPECT_EQ(store.KeyFile(kKey),
            dir.path() + "/kestro/Software/Valdane Electronics N.V./KestroEdit/4.0.12/Settings.key");
}

TEST(SettingsStore, MissingKeyIsReportedAndNeverCreatedByWrites) {
  test::TempDir dir;
  FileSettingsStore store(dir.path());
  EXPECT_FALSE(store.KeyExists(kKey));
  EXPECT_FALSE(store.SetDword(kKey, "Delay", 5));
  EXPECT_FALSE(store.KeyExists(kKey));
  EXPECT_FALSE(store.GetDword(kKey, "Delay").has_value());
}

int g_lockError = 0;
int RefusedLock(int, int) {
  errno = g_lockError;
  return -1;
}

// The settings folder on a file system that gives no locks (an NFS home without its lock service):
// a value is set all the same and the key's folder holds the key's file alone. A lock that fails for
// another reason fails the write with that reason, and the key and its folder stay as they were.
TEST(SettingsStore, AValueIsSetWhereTheFileSystemGivesNoLocks) {
  struct Restore {
    ~Restore() { SetLockCallForTests(nullptr); }
  } restore;
  SetLockCallForTests(RefusedLock);
  for (int error : {ENOLCK, EOPNOTSUPP, EIO}) {
    SCOPED_TRACE(std::strerror(error));
    g_lockError = error;
    test::TempDir dir;
    FileSettingsStore store(dir.path());
    SetLockCallForTests(nullptr);
    ASSERT_TRUE(store.CreateKey("A\\B"));
    ASSERT_TRUE(store.SetDword("A\\B", "Keep", 1));
    SetLockCallForTests(RefusedLock);
    const std::string file = store.KeyFile("A\\B");
    const std::vector<uint8_t> before = test::ReadFileBytes(file);
    std::string why;
    const bool set = store.Set("A\\B", "Port", SettingValue::String("/dev/ttyS0"), &why);
    if (error == EIO) {
      EXPECT_FALSE(set);
      EXPECT_EQ(why, "cannot create a temporary file beside " + file + ": " + std::strerror(EIO));
      EXPECT_EQ(test::ReadFileBytes(file), before);
    } else {
      EXPECT_TRUE(set) << why;
      EXPECT_EQ(store.GetString("A\\B", "Port").value_or("(none)"), "/dev/ttyS0");
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(file.substr(0, file.find_last_of('/')))) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".B.key.lock", "B.key"})) << "the key's file and its lock file";
  }
}

TEST(SettingsStore, ValuesKeepNamesTypesAndContentAcrossInstances) {
  test::TempDir dir;
  {
    FileSettingsStore store(dir.path());
    ASSERT_TRUE(store.CreateKey(kKey));
    EXPECT_TRUE(store.SetDword(kKey, "GridH0", 0xFFFFFFFF));
    EXPECT_TRUE(store.SetString(kKey, "HelpLocation", "C:\\help\\kestro.hlp\twith tab\nand line"));
    EXPECT_TRUE(store.SetBinary(kKey, "Font1", {0x00, 0xFF, 0x10}));
    EXPECT_TRUE(store.SetString(kKey, "name with = and \\", ""));
  }
  FileSettingsStore store(dir.path());
  EXPECT_EQ(store.GetDword(kKey, "GridH0"), 0xFFFFFFFFu);
  EXPECT_EQ(store.GetString(kKey, "HelpLocation"), "C:\\help\\kestro.hlp\twith tab\nand line");
  EXPECT_EQ(store.GetBinary(kKey, "Font1"), (std::vector<uint8_t>{0x00, 0xFF, 0x10}));
  EXPECT_EQ(store.GetString(kKey, "name with = and \\"), "");
  // A value of another type does not read as this one.
  EXPECT_FALSE(store.GetString(kKey, "GridH0").has_value());
  EXPECT_TRUE(store.Delete(kKey, "GridH0"));
  EXPECT_FALSE(store.Get(kKey, "GridH0").has_value());
}

TEST(SettingsStore, InstallWritesOnlyMissingValues) {
  test::TempDir dir;
  FileSettingsStore store(dir.path());
  ASSERT_TRUE(store.CreateKey(kKey));
  ASSERT_TRUE(store.SetDword(kKey, "Delay", 7));
  ASSERT_TRUE(store.Install(kKey, {{"Delay", SettingValue::Dword(1)}, {"Update", SettingValue::Dword(0)}}));
  EXPECT_EQ(store.GetDword(kKey, "Delay"), 7u);
  EXPECT_EQ(store.GetDword(kKey, "Update"), 0u);
}

TEST(SettingsStore, KeyPartsCannotLeaveTheRoot) {
  test::TempDir dir;
  FileSettingsStore store(dir.path() + "/root");
  EXPECT_TRUE(store.CreateKey("..\\..\\x/y\\.hidden"));
  const std::string file = store.KeyFile("..\\..\\x/y\\.hidden");
  EXPECT_EQ(file.rfind(dir.path() + "/root/", 0), 0u) << file;
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  EXPECT_EQ(store.KeyFile(""), "");
  EXPECT_EQ(store.KeyFile("a\\\\b"), "");
  EXPECT_FALSE(store.CreateKey("a\\"));
}

TEST(SettingsStore, DamagedLinesLoseOnlyThemselves) {
  std::vector<std::string> unread;
  const auto v = ParseSettingValues("A\tdword\t12\nB\tdword\tx12\ngarbage\n\nC\thex\t0g\nD\tsz\tok\nE\tqq\t1\n", &unread);
  EXPECT_EQ(unread, (std::vector<std::string>{"B\tdword\tx12", "garbage", "C\thex\t0g", "E\tqq\t1"}));
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v.at("A"), SettingValue::Dword(12));
  EXPECT_EQ(v.at("D"), SettingValue::String("ok"));
}

TEST(SettingsStore, DefaultsFileParsesAndReportsItsErrors) {
  std::map<std::string, SettingValues> keys;
  std::string error;
  ASSERT_TRUE(ParseSettingsDefaults("# editor\n[A\\B]\nDelay = dword:0x10\nHelp = sz:a b\n\n[C]\nBin = hex:0aff\n",
                                    &keys, &error)) << error;
  EXPECT_EQ(keys["A\\B"]["Delay"], SettingValue::Dword(16));
  EXPECT_EQ(keys["A\\B"]["Help"], SettingValue::String("a b"));
  EXPECT_EQ(keys["C"]["Bin"], SettingValue::Binary({0x0a, 0xff}));
  EXPECT_FALSE(ParseSettingsDefaults("X = dword:1\n", &keys, &error));
  EXPECT_EQ(error, "line 1: value outside a key");
  EXPECT_FALSE(ParseSettingsDefaults("[K]\nX = dword:-1\n", &keys, &error));
  EXPECT_EQ(error, "line 2: bad value for X");
}

// A key file over the bound (sparse: a byte over it, and 4 GiB) is refused before any of it is read:
// reads find nothing, a write leaves the file as it is, and the reason names the file, in the store
// and from the command-line tool.
TEST(SettingsStore, AKeyFileOverItsBoundIsRefusedAtOnceNamingIt) {
  const std::string tool = std::string(KESTRO_BINARY_DIR) + "/platform/kestro-settings";
  test::TempDir dir;
  test::ScopedEnv config("XDG_CONFIG_HOME", dir.path());
  FileSettingsStore store;
  ASSERT_TRUE(store.CreateKey("A\\B"));
  const std::string file = store.KeyFile("A\\B");
  const std::string kept = "Keep\tdword\t1\n";
  for (const uint64_t size : {uint64_t{1024 * 1024 + 1}, uint64_t{4} << 30}) {
    SCOPED_TRACE(size);
    test::WriteFileBytes(file, std::vector<uint8_t>(kept.begin(), kept.end()));
    ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(size)), 0);
    std::string error;
    EXPECT_FALSE(store.ReadKey("A\\B", &error).has_value());
    EXPECT_EQ(error, file + ": larger than 1048576 bytes");
    EXPECT_FALSE(store.GetDword("A\\B", "Keep").has_value());
    EXPECT_FALSE(store.SetDword("A\\B", "Keep", 2));
    EXPECT_EQ(std::filesystem::file_size(file), size);
    std::string out;
    EXPECT_EQ(test::RunProgram({"sh", "-c", "\"$0\" list 'A\\B' 2>&1", tool}, "", &out), 1);
    EXPECT_EQ(out, "kestro-settings: " + file + ": larger than 1048576 bytes\n");
  }
  // At the bound it is read: the value, then empty lines up to 1 MiB.
  std::vector<uint8_t> full(kept.begin(), kept.end());
  full.resize(1024 * 1024, '\n');
  test::WriteFileBytes(file, full);
  EXPECT_EQ(store.GetDword("A\\B", "Keep"), 1u);
}

// Two programs setting values of one key at once (each 200 values of its own) lose none: each
// holds the key from its read to its write.
TEST(SettingsStore, TwoWritersOfOneKeyAtOnceKeepEveryValue) {
  test::TempDir dir;
  FileSettingsStore store(dir.path());
  ASSERT_TRUE(store.CreateKey(kKey));
  ASSERT_TRUE(test::InTwoProcesses(200, [&](int which, int n) {
    return FileSettingsStore(dir.path()).SetDword(kKey, (which ? "B" : "A") + std::to_string(n), static_cast<uint32_t>(n));
  }));
  std::vector<std::string> lost;
  for (int n = 0; n < 200; ++n) {
    for (const std::string name : {"A", "B"}) {
      if (store.GetDword(kKey, name + std::to_string(n)) != static_cast<uint32_t>(n)) lost.push_back(name + std::to_string(n));
    }
  }
  EXPECT_EQ(lost.size(), 0u) << "values lost, the first: " << (lost.empty() ? "" : lost[0]);
}

// The install step refuses a key its defaults would make larger than a key is read (1 MiB) before it
// makes the key's file, and says why, in the store and from the tool.
TEST(SettingsStore, AKeyTooLargeForItsReadersIsNotMade) {
  const std::string tool = std::string(KESTRO_BINARY_DIR) + "/platform/kestro-settings";
  test::TempDir dir;
  test::ScopedEnv config("XDG_CONFIG_HOME", dir.path());
  FileSettingsStore store;
  const SettingValues large = {{"Big", SettingValue::String(std::string(1024 * 1024, 'x'))}};
  std::string error;
  EXPECT_FALSE(store.Install("A\\B", large, &error));
  EXPECT_EQ(error, "the key would be larger than 1048576 bytes; nothing was changed");
  EXPECT_FALSE(std::filesystem::exists(store.KeyFile("A\\B")));
  const std::string defaults = "[A\\C]\nBig = sz:" + std::string(1024 * 1024, 'x') + "\n";
  test::WriteFileBytes(dir.File("big.defaults"), std::vector<uint8_t>(defaults.begin(), defaults.end()));
  std::string out;
  EXPECT_EQ(test::RunProgram({"sh", "-c", "\"$0\" install \"$1\" 2>&1", tool, dir.File("big.defaults")}, "", &out), 1);
  EXPECT_EQ(out, "kestro-settings: cannot create key A\\C under " + dir.path() +
                     "/kestro: the key would be larger than 1048576 bytes; nothing was changed\n");
  EXPECT_FALSE(std::filesystem::exists(store.KeyFile("A\\C")));
}

// A program whose key file or profile is there but cannot be read at all (a FIFO, a file over its
// bound) says why and says to move it away before the install step's lines.
TEST(SettingsStore, AStartUpMessageOfAnUnreadableFileSaysWhyAndToMoveItAway) {
  test::TempDir dir;
  const std::string root = dir.File("kestro");
  FileSettingsStore store(root);
  ASSERT_TRUE(store.CreateKey("A\\B"));
  const std::string key = store.KeyFile("A\\B");
  const std::string profile = root + "/kestro.ini";
  const std::string tool = "/opt/k/bin/kestro-settings", folder = "/opt/k/share/kestro/settings/";
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "over the bound");
    for (const std::string& file : {key, profile}) {
      std::filesystem::remove(file);
      if (fifo) {
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
      } else {
        test::WriteFileBytes(file, {'x'});
        ASSERT_EQ(::truncate(file.c_str(), 1024 * 1024 + 1), 0);
      }
    }
    const std::string why = fifo ? ": not a regular file" : ": larger than 1048576 bytes";
    EXPECT_EQ(MissingSettingsKeyText("prog", "A\\B", root, "/opt/k/bin"),
              "prog: cannot open the settings key A\\B under " + root + ": " + key + why +
                  "\nSettings are per user. Move the file away, then make this user's settings with\n  mv -- " + key +
                  " " + key + ".unused\n  " + tool + " install " + folder + "*.defaults\n  " + tool +
                  " install-profile " + folder + "*.ini\n");
    EXPECT_EQ(MissingProfileText("prog", profile, "/opt/k/bin"),
              "prog: no usable font in the profile " + profile + ": " + profile + why +
                  "\nSettings are per user. Move the file away, then make this user's profile with\n  mv -- " +
                  profile + " " + profile + ".unused\n  " + tool + " install-profile " + folder + "*.ini\n");
  }
}

TEST(SettingsStore, MemoryStoreBehavesLikeTheFileStore) {
  MemorySettingsStore store;
  EXPECT_FALSE(store.SetDword("K", "v", 1));
  store.CreateKey("K");
  EXPECT_TRUE(store.SetDword("K", "v", 1));
  EXPECT_EQ(store.GetDword("K", "v"), 1u);
}

// The command-line tool: its help on standard output, and a bad value that says which types it takes.
TEST(SettingsTool, HelpAndBadValues) {
  const std::string tool = std::string(KESTRO_BINARY_DIR) + "/platform/kestro-settings";
  std::string out;
  ASSERT_EQ(test::RunProgram({tool, "--help"}, "", &out), 0);
  for (const char* text : {"usage: kestro-settings", "set KEY NAME TYPE:VALUE", "KEY is a key path", "\\Settings",
                           "  sz ", "  dword ", "  hex "}) {
    EXPECT_NE(out.find(text), std::string::npos) << text;
  }
  test::TempDir dir;
  test::ScopedEnv config("XDG_CONFIG_HOME", dir.path());
  for (const char* value : {"dword:-1", "dword:4294967296", "hex:abc", "word:1"}) {
    SCOPED_TRACE(value);
    out.clear();
    EXPECT_EQ(test::RunProgram({"sh", "-c", "\"$0\" set 'A\\B' X \"$1\" 2>&1", tool, value}, "", &out), 1);
    EXPECT_NE(out.find(std::string("bad value: ") + value), std::string::npos) << out;
    EXPECT_NE(out.find("sz:TEXT, dword:NUMBER"), std::string::npos) << out;
    EXPECT_NE(out.find("hex:BYTES"), std::string::npos) << out;
  }
  EXPECT_EQ(test::RunProgram({tool}, "", &out), 2) << "no command: the usage, as an error";
}

// remove-profile says which of the two it met: a profile file that is not there, or one without the entry;
// neither makes a file.
TEST(SettingsTool, RemoveProfileSaysWhetherTheFileOrTheEntryIsMissing) {
  const std::string tool = std::string(KESTRO_BINARY_DIR) + "/platform/kestro-settings";
  test::TempDir dir;
  test::ScopedEnv config("XDG_CONFIG_HOME", dir.path());
  const std::string file = FileSettingsStore::DefaultRoot() + "/nothere.ini";
  std::string out;
  EXPECT_EQ(test::RunProgram({"sh", "-c", "\"$0\" remove-profile nothere.ini fonts 1 2>&1", tool}, "", &out), 1);
  EXPECT_EQ(out, "kestro-settings: " + file + " does not exist: there is no entry to remove\n");
  EXPECT_FALSE(std::filesystem::exists(file));
  std::filesystem::create_directories(FileSettingsStore::DefaultRoot());
  const std::string text = "[fonts]\n2=Arial\n";
  test::WriteFileBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
  out.clear();
  EXPECT_EQ(test::RunProgram({"sh", "-c", "\"$0\" remove-profile nothere.ini fonts 1 2>&1", tool}, "", &out), 1);
  EXPECT_EQ(out, "kestro-settings: no entry 1 in [fonts] of " + file + "\n");
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A key file holding a large text value and "Keep", such that one more value "Ports" of
// "/dev/ttyS0" makes it 1 MiB and `over` bytes: the key's values as the tool writes them.
std::string FullKey(size_t over) {
  const std::string tail = "Keep\tdword\t1\n";
  const std::string added = "Ports\tsz\t/dev/ttyS0\n";
  const size_t text = 1048576 + over - tail.size() - added.size() - std::string("Big\tsz\t\n").size();
  return "Big\tsz\t" + std::string(text, 'a') + "\n" + tail;
}

// "set" stores the one name and TYPE:VALUE it is given, or nothing: a line break in either cannot add
// another value or change the type, a name a defaults file could not hold is refused as the name, and
// the key file keeps its bytes after every refusal.
TEST(SettingsTool, SetStoresTheOneValueGivenOrNothing) {
  const std::string tool = std::string(KESTRO_BINARY_DIR) + "/platform/kestro-settings";
  const std::string kept = "Keep\tdword\t1\n";
  const std::string kTypesNamed = "(give sz:TEXT, dword:NUMBER";
  const struct Case {
    const char* name;
    const char* value;
    int status;
    std::string message;  // what standard error begins with; "" for none
    std::string file;     // the key file's bytes afterwards
    std::string start;    // the key file's bytes before, when not as installed
  } cases[] = {
      {"Ports", "sz:/dev/ttyS0", 0, "", kept + "Ports\tsz\t/dev/ttyS0\n", ""},
      {"Ports", "sz:/dev/ttyS0\nAAA = dword:7", 1, "kestro-settings: bad value: sz:/dev/ttyS0\\nAAA = dword:7 (a value holds no line break", kept, ""},
      {"Ports", "sz:/dev/ttyS0\r", 1, "kestro-settings: bad value: sz:/dev/ttyS0\\r (a value holds no line break", kept, ""},
      {"Na=me", "sz:x", 1, "kestro-settings: bad name: Na=me (", kept, ""},
      {"Na\nme", "sz:x", 1, "kestro-settings: bad name: Na\\nme (", kept, ""},
      {"Na\rme", "sz:x", 1, "kestro-settings: bad name: Na\\rme (", kept, ""},
      {"[Other]", "sz:x", 1, "kestro-settings: bad name: [Other] (", kept, ""},
      {"", "sz:x", 1, "kestro-settings: bad name:  (", kept, ""},
      {"Ports", "dword:7x", 1, "kestro-settings: bad value: dword:7x " + kTypesNamed, kept, ""},
      // The text after sz: is stored as typed: a backslash stays a backslash (the file escapes it).
      // Lines the store cannot read (a comment, a type it does not know) stay, ahead of the values.
      {"Ports", "sz:/dev/ttyS0", 0, "", "# by hand\nOdd\tfloat\t1.5\n" + kept + "Ports\tsz\t/dev/ttyS0\n",
       "# by hand\n" + kept + "Odd\tfloat\t1.5\n"},
      {"Ports", "sz:C:\\temp", 0, "", kept + "Ports\tsz\tC:\\\\temp\n", ""},
      {"Ports", "sz:a\\nb", 0, "", kept + "Ports\tsz\ta\\\\nb\n", ""},
      {"Ports", "sz:a\\\\b", 0, "", kept + "Ports\tsz\ta\\\\\\\\b\n", ""},
      // A key is written only as large as it is read again (1 MiB): one byte more is refused, and
      // the key file keeps its bytes.
      {"Ports", "sz:/dev/ttyS0", 0, "", FullKey(0) + "Ports\tsz\t/dev/ttyS0\n", FullKey(0)},
      {"Ports", "sz:/dev/ttyS0", 1,
       "kestro-settings: the key would be larger than 1048576 bytes; nothing was changed", FullKey(1), FullKey(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.value);
    test::TempDir dir;
    test::ScopedEnv config("XDG_CONFIG_HOME", dir.path());
    const std::string defaults = "[A\\B]\nKeep = dword:1\n";
    test::WriteFileBytes(dir.File("key.defaults"), std::vector<uint8_t>(defaults.begin(), defaults.end()));
    std::string out;
    ASSERT_EQ(test::RunProgram({tool, "install", dir.File("key.defaults")}, "", &out), 0);
    const std::string file = FileSettingsStore().KeyFile("A\\B");
    ASSERT_EQ(Text(test::ReadFileBytes(file)), kept);
    if (!c.start.empty()) test::WriteFileBytes(file, std::vector<uint8_t>(c.start.begin(), c.start.end()));
    std::string err;
    EXPECT_EQ(test::RunProgram({"sh", "-c", "\"$0\" set 'A\\B' \"$1\" \"$2\" 2>&1", tool, c.name, c.value}, "", &err),
              c.status);
    if (c.message.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    }
    EXPECT_EQ(Text(test::ReadFileBytes(file)), c.file);
    const std::string value = c.value;
    if (c.status == 0 && value.rfind("sz:", 0) == 0) {
      EXPECT_EQ(FileSettingsStore().GetString("A\\B", c.name).value_or("(none)"), value.substr(3))
          << "read back as typed";
    }
  }
}

// dword values are decimal unless written with 0x, in the tool and in the files alike: a leading 0
// makes no octal number.
TEST(SettingsTool, DwordValuesAreDecimalUnlessHex) {
  const std::string tool = std::string(KESTRO_BINARY_DIR) + "/platform/kestro-settings";
  const struct Case {
    const char* text;
    bool taken;
    uint32_t number;
  } cases[] = {
      {"010", true, 10}, {"08", true, 8},   {"0", true, 0},          {"4294967295", true, 0xFFFFFFFFu},
      {"0x10", true, 16}, {"0X1f", true, 31}, {"0xffffffff", true, 0xFFFFFFFFu},
      {"0x", false, 0},  {"0x1g", false, 0}, {"+1", false, 0},        {" 1", false, 0},
      {"-0", false, 0},  {"4294967296", false, 0}, {"0x100000000", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SettingValue v;
    EXPECT_EQ(ParseSettingArgument(std::string("dword:") + c.text, &v), c.taken);
    if (c.taken) {
      EXPECT_EQ(v, SettingValue::Dword(c.number));
    }
    std::map<std::string, SettingValues> keys;
    std::string error;
    EXPECT_EQ(ParseSettingsDefaults(std::string("[K]\nX = dword:") + c.text + "\n", &keys, &error), c.taken);
    if (c.taken) {
      EXPECT_EQ(keys["K"]["X"], SettingValue::Dword(c.number));
    }
  }
  // Through the tool, into the key file.
  test::TempDir dir;
  test::ScopedEnv config("XDG_CONFIG_HOME", dir.path());
  ASSERT_TRUE(FileSettingsStore().CreateKey("A\\B"));
  std::string out;
  EXPECT_EQ(test::RunProgram({tool, "set", "A\\B", "Delay", "dword:010"}, "", &out), 0);
  EXPECT_EQ(test::RunProgram({tool, "set", "A\\B", "Wait", "dword:08"}, "", &out), 0);
  EXPECT_EQ(Text(test::ReadFileBytes(FileSettingsStore().KeyFile("A\\B"))), "Delay\tdword\t10\nWait\tdword\t8\n");
}

// get and list print values as stored, the text of an sz value as set took it; set and remove on a
// key that does not exist say so and how keys are made, creating nothing; remove takes one value
// away, and install puts its default back.
TEST(SettingsTool, ValuesAsStoredMissingKeysAndRemove) {
  const std::string tool = std::string(KESTRO_BINARY_DIR) + "/platform/kestro-settings";
  test::TempDir dir;
  test::ScopedEnv config("XDG_CONFIG_HOME", dir.path());
  const std::string defaults = "[A\\B]\nFont0 = sz:DejaVu Sans,7,1\nDelay = dword:100\n";
  test::WriteFileBytes(dir.File("key.defaults"), std::vector<uint8_t>(defaults.begin(), defaults.end()));
  std::string out;
  ASSERT_EQ(test::RunProgram({tool, "install", dir.File("key.defaults")}, "", &out), 0);
  ASSERT_EQ(test::RunProgram({tool, "set", "A\\B", "Path", "sz:C:\\temp\\new"}, "", &out), 0);
  ASSERT_EQ(test::RunProgram({tool, "set", "A\\B", "Blob", "hex:0aff"}, "", &out), 0);
  out.clear();
  EXPECT_EQ(test::RunProgram({tool, "get", "A\\B", "Path"}, "", &out), 0);
  EXPECT_EQ(out, "Path\tsz\tC:\\temp\\new\n");
  out.clear();
  EXPECT_EQ(test::RunProgram({tool, "list", "A\\B"}, "", &out), 0);
  EXPECT_EQ(out, "Blob\thex\t0aff\nDelay\tdword\t100\nFont0\tsz\tDejaVu Sans,7,1\nPath\tsz\tC:\\temp\\new\n");

  // An empty Font0 is a value like any other: install keeps it; remove and install put it back.
  ASSERT_EQ(test::RunProgram({tool, "set", "A\\B", "Font0", "sz:"}, "", &out), 0);
  ASSERT_EQ(test::RunProgram({tool, "install", dir.File("key.defaults")}, "", &out), 0);
  EXPECT_EQ(FileSettingsStore().GetString("A\\B", "Font0"), "");
  out.clear();
  EXPECT_EQ(test::RunProgram({"sh", "-c", "\"$0\" remove 'A\\B' Font0 2>&1", tool}, "", &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_FALSE(FileSettingsStore().Get("A\\B", "Font0").has_value());
  EXPECT_EQ(FileSettingsStore().GetString("A\\B", "Path"), "C:\\temp\\new") << "the other values stay";
  ASSERT_EQ(test::RunProgram({tool, "install", dir.File("key.defaults")}, "", &out), 0);
  EXPECT_EQ(FileSettingsStore().GetString("A\\B", "Font0"), "DejaVu Sans,7,1");
  out.clear();
  EXPECT_EQ(test::RunProgram({"sh", "-c", "\"$0\" remove 'A\\B' Nothing 2>&1", tool}, "", &out), 1);
  EXPECT_EQ(out, "kestro-settings: no value Nothing in key A\\B\n");

  // A key that does not exist.
  const std::string missing = "kestro-settings: the key A\\C does not exist under " + dir.path() +
                              "/kestro (keys are made by kestro-settings install FILE.defaults)\n";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"set", "A\\C", "Ports", "sz:/dev/ttyS0"}, {"remove", "A\\C", "Ports"}, {"get", "A\\C", "Ports"},
           {"list", "A\\C"}}) {
    SCOPED_TRACE(args[0]);
    std::vector<std::string> command = {"sh", "-c", "\"$0\" \"$@\" 2>&1", tool};
    command.insert(command.end(), args.begin(), args.end());
    out.clear();
    EXPECT_EQ(test::RunProgram(command, "", &out), 1);
    EXPECT_EQ(out, missing);
    EXPECT_FALSE(std::filesystem::exists(FileSettingsStore().KeyFile("A\\C")));
  }
  // The help tells both.
  out.clear();
  ASSERT_EQ(test::RunProgram({tool, "--help"}, "", &out), 0);
  for (const char* text : {"remove KEY NAME", "as stored", "decimal", "remove KEY Font0 && kestro-settings install"})
    EXPECT_NE(out.find(text), std::string::npos) << text;
}

// The files the tool is given are opened only as regular files: a FIFO without a writer (whose
// plain open waits for good) and a folder are refused at once, naming the file.
TEST(SettingsTool, ANamedFileThatIsNoRegularFileIsRefused) {
  const std::string tool = std::string(KESTRO_BINARY_DIR) + "/platform/kestro-settings";
  test::TempDir dir;
  test::ScopedEnv config("XDG_CONFIG_HOME", dir.File("config"));
  const test::WriterlessFifo fifo(dir.File("fifo.ini"));
  ASSERT_TRUE(fifo.ok());
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("folder.ini")));
  for (const char* command : {"install", "install-profile"}) {
    for (const std::string& path : {fifo.path(), dir.File("folder.ini")}) {
      SCOPED_TRACE(std::string(command) + " " + path);
      std::string out;
      int status = -1;
      EXPECT_TRUE(fifo.Returns([&] {
        status = test::RunProgram({"sh", "-c", "\"$0\" \"$1\" \"$2\" 2>&1", tool, command, path}, "", &out);
      })) << "the tool waited on the FIFO";
      EXPECT_EQ(status, 1);
      EXPECT_EQ(out, "kestro-settings: " + path + ": not a regular file\n");
    }
  }
}

}  // namespace
}  // namespace kestro::platform
