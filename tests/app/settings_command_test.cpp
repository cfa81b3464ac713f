// survey settings: the file it writes reads back, through the program's own
// settings reader, as the values given; its mode is the one asked for; bad
// values and unwritable places are refused and leave the old file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/admin_commands.h"
#include "app/his_globals.h"
#include "platform/settings/ini_settings.h"

namespace {

// "survey settings" is prepended as the first two arguments. The char pointers point into args,
// which lives until the command returns. argc counts only the real arguments, not the trailing
// null.
int RunSettings(std::vector<std::string> args) {
  args.insert(args.begin(), {"survey", "settings"});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return app::RunSettingsCommand(static_cast<int>(args.size()), argv.data());
}

// The whole file is read byte for byte, and an unopenable file gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SettingsCommandTest : public testing::Test {
 protected:
  // Every path lies inside the fixture's temporary directory, which goes away with the test.
  std::string File(const char* name = "settings.ini") const {
    return dir_.filePath(name).toStdString();
  }
  // The values as the program reads them at start-up and login.
  static void ReadAsTheProgram(const std::string& path) {
    // The registry must be loaded before the two loaders read from it.
    app::SetRegistry(platform::IniSettings::Load(path));
    app::LoadConnectionSettings();
    app::LoadHospitalIdentity();
  }
  QTemporaryDir dir_;
};

// Values are in the order server, database, user, password, hospital id, hospital name, input
// method, matching the options passed below.
TEST_F(SettingsCommandTest, WrittenValuesReadBackAsGiven) {
  struct Case {
    const char* name;
    app::TSettingsValues v;
  } cases[] = {
      {"SQLite file, Chinese hospital name",
       {"", "/srv/his/VLK.db", "", "", "350100001", "福州市第一人民医院", ""}},
      {"server login", {"db1,1433", "VLK", "sa", "s3cret", "350100002", "协和医院", "五笔"}},
      {"password with blanks and quotes", {"HisDsn", "HIS", "u", " p\"a ss' ", "1", "医院", ""}},
      {"quoted values stay quoted", {"\"dsn\"", "\"VLK\"", "a=b;c", "", "dword:1", "\"院\"", ""}},
      {"Chinese password", {"", "VLK.db", "", "密码", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const app::TSettingsValues& v = c.v;
    ASSERT_EQ(0, RunSettings({"--file", File(), "--server", v.server, "--database", v.database, "--user",
                      v.user, "--password", v.password, "--hospital-id", v.hospitalId,
                      "--hospital-name", v.hospitalName, "--ime", v.ime}));
    ReadAsTheProgram(File());
    const app::HisGlobals& g = app::Globals();
    EXPECT_EQ(g.Connection.ServerName, v.server);
    EXPECT_EQ(g.Connection.DatabaseName, v.database);
    EXPECT_EQ(g.Connection.DbUserName, v.user);
    EXPECT_EQ(g.Connection.DbPassword, v.password);
    EXPECT_EQ(g.HospitalID, v.hospitalId);
    EXPECT_EQ(g.HospitalName, v.hospitalName);
    // An empty input method reads back as the default 智能ABC输入法.
    EXPECT_EQ(g.LookupColumns[0], v.ime.empty() ? "智能ABC输入法" : v.ime);
    const std::string text = ReadFile(File());
    // Password and hospital name must not appear literally in the file. The check is skipped for
    // empty values because find("") always returns 0.
    if (!v.password.empty()) {
      EXPECT_EQ(text.find(v.password), std::string::npos) << "scrambled";
    }
    if (!v.hospitalName.empty()) {
      EXPECT_EQ(text.find(v.hospitalName), std::string::npos) << "scrambled";
    }
  }
}

// Without --mode the file gets 0640, and "644" without a leading zero is still read as octal.
// etc/his does not exist at first, so the command must create the folders. Later iterations
// rewrite the same file and must still apply the new mode.
TEST_F(SettingsCommandTest, ModeIsTheAdministratorsAndFoldersAreMade) {
  for (const auto& [given, expected] :
       std::vector<std::pair<std::string, mode_t>>{{"", 0640}, {"0600", 0600}, {"644", 0644}}) {
    SCOPED_TRACE(given);
    const std::string path = File("etc/his/settings.ini");
    std::vector<std::string> args = {"--file", path, "--database", "VLK.db"};
    if (!given.empty()) args.insert(args.end(), {"--mode", given});
    ASSERT_EQ(0, RunSettings(args));
    struct stat st {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    // Masking with 07777 keeps the permission and special bits and drops the file-type bits.
    EXPECT_EQ(st.st_mode & 07777, expected);
  }
}

// Status 2 marks arguments refused before writing, and 1 marks failures while writing (group,
// encoding, path).
TEST_F(SettingsCommandTest, MistakesAreRefusedAndTheOldFileStays) {
  const std::string path = File();
  ASSERT_EQ(0, RunSettings({"--file", path, "--database", "OLD.db"}));
  const std::string before = ReadFile(path);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"no database", {"--file", path, "--server", "x"}, 2},
      {"two lines", {"--file", path, "--database", "a\nb"}, 2},
      {"blank ends of a clear value", {"--file", path, "--database", " VLK.db"}, 2},
      {"mode not octal", {"--file", path, "--database", "V", "--mode", "rw-r-----"}, 2},
      {"mode beyond permissions", {"--file", path, "--database", "V", "--mode", "4755"}, 2},
      {"mode the owner cannot read", {"--file", path, "--database", "V", "--mode", "0040"}, 2},
      {"unknown option", {"--file", path, "--database", "V", "--port", "1"}, 2},
      {"no such group", {"--file", path, "--database", "V", "--group", "no-such-group-x"}, 1},
      {"character outside GBK", {"--file", path, "--database", "V", "--hospital-name", "医院😀"}, 1},
      {"folder cannot be made", {"--file", path + "/under/a/file.ini", "--database", "V"}, 1},
      {"a folder as the file", {"--file", dir_.path().toStdString(), "--database", "V"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status, RunSettings(c.args));
    // Every refused run must leave the earlier file byte-for-byte unchanged.
    EXPECT_EQ(ReadFile(path), before);
  }
  // Hidden files are counted too, so a leftover temporary file beside settings.ini would make the
  // count exceed one.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
      << "no temporary file left";
}

}  // namespace
