// The emulator's start-up decisions and the life of its configuration file: settings, command line,
// reloads of files handed over by the editor, the end of a run.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "kestro/emushell/session.h"
#include "kestro/platform/local_ipc.h"
#include "kestro/platform/settings_store.h"
#include "support/refused_inputs.h"
#include "support/test_support.h"

namespace kestro::emushell {
namespace {

using platform::SettingValue;

TEST(EmuSettings, KeyPathOfTheEmulator) {
  EXPECT_EQ(EmulatorSettingsKey(), "Software\\Valdane Electronics N.V.\\ZandorEmulator\\1.4.2\\Settings");
}

TEST(EmuSettings, MissingKeyIsReported) {
  platform::MemorySettingsStore store;
  EmulatorSettings s;
  EXPECT_FALSE(ReadEmulatorSettings(store, EmulatorSettingsKey(), &s));
  EXPECT_FALSE(store.KeyExists(EmulatorSettingsKey()));  // never created by the emulator
}

TEST(EmuSettings, MissingValuesAreWrittenBackWithTheirDefaults) {
  platform::MemorySettingsStore store;
  const std::string key = EmulatorSettingsKey();
  store.CreateKey(key);
  EmulatorSettings s;
  ASSERT_TRUE(ReadEmulatorSettings(store, key, &s));
  EXPECT_FALSE(s.developer);
  EXPECT_EQ(s.dpi, 96);
  EXPECT_TRUE(s.outline);
  EXPECT_EQ(store.Get(key, "developer"), SettingValue::Dword(0));
  EXPECT_EQ(store.Get(key, "dpi"), SettingValue::Dword(96));
  EXPECT_EQ(store.Get(key, "Transparent"), SettingValue::Dword(1));
  ASSERT_TRUE(WriteTransparent(store, key, false));
  EXPECT_EQ(store.Get(key, "Transparent"), SettingValue::Dword(0));
}

TEST(EmuSettings, StoredValuesAndTheirTypes) {
  struct Case {
    const char* what;
    SettingValue developer, dpi, transparent;
    bool developerOn;
    int dpiValue;
    bool outline;
  };
  const Case cases[] = {
      {"numbers", SettingValue::Dword(1), SettingValue::Dword(120), SettingValue::Dword(0), true, 120, false},
      {"other numbers", SettingValue::Dword(2), SettingValue::Dword(72), SettingValue::Dword(5), false, 72, true},
      // Read as 32-bit numbers whatever the type: the bytes of the text and its zero.
      {"texts", SettingValue::String("1"), SettingValue::String("`"), SettingValue::String("0"), false, 0x60, true},
      {"binary", SettingValue::Binary({1, 0, 0, 0}), SettingValue::Binary({0x78}), SettingValue::Binary({0}), true,
       0x78, true},
  };
  for (const Case& c : cases) {
    platform::MemorySettingsStore store;
    const std::string key = EmulatorSettingsKey();
    store.CreateKey(key);
    store.Set(key, "developer", c.developer);
    store.Set(key, "dpi", c.dpi);
    store.Set(key, "Transparent", c.transparent);
    EmulatorSettings s;
    ASSERT_TRUE(ReadEmulatorSettings(store, key, &s)) << c.what;
    EXPECT_EQ(s.developer, c.developerOn) << c.what;
    EXPECT_EQ(s.dpi, c.dpiValue) << c.what;
    EXPECT_EQ(s.outline, c.outline) << c.what;
    // Present values are left as they are.
    EXPECT_EQ(store.Get(key, "Transparent"), c.transparent) << c.what;
  }
}

TEST(EmuCommandLine, PathNumberAndZoom) {
  struct Case {
    std::vector<std::string> args;
    bool developer;
    std::string path;
    bool temporary;
    int zoom;
    bool skin;
  };
  const Case cases[] = {
      {{}, false, "", false, 1, true},
      {{"/c/a.kvf"}, false, "/c/a.kvf", false, 1, true},
      {{"/c/a.kvf", "0"}, false, "/c/a.kvf", true, 1, true},
      {{"/c/a.kvf", "0", "-c:RF"}, false, "/c/a.kvf", true, 1, true},
      {{"/c/a.kvf", "3"}, false, "/c/a.kvf", false, 1, true},  // zoom only in developer mode
      {{"/c/a.kvf", "3"}, true, "/c/a.kvf", false, 3, false},
      {{"/c/a.kvf", "4"}, true, "/c/a.kvf", false, 4, false},
      {{"/c/a.kvf", "1"}, true, "/c/a.kvf", false, 1, true},
      {{"/c/a.kvf", "5"}, true, "/c/a.kvf", false, 1, true},
      {{"/c/a.kvf", "-1"}, true, "/c/a.kvf", false, 1, true},
      // Not wholly a number: never "temporary" (it may be the rest of a path split at a blank).
      {{"/home/u/my", "configs.kvf"}, false, "/home/u/my", false, 1, true},
      {{"/c/a.kvf", "0x"}, false, "/c/a.kvf", false, 1, true},
      {{"/c/a.kvf", ""}, false, "/c/a.kvf", false, 1, true},
      {{"/c/with blank.kvf", "0"}, false, "/c/with blank.kvf", true, 1, true},
  };
  for (const Case& c : cases) {
    const CommandLine cl = ParseCommandLine(c.args, c.developer);
    const std::string label = c.args.empty() ? "(none)" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_FALSE(cl.pathTooLong) << label;
    EXPECT_EQ(cl.path, c.path) << label;
    EXPECT_EQ(cl.temporary, c.temporary) << label;
    EXPECT_EQ(cl.zoom, c.zoom) << label;
    EXPECT_EQ(cl.skinMode, c.skin) << label;
  }
}

TEST(EmuCommandLine, PathOf1024BytesIsRefusedNotCut) {
  const CommandLine fits = ParseCommandLine({"/" + std::string(1022, 'a'), "0"}, false);
  EXPECT_FALSE(fits.pathTooLong);
  EXPECT_EQ(fits.path.size(), 1023u);
  const CommandLine tooLong = ParseCommandLine({"/" + std::string(1023, 'a'), "0"}, false);
  EXPECT_TRUE(tooLong.pathTooLong);
  EXPECT_TRUE(tooLong.path.empty());
  EXPECT_FALSE(tooLong.temporary);
}

// ---- The configuration file ----

class EmuConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    userFile_ = user_.File("living room.kvf");
    test::WriteFileBytes(userFile_, {1, 2, 3});
  }

