// qdrdesign: the report designer on its own, on any template, with datasets
// bound to a database so that previews show real rows.
#include <QApplication>
#include <QMessageBox>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/error.h"
#include "core/program_guard.h"
#include "designer/design_datasets.h"
#include "designer/designer.h"
#include "designer/designer_form.h"
#include "platform/db/db_session.h"
#include "report/collections.h"
#include "report/dataset.h"
#include "report/db/query_datasets.h"
#include "report/db/session_connection.h"
#include "report/db_dataset.h"
#include "report/page.h"
#include "report/report.h"

namespace {

// Printed for -h/--help and after every command-line problem; the --save-as exit statuses it
// promises are the values Run returns from its save branch.
const char* const kUsage =
    "usage: qdrdesign [FILE.qr3] [--sqlite DB | --odbc CONNECTION] [--dataset NAME=SQL]...\n"
    "                 [--save-as OUT.qr3]\n"
    "  opens the report designer on FILE (a new template when it does not exist yet);\n"
    "  each --dataset NAME=SQL becomes a dataset of that name over the rows of SQL;\n"
    "  the template's SQL datasets, those added in the data tree and the wizard's SQL\n"
    "  run on the database too (read only: one SELECT each).\n"
    "  --save-as: the designer opens, saves the template as OUT and closes\n"
    "  (exit status 0 saved, 1 not saved).\n";

// Message boxes for the report code, shown over whichever window is active; handed to
// PrepareDesignerApplication before any template loads.
class Boxes : public report::TqdrMessageBoxes {
 public:
  void ErrorBox(const std::string& text, const std::string& caption) override {
    QMessageBox::critical(QApplication::activeWindow(), QString::fromStdString(caption),
                          QString::fromStdString(text));
  }
  void InfoBox(const std::string& text, const std::string& caption) override {
    QMessageBox::information(QApplication::activeWindow(), QString::fromStdString(caption),
                             QString::fromStdString(text));
  }
  // A Yes answer gives 6, and any other answer, including closing the box, gives 7.
  int ConfirmBox(const std::string& text, const std::string& caption, int) override {
    return QMessageBox::question(QApplication::activeWindow(), QString::fromStdString(caption),
                                 QString::fromStdString(text)) == QMessageBox::Yes
               ? 6
               : 7;
  }
};

// Parses the command line, binds the --dataset queries, loads or creates the template, then either
// shows the designer or saves through Save As. Exit status is 3 for bad arguments or a bind or
// load error, and 1 without a display.
int Run(int argc, char** argv) {
  std::string file, sqlite, odbc, saveAs;
  std::vector<std::pair<std::string, std::string>> datasets;
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string problem;
  // The loop stops at the first problem, so only one problem is ever reported.
  for (size_t i = 0; i < args.size() && problem.empty(); ++i) {
    const std::string a = args[i];
    if (a == "--sqlite" || a == "--odbc" || a == "--dataset" || a == "--save-as") {
      std::string v;
      problem = core::TakeOptionValue(args, i, v);
      if (!problem.empty()) break;
      if (a == "--sqlite") sqlite = v;
      if (a == "--odbc") odbc = v;
      if (a == "--save-as") {
        saveAs = v;
        if (v.empty()) problem = "--save-as needs a file name";
      }
      if (a == "--dataset") {
        // Splits at the first '=', so the SQL may itself hold '='. For example, "Orders=select *
        // from o where id=1" gives the name Orders and the SQL "select * from o where id=1". A
        // leading '=' means an empty name and is refused.
        const size_t eq = v.find('=');
        if (eq == std::string::npos || eq == 0)
          problem = "--dataset " + v + ": write NAME=SQL";
        else
          datasets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
      }
    } else if (a == "-h" || a == "--help") {
      // Help ends the run at once with status 0, even when a database option or a file came before
      // it; a problem found earlier has already stopped the loop.
      std::cout << kUsage;
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      problem = "unknown option " + a;
    } else if (file.empty()) {
      file = a;
    } else {
      problem = "one template only: " + file + ", " + a;
    }
  }
  if (problem.empty() && !sqlite.empty() && !odbc.empty())
    problem = "give either --sqlite or --odbc";
  // Named datasets are query datasets, so without one of the two databases they have nothing to
  // run on.
  if (problem.empty() && !datasets.empty() && sqlite.empty() && odbc.empty())
    problem = "--dataset needs a database (--sqlite or --odbc)";
  if (!problem.empty()) {
    std::cerr << "qdrdesign: " << problem << "\n" << kUsage;
    return 3;
  }
  // Checked before QApplication is built, so a missing display gives a message and status 1.
  if (!core::HasDisplay()) {
    std::cerr << "qdrdesign: no display to open the designer on (DISPLAY is not set)\n";
    return 1;
  }

  QApplication app(argc, argv);
  designer::PrepareDesignerApplication(app, std::make_shared<Boxes>());

  // Datasets exist before the template loads, so its names bind to them.
  platform::DbSession session("qdrdesign");
  std::vector<report::TqdrQueryDataset> bound;
  try {
    bound = report::BindQueryDatasets(session, sqlite, odbc, datasets);
  } catch (const std::exception& e) {
    std::cerr << "qdrdesign: " << core::MessageOf(e) << "\n";
    return 3;
  }

  // SQL datasets of the template (and SQL written in the designer) run here.
  report::TqdrSessionConnection connection(session);
  auto rep = std::make_unique<report::TqdrReport>();
  // Only a connected session becomes the report's query connection. connection lives until Run
  // returns, after rep's reset, so the pointer stays valid for the report's whole life.
  if (session.Connected()) rep->SetQueryConnection(&connection);
  try {
    // A named file that does not exist yet opens as a new template with one default page; the name
    // is still passed on to the designer and to the form below.
    if (!file.empty() && std::filesystem::exists(file)) {
      rep->LoadFromFile(file);
    } else {
      auto* page = new report::TqdrReportPage(rep.get());  // owned by the report
      page->SetDefaults();
      page->CreateUniqueName();
    }
  } catch (const std::exception& e) {
    std::cerr << "qdrdesign: " << core::MessageOf(e) << "\n";
    return 3;
  }
  // Names nothing binds keep an empty stand-in, so the template keeps them.
  std::vector<std::unique_ptr<report::TqdrDataSet>> standIns = designer::BindMissingDataSets(*rep);
  // Previews read fields through the report's own dataset list.
  auto addDatasets = [&bound](report::TqdrReport& r) {
    for (const report::TqdrQueryDataset& b : bound)
      if (!r.Datasets()->Find(b.dataset.get())) r.Datasets()->AddDataSet(b.dataset.get());
  };
  // Plain pointers into bound, which keeps owning the datasets until Run returns.
  std::vector<report::TqdrDataSet*> offered;
  for (const report::TqdrQueryDataset& b : bound) offered.push_back(b.dataset.get());
  int status = 0;
  if (saveAs.empty()) {
    designer::ShowDesigner(*rep, file, nullptr, addDatasets, offered);
  } else {
    // The window as the clerk gets it, saved through its own Save As.
    designer::TqdrDesignerForm form(*rep, file);
    form.AskFileName = [&saveAs] { return saveAs; };
    form.ShowError = [](const std::string& message) { std::cerr << "qdrdesign: " << message << "\n"; };
    form.show();
    // Lets the shown window handle its pending events before SaveAs works on it.
    QCoreApplication::processEvents();
    // AskFileName set above answers with the --save-as name, so no dialog waits for a user, and
    // ShowError sends any save error to stderr.
    status = form.SaveAs() ? 0 : 1;
    form.AskSave = [] { return 1; };  // saved or reported: closing asks nothing
    form.close();
  }
  // Done before session.Close, so the report and its use of the datasets end before the database
  // session closes.
  rep.reset();  // its dataset list refers to the bound datasets
  session.Close();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return core::RunGuarded("qdrdesign", 1, [&] { return Run(argc, argv); });
}
