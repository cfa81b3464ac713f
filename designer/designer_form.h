// The designer window: a tab per report page and a code tab, the workspace
// with rulers, the object inspector, menus and toolbars for the edits, the
// object and band palette, the clipboard, preview, saving and the question
// on closing with unsaved changes.
#pragma once

#include <QMainWindow>
#include <QPointF>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QDialog;
class QListWidget;
class QPlainTextEdit;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QTabBar;

namespace report {
class TqdrBand;
class TqdrDataSet;
class TqdrReport;
}  // namespace report

namespace designer {

class TqdrBandEditor;
class TqdrDataTree;
class TqdrDesignDocument;
class TqdrDesignRuler;
class TqdrDesignWorkspace;
class TqdrPropertyPanel;
class TqdrFormatBars;
class TqdrReportTree;
class TqdrReportWizard;
class TqdrVariableDialog;
struct TqdrProblem;
class TqdrScriptEditor;
enum class TqdrUnits;

class TqdrDesignerForm : public QMainWindow {
 public:
  // Designs `report`; Save writes `fileName`. Without a file name (a page
  // from the preview) saving confirms the design instead.
  TqdrDesignerForm(report::TqdrReport& report, std::string fileName, QWidget* parent = nullptr);
  ~TqdrDesignerForm() override;

  TqdrDesignDocument& Document() const { return *doc_; }
  TqdrDesignWorkspace* Workspace() const { return workspace_; }
  TqdrPropertyPanel* Inspector() const { return inspector_; }
  TqdrDataTree* DataTree() const { return dataTree_; }
  TqdrReportTree* ReportTree() const { return reportTree_; }
  TqdrFormatBars* FormatBars() const { return formatBars_; }
  TqdrScriptEditor* CodeEditor() const { return code_; }
  // The copy the last preview prepared while its window is open, else null.
  report::TqdrReport* PreviewReport() const { return previewReport_.get(); }
  QTabBar* PageTabs() const { return tabs_; }
  // The action with this object name ("actSave", "actUndo", "ins_TqdrMemoView",
  // "band_TqdrMasterData", ...), or null.
  QAction* Action(const QString& name) const;
  // Whether the design was saved (or confirmed) at least once.
  bool Accepted() const { return accepted_; }

  // Inserts a view of the palette into the selected band (or the first band).
  void InsertView(const std::string& className, int flags = 0);
  void InsertBand(const std::string& className);
  // A field (or a text) from the data tree dropped at a page point: a memo
  // holding the text, sized to the field, in the band there; where there is
  // no band, a master data band for the field's dataset when AskYesNo agrees.
  void DropData(const std::string& dataSet, const std::string& field, const std::string& text,
                QPointF pagePoint);
  void Copy();
  void Cut();
  void Paste();
  bool Save();
  bool SaveAs();
  // Opens another template in this designer, asking first about unsaved
  // changes; false when cancelled or the file could not be loaded.
  bool OpenFile(const std::string& fileName);
  // An empty report (one A4 page) in this designer, asking first about
  // unsaved changes; saving it asks for a file name. False when cancelled.
  bool NewReport();
  // Page setup of the page shown (paper, orientation, margins), one step.
  void PageSetup();
  // A new A4 page after the last one, shown; the page shown deleted (not
  // the last page, nor one a subreport shows), after AskYesNo agrees.
  void AddPage();
  bool DeletePage();
  // Files saved or opened lately, newest first (settings store, section
  // "Form.TqdrDesignerForm", key "RecentFiles").
  std::vector<std::string> RecentFiles() const;
  void Preview();
  void SetUnits(TqdrUnits units);
  // The band editor on `band`; its changes are one undoable step.
  void EditBand(report::TqdrBand* band);
  // The new-report wizard: its report replaces the pages (one undoable step)
  // and is previewed at once.
  void NewFromWizard();
  // Compiles the script as a run does (the report's objects registered):
  // true when it compiles; otherwise the code tab shows, the cursor goes to
  // the line:column of the error and ShowError gets the message.
  bool CheckScript();
  // Checks the whole report (groups, bands, objects, datasets, fields and
  // expressions); the problems fill the check panel, where a click selects
  // the object. Returns them.
  std::vector<TqdrProblem> CheckReport();
  QListWidget* CheckList() const { return checkList_; }
  const std::string& LastScriptErrorPos() const { return scriptErrorPos_; }
  // The handler `name` of `event` in the code tab, the cursor in its body;
  // the procedure is written first when the script lacks it.
  void ShowHandler(const std::string& event, const std::string& name);
  // Find and replace in the code tab, asking for the texts.
  void FindInScript();
  void ReplaceInScript();
  // The first expression error of a memo text (empty: sound), checked on a
  // run copy of the design with the datasets a preview gets.
  std::string CheckText(const std::string& text, const std::string& delimiters);