  std::string Handover() {
    const std::string p = platform::MakeHandoverFile();
    EXPECT_FALSE(p.empty());
    return p;
  }

  ConfigFile::ReloadSteps Steps() {
    ConfigFile::ReloadSteps s;
    s.offerSave = [this] {
      log_.push_back("offer save");
      return !stay_;
    };
    s.setPath = [this](const std::string& p, bool temporary) {
      log_.push_back("path " + p + (temporary ? " temporary" : " kept"));
    };
    s.raiseWindow = [this] { log_.push_back("raise"); };
    s.reload = [this] { log_.push_back("reload"); };
    s.trace = [this](const std::string& t) { log_.push_back("trace " + t); };
    return s;
  }

  test::TempDir runtime_;
  test::ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.path()};
  test::TempDir user_;
  std::string userFile_;
  std::vector<std::string> log_;
  bool stay_ = false;  // the save question ends in Cancel
};

// The output says which file the emulator looked for when the remote's screen will say only "Can't
// open configuration file"; a file that opens is not mentioned. A FIFO (whose plain open waits for
// a writer for good) and a folder are named at once; the example names the program that runs.
TEST_F(EmuConfigFile, AFileThatCannotBeOpenedIsNamed) {
  const test::WriterlessFifo fifo(user_.File("pipe.kvf"));
  ASSERT_TRUE(fifo.ok());
  const std::string folder = user_.File("folder.kvf");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::string noFile = "no configuration file was named (the remote shows \"Can't open configuration file\"): "
                             "name one on the command line, for example ";
  const struct {
    std::string path;
    std::string program;
    std::string trace;
  } cases[] = {
      {"", "KestroEmulator", noFile + "KestroEmulator my.kvf\n"},
      {"", "KestroEmulatorGrey", noFile + "KestroEmulatorGrey my.kvf\n"},
      {user_.File("missing.kvf"), "KestroEmulator",
       "the configuration is not loaded: cannot open " + user_.File("missing.kvf") + ": No such file or directory\n"},
      {fifo.path(), "KestroEmulator", "the configuration is not loaded: " + fifo.path() + ": not a regular file\n"},
      {fifo.path(), "KestroEmulatorGrey", "the configuration is not loaded: " + fifo.path() + ": not a regular file\n"},
      {folder, "KestroEmulator", "the configuration is not loaded: " + folder + ": not a regular file\n"},
      {folder, "KestroEmulatorGrey", "the configuration is not loaded: " + folder + ": not a regular file\n"},
      {userFile_, "KestroEmulatorGrey", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.program);
    std::string traced;
    ConfigFile config;
    if (!fifo.Returns([&] { config.Start(c.path, false, c.program, [&](const std::string& t) { traced += t; }); })) {
      ADD_FAILURE() << "the start waited on the file";
      continue;
    }
    EXPECT_EQ(traced, c.trace);
    EXPECT_EQ(config.path(), c.path);
  }
}

