// survey check: the clerk's road tried piece by piece on this desktop, one
// line per piece with its verdict.
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "app/admin_commands.h"
#include "app/batch_session.h"
#include "app/data_module.h"
#include "app/his_globals.h"
#include "app/survey_statistics.h"
#include "app/working_folders.h"
#include "core/error.h"
#include "engine/printers.h"
#include "platform/settings/ini_settings.h"
#include "report/font.h"
#include "report/report.h"

namespace app {

namespace {

// Printed for --help; the command takes no other options.
const char kCheckUsage[] =
    "usage: survey check\n"
    "  Says, line by line, whether the clerk's road works on this desktop: the settings\n"
    "  file, the database and the tables, views and procedure the program needs, the\n"
    "  report definition, the templates and where they are, the fonts they ask for,\n"
    "  the CUPS printers and the working folders. Run it as a clerk's account would\n"
    "  (runuser -u CLERK -- survey check), in the folder the program starts in.\n"
    "  Exit status: 0 no line failed, 1 a line failed, 2 bad arguments.\n";

// What the program reads and runs, by kind.
const char* const kTables[] = {"XT_YGBM00", "XT_ZBQX00", "XT_XTZB00", "XT_XTCS00",
                               "XT_ZD0000", "XT_BMBM00", "XT_BBMC00"};
// Each name is probed the same way as the tables and gets its own line.
const char* const kViews[] = {"VW_XT_YHZB00", "VW_BA_CYBRDC"};
const char* const kProcedure = "SP_BA_SYBRDC";
// Objects the print template must contain. Any that are absent turn the print-template line into a
// failure that names them.
const char* const kPrintMemos[] = {"Memo_HospitalName", "Memo_jgdm", "Memo_yymc", "Memo_tbr"};

// Gathers verdict lines in the order the checks run. Take moves them out, so CheckDesktop calls it
// once, at the end.
class Lines {
 public:
  void Pass(const std::string& text) { lines_.push_back({TCheckVerdict::cvPass, text}); }
  void Warn(const std::string& text) { lines_.push_back({TCheckVerdict::cvWarn, text}); }
  void Fail(const std::string& text) { lines_.push_back({TCheckVerdict::cvFail, text}); }
  std::vector<TCheckLine> Take() { return std::move(lines_); }

