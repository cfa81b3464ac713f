// Report data source over platform::DbQuery and its fully fetched rows.
#include "report/db/query_source.h"

#include "platform/db/db_query.h"

namespace report {

// Returns early when the query is already active, so AfterOpen runs only when the query actually
// goes from closed to open. A bound TqdrDBDataset rebuilds its field cache in that handler.
void TqdrQuerySource::Open() {
  if (query_->Active()) return;
  query_->Open();
  if (AfterOpen) AfterOpen();
}

// Mirrors Open: BeforeClose runs while the query is still open and its fields can be read. It does
// not run at all when the query is already closed.
void TqdrQuerySource::Close() {
  if (!query_->Active()) return;
  if (BeforeClose) BeforeClose();
  query_->Close();
}

bool TqdrQuerySource::Active() const {
  return query_->Active();
}

void TqdrQuerySource::First() {
  query_->Data().First();
}

void TqdrQuerySource::Next() {
  query_->Data().Next();
}

void TqdrQuerySource::Prior() {
  query_->Data().Prior();
}

bool TqdrQuerySource::Eof() const {
  return query_->Data().Eof();
}

// Bookmarks are the result set's own, passed through unchanged; GotoBookmark casts them back.
TqdrDataSource::Bookmark TqdrQuerySource::GetBookmark() const {
  return query_->Data().GetBookmark();
}

void TqdrQuerySource::GotoBookmark(Bookmark b) {
  query_->Data().GotoBookmark(static_cast<platform::DbResultSet::Bookmark>(b));
}

int TqdrQuerySource::RecordCount() const {
  return query_->RecordCount();
}

std::vector<std::string> TqdrQuerySource::FieldNames() const {
  std::vector<std::string> names;
  const platform::DbResultSet& data = query_->Data();
  for (int i = 0; i < data.FieldCount(); ++i) names.push_back(data.Field(i).name);
  return names;
}

int TqdrQuerySource::FieldIndex(const std::string& name) const {
  return query_->Data().FieldIndex(name);
}

// Maps each platform kind to the report kind of the same name, so WideString, Memo and LargeInt
// never come from this source. A value outside the enum reads as String.
TqdrSourceFieldKind TqdrQuerySource::FieldKind(int field) const {
  switch (query_->Data().Field(field).kind) {
    case platform::FieldKind::String:
      return TqdrSourceFieldKind::String;
    case platform::FieldKind::Integer:
      return TqdrSourceFieldKind::Integer;
    case platform::FieldKind::Float:
      return TqdrSourceFieldKind::Float;
    case platform::FieldKind::DateTime:
      return TqdrSourceFieldKind::DateTime;
    case platform::FieldKind::Boolean:
      return TqdrSourceFieldKind::Boolean;
    case platform::FieldKind::Blob:
      return TqdrSourceFieldKind::Blob;
  }
  return TqdrSourceFieldKind::String;
}

int TqdrQuerySource::FieldSize(int field) const {
  return query_->Data().Field(field).size;
}

core::Variant TqdrQuerySource::FieldValue(int field) const {
  return query_->Data().FieldAt(field).Value();
}

std::string TqdrQuerySource::FieldDisplayText(int field) const {
  return query_->Data().FieldAt(field).AsString();
}

// Width in characters. A string field gives its declared size, or 10 when the size is 0 or less:
// size 40 gives 40, size 0 gives 10. Date-times give 20 and every other kind gives 10.
int TqdrQuerySource::FieldDisplayWidth(int field) const {
  const platform::FieldDef& def = query_->Data().Field(field);
  switch (def.kind) {
    case platform::FieldKind::String:
      return def.size > 0 ? def.size : 10;
    case platform::FieldKind::DateTime:
      return 20;
    case platform::FieldKind::Integer:
    case platform::FieldKind::Float:
    case platform::FieldKind::Boolean:
    case platform::FieldKind::Blob:
      return 10;
  }
  return 10;
}

std::string TqdrQuerySource::FieldBytes(int field) const {
  return query_->Data().FieldAt(field).AsBytes();
}

// Captions are looked up by field name, so the index goes through FieldNames first. An index out
// of range, or no FieldLabel handler, gives an empty caption.
std::string TqdrQuerySource::FieldDisplayLabel(int field) const {
  if (!FieldLabel) return {};
  const std::vector<std::string> names = FieldNames();
  return field >= 0 && field < static_cast<int>(names.size())
             ? FieldLabel(names[static_cast<size_t>(field)])
             : std::string();
}

}  // namespace report
