// The survey program's inputs, for the output check.
#include "app/run_inputs.h"

#include <QDir>

#include "app/his_globals.h"
#include "app/survey_print.h"
#include "app/working_folders.h"
#include "platform/db/embedded_file.h"
#include "platform/settings/ini_settings.h"

namespace app {

// The embedded database counts only when no server is named and a database name is set. The print
// template appears twice: once as the current folder's file and once as whatever FindPrintTemplate
// finds.
std::vector<core::RunInput> RunInputs() {
  std::vector<core::RunInput> inputs;
  const HisGlobals& g = Globals();
  inputs.push_back({platform::IniSettings::DefaultPath(g.ExeDir), "the settings file"});
  if (g.Connection.ServerName.empty() && !g.Connection.DatabaseName.empty())
    inputs.push_back(
        {platform::EmbeddedDatabaseFile(g.Connection.DatabaseName, g.ExeDir), "the database"});
  inputs.push_back({QDir::current().filePath(QString::fromUtf8(kSurveyTemplate)).toStdString(),
                    "the print template"});
  inputs.push_back({FindPrintTemplate(), "the print template"});
  return inputs;
}

// The inputs are rebuilt on each call, so the check follows the current folder and the loaded
// connection settings.
std::string RefuseOutput(const std::string& output) {
  return core::OutputRefusal(output, RunInputs());
}

}  // namespace app
