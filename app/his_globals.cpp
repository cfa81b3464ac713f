// Start-up values, connection settings and hospital identity.
#include "app/his_globals.h"

#include <QCoreApplication>
#include <memory>

#include "app/password.h"
#include "app/working_folders.h"
#include "core/date_time.h"
#include "core/text_util.h"
#include "platform/settings/ini_settings.h"

namespace app {

namespace {
// The store lives in a function-local static. It starts empty and is filled either by Registry on
// first use or by SetRegistry.
std::unique_ptr<platform::IniSettings>& RegistryStore() {
  static std::unique_ptr<platform::IniSettings> store;
  return store;
}
const char* const kDefaultIme = "智能ABC输入法";
}  // namespace

HisGlobals& Globals() {
  static HisGlobals g;
  return g;
}

void ApplyDateFormats() {
  core::ApplyProcessDateFormats();
}

// ExeDir gets a trailing slash, so "/opt/app" becomes "/opt/app/" and an empty folder becomes "/".
void InitPrivateGlobals(const std::string& exeDir) {
  HisGlobals& g = Globals();
  QCoreApplication::setApplicationName(QString::fromUtf8(kAppTitle));
  ApplyDateFormats();
  g.SystemNumber.assign(1, '3');  // not = "3": GCC 12 warns falsely (-Wrestrict) on the literal
  g.ExeDir = exeDir;
  if (g.ExeDir.empty() || g.ExeDir.back() != '/') g.ExeDir.push_back('/');
  CreateWorkingFolders();  // failure is ignored: later steps report it
}

const platform::IniSettings& Registry() {
  auto& store = RegistryStore();
  // Loads from the default path under ExeDir only while no store exists, so InitPrivateGlobals
  // must have set ExeDir first. After that, every call returns the same store, including one set
  // by SetRegistry.
  if (!store)
    store = std::make_unique<platform::IniSettings>(
        platform::IniSettings::Load(platform::IniSettings::DefaultPath(Globals().ExeDir)));
  return *store;
}

void SetRegistry(const platform::IniSettings& settings) {
  RegistryStore() = std::make_unique<platform::IniSettings>(settings);
}

void LoadConnectionSettings() {
  ApplyDateFormats();
  HisGlobals& g = Globals();
  const platform::IniSettings& reg = Registry();
  // Resets Connection so that a missing section leaves all four values blank instead of keeping
  // those of an earlier call.
  g.Connection = ConnectionSettings();
  std::string ime;
  if (reg.HasSection(kVelkKey)) {
    auto read = [&](const char* name) {
      return core::Trim(reg.ReadString(kVelkKey, name).value_or(""));
    };
    std::string database = read("DataBase");
    std::string server = read("ServerName");
    std::string user = read("UserName");
    std::string password = read("Password");
    ime = read("Ime");
    // A blank database name falls back to "VLK", and the stored password is decoded before use.
    g.Connection.DatabaseName = DefaultIfBlank(database, "VLK");
    g.Connection.ServerName = server;
    g.Connection.DbUserName = user;
    g.Connection.DbPassword = DecodePassword(password);
  }
  // When the section is missing or Ime is blank, both slot-0 entries take the default input-method
  // name.
  g.LookupColumns[0] = DefaultIfBlank(ime, kDefaultIme);
  g.LookupCaptions[0] = DefaultIfBlank(ime, kDefaultIme);
}

void LoadHospitalIdentity() {
  HisGlobals& g = Globals();
  const platform::IniSettings& reg = Registry();
  // HNAME is stored in the same scrambled form as the password and is decoded the same way.
  g.HospitalName = DecodePassword(core::Trim(reg.ReadString(kWindowsKey, "HNAME").value_or("")));
  g.HospitalID = core::Trim(reg.ReadString(kVelkKey, "HospitalID").value_or(""));
}

void RequestTerminate() {
  Globals().TerminateRequested = true;
  // Calls exit only when an application object exists; otherwise only the flag is set.
  if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

}  // namespace app
