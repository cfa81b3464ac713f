// The report object: properties, loading and saving, errors, progress, settings.
#include "report/report.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/atomic_file.h"
#include "core/code_page.h"
#include "core/error.h"
#include "core/file_guards.h"
#include "core/text_util.h"
#include "core/xml_document.h"
#include "report/band.h"
#include "report/barcode_view.h"
#include "report/chart_view.h"
#include "report/dataset.h"
#include "report/db_dataset.h"
#include "report/expression_cache.h"
#include "report/page.h"
#include "report/prop_stream.h"
#include "report/query.h"
#include "report/resources.h"
#include "report/serializer.h"
#include "report/services.h"
#include "report/settings_store.h"
#include "report/view.h"
#include "script/script.h"

namespace report {

namespace {

std::string Format(const std::string& pattern, int n) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%s", pattern.c_str());
  std::string out(buf);
  size_t at = out.find("%d");
  // Only the first "%d" is replaced; for example, "Page %d" with 3 gives "Page 3".
  if (at != std::string::npos) out.replace(at, 2, std::to_string(n));
  return out;
}

template <class T>
core::TObject* Make(core::TObject* owner) {
  // An owner that is not a TqdrComponent gives an object without an owner.
  return new T(dynamic_cast<TqdrComponent*>(owner));
}

// One collection as a list of items, each a list holding its attribute text.
template <class Coll>
void WriteCollection(TqdrPropWriter& w, const char* name, const Coll& coll,
                     TqdrXMLSerializer& serializer) {
  // Writes the name, then one inner list per item holding that item's property text as a single
  // string. An empty collection still writes the name and an empty list.
  w.WriteName(name);
  w.WriteListBegin();
  for (int i = 0; i < coll.Count(); ++i) {
    w.WriteListBegin();
    w.WriteLString(serializer.WriteProperties(coll.Items(i), ""));
    w.WriteListEnd();
  }
  w.WriteListEnd();
}

// Strings of form-file collections: byte 1 followed by c stands for c + 128.
std::string DecodeFormBytes(const std::string& s) {
  std::string out;
  // For example, the bytes 01 41 become the single byte C1 (41 + 128). A 01 in last place is kept
  // as it is.
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x01' && i + 1 < s.size()) {
      out.push_back(static_cast<char>(static_cast<unsigned char>(s[i + 1]) + 128));
      ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

void ReadCollection(core::TCollection& coll, TqdrPropReader& r, TqdrXMLSerializer& serializer) {
  // Accepts two stored forms. In a form-file collection each item holds name/value pairs; in a
  // plain list each item holds property text for the serializer. Anything else raises "Stream read
  // error". The collection is cleared first, so a read that fails partway leaves it partly filled.
  PropValueType t = r.ReadValueType();
  coll.Clear();
  if (t == vaCollection) {
    while (!r.EndOfList()) {
      PropValueType n = r.NextValueType();
      // A form-file item may be preceded by an integer index, which is read and ignored.
      if (n == vaInt8 || n == vaInt16 || n == vaInt32) r.ReadValue();
      if (r.ReadValueType() != vaList) throw core::Error("Stream read error");
      core::TObject* item = coll.Add();
      while (!r.EndOfList()) {
        std::string name = r.ReadName();
        core::Variant value = r.ReadValue();
        // String values lose the form's byte escapes and are converted from GBK to UTF-8 before
        // they are set.
        if (value.IsString())
          value = core::Variant(core::GbkToUtf8(DecodeFormBytes(value.ToString())));
        if (const core::PropInfo* p = item->ClassType()->FindProperty(name)) {
          // References go to the serializer's fixups to be resolved later. Other object-typed
          // properties, read-only properties and unknown names are skipped.
          if (p->kind == core::PropKind::Class && (p->flags & core::pfReference)) {
            serializer.AddFixup(item, p, value.ToString());
          } else if (p->set && p->kind != core::PropKind::Class) {
            try {
              p->Set(item, value);
            } catch (const std::exception& e) {
              serializer.AddError(core::MessageOf(e));
            }
          }
        }
      }
    }
    return;
  }
  if (t != vaList) throw core::Error("Stream read error");
  while (!r.EndOfList()) {
    if (r.ReadValueType() != vaList) throw core::Error("Stream read error");
    core::TObject* item = coll.Add();
    // Each string in the item's list is applied in turn to the same item.
    while (!r.EndOfList())
      serializer.ReadProperties(static_cast<TqdrPersistent*>(item), r.ReadString());
  }
}

}  // namespace

void TqdrMessageBoxes::ErrorBox(const std::string& text, const std::string& caption) {
  // Each box only records "caption: text" in Recorded. ConfirmBox ignores the buttons it is given
  // and returns defaultButton.
  Recorded.push_back(caption + ": " + text);
}

void TqdrMessageBoxes::InfoBox(const std::string& text, const std::string& caption) {
  Recorded.push_back(caption + ": " + text);
}

int TqdrMessageBoxes::ConfirmBox(const std::string& text, const std::string& caption, int) {
  Recorded.push_back(caption + ": " + text);
  return defaultButton;
}

TqdrMessageBoxes& MessageBoxes() {
  // Kept by the installed services or, for the default, for ever.
  return *SharedMessageBoxes();
}

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrReport::StaticClass() {
  using R = TqdrReport;
  // The property names registered here are the names templates are read and written with.
  // OldStyleProgress defaults to false; ShowProgress and StoreInDFM default to true.
  static const core::ClassInfo* info = [] {
    core::ClassBuilder<R> b("TqdrReport", TqdrComponent::StaticClass());
    b.Factory(&Make<R>);
    b.String<&R::Version, &R::SetVersion>("Version");
    b.Reference<&TqdrComponent::DataSet, &TqdrComponent::SetDataSet>("DataSet",
                                                                     TqdrDataSet::StaticClass());
    b.String<&TqdrComponent::DataSetName, &TqdrComponent::SetDataSetName>("DataSetName");
    b.Boolean<&R::DotMatrixReport, &R::SetDotMatrixReport>("DotMatrixReport");
    b.Object<&R::EngineOptions, &R::SetEngineOptions>("EngineOptions",
                                                      TqdrEngineOptions::StaticClass());
    b.String<&R::IniFile, &R::SetIniFile>("IniFile");
    b.Boolean<&R::OldStyleProgress, &R::SetOldStyleProgress>("OldStyleProgress").Default(0);
    b.Object<&R::PreviewOptions, &R::SetPreviewOptions>("PreviewOptions",
                                                        TqdrPreviewOptions::StaticClass());
    b.Object<&R::PrintOptions, &R::SetPrintOptions>("PrintOptions",
                                                    TqdrPrintOptions::StaticClass());
    b.Object<&R::ReportOptions, &R::SetReportOptions>("ReportOptions",
                                                      TqdrReportOptions::StaticClass());
    b.String<&R::ScriptLanguage, &R::SetScriptLanguage>("ScriptLanguage");
    b.Object<&R::ScriptText, &R::SetScriptText>("ScriptText", TqdrStringList::StaticClass(),
                                                core::pfStringList);
    b.Boolean<&R::ShowProgress, &R::SetShowProgress>("ShowProgress").Default(1);
    b.Boolean<&R::StoreInDFM, &R::SetStoreInDFM>("StoreInDFM").Default(1);
    b.Event<&R::OnRunDialogs, &R::SetOnRunDialogs>("OnRunDialogs");
    b.Event<&R::OnStartReport, &R::SetOnStartReport>("OnStartReport");
    b.Event<&R::OnStopReport, &R::SetOnStopReport>("OnStopReport");
    b.Collection<&R::Datasets>("Datasets", TqdrDatasetItem::StaticClass());
    b.Collection<&R::Variables>("Variables", TqdrVariable::StaticClass());
    b.Collection<&R::Styles>("Styles", TqdrStyleItem::StaticClass());
    return b.Done();
  }();
  return info;
}

TqdrReport::TqdrReport(TqdrComponent* owner)
    : TqdrComponent(owner),
      engineOptions_(std::make_unique<TqdrEngineOptions>()),
      previewOptions_(std::make_unique<TqdrPreviewOptions>()),
      printOptions_(std::make_unique<TqdrPrintOptions>()),
      reportOptions_(std::make_unique<TqdrReportOptions>()),
      scriptText_(std::make_unique<TqdrStringList>()),
      datasets_(std::make_unique<TqdrReportDatasets>(this)),
      variables_(std::make_unique<TqdrVariables>()),
      styles_(std::make_unique<TqdrStyles>()),
      script_(std::make_unique<sq::TsqScript>()),
      expressionCache_(std::make_unique<TqdrExpressionCache>()) {
  // Registers every report class, doing the work only on the first call in the process, so that
  // loading can create them by name.
  RegisterReportClasses();
  // Looks up the named connection in the machine settings and hands its text to OnConnection.
  // Nothing happens when either callback is unset or the setting is missing.
  reportOptions_->OnConnectionName = [this](const std::string& name) {
    if (!OnConnection || !ReadMachineSetting) return;
    std::optional<std::string> text = ReadMachineSetting("\\Software\\Morvane\\Connections", name);
    if (text) OnConnection(*text);
  };
  scriptText_->SetLines({"begin", "", "end."});
}

TqdrReport::~TqdrReport() {
  // The engine, its store and an open preview refer to the report: they go first.
  if (runtime_) Windows()->ClosePreview(*this);
  runtime_.reset();
  // Children first, while the report's own parts still exist.
  TqdrComponent::Clear();
  datasets_->Clear();
}

void TqdrReport::SetScriptText(TqdrStringList* v) {
  // Assigns into the owned list, so ScriptText() keeps returning the same list.
  scriptText_->Assign(v);
}

void TqdrReport::SetStyles(const TqdrStyles& styles) {
  styles_->AssignItems(styles);
  // Each memo view re-applies its style so it picks up the new definitions.
  for (TqdrComponent* c : AllObjects())
    if (auto* memo = dynamic_cast<TqdrCustomMemoView*>(c)) memo->ReapplyStyle();
}

void TqdrReport::SaveStyles(std::ostream& stream, const std::string& name) const {
  core::TqdrXMLDocument doc;
  doc.AutoIndent = true;
  doc.Root()->Name = "style";
  doc.Root()->SetProp("Name", core::Utf8ToGbk(name));
  TqdrXMLSerializer serializer(const_cast<TqdrReport*>(this));
  for (int i = 0; i < styles_->Count(); ++i) {
    core::TqdrXMLItem* item = doc.Root()->Add();
    item->Name = "item";
    // Each item element's text is the style's property text without its first character.
    item->Text = serializer.WriteProperties(styles_->Items(i), "").substr(1);
  }
  doc.SaveToStream(stream);
}

void TqdrReport::LoadStyles(std::istream& stream) {
  core::TqdrXMLDocument doc;
  doc.LoadFromStream(stream);
  // Styles are read into a separate collection and applied only at the end, so a document that
  // fails to load leaves the report's styles as they were.
  TqdrStyles styles;
  TqdrXMLSerializer serializer(this);
  for (int i = 0; i < doc.Root()->Count(); ++i) {
    core::TqdrXMLItem* item = doc.Root()->Items(i);
    // Only elements named "item", in any case, are read; others are ignored.
    if (core::EqualsNoCase(item->Name, "item"))
      serializer.ReadProperties(styles.AddItem(), item->Text);
  }
  AddErrors(serializer.Errors());
  SetStyles(styles);
}

void TqdrReport::ResetOptions() {
  engineOptions_->SetConvertNulls(true);
  engineOptions_->SetDoublePass(false);
  previewOptions_->SetOutlineExpand(true);
  previewOptions_->SetOutlineVisible(false);
  previewOptions_->SetOutlineWidth(120);
  printOptions_->Clear();
  reportOptions_->Clear();
}

void TqdrReport::Clear() {
  TqdrComponent::Clear();
  datasets_->Clear();
  variables_->Clear();
  styles_->Clear();
  ResetOptions();
  SetDataSet(nullptr);
  SetDataSetName("");
  dotMatrixReport_ = false;
  // The script text is set back to the same body the constructor gives it.
  scriptLanguage_ = "VuredeVizivo";
  scriptText_->SetLines({"begin", "", "end."});
  onRunDialogs_.clear();
  onStartReport_.clear();
  onStopReport_.clear();
}

std::string TqdrReport::ScramblePassword(const std::string& s, int delta) {
  std::string out = s;
  // Adds delta to each byte modulo 256, so a shift by -10 is undone by +10. For example, 'a' (97)
  // shifted by -10 becomes 'W' (87).
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) + delta);
  return out;
}

