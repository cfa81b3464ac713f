// survey settings: the installation's settings file written for the administrator.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/admin_commands.h"
#include "app/batch_session.h"
#include "app/his_globals.h"
#include "app/password.h"
#include "core/atomic_file.h"
#include "core/error.h"
#include "core/text_util.h"
#include "platform/settings/ini_settings.h"

namespace app {

namespace {

// The exit statuses listed here are the ones RunSettingsCommand returns: BatchUsage for bad
// arguments, BatchFail for failures, 0 after a verified write.
const char kSettingsUsage[] =
    "usage: survey settings [--file PATH] --database NAME [--server SERVER] [--user USER]\n"
    "                       [--password TEXT] [--hospital-id ID] [--hospital-name NAME]\n"
    "                       [--ime NAME] [--mode OCTAL] [--group GROUP]\n"
    "  Writes the settings file (default /etc/his/settings.ini): the database (an SQLite\n"
    "  file when --server is empty; give its absolute path), the server (an ODBC DSN, a\n"
    "  connection string or host[,port]), the database login, the hospital's code and\n"
    "  name. The password and the hospital name are stored scrambled. The file is\n"
    "  written under a temporary name, given --mode (default 0640) and --group, and\n"
    "  renamed into place when complete; it is then read back and compared.\n"
    "  Exit status: 0 written, 1 failed, 2 bad arguments.\n";

const char kDefaultSettingsFile[] = "/etc/his/settings.ini";

// Nothing is escaped here. The one-line check in RunSettingsCommand keeps every value on a single
// line.
std::string Quote(const std::string& value) {
  return "\"" + value + "\"";
}

// What the program reads back from the file, in the values' own terms.
TSettingsValues ReadBack(const std::string& path) {
  // Missing keys read as empty and every raw value is trimmed. Password and HNAME are decoded
  // after trimming, so blanks inside the decoded text survive.
  const platform::IniSettings ini = platform::IniSettings::Load(path);
  auto read = [&](const char* section, const char* name) {
    return core::Trim(ini.ReadString(section, name).value_or(""));
  };
  TSettingsValues v;
  v.server = read(kVelkKey, "ServerName");
  v.database = read(kVelkKey, "DataBase");
  v.user = read(kVelkKey, "UserName");
  v.password = DecodePassword(read(kVelkKey, "Password"));
  v.hospitalId = read(kVelkKey, "HospitalID");
  v.hospitalName = DecodePassword(read(kWindowsKey, "HNAME"));
  v.ime = read(kVelkKey, "Ime");
  return v;
}

// Only the seven stored values are compared; the path, mode and group are not part of the check.
bool SameValues(const TSettingsValues& a, const TSettingsValues& b) {
  return a.server == b.server && a.database == b.database && a.user == b.user &&
         a.password == b.password && a.hospitalId == b.hospitalId &&
         a.hospitalName == b.hospitalName && a.ime == b.ime;
}

}  // namespace

// Writes the same section and key names that ReadBack reads. Password and HNAME go through
// EncodePassword, and every other value is quoted as given.
std::string SettingsFileText(const TSettingsValues& v) {
  std::string text =
      "; Settings of the discharged-patient survey program, written by survey settings.\n"
      "; Password and HNAME are scrambled: survey password decode TEXT shows them.\n"
      "[SOFTWARE\\Nordvane\\VELK300]\n";
  text += "DataBase=" + Quote(v.database) + "\n";
  text += "ServerName=" + Quote(v.server) + "\n";
  text += "UserName=" + Quote(v.user) + "\n";
  text += "Password=" + Quote(EncodePassword(v.password)) + "\n";
  text += "Ime=" + Quote(v.ime) + "\n";
  text += "HospitalID=" + Quote(v.hospitalId) + "\n";
  text += "\n[SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n";
  text += "HNAME=" + Quote(EncodePassword(v.hospitalName)) + "\n";
  return text;
}

int RunSettingsCommand(int argc, char** argv) {
  TBatchOptions opt;
  // A non-negative code means the options reader has already finished, for example with usage or
  // an error, and that code becomes the exit status.
  if (int code = ReadBatchOptions(argc, argv,
                                  {"file", "server", "database", "user", "password",
                                   "hospital-id", "hospital-name", "ime", "mode", "group"},
                                  {}, kSettingsUsage, opt);
      code >= 0)
    return code;
  // An option that was not given reads as empty text, so a missing --server stores an empty
  // server, which means an SQLite file.
  auto value = [&](const char* name) {
    auto it = opt.values.find(name);
    return it == opt.values.end() ? std::string() : it->second;
  };
  // A database made only of blanks counts as missing.
  if (core::Trim(value("database")).empty())
    return BatchUsage("settings", "--database is required", kSettingsUsage);
  // A value is one line that reads back as written: the reader trims.
  for (const auto& [name, text] : opt.values) {
    // The explicit length of 3 keeps the NUL in the set; a plain literal would end before it.
    if (text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
      return BatchUsage("settings", "--" + name + " must be one line", kSettingsUsage);
    // Scrambled values and the path keep their edge blanks. The reader trims a scrambled value
    // only after encoding, so its own blanks come back, and the path is never stored in the file.
    const bool scrambled = name == "password" || name == "hospital-name";
    if (name != "file" && !scrambled && text != core::Trim(text))
      return BatchUsage("settings", "--" + name + " has blanks at its ends", kSettingsUsage);
  }
  mode_t mode = 0640;
  if (opt.Has("mode")) {
    const std::string m = value("mode");
    char* end = nullptr;
    // The mode is read as base 8: "0640" gives 416. "8" stops at the '8' and is refused. "-1"
    // parses to -1 and falls outside the 0..0777 range, which also keeps out the setuid, setgid
    // and sticky bits.
    const long parsed = std::strtol(m.c_str(), &end, 8);
    if (m.empty() || *end != '\0' || parsed < 0 || parsed > 0777)
      return BatchUsage("settings", "--mode is an octal file mode such as 0640", kSettingsUsage);
    mode = static_cast<mode_t>(parsed);
    // The read-back after writing opens this file, so a mode without owner read is refused.
    if (!(mode & S_IRUSR))
      return BatchUsage("settings", "--mode must let the owner read the file", kSettingsUsage);
  }
  // A gid of -1 tells chown to leave the group alone; the group is changed only when --group is
  // given.
  gid_t group = static_cast<gid_t>(-1);
  if (opt.Has("group")) {
    const struct group* g = getgrnam(value("group").c_str());
    // An unknown group ends the command before any folder or file is touched.
    if (!g) return BatchFail("设置文件未写入：用户组 \"" + value("group") + "\" 不存在");
    group = g->gr_gid;
  }
  // An explicit --file "" is refused rather than falling back to the default path.
  const std::string path = opt.Has("file") ? value("file") : kDefaultSettingsFile;
  if (path.empty()) return BatchUsage("settings", "--file needs a path", kSettingsUsage);
  if (QFileInfo(QString::fromStdString(path)).isDir())
    return BatchFail("设置文件未写入：" + path + " 是一个目录");

  TSettingsValues v;
  v.server = value("server");
  v.database = value("database");
  v.user = value("user");
  v.password = value("password");
  v.hospitalId = value("hospital-id");
  v.hospitalName = value("hospital-name");
  v.ime = value("ime");
  // Scrambled values hold GBK: a character GBK lacks would come back changed.
  for (const auto& [name, text] : {std::pair{"--password", &v.password},
                                   std::pair{"--hospital-name", &v.hospitalName}})
    if (DecodePassword(EncodePassword(*text)) != *text)
      return BatchFail(std::string("设置文件未写入：") + name + " 含有 GBK 编码以外的字符");

  try {
    // Missing parent folders are created first. Failure to create them, or any later error before
    // Commit, leaves the final name as it was.
    const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
    if (!QDir().mkpath(folder)) throw core::Error("Cannot create folder " + folder.toStdString());
    core::AtomicFile file(path);
    const std::string text = SettingsFileText(v);
    file.Write(text.data(), text.size());
    // The mode and group are the temporary file's, so the final name never
    // holds the file with looser permissions.
    if (::chmod(file.WritePath().c_str(), mode) != 0 ||
        (group != static_cast<gid_t>(-1) && ::chown(file.WritePath().c_str(), -1, group) != 0))
      throw core::Error("Cannot set the mode of " + path + ": " + std::strerror(errno));
    file.Commit();
  } catch (const std::exception& e) {
    return BatchFail(std::string("设置文件未写入：") + core::MessageOf(e));
  }
  // This runs after the rename, so a mismatch reports a file that is already in place but differs
  // from what was given.
  if (!SameValues(ReadBack(path), v))
    return BatchFail("设置文件 " + path + " 已写入，但读回的值与给出的不同");
  // The mode is at most 0777, so "%04o" needs four characters plus the NUL; 0640 prints as "0640".
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
  std::printf("已写入设置文件 %s（权限 %s）\n", path.c_str(), octal);
  return 0;
}

}  // namespace app
