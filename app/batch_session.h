// What the commands without a window (`survey print`, `survey export`) share:
// their options, a GUI application that draws offscreen, the terminal standing
// in for the message boxes, start-up, login and the statistics run.
#pragma once

#include <QGuiApplication>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/survey_statistics.h"

namespace platform {
class DbQuery;
}

namespace app {

class MessageUi;

struct TBatchOptions {
  std::map<std::string, std::string> values;  // "--name value", keyed by name
  std::set<std::string> flags;                // "--name" alone
  bool Has(const std::string& name) const { return values.count(name) != 0; }
};

// Reads argv[2...] against the option names that take a value and the flags.
// Returns -1 when read; otherwise the exit code: 0 after --help (the usage on
// stdout), 2 for a mistake (the problem and the usage on stderr).
int ReadBatchOptions(int argc, char** argv, const std::vector<std::string>& valueNames,
                     const std::vector<std::string>& flagNames, const char* usage,
                     TBatchOptions& out);
// Fills the selection from --from, --to, --dept and --record. Returns -1 when
// --user, --from and --to are there and the dates valid, else 2 (BatchUsage).
int ReadBatchSelection(const TBatchOptions& opt, const char* command, const char* usage,
                       TSurveySelection& selection);

// The message on stderr; returns the exit code 1.
int BatchFail(const std::string& message);
// "survey COMMAND: problem" and the usage on stderr; returns the exit code 2.
int BatchUsage(const char* command, const std::string& problem, const char* usage);

class TBatchSession {
 public:
  // The application (offscreen without a display), the process values and
  // the terminal message stand-in.
  TBatchSession(int& argc, char** argv);
  ~TBatchSession();

  // 0 when `output` may be written; else the exit code 2 with the reason on
  // stderr: it is one of the run's inputs (settings, database, template), a
  // database or a template. Loads the connection settings to know them.
  int CheckOutput(const char* command, const std::string& output);

  // Start-up, login and the statistics into `statistics`. Returns 0 when the
  // rows are there, else the exit code 1 with the system's message on stderr.
  int LoginAndRunStatistics(const TBatchOptions& opt, const TSurveySelection& selection,
                            platform::DbQuery& statistics);

 private:
  std::unique_ptr<QGuiApplication> application_;
};

}  // namespace app
