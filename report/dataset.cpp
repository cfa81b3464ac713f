// Dataset properties and the process-wide dataset list.
#include "report/dataset.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/error.h"
#include "core/text_util.h"
#include "report/report.h"
#include "report/resources.h"

namespace report {

namespace {

// Implements the dataset classes' stored properties, the base dataset's default behaviour and a
// process-wide list of every live dataset, used to look datasets up by name. Each TqdrDataSet adds
// itself to the list when constructed and removes itself when destroyed, under a mutex, so lookups
// see only live objects. Base navigation counts records in recNo_ and hands each move to optional
// callbacks. With RangeEnd set to reCount, the range ends at RangeEndCount records.
// TqdrUserDataSet gets values from OnGetValue and field names from Fields, while FindDataSetByName
// and FindDataSetComponent search the list by UserName and Name.
struct DataSetList {
  std::mutex lock;
  std::vector<TqdrDataSet*> items;
};

DataSetList& AllDataSets() {
  // Allocated on the heap and never freed, so datasets destroyed late in program shutdown can
  // still lock and edit the list.
  static DataSetList* list = new DataSetList;  // used until the program ends
  return *list;
}

template <class T>
core::TObject* Make(core::TObject* owner) {
  // The factory registered with the class info. An owner that is not a TqdrComponent becomes a
  // null owner, so the object is created without a parent.
  return new T(dynamic_cast<TqdrComponent*>(owner));
}

}  // namespace

const core::ClassInfo* TqdrDataSet::StaticClass() {
  using S = TqdrDataSet;
  // Built once, on the first call. Enabled defaults to 1 and the range settings to 0. The
  // properties add to those of TqdrDialogComponent.
  static const core::ClassInfo* info =
      core::ClassBuilder<S>("TqdrDataSet", TqdrDialogComponent::StaticClass())
          .Boolean<&S::Enabled, &S::SetEnabled>("Enabled")
          .Default(1)
          .Enum<&S::RangeBegin, &S::SetRangeBegin>("RangeBegin", &kRangeBeginType)
          .Default(0)
          .Enum<&S::RangeEnd, &S::SetRangeEnd>("RangeEnd", &kRangeEndType)
          .Default(0)
          .Integer<&S::RangeEndCount, &S::SetRangeEndCount>("RangeEndCount")
          .Default(0)
          .String<&S::UserName, &S::SetUserName>("UserName")
          .Done();
  return info;
}

TqdrDataSet::TqdrDataSet(TqdrComponent* owner) : TqdrDialogComponent(owner) {
  DataSetList& list = AllDataSets();
  std::lock_guard<std::mutex> guard(list.lock);
  list.items.push_back(this);
}

TqdrDataSet::~TqdrDataSet() {
  DataSetList& list = AllDataSets();
  std::lock_guard<std::mutex> guard(list.lock);
  list.items.erase(std::remove(list.items.begin(), list.items.end(), this), list.items.end());
}

void TqdrDataSet::SetUserName(const std::string& v) {
  // A blank or whitespace-only name throws the prInvProp text and leaves the stored name as it
  // was.
  if (core::TrimView(v).empty()) throw core::Error(Resources().Lookup("prInvProp"));
  userName_ = v;
  NamesChanged();
}

void TqdrDataSet::SetName(const std::string& name) {
  const std::string old = Name();
  TqdrDialogComponent::SetName(name);
  // UserName follows Name while it is empty or still equals the old Name. For example, renaming
  // "DataSet1" to "Orders" with UserName "DataSet1" gives UserName "Orders", but an earlier
  // UserName "Customers" is kept. An empty new name changes nothing.
  if (!name.empty() && (userName_.empty() || userName_ == old)) {
    userName_ = name;
    NamesChanged();
  }
}

// Defaults for a dataset without data: no text, width 10, numeric type, a null value and no slot
// (-1).
std::string TqdrDataSet::DisplayText(const std::string&) {
  return std::string();
}

int TqdrDataSet::DisplayWidth(const std::string&) {
  return 10;
}

TqdrFieldType TqdrDataSet::FieldType(const std::string&) {
  return TqdrFieldType::fftNumeric;
}

core::Variant TqdrDataSet::Value(const std::string&) {
  return core::Variant::MakeNull();
}

int TqdrDataSet::FieldSlot(const std::string&) {
  return -1;
}

// The slot is ignored and the name-based lookups answer, so classes without slots still work
// through the slot calls.
core::Variant TqdrDataSet::SlotValue(int, const std::string& field) {
  return Value(field);
}

std::string TqdrDataSet::SlotDisplayText(int, const std::string& field) {
  return DisplayText(field);
}

bool TqdrDataSet::SlotIsBlob(int, const std::string& field) {
  return IsBlobField(field);
}

void TqdrDataSet::Open() {
  if (OnOpen) OnOpen(this);
}

void TqdrDataSet::Close() {
  if (OnClose) OnClose(this);
}

void TqdrDataSet::First() {
  recNo_ = 0;
  if (OnFirst) OnFirst(this);
}

void TqdrDataSet::Next() {
  ++recNo_;
  // With reCount and a count of 3, First gives recNo_ 0 and the third Next gives 3. That call
  // returns before OnNext, so the callback never moves past the range.
  if (rangeEnd_ == TqdrRangeEnd::reCount && recNo_ >= rangeEndCount_) return;
  if (OnNext) OnNext(this);
}

void TqdrDataSet::Prior() {
  --recNo_;
  if (OnPrior) OnPrior(this);
}

bool TqdrDataSet::Eof() {
  // The range test is worked out first and then passed to OnCheckEOF.
  bool eof = rangeEnd_ == TqdrRangeEnd::reCount && recNo_ >= rangeEndCount_;
  if (OnCheckEOF) OnCheckEOF(this, eof);
  return eof;
}

bool TqdrDataSet::IsBlobField(const std::string&) {
  return false;
}

int TqdrDataSet::RecordCount() {
  // Only a range that starts at the first record and has a fixed count knows its size; every other
  // combination reports 0.
  if (rangeBegin_ == TqdrRangeBegin::rbFirst && rangeEnd_ == TqdrRangeEnd::reCount)
    return rangeEndCount_;
  return 0;
}

void TqdrDataSet::AssignBlobTo(const std::string&, TqdrStringList*) {}

// Rebuilds the field list on every call and compares names without regard to case.
bool TqdrDataSet::HasField(const std::string& name) {
  std::vector<std::string> list;
  GetFieldList(list);
  for (const std::string& f : list)
    if (core::EqualsNoCase(f, name)) return true;
  return false;
}

const core::ClassInfo* TqdrUserDataSet::StaticClass() {
  using S = TqdrUserDataSet;
  static const core::ClassInfo* info =
      core::ClassBuilder<S>("TqdrUserDataSet", TqdrDataSet::StaticClass())
          .Factory(&Make<S>)
          .Object<&S::Fields, &S::SetFields>("Fields", TqdrStringList::StaticClass(),
                                             core::pfStringList)
          .Done();
  return info;
}

TqdrUserDataSet::TqdrUserDataSet(TqdrComponent* owner)
    : TqdrDataSet(owner), fields_(std::make_unique<TqdrStringList>()) {}

TqdrUserDataSet::~TqdrUserDataSet() = default;

void TqdrUserDataSet::SetFields(TqdrStringList* v) {
  fields_->Assign(v);
}

std::string TqdrUserDataSet::DisplayText(const std::string& field) {
  return Value(field).ToString();
}

core::Variant TqdrUserDataSet::Value(const std::string& field) {
  core::Variant value = core::Variant::MakeNull();
  // The value stays null unless OnGetValue fills it in.
  if (OnGetValue) OnGetValue(field, value);
  return value;
}

int TqdrUserDataSet::FieldsCount() {
  return fields_->Count();
}

void TqdrUserDataSet::GetFieldList(std::vector<std::string>& list) {
  list = fields_->Lines();
}

const core::ClassInfo* TqdrCustomDBDataSet::StaticClass() {
  using S = TqdrCustomDBDataSet;
  static const core::ClassInfo* info =
      core::ClassBuilder<S>("TqdrCustomDBDataSet", TqdrDataSet::StaticClass())
          .Boolean<&S::CloseDataSource, &S::SetCloseDataSource>("CloseDataSource")
          .Default(0)
          .Object<&S::FieldAliases, &S::SetFieldAliases>(
              "FieldAliases", TqdrStringList::StaticClass(), core::pfStringList)
          .Boolean<&S::OpenDataSource, &S::SetOpenDataSource>("OpenDataSource")
          .Default(1)
          .Done();
  return info;
}

TqdrCustomDBDataSet::TqdrCustomDBDataSet(TqdrComponent* owner)
    : TqdrDataSet(owner), fieldAliases_(std::make_unique<TqdrStringList>()) {}

TqdrCustomDBDataSet::~TqdrCustomDBDataSet() = default;

void TqdrCustomDBDataSet::SetFieldAliases(TqdrStringList* v) {
  fieldAliases_->Assign(v);
}

// Builds the whole field list just to count it.
int TqdrCustomDBDataSet::FieldsCount() {
  std::vector<std::string> list;
  GetFieldList(list);
  return static_cast<int>(list.size());
}

TqdrDataSet* FindDataSetByName(TqdrDataSet* current, const std::string& name, TqdrReport* report) {
  // An empty name finds nothing. With no report, or with no match, the current dataset is returned
  // unchanged.
  if (name.empty()) return nullptr;
  if (!report) return current;
  DataSetList& list = AllDataSets();
  std::lock_guard<std::mutex> guard(list.lock);
  for (TqdrDataSet* ds : list.items) {
    TqdrReport* owner = ds->Report();
    // A dataset without a report matches for any report, and one of another report is skipped. The
    // first match in creation order wins.
    if (owner && owner != report) continue;
    if (core::EqualsNoCase(ds->UserName(), name)) return ds;
  }
  return current;
}

TqdrDataSet* FindDataSetComponent(const std::string& name, TqdrReport* report) {
  // Matches Name rather than UserName and gives null when nothing matches. With a null report,
  // only datasets that have no report can match.
  if (name.empty()) return nullptr;
  DataSetList& list = AllDataSets();
  std::lock_guard<std::mutex> guard(list.lock);
  for (TqdrDataSet* ds : list.items) {
    TqdrReport* owner = ds->Report();
    if (owner && owner != report) continue;
    if (core::EqualsNoCase(ds->Name(), name)) return ds;
  }
  return nullptr;
}

}  // namespace report