// The file named at the start is opened there once, and the firmware's load reads that open file:
// a file put in its place meanwhile is not what loads. It is handed over once.
TEST_F(EmuConfigFile, TheFileOpenedAtTheStartIsTheOneHandedOn) {
  ConfigFile config;
  config.Start(userFile_, false, "KestroEmulator");
  const std::string other = user_.File("other.kvf");
  test::WriteFileBytes(other, {9, 8, 7, 6, 5});
  std::filesystem::rename(other, userFile_);
  uint64_t size = 0;
  const int fd = config.TakeOpenedFile(&size);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(size, 3u);
  uint8_t bytes[3] = {};
  EXPECT_EQ(::pread(fd, bytes, sizeof bytes, 0), 3);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), (std::vector<uint8_t>{1, 2, 3}));
  ::close(fd);
  EXPECT_EQ(config.TakeOpenedFile(&size), -1) << "handed over once";
}

TEST_F(EmuConfigFile, UsersOwnFileIsOfferedForSavingAndKept) {
  ConfigFile config;
  config.Start(userFile_, false, "KestroEmulator");
  EXPECT_FALSE(config.temporary());
  const std::string handed = Handover();
  ASSERT_TRUE(config.Reload(handed, Steps()));
  EXPECT_EQ(log_, (std::vector<std::string>{"offer save", "path " + handed + " temporary", "raise", "reload"}));
  EXPECT_TRUE(std::filesystem::exists(userFile_));
  EXPECT_EQ(config.path(), handed);
  EXPECT_TRUE(config.temporary());
  config.Finish();
  EXPECT_FALSE(std::filesystem::exists(handed));
  EXPECT_TRUE(std::filesystem::exists(userFile_));
}

TEST_F(EmuConfigFile, ASaveThatFailedAndCancelKeepTheUsersConfiguration) {
  ConfigFile config;
  config.Start(userFile_, false, "KestroEmulator");
  const std::string handed = Handover();
  stay_ = true;
  EXPECT_FALSE(config.Reload(handed, Steps()));
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0], "offer save");
  EXPECT_EQ(log_[1].rfind("trace not loading " + handed, 0), 0u) << log_[1];
  EXPECT_EQ(config.path(), userFile_);
  EXPECT_FALSE(config.temporary());
  EXPECT_FALSE(std::filesystem::exists(handed)) << "the hand-over file is not left behind";
}

TEST_F(EmuConfigFile, TemporaryFileIsDeletedWithoutAQuestion) {
  const std::string first = Handover(), second = Handover();
  ConfigFile config;
  config.Start(first, true, "KestroEmulator");
  EXPECT_TRUE(config.temporary());
  ASSERT_TRUE(config.Reload(second, Steps()));
  EXPECT_EQ(log_, (std::vector<std::string>{"path " + second + " temporary", "raise", "reload"}));
  EXPECT_FALSE(std::filesystem::exists(first));
  // The same file handed over again is loaded again, not deleted.
  log_.clear();
  ASSERT_TRUE(config.Reload(second, Steps()));
  EXPECT_TRUE(std::filesystem::exists(second));
  EXPECT_EQ(log_.back(), "reload");
}

TEST_F(EmuConfigFile, PathsOutsideTheHandoverFolderAreRefused) {
  const std::string current = Handover();
  ConfigFile config;
  config.Start(current, true, "KestroEmulator");
  test::TempDir elsewhere;
  const std::string other = elsewhere.File("other.kvf");
  test::WriteFileBytes(other, {9});
  // Inside the folder, only regular files count: a FIFO (never opened, so never waited on) and a
  // folder are refused as well.
  const std::string fifo = platform::HandoverFolder() + "/pipe", folder = platform::HandoverFolder() + "/folder";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  for (const std::string& path :
       {other, userFile_, std::string("/etc/passwd"), platform::HandoverFolder() + "/nothing", fifo, folder}) {
    log_.clear();
    EXPECT_FALSE(config.Reload(path, Steps())) << path;
    ASSERT_EQ(log_.size(), 1u) << path;
    EXPECT_EQ(log_[0].rfind("trace refused to load", 0), 0u) << log_[0];
  }
  // Nothing changed: not the file, not the current configuration.
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_TRUE(std::filesystem::exists(current));
  EXPECT_EQ(config.path(), current);
}

TEST_F(EmuConfigFile, TemporaryOnlyInsideTheHandoverFolder) {
  // "0" after the user's own file does not make it deletable.
  ConfigFile config;
  std::vector<std::string> traces;
  config.Start(userFile_, true, "KestroEmulator", [&](const std::string& t) { traces.push_back(t); });
  EXPECT_FALSE(config.temporary());
  ASSERT_EQ(traces.size(), 1u);
  config.Finish();
  EXPECT_TRUE(std::filesystem::exists(userFile_));
  // A hand-over file named without "0" stays too.
  const std::string handed = Handover();
  ConfigFile kept;
  kept.Start(handed, false, "KestroEmulator");
  kept.Finish();
  EXPECT_TRUE(std::filesystem::exists(handed));
  ConfigFile temporary;
  temporary.Start(handed, true, "KestroEmulator");
  temporary.Finish();
  EXPECT_FALSE(std::filesystem::exists(handed));
}

}  // namespace
}  // namespace kestro::emushell