bool TqdrReport::LoadFromFile(const std::string& fileName, bool raiseIfMissing) {
  // The report is emptied and its name dropped first, so a missing or unreadable file leaves an
  // unnamed empty report. The name is kept only when loading returns.
  Clear();
  fileName_.clear();
  std::error_code error;
  if (!std::filesystem::exists(fileName, error)) {
    if (!raiseIfMissing) return false;
    throw core::Error("Cannot open file \"" + fileName + "\"");
  }
  // A pipe or a device would never end: only regular files of a bounded size.
  core::CheckInputFile(fileName, core::kMaxTemplateFileBytes, "Template");
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw core::Error("Cannot open file \"" + fileName + "\"");
  LoadFromStream(in);
  fileName_ = fileName;
  return true;
}

void TqdrReport::SaveToFile(const std::string& fileName) {
  // Saves the children but not the default values; WriteFileAtomically receives the writer as a
  // callback.
  core::WriteFileAtomically(fileName,
                            [this](std::ostream& out) { SaveToStream(out, true, false); });
}

void TqdrReport::LoadFromStream(std::istream& stream) {
  ClearErrors();
  // A template may not change how the application shows, stores or previews the report.
  TqdrEngineOptions engine;
  engine.Assign(engineOptions_.get());
  TqdrPreviewOptions preview;
  preview.Assign(previewOptions_.get());
  const std::string iniFile = iniFile_;
  const bool oldStyle = oldStyleProgress_, showProgress = showProgress_, storeInDFM = storeInDFM_;
  const double left = Left(), top = Top();
  // Left and Top are put back on failure as well as on success, so a template never moves the
  // report.
  try {
    TqdrComponent::LoadFromStream(stream);
  } catch (...) {
    SetLeft(left);
    SetTop(top);
    throw;
  }
  SetLeft(left);
  SetTop(top);
  // From the template, only ConvertNulls, DoublePass and the three outline settings are kept. All
  // other engine and preview options go back to the values held before loading.
  const bool convertNulls = engineOptions_->ConvertNulls(),
             doublePass = engineOptions_->DoublePass();
  engineOptions_->Assign(&engine);
  engineOptions_->SetConvertNulls(convertNulls);
  engineOptions_->SetDoublePass(doublePass);
  const bool outlineVisible = previewOptions_->OutlineVisible(),
             outlineExpand = previewOptions_->OutlineExpand();
  const int outlineWidth = previewOptions_->OutlineWidth();
  previewOptions_->Assign(&preview);
  previewOptions_->SetOutlineVisible(outlineVisible);
  previewOptions_->SetOutlineExpand(outlineExpand);
  previewOptions_->SetOutlineWidth(outlineWidth);
  iniFile_ = iniFile;
  oldStyleProgress_ = oldStyle;
  showProgress_ = showProgress;
  storeInDFM_ = storeInDFM;
  // Shifts the stored password by +10, undoing the -10 applied by SaveToStream.
  reportOptions_->SetPassword(ScramblePassword(reportOptions_->Password(), 10));
  const std::string& password = reportOptions_->Password();
  // No prompt is shown when the password is the last accepted one, while restoring, or in
  // thread-safe mode. A missing handler, a refusal or a wrong entry clears the whole report and
  // returns without showing the load errors.
  if (!password.empty() && password != reportOptions_->LastAcceptedPassword() && !restoring_ &&
      !engineOptions_->UseThreadSafe()) {
    std::string entered;
    if (OnPasswordRequest && OnPasswordRequest(entered) && entered == password) {
      reportOptions_->SetLastAcceptedPassword(entered);
    } else {
      Clear();
      return;
    }
  }
  // All errors collected while loading are shown as one message under the "clErrors" heading, as
  // the silent mode allows.
  if (!errors_.empty()) ShowErrorMessage(Resources().Lookup("clErrors") + "\r\n" + ErrorsText());
}