 private:
  std::vector<TCheckLine> lines_;
};

// One line per table and view; the procedure looked up where each backend keeps it.
void CheckDatabaseObjects(Lines& out) {
  // "WHERE 1=0" returns no rows but still throws when the object is missing or unreadable. Each
  // object therefore costs one query, and one failure does not stop the rest.
  platform::DbSession& db = DataModule().DBHis;
  auto probe = [&](const char* kind, const char* name) {
    try {
      db.Run(std::string("SELECT * FROM ") + name + " WHERE 1=0");
      out.Pass(std::string(kind) + " " + name + "：存在");
    } catch (const std::exception& e) {
      out.Fail(std::string(kind) + " " + name + "：不存在或不能读取（" + core::MessageOf(e) + "）");
    }
  };
  for (const char* t : kTables) probe("表", t);
  for (const char* v : kViews) probe("视图", v);
  // The embedded backend keeps procedures in SYS_PROCEDURES, the others in information_schema.
  // UPPER makes the match ignore the stored name's case.
  try {
    const std::string sql =
        db.IsEmbedded()
            ? "SELECT NAME FROM SYS_PROCEDURES WHERE UPPER(NAME)=:name"
            : "SELECT routine_name FROM information_schema.routines WHERE UPPER(routine_name)=:name";
    platform::DbBindings b;
    b.named.push_back({"name", core::Variant(std::string(kProcedure)), false});
    if (db.Run(sql, b).RecordCount() > 0)
      out.Pass(std::string("存储过程 ") + kProcedure + "：存在");
    else
      out.Fail(std::string("存储过程 ") + kProcedure + "：不存在");
  } catch (const std::exception& e) {
    out.Fail(std::string("存储过程 ") + kProcedure + "：无法查询（" + core::MessageOf(e) + "）");
  }
  // This has three outcomes: no row, a row whose MBMC00 IsPlainTemplateName rejects, or a pass
  // that names the template. Only the first row is read.
  try {
    platform::DbBindings b;
    b.named.push_back({"name", core::Variant(std::string("首页报盘处理")), false});
    platform::DbResultSet r = db.Run("SELECT MBMC00 FROM XT_BBMC00 WHERE BBMC00=:name", b);
    if (r.RecordCount() == 0)
      out.Fail("报表定义 \"首页报盘处理\"：XT_BBMC00 中没有，查询会报“没有找到该报表！”");
    else if (!IsPlainTemplateName(r.FieldByName("MBMC00").AsString()))
      out.Fail("报表定义 \"首页报盘处理\"：模板文件名 \"" + r.FieldByName("MBMC00").AsString() +
               "\" 无效");
    else
      out.Pass("报表定义 \"首页报盘处理\"：存在（模板 " + r.FieldByName("MBMC00").AsString() + "）");
  } catch (const std::exception& e) {
    out.Fail("报表定义 \"首页报盘处理\"：无法查询（" + core::MessageOf(e) + "）");
  }
}

// Returns the meaning of the place whose path matches exactly, or empty when none does.
std::string PlaceOf(const std::vector<TemplatePlace>& places, const std::string& path) {
  for (const TemplatePlace& p : places)
    if (p.path == path) return p.meaning;
  return {};
}

// Joins the paths with 、; for example, {a, b} becomes "a、b".
std::string Searched(const std::vector<TemplatePlace>& places) {
  std::string text;
  for (const TemplatePlace& p : places) text += (text.empty() ? "" : "、") + p.path;
  return text;
}

// Loads a template for its font names; a load failure is a line of its own.
bool LoadTemplate(Lines& out, const char* what, const std::string& path, report::TqdrReport& r,
                  bool required) {
  // The error comes from a false return (ErrorsText) or from an exception. `required` decides
  // between Fail and Warn, and the result is true only when the load succeeded.
  std::string error;
  try {
    if (!r.LoadFromFile(path)) error = r.ErrorsText();
  } catch (const std::exception& e) {
    error = core::MessageOf(e);
  }
  if (error.empty()) return true;
  const std::string text = std::string(what) + " " + path + "：无法读取（" + error + "）";
  required ? out.Fail(text) : out.Warn(text);
  return false;
}

// Only components with a named font count. The set merges names from both templates, so each font
// gets a single line.
void CollectFonts(const report::TqdrReport& r, std::set<std::string>& fonts) {
  for (report::TqdrComponent* c : r.AllObjects())
    if (report::TqdrFont* f = c->Font(); f && !f->Name().empty()) fonts.insert(f->Name());
}

void CheckTemplates(Lines& out) {
  std::set<std::string> fonts;
  const std::vector<TemplatePlace> printPlaces = PrintTemplatePlaces();
  // An empty path means no searched place held the file.
  const std::string print = FindPrintTemplate();
  if (print.empty()) {
    out.Fail(std::string("打印模板 ") + kPrintTemplate + "：找不到（查找了 " + Searched(printPlaces) +
             "），打印会报“打印模板不存在”");
  } else {
    report::TqdrReport r;
    if (LoadTemplate(out, "打印模板", print, r, true)) {
      std::string missing;
      for (const char* memo : kPrintMemos)
        if (!r.FindObject(memo)) missing += std::string(missing.empty() ? "" : "、") + memo;
      if (missing.empty())
        out.Pass("打印模板：" + print + "（" + PlaceOf(printPlaces, print) + "）");
      else
        out.Fail("打印模板 " + print + "：缺少对象 " + missing + "，打印会失败");
      // Fonts are collected even when objects are missing, so the font lines still appear.
      CollectFonts(r, fonts);
    }
  }
  // A missing or unreadable design template is only a warning, since it affects the designer and
  // not printing.
  const std::vector<TemplatePlace> designPlaces = DesignTemplatePlaces();
  const std::string design = FindDesignTemplate();
  if (design.empty()) {
    out.Warn(std::string("设计模板 ") + kDesignTemplate + "：找不到（查找了 " +
             Searched(designPlaces) + "），Ctrl+F12 不能打开设计器");
  } else {
    report::TqdrReport r;
    if (LoadTemplate(out, "设计模板", design, r, false)) {
      out.Pass("设计模板：" + design + "（" + PlaceOf(designPlaces, design) + "）");
      CollectFonts(r, fonts);
    }
  }
  // Substitutions are installed: the face each name resolves to is what prints.
  const QStringList families = QFontDatabase::families();
  // `wanted` is the first substitute (or the name itself when there is none), and `got` is the
  // face Qt resolved. A pass needs both to match, ignoring case, and the face to be installed.
  // Otherwise the line shows the expected face next to the fallback actually used.
  for (const std::string& name : fonts) {
    const QString asked = QString::fromStdString(name);
    const QString wanted = QFont::substitute(asked);
    const QString got = QFontInfo(QFont(asked)).family();
    const std::string face = got.toStdString();
    if (got.compare(wanted, Qt::CaseInsensitive) == 0 && families.contains(got, Qt::CaseInsensitive))
      out.Pass("字体 " + name + "：使用 " + face);
    else
      out.Fail("字体 " + name + "：应使用 " + wanted.toStdString() + "，但没有安装，改用 " + face +
               "（表格的排版会变）");
  }
}

void CheckPrinters(Lines& out) {
  engine::TqdrPrinters& printers = engine::Printers();  // the queues CUPS lists now
  // With no physical queue, a failure line is written and the printer list is skipped.
  if (!printers.HasPhysicalPrinters()) {
    out.Fail("打印机：CUPS 没有列出打印机，只能打印到文件");
    return;
  }
  std::string names;
  for (int i = 0; i < printers.PrinterCount(); ++i)
    names += (names.empty() ? "" : "、") + printers.Printers()[i];
  const std::string byDefault = printers.DefaultPrinterName();
  // A missing default printer is noted, but the line still passes.
  out.Pass("打印机：" + names + (byDefault.empty() ? "（没有设默认打印机）" : "（默认 " + byDefault + "）"));
}

void CheckWorkingFolders(Lines& out) {
  // The statistics save the report's template into Templet; nothing uses Backup.
  for (const bool templet : {true, false}) {
    const char* name = templet ? "Templet" : "Backup";
    const std::string folder = WorkingFolder(name);
    const QString dir = QString::fromStdString(folder);
    // mkpath creates a missing folder, so the check may create it. The probe file opened inside it
    // is removed when `probe` goes out of scope.
    QTemporaryFile probe(dir + QStringLiteral(".check-XXXXXX"));
    if (QDir().mkpath(dir) && probe.open())
      out.Pass(std::string("工作目录 ") + name + "：" + folder + " 可写");
    else if (templet)
      out.Fail(std::string("工作目录 ") + name + "：" + folder + " 不能写入，查询会失败");
    else
      out.Warn(std::string("工作目录 ") + name + "：" + folder + " 不能写入");
  }
}

}  // namespace

// Settings file, then connection, then database objects (only when connected). Templates, printers
// and folders are checked in every case.
std::vector<TCheckLine> CheckDesktop() {
  Lines out;
  const std::string settings = platform::IniSettings::DefaultPath(Globals().ExeDir);
  bool settingsOk = false;
  // Stops at the first settings problem: absent, unreadable, or without the expected section.
  if (!QFileInfo::exists(QString::fromStdString(settings)))
    out.Fail("设置文件 " + settings + "：不存在（survey settings 可以写入）");
  else if (!std::ifstream(settings).good())
    out.Fail("设置文件 " + settings + "：当前用户不能读取");
  else if (!Registry().HasSection(kVelkKey))
    out.Fail("设置文件 " + settings + "：没有 [SOFTWARE\\Nordvane\\VELK300] 一节");
  else
    settingsOk = true;
  bool connected = false;
  if (settingsOk) {
    // Loading, the server check and opening all report through the one catch. The failure line
    // shows whatever database and server names Globals holds at that point.
    try {
      LoadConnectionSettings();
      const ConnectionSettings& c = Globals().Connection;
      out.Pass("设置文件：" + settings);
      EnsureServerRunning();
      OpenDatabase();
      connected = true;
      // An empty ServerName is reported as the embedded SQLite file.
      out.Pass("数据库：已连接 " + (c.ServerName.empty() ? c.DatabaseName + "（SQLite）"
                                                        : c.DatabaseName + "，服务器 " + c.ServerName));
    } catch (const std::exception& e) {
      const ConnectionSettings& c = Globals().Connection;
      out.Fail("数据库 " + c.DatabaseName + (c.ServerName.empty() ? "" : "，服务器 " + c.ServerName) +
               "：连接失败（" + core::MessageOf(e) + "）");
    }
  }
  // Without a connection the object checks are skipped; an earlier line has already failed.
  if (connected) CheckDatabaseObjects(out);
  CheckTemplates(out);
  CheckPrinters(out);
  CheckWorkingFolders(out);
  return out.Take();
}

int RunCheckCommand(int argc, char** argv) {
  TBatchOptions opt;
  // No options are accepted, so any argument other than --help or -h exits 2.
  if (int code = ReadBatchOptions(argc, argv, {}, {}, kCheckUsage, opt); code >= 0) return code;
  // The session provides the GUI application that the font checks need and the process values
  // CheckDesktop reads.
  TBatchSession session(argc, argv);
  bool failed = false;
  for (const TCheckLine& line : CheckDesktop()) {
    const char* verdict = line.verdict == TCheckVerdict::cvPass   ? "通过"
                          : line.verdict == TCheckVerdict::cvWarn ? "警告"
                                                                  : "失败";
    // Only failures change the exit status; warnings still end in 0.
    failed = failed || line.verdict == TCheckVerdict::cvFail;
    std::printf("[%s] %s\n", verdict, line.text.c_str());
  }
  std::printf(failed ? "结论：有失败的项目，职员在这台电脑上不能顺利统计和打印。\n"
                     : "结论：职员在这台电脑上可以统计和打印。\n");
  return failed ? 1 : 0;
}

}  // namespace app