  // Questions and messages, replaceable by tests: AskSave answers 0 save,
  // 1 discard, 2 cancel; AskDataSet picks a dataset name (false: cancelled);
  // AskFileName gives the file for Save As (empty: cancelled).
  std::function<int()> AskSave;
  std::function<bool(const std::vector<std::string>& names, std::string& chosen)> AskDataSet;
  std::function<std::string()> AskFileName;
  // The template to open (empty: cancelled).
  std::function<std::string()> AskOpenFileName;
  // Runs the page settings dialog (true: accepted); replaceable by tests.
  std::function<bool(QDialog& dialog)> AskPageSettings;
  std::function<bool(const std::string& question)> AskYesNo;
  // Runs the band editor's dialog; true when accepted.
  std::function<bool(TqdrBandEditor& editor)> AskBand;
  // Runs the wizard's dialog; true when accepted.
  std::function<bool(TqdrReportWizard& wizard)> AskWizard;
  // Runs the variable question of the data tree; true when accepted.
  std::function<bool(TqdrVariableDialog& dialog)> AskVariableDialog;
  std::function<void(const std::string&)> ShowError;
  // Runs before a preview prepares the report (qdrdesign adds the datasets
  // it bound); whatever it changes is undone after the preview.
  std::function<void(report::TqdrReport&)> BeforePreview;
  // Told when the window closed (after the question, when it did close).
  std::function<void()> OnClosed;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The constructor's steps: the default questions (dialogs), the page and
  // code area, the docks, the callbacks between the parts.
  void SetDefaultQuestions();
  QWidget* BuildCentral(report::TqdrReport& report);
  void BuildDocks();
  void WireParts();
  void BuildActions();
  void BuildPalette();
  // Deletes the selection (a group header with its footer); selects every
  // view of the page shown.
  void DeleteSelected();
  void SelectAllViews();
  void RememberFile(const std::string& fileName);
  void FillRecentMenu();
  bool AskToSaveChanges();  // false: cancelled
  void Refresh();
  void RebuildTabs();
  // The code tab and the page tabs after another report came in.
  void ShowNewDocument();
  void CommitCode();
  bool SaveTo(const std::string& fileName);  // empty: the document's file
  void EditLines(const std::string& path);
  report::TqdrBand* TargetBand() const;
  QAction* AddAction(const QString& name, const QString& text, const QKeySequence& key,
                     std::function<void()> run);
  void Guard(const std::function<void()>& run);

  std::unique_ptr<TqdrDesignDocument> doc_;
  std::unique_ptr<report::TqdrReport> previewReport_;
  TqdrDesignWorkspace* workspace_ = nullptr;
  TqdrPropertyPanel* inspector_ = nullptr;
  TqdrDataTree* dataTree_ = nullptr;
  TqdrReportTree* reportTree_ = nullptr;
  TqdrFormatBars* formatBars_ = nullptr;
  QListWidget* checkList_ = nullptr;
  class QDockWidget* checkDock_ = nullptr;
  TqdrDesignRuler* hRuler_ = nullptr;
  TqdrDesignRuler* vRuler_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  TqdrScriptEditor* code_ = nullptr;
  std::string scriptErrorPos_;
  QString findText_;
  std::vector<QAction*> actions_;
  QMenu* recentMenu_ = nullptr;
  bool layoutRestored_ = false;
  bool accepted_ = false;
  bool rebuildingTabs_ = false;
  bool untitled_ = false;  // a new report: Save asks for a file name
};

}  // namespace designer