void TqdrReport::SaveToStream(std::ostream& stream, bool saveChildren, bool saveDefaultValues) {
  // The password is serialized shifted by -10 and put back in clear text whether or not saving
  // throws. The clear text also becomes the last accepted password.
  const std::string clear = reportOptions_->Password();
  reportOptions_->SetLastAcceptedPassword(clear);
  reportOptions_->SetPassword(ScramblePassword(clear, -10));
  try {
    TqdrComponent::SaveToStream(stream, saveChildren, saveDefaultValues);
  } catch (...) {
    reportOptions_->SetPassword(clear);
    throw;
  }
  reportOptions_->SetPassword(clear);
}

void TqdrReport::AddError(const std::string& text) {
  // errors_ stays sorted case-insensitively with no case-insensitive duplicates. The binary search
  // finds the insert position, and an equal entry there stops the insert; adding "b", "A", then
  // "a" leaves {"A", "b"}.
  auto less = [](const std::string& a, const std::string& b) {
    return core::CompareNoCase(a, b) < 0;
  };
  auto it = std::lower_bound(errors_.begin(), errors_.end(), text, less);
  if (it != errors_.end() && core::EqualsNoCase(*it, text)) return;
  errors_.insert(it, text);
}

void TqdrReport::AddErrors(const std::vector<std::string>& lines) {
  for (const auto& l : lines) AddError(l);
}

