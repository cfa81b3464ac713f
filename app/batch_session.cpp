// Options, terminal messages, start-up, login and statistics for the commands
// without a window.
#include "app/batch_session.h"

#include <QCoreApplication>
#include <QDate>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/data_module.h"
#include "app/his_globals.h"
#include "app/login_check.h"
#include "app/messages.h"
#include "app/run_inputs.h"
#include "app/survey_print.h"
#include "app/system_parameters.h"
#include "core/command_line.h"
#include "engine/report_runtime.h"
#include "platform/db/db_query.h"
#include "report/font_substitutions.h"

namespace app {

namespace {

// Matches only the exact "--name" form, so "--user=x" is not matched and is reported as an unknown
// option.
bool Listed(const std::vector<std::string>& names, const std::string& arg) {
  for (const std::string& name : names)
    if (arg == "--" + name) return true;
  return false;
}

}  // namespace

int BatchFail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

int BatchUsage(const char* command, const std::string& problem, const char* usage) {
  std::fprintf(stderr, "survey %s: %s\n%s", command, problem.c_str(), usage);
  return 2;
}

int ReadBatchOptions(int argc, char** argv, const std::vector<std::string>& valueNames,
                     const std::vector<std::string>& flagNames, const char* usage,
                     TBatchOptions& out) {
  // argv[1] is the command, such as "print", used only in messages. min(argc, 2) keeps the range
  // valid when argc is 0 or 1, leaving args empty.
  const char* command = argc > 1 ? argv[1] : "";
  const std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Arguments are read left to right and the first outcome wins. "--bogus --help" exits 2, while
    // "--help --bogus" exits 0.
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    // Flags are tested before value names. A repeated flag is one entry in the set and is not an
    // error.
    if (Listed(flagNames, arg)) {
      out.flags.insert(arg.substr(2));
      continue;
    }
    if (!Listed(valueNames, arg)) return BatchUsage(command, "unknown option " + arg, usage);
    std::string value;
    // TakeOptionValue reads the next argument and advances i past it. The last argument marks
    // whether this is the password option.
    if (std::string problem = core::TakeOptionValue(args, i, value, arg == "--password");
        !problem.empty())
      return BatchUsage(command, problem, usage);
    // A value option may appear once; "--from A --from B" exits 2.
    if (out.values.count(arg.substr(2)))
      return BatchUsage(command, arg + " is given twice", usage);
    out.values[arg.substr(2)] = value;
  }
  // -1 tells the caller to go on with the options read.
  return -1;
}

int ReadBatchSelection(const TBatchOptions& opt, const char* command, const char* usage,
                       TSurveySelection& selection) {
  // --password is not required; LoginAndRunStatistics passes an empty password when it is absent.
  for (const char* required : {"user", "from", "to"})
    if (!opt.Has(required))
      return BatchUsage(command, std::string("--") + required + " is required", usage);
  for (const char* name : {"from", "to"}) {
    const std::string& text = opt.values.at(name);
    int year = 0, month = 0, day = 0;
    // Both dates must parse before the range is compared.
    if (!core::ReadIsoDate(text, year, month, day))
      return BatchUsage(command,
                        std::string("--") + name + " " + text +
                            ": dates are written YYYY-MM-DD, from 0001-01-01 to 9999-12-31",
                        usage);
    (std::strcmp(name, "from") == 0 ? selection.from : selection.to) = QDate(year, month, day);
  }
  // Only a reversed range is refused. The same day for --from and --to selects that one day.
  if (selection.from > selection.to)
    return BatchUsage(command, "--from comes after --to: the range holds no day", usage);
  // Without --dept or --record the selection keeps its defaults; the usage text reads that as all
  // departments.
  if (auto it = opt.values.find("dept"); it != opt.values.end()) selection.deptCode = it->second;
  if (auto it = opt.values.find("record"); it != opt.values.end()) selection.recordNo = it->second;
  return -1;
}

// The platform variable must be set before the QGuiApplication exists, because the platform is
// chosen when it is built. The 0 passed to setenv keeps a QT_QPA_PLATFORM the user set already.
TBatchSession::TBatchSession(int& argc, char** argv) {
  // Fonts and painting need a GUI application; without a display it draws offscreen.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt keeps the argc reference and argv, so both must outlive the session; this is why argc is
  // taken by reference.
  application_ = std::make_unique<QGuiApplication>(argc, argv);
  report::InstallFontSubstitutions();
  report::TqdrServices services = engine::ReportServices();
  services.messageBoxes = NewReportMessageBoxes();
  report::InstallServices(std::move(services));
  InitPrivateGlobals(QCoreApplication::applicationDirPath().toUtf8().toStdString());
  // Message boxes (the report library's too) are lines on stderr: the
  // program's boxes without windows.
}

// The session closes while Qt's database registry still exists.
TBatchSession::~TBatchSession() {
  // Closing here runs before application_ is destroyed, since member destruction follows the
  // destructor body.
  DataModule().DBHis.Close();
}

int TBatchSession::CheckOutput(const char* command, const std::string& output) {
  try {
    LoadConnectionSettings();
  } catch (const std::exception&) {
    // Unreadable settings fail the run at start-up with their own message.
  }
  // An empty usage is passed, so a refusal prints only the "survey COMMAND: reason" line, with
  // exit 2.
  if (std::string refusal = RefuseOutput(output); !refusal.empty())
    return BatchUsage(command, refusal, "");
  return 0;
}

int TBatchSession::LoginAndRunStatistics(const TBatchOptions& opt,
                                         const TSurveySelection& selection,
                                         platform::DbQuery& statistics) {
  // Start-up and login: the connection's own message, or the start-up failure
  // with the driver's text (a damaged or foreign database file shows here).
  try {
    // Loaded again because CheckOutput is not called for printer output.
    LoadConnectionSettings();
    EnsureServerRunning();
  } catch (const std::exception& e) {
    return BatchFail(std::string("初始化失败！") + e.what());
  }
  if (!ConnectDatabase()) return 1;  // "数据库连接失败！" is already on the terminal
  try {
    // The parameters are loaded after the connection is open and before the badge and password are
    // checked. CheckLogin returns an empty string when the login is accepted.
    LoadSystemParameters();
    const auto password = opt.values.find("password");
    if (std::string m =
            CheckLogin(opt.values.at("user"), password == opt.values.end() ? "" : password->second);
        !m.empty())
      return BatchFail(m);
  } catch (const std::exception& e) {
    return BatchFail(std::string("初始化失败！") + e.what());
  }
  std::string detail;
  // The progress callback is ignored here. `detail` is used only for the failure outcome.
  switch (RunSurveyStatistics(
      statistics, selection, [](int) {}, detail)) {
    case TStatisticsOutcome::soNoDefinition:
      return BatchFail("没有找到该报表！");
    case TStatisticsOutcome::soFailed:
      return BatchFail("统计失败，请看详细信息\n" + detail);
    case TStatisticsOutcome::soOk:
      break;
  }
  // The row count is printed only after an soOk outcome.
  std::fprintf(stderr, "统计完成：%d 条记录\n", statistics.RecordCount());
  return 0;
}

}  // namespace app
