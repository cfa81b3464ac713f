// Commands for the hospital's IT staff: `survey settings` writes the
// installation's settings file, `survey check` says whether the clerk's road
// works on this desktop.
#pragma once

#include <string>
#include <vector>

namespace app {

// survey settings [--file PATH] --database NAME [--server S] [--user U]
//   [--password P] [--hospital-id ID] [--hospital-name NAME] [--ime NAME]
//   [--mode OCTAL] [--group GROUP]. Exit status 0 written, 1 failed, 2 usage.
int RunSettingsCommand(int argc, char** argv);

// The settings file's text for these values (password and hospital name
// scrambled; every value quoted so that it reads back as written).
struct TSettingsValues {
  std::string server, database, user, password, hospitalId, hospitalName, ime;
};
std::string SettingsFileText(const TSettingsValues& values);

// survey check. Exit status 0 when no line failed, 1 otherwise, 2 usage.
int RunCheckCommand(int argc, char** argv);

enum class TCheckVerdict { cvPass, cvWarn, cvFail };
struct TCheckLine {
  TCheckVerdict verdict;
  std::string text;
};
// The lines of the check, in order. Needs a QGuiApplication (fonts) and the
// process values of InitPrivateGlobals.
std::vector<TCheckLine> CheckDesktop();

}  // namespace app