std::string TqdrReport::ErrorsText() const {
  std::string out;
  for (size_t i = 0; i < errors_.size(); ++i) {
    // Lines are joined by CR LF with none after the last; no errors give an empty string.
    if (i) out += "\r\n";
    out += errors_[i];
  }
  return out;
}

void TqdrReport::ShowErrorMessage(const std::string& text) {
  // In message-box mode the text is shown, in silent mode it is dropped, and in rethrow mode it is
  // raised as core::Error.
  switch (engineOptions_->NewSilentMode()) {
    case TqdrSilentMode::simMessageBoxes:
      ErrorBox(text);
      return;
    case TqdrSilentMode::simSilent:
      return;
    case TqdrSilentMode::simReThrow:
      throw core::Error(text);
  }
}

void TqdrReport::ErrorBox(const std::string& text) {
  SharedMessageBoxes()->ErrorBox(text, Resources().Lookup("mbError"));
}

int TqdrReport::ConfirmBox(const std::string& text, int buttons) {
  return SharedMessageBoxes()->ConfirmBox(text, Resources().Lookup("mbConfirm"), buttons);
}

void TqdrReport::ProcessMessages() {
  // Events are processed only when a Qt application object exists, so the report also runs without
  // one.
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void TqdrReport::ProgressStart(int kind) {
  // In thread-safe mode none of the progress handlers, windows, preview updates or event
  // processing run.
  if (engineOptions_->UseThreadSafe()) return;
  if (OnProgressStart) OnProgressStart(this, kind, 0);
  // A window is made only when ShowProgress is set; for preparing it also needs OldStyleProgress.
  // Any earlier window is dropped first.
  if ((oldStyleProgress_ || kind != pkPreparing) && showProgress_) {
    progressWindow_.reset();
    progressWindow_ = Windows()->NewProgressWindow();
    if (progressWindow_) progressWindow_->Start(0, "", false, true);
  }
  if (kind == pkPreparing && previewLink_) previewLink_->PrepareStarted();
  ProcessMessages();
}

void TqdrReport::Progress(int kind, int page) {
  if (engineOptions_->UseThreadSafe()) return;
  if (OnProgress) OnProgress(this, kind, page);
  if ((oldStyleProgress_ || kind != pkPreparing) && showProgress_ && progressWindow_) {
    // Preparing shows "prRunning" on the final pass and "prRunningFirst" before it; the page
    // number replaces "%d" in the looked-up text.
    const char* key = kind == pkPreparing   ? (finalPass_ ? "prRunning" : "prRunningFirst")
                      : kind == pkExporting ? "prExporting"
                                            : "prPrinting";
    progressWindow_->SetMessage(Format(Resources().Lookup(key), page));
    // A window that reports Terminated sets terminated_; this method never resets it.
    if (progressWindow_->Terminated()) terminated_ = true;
  }
  // The preview link counts pages from zero, while the progress calls count from one.
  if (kind == pkPreparing && previewLink_) previewLink_->PagePrepared(page - 1);
  ProcessMessages();
}

void TqdrReport::ProgressStop(int kind) {
  if (engineOptions_->UseThreadSafe()) return;
  if (OnProgressStop) OnProgressStop(this, kind, 0);
  // Uses the same condition as ProgressStart, so the window dropped is the one made there.
  if ((oldStyleProgress_ || kind != pkPreparing) && showProgress_) progressWindow_.reset();
  if (kind == pkPreparing && previewLink_) previewLink_->PrepareEnded();
  ProcessMessages();
}

void TqdrReport::ProgressMessage(const std::string& text) {
  if (engineOptions_->UseThreadSafe()) return;
  // Messages reach the window only in old-style progress while the engine runs; the preview link
  // gets them in either case.
  if (oldStyleProgress_ && showProgress_ && engineRunning_ && progressWindow_)
    progressWindow_->SetMessage(text);
  if (previewLink_) previewLink_->SetStatusText(text);
  ProcessMessages();
}

std::unique_ptr<QSettings> TqdrReport::GetIniFile() const {
  return OpenSettingsStore(iniFile_);
}

void TqdrReport::WriteStoredData(TqdrPropWriter& w, TqdrXMLSerializer& serializer) const {
  // Left and Top are written only when non-zero and as whole numbers, so 12.7 is stored as 12. The
  // three collections are always written, even when empty.
  if (Left() != 0) {
    w.WriteName("Left");
    w.WriteInteger(static_cast<int64_t>(Left()));
  }
  if (Top() != 0) {
    w.WriteName("Top");
    w.WriteInteger(static_cast<int64_t>(Top()));
  }
  WriteCollection(w, "Datasets", *datasets_, serializer);
  WriteCollection(w, "Variables", *variables_, serializer);
  // The styles are stored under "Style", the name ReadStoredEntry matches.
  WriteCollection(w, "Style", *styles_, serializer);
}

bool TqdrReport::ReadStoredEntry(const std::string& name, TqdrPropReader& r,
                                 TqdrXMLSerializer& serializer) {
  // Names are matched case-insensitively; any other name goes to the component's own entries.
  if (core::EqualsNoCase(name, "Left")) {
    SetLeft(static_cast<double>(r.ReadInteger()));
  } else if (core::EqualsNoCase(name, "Top")) {
    SetTop(static_cast<double>(r.ReadInteger()));
  } else if (core::EqualsNoCase(name, "Datasets")) {
    ReadCollection(*datasets_, r, serializer);
  } else if (core::EqualsNoCase(name, "Variables")) {
    ReadCollection(*variables_, r, serializer);
  } else if (core::EqualsNoCase(name, "Style")) {
    ReadCollection(*styles_, r, serializer);
  } else {
    return TqdrComponent::ReadStoredEntry(name, r, serializer);
  }
  return true;
}

std::string TqdrReport::GetDescription() const {
  return Resources().Lookup("obReport");
}

bool BandWalksReportDataSet(const TqdrReport& rep) {
  // True only when the report has a dataset and some band iterates over that same dataset.
  if (!rep.DataSet()) return false;
  for (TqdrComponent* c : rep.AllObjects())
    if (c->AsBand() && c->DataSet() == rep.DataSet()) return true;
  return false;
}

void RegisterReportClasses() {
  // The static initializer runs once per process, even when the first calls happen at the same
  // time.
  static const bool done = [] {
    for (const core::ClassInfo* info :
         {TqdrCustomMemoView::StaticClass(), TqdrMemoView::StaticClass(),
          TqdrSysMemoView::StaticClass(),    TqdrCustomLineView::StaticClass(),
          TqdrLineView::StaticClass(),       TqdrPictureView::StaticClass(),
          TqdrShapeView::StaticClass(),      TqdrSubreport::StaticClass(),
          TqdrBarCodeView::StaticClass(),    TqdrChartView::StaticClass(),
          TqdrMasterData::StaticClass(),     TqdrDetailData::StaticClass(),
          TqdrSubdetailData::StaticClass(),  TqdrDataBand4::StaticClass(),
          TqdrDataBand5::StaticClass(),      TqdrDataBand6::StaticClass(),
          TqdrHeader::StaticClass(),         TqdrFooter::StaticClass(),
          TqdrPageHeader::StaticClass(),     TqdrPageFooter::StaticClass(),
          TqdrColumnHeader::StaticClass(),   TqdrColumnFooter::StaticClass(),
          TqdrGroupHeader::StaticClass(),    TqdrGroupFooter::StaticClass(),
          TqdrReportTitle::StaticClass(),    TqdrReportSummary::StaticClass(),
          TqdrChild::StaticClass(),          TqdrOverlay::StaticClass(),
          TqdrNullBand::StaticClass(),       TqdrReportPage::StaticClass(),
          TqdrDialogPage::StaticClass(),     TqdrFrame::StaticClass(),
          TqdrHighlight::StaticClass(),      TqdrStyleItem::StaticClass(),
          TqdrUserDataSet::StaticClass(),    TqdrDBDataset::StaticClass(),
          TqdrQuery::StaticClass(),          TqdrReport::StaticClass()})
      core::RegisterClass(info);
    return true;
  }();
  (void)done;
}

}  // namespace report
