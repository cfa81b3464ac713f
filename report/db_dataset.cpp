// Report dataset over a database dataset.
#include "report/db_dataset.h"

#include "core/error.h"
#include "report/persistent.h"
#include "report/report.h"
#include "report/resources.h"

namespace report {
namespace {

// Factory for the class registry. An owner that is not a TqdrComponent yields a dataset with no
// owner, because the dynamic_cast gives null.
core::TObject* MakeDBDataset(core::TObject* owner) {
  return new TqdrDBDataset(dynamic_cast<TqdrComponent*>(owner));
}

// Source name and user name of an alias line "source=user".
void SplitAlias(const std::string& line, std::string& source, std::string& user) {
  // Splits at the first '=': "CUST_NM=Customer" gives source "CUST_NM" and user "Customer". A line
  // without '=' is all source with an empty user.
  size_t eq = line.find('=');
  source = line.substr(0, eq);
  user = eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

}  // namespace

const core::ClassInfo* TqdrDBDataset::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TqdrDBDataset>("TqdrDBDataset", TqdrCustomDBDataSet::StaticClass())
          .Factory(&MakeDBDataset)
          .Done();
  return info;
}

TqdrDBDataset::TqdrDBDataset(TqdrComponent* owner) : TqdrCustomDBDataSet(owner) {}

// Hands the source its own handlers back, so it no longer calls into this dataset once the dataset
// is gone.
TqdrDBDataset::~TqdrDBDataset() {
  RestoreHandlers();
}

// Binding the same source again does nothing. Otherwise the old source is unhooked first, then
// open state, start bookmark and cache are reset. The stamp changes, so slots taken on the old
// source no longer count.
void TqdrDBDataset::SetDataSet(TqdrDataSource* v) {
  if (v == dataSet_) return;
  RestoreHandlers();
  dataSet_ = v;
  opened_ = false;
  startBookmark_.reset();
  fieldCache_.clear();
  FieldsChanged();
}

// Works only while handlers are installed; gives back the handlers saved in Initialize.
void TqdrDBDataset::RestoreHandlers() {
  if (!handlersInstalled_ || !dataSet_) return;
  dataSet_->AfterOpen = std::move(ownAfterOpen_);
  dataSet_->BeforeClose = std::move(ownBeforeClose_);
  ownAfterOpen_ = nullptr;
  ownBeforeClose_ = nullptr;
  handlersInstalled_ = false;
}

// Without a source, raises the dbNotConn text with the component Name in place of %s. Otherwise
// hooks the source's AfterOpen and BeforeClose once; the flag stops a repeated Initialize from
// saving these lambdas as the source's originals. Clearing opened_ makes the run's first read open
// again.
void TqdrDBDataset::Initialize() {
  if (!dataSet_) {
    std::string text = Resources().Lookup("dbNotConn");
    size_t p = text.find("%s");
    if (p != std::string::npos) text.replace(p, 2, Name());
    throw core::Error(text);
  }
  if (!handlersInstalled_) {
    ownAfterOpen_ = dataSet_->AfterOpen;
    ownBeforeClose_ = dataSet_->BeforeClose;
    dataSet_->AfterOpen = [this] { HandleAfterOpen(); };
    dataSet_->BeforeClose = [this] { HandleBeforeClose(); };
    handlersInstalled_ = true;
  }
  endReached_ = false;
  opened_ = false;
}

// Moves the source back to the record that was current at open, if a bookmark was taken then. It
// closes only when CloseDataSource is set, and unhooks last.
void TqdrDBDataset::Finalize() {
  if (dataSet_ && startBookmark_ && dataSet_->Active()) dataSet_->GotoBookmark(*startBookmark_);
  startBookmark_.reset();
  if (CloseDataSource()) Close();
  RestoreHandlers();
  opened_ = false;
}

// A source that is already active is reused as it is. The cache is rebuilt here in every case. The
// start bookmark is taken only when a range bound is rbCurrent or reCurrent.
void TqdrDBDataset::Open() {
  if (opened_ || !dataSet_) return;
  opened_ = true;
  try {
    if (!dataSet_->Active()) dataSet_->Open();
  } catch (...) {
    opened_ = false;  // a later Open tries again
    throw;
  }
  RebuildCache();
  if (RangeBegin() == TqdrRangeBegin::rbCurrent || RangeEnd() == TqdrRangeEnd::reCurrent)
    startBookmark_ = dataSet_->GetBookmark();
  TqdrDataSet::Open();
}

void TqdrDBDataset::Close() {
  TqdrDataSet::Close();
  startBookmark_.reset();
  opened_ = false;
  if (dataSet_) dataSet_->Close();
}

// A core::Error from opening leaves the dataset reading as closed. Other exception types propagate
// to the caller.
void TqdrDBDataset::EnsureOpen() {
  if (opened_) return;
  try {
    Open();
  } catch (const core::Error&) {
    // A source that cannot be opened reads as closed (see DisplayText).
    opened_ = false;
  }
}

// With rbCurrent and a bookmark, the walk starts at the record that was current at open, not at
// the first record.
void TqdrDBDataset::First() {
  EnsureOpen();
  if (dataSet_ && dataSet_->Active()) {
    if (RangeBegin() == TqdrRangeBegin::rbCurrent && startBookmark_)
      dataSet_->GotoBookmark(*startBookmark_);
    else
      dataSet_->First();
  }
  endReached_ = false;
  TqdrDataSet::First();
}

// With reCurrent, Next on the bookmarked record does not move and sets endReached_ instead. Opened
// on record 5 with rbFirst and reCurrent, records 1 to 5 are walked, and Next at record 5 ends the
// walk.
void TqdrDBDataset::Next() {
  EnsureOpen();
  endReached_ = false;
  if (dataSet_ && RangeEnd() == TqdrRangeEnd::reCurrent && startBookmark_ &&
      dataSet_->GetBookmark() == *startBookmark_) {
    endReached_ = true;
    return;
  }
  if (dataSet_ && dataSet_->Active()) dataSet_->Next();
  TqdrDataSet::Next();
}

void TqdrDBDataset::Prior() {
  EnsureOpen();
  if (dataSet_ && dataSet_->Active()) dataSet_->Prior();
  TqdrDataSet::Prior();
}

// True when the base class says so, when there is no source, when the source is closed or past its
// last record, or when the reCurrent bound was hit.
bool TqdrDBDataset::Eof() {
  EnsureOpen();
  bool baseEof = TqdrDataSet::Eof();
  return baseEof || !dataSet_ || !dataSet_->Active() || dataSet_->Eof() || endReached_;
}

// The cache is rebuilt before the application's own handler runs, so that handler sees the new
// fields.
void TqdrDBDataset::HandleAfterOpen() {
  RebuildCache();
  if (ownAfterOpen_) ownAfterOpen_();
}

// The application's handler runs first, while the source is still open.
void TqdrDBDataset::HandleBeforeClose() {
  if (ownBeforeClose_) ownBeforeClose_();
  startBookmark_.reset();
  opened_ = false;
}

// Keys are user names (aliases) and values are source indexes. A user name with no source field
// stores -1, which Value reports as an error. When a user name appears twice, the first alias
// line's index is kept.
void TqdrDBDataset::RebuildCache() {
  fieldCache_.clear();
  FieldsChanged();
  if (!dataSet_) return;
  std::vector<std::string> names;
  GetFieldList(names);
  for (const std::string& name : names)
    fieldCache_.emplace(name, dataSet_->FieldIndex(TranslateAlias(name)));  // first one wins
}

// Returns the source part of the first alias line whose user part matches, ignoring case. With
// "CUST_NM=Customer", "customer" gives "CUST_NM"; a name with no alias is returned unchanged.
std::string TqdrDBDataset::TranslateAlias(const std::string& userName) const {
  std::string source, user;
  for (const std::string& line : FieldAliases()->Lines()) {
    SplitAlias(line, source, user);
    if (core::EqualsNoCase(user, userName)) return source;
  }
  return userName;
}

// UserName Orders and field Total give Orders."Total".
std::string TqdrDBDataset::FieldReference(const std::string& field) const {
  return UserName() + ".\"" + field + "\"";
}

// When any alias line exists, only aliased fields are listed, in line order, and those whose
// source starts with '-' are left out. Otherwise every source field name is listed. A source that
// fails with core::Error gives an empty list.
void TqdrDBDataset::GetFieldList(std::vector<std::string>& list) {
  list.clear();
  if (FieldAliases()->Count() > 0) {
    std::string source, user;
    for (const std::string& line : FieldAliases()->Lines()) {
      SplitAlias(line, source, user);
      if (!source.empty() && source[0] == '-') continue;
      list.push_back(user);
    }
    return;
  }
  if (!dataSet_) return;
  try {
    list = dataSet_->FieldNames();
  } catch (const core::Error&) {
  }
}

std::optional<int> TqdrDBDataset::CachedField(const std::string& field) const {
  auto it = fieldCache_.find(field);
  if (it == fieldCache_.end()) return std::nullopt;
  return it->second;
}

// The error goes to the served report during a run, otherwise to Report(); with neither, it is
// dropped.
void TqdrDBDataset::AddFieldError(const std::string& field) {
  TqdrReport* report = ServedReport() ? ServedReport() : Report();
  if (!report) return;
  report->AddError(report->CurrentObjectName() + ": " + Resources().Lookup("dbFldNotFound") + " " +
                   FieldReference(field));
}

// A missing or closed source gives the field reference itself, such as Orders."Total", instead of
// data. An empty cache sends the name straight to the source, without alias translation.
std::string TqdrDBDataset::DisplayText(const std::string& field) {
  EnsureOpen();
  if (!dataSet_ || !dataSet_->Active()) return FieldReference(field);
  if (fieldCache_.empty()) {
    int index = dataSet_->FieldIndex(field);
    if (index >= 0) return dataSet_->FieldDisplayText(index);
  } else if (std::optional<int> index = CachedField(field); index && *index >= 0) {
    return dataSet_->FieldDisplayText(*index);
  }
  AddFieldError(field);
  return Resources().Lookup("dbFldNotFound") + " " + FieldReference(field);
}

// Reads only through the cache, so a field missing from it gives null and records an error.
core::Variant TqdrDBDataset::Value(const std::string& field) {
  EnsureOpen();
  std::optional<int> index = CachedField(field);
  if (!dataSet_ || !dataSet_->Active() || !index || *index < 0) {
    AddFieldError(field);
    return core::Variant::MakeNull();
  }
  return ReadField(*index);
}

// LargeInt values are narrowed with ToInt32; null stays null.
core::Variant TqdrDBDataset::ReadField(int index) const {
  core::Variant value = dataSet_->FieldValue(index);
  if (dataSet_->FieldKind(index) == TqdrSourceFieldKind::LargeInt && !value.IsNull())
    return core::Variant(value.ToInt32());
  return value;
}

// Fields stored as -1 and fields not cached both give -1, so SlotValue takes the named path and
// records the error there.
int TqdrDBDataset::FieldSlot(const std::string& field) {
  // Before the first open the cache is empty: reading by name opens it.
  if (!opened_ || !dataSet_ || !dataSet_->Active()) return -1;
  std::optional<int> index = CachedField(field);
  return index ? *index : -1;
}

core::Variant TqdrDBDataset::SlotValue(int slot, const std::string& field) {
  // A closed source or a missing field takes the named path and its error.
  return SlotReady(slot) ? ReadField(slot) : Value(field);
}

std::string TqdrDBDataset::SlotDisplayText(int slot, const std::string& field) {
  return SlotReady(slot) ? dataSet_->FieldDisplayText(slot) : DisplayText(field);
}

bool TqdrDBDataset::SlotIsBlob(int slot, const std::string& field) {
  return SlotReady(slot) ? dataSet_->FieldKind(slot) == TqdrSourceFieldKind::Blob
                         : IsBlobField(field);
}

// Goes through TranslateAlias rather than the cache, so it also works before the dataset is
// opened. A closed source is sized by kind: string size, date-time 20, large integer 15, others
// 10. No source or an unknown field gives 10.
int TqdrDBDataset::DisplayWidth(const std::string& field) {
  if (!dataSet_) return 10;
  int index = dataSet_->FieldIndex(TranslateAlias(field));
  if (index < 0) return 10;
  if (dataSet_->Active()) return dataSet_->FieldDisplayWidth(index);
  switch (dataSet_->FieldKind(index)) {
    case TqdrSourceFieldKind::String:
    case TqdrSourceFieldKind::WideString:
      return dataSet_->FieldSize(index);
    case TqdrSourceFieldKind::DateTime:
      return 20;
    case TqdrSourceFieldKind::LargeInt:
      return 15;
    case TqdrSourceFieldKind::Memo:
    case TqdrSourceFieldKind::Integer:
    case TqdrSourceFieldKind::Float:
    case TqdrSourceFieldKind::Boolean:
    case TqdrSourceFieldKind::Blob:
      return 10;
  }
  return 10;
}

std::string TqdrDBDataset::DisplayLabel(const std::string& field) {
  if (!dataSet_) return {};
  const int index = dataSet_->FieldIndex(TranslateAlias(field));
  return index < 0 ? std::string() : dataSet_->FieldDisplayLabel(index);
}

// No source, an unknown field, a date-time and a blob all count as numeric.
TqdrFieldType TqdrDBDataset::FieldType(const std::string& field) {
  if (!dataSet_) return TqdrFieldType::fftNumeric;
  int index = dataSet_->FieldIndex(TranslateAlias(field));
  if (index < 0) return TqdrFieldType::fftNumeric;
  switch (dataSet_->FieldKind(index)) {
    case TqdrSourceFieldKind::String:
    case TqdrSourceFieldKind::WideString:
    case TqdrSourceFieldKind::Memo:
      return TqdrFieldType::fftString;
    case TqdrSourceFieldKind::Boolean:
      return TqdrFieldType::fftBoolean;
    case TqdrSourceFieldKind::Integer:
    case TqdrSourceFieldKind::LargeInt:
    case TqdrSourceFieldKind::Float:
    case TqdrSourceFieldKind::DateTime:
    case TqdrSourceFieldKind::Blob:
      return TqdrFieldType::fftNumeric;
  }
  return TqdrFieldType::fftNumeric;
}

bool TqdrDBDataset::IsBlobField(const std::string& field) {
  EnsureOpen();
  std::optional<int> index = CachedField(field);
  return dataSet_ && index && *index >= 0 &&
         dataSet_->FieldKind(*index) == TqdrSourceFieldKind::Blob;
}

// Leaves target untouched for a null value, a missing field or a closed source. Otherwise the
// field's raw bytes become the list's text.
void TqdrDBDataset::AssignBlobTo(const std::string& field, TqdrStringList* target) {
  EnsureOpen();
  std::optional<int> index = CachedField(field);
  if (!target || !dataSet_ || !dataSet_->Active() || !index || *index < 0) return;
  if (dataSet_->FieldValue(*index).IsNull()) return;
  target->SetText(dataSet_->FieldBytes(*index));
}

// Gives 0 when there is no source or it could not be opened.
int TqdrDBDataset::RecordCount() {
  EnsureOpen();
  return dataSet_ && dataSet_->Active() ? dataSet_->RecordCount() : 0;
}

}  // namespace report
