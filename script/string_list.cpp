// String list operations.
#include "script/string_list.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/atomic_file.h"
#include "core/error.h"
#include "core/file_guards.h"
#include "core/text_util.h"
#include "script/classes_module.h"

namespace sq {

// Built once on the first call and cached; registered under the script name TStringList with the
// TStrings class as its parent.
const core::ClassInfo* TsqStringList::StaticClass() {
  static const core::ClassInfo* info = core::ClassBuilder<TsqStringList>("TStringList", TStringsClass()).Done();
  return info;
}

// Valid indexes run from 0 to Count()-1, so an empty list rejects every index; the message carries
// the bad index.
void TsqStringList::CheckIndex(int i) const {
  if (i < 0 || i >= Count())
    throw core::Error("List index out of bounds (" + std::to_string(i) + ")");
}

const std::string& TsqStringList::Strings(int i) const {
  CheckIndex(i);
  return items_[static_cast<size_t>(i)].first;
}

void TsqStringList::SetStrings(int i, std::string_view s) {
  CheckIndex(i);
  items_[static_cast<size_t>(i)].first = std::string(s);
}

core::TObject* TsqStringList::Objects(int i) const {
  CheckIndex(i);
  return items_[static_cast<size_t>(i)].second;
}

void TsqStringList::SetObjects(int i, core::TObject* o) {
  CheckIndex(i);
  items_[static_cast<size_t>(i)].second = o;
}

// A sorted list inserts at the position Find reports, which keeps the case-insensitive order. A
// duplicate is then ignored (its existing index is returned), rejected, or accepted. With
// dupAccept, Find points at the first equal entry, so adding B to a, b, b, c inserts at index 1,
// ahead of the existing b's.
int TsqStringList::Add(std::string_view s, core::TObject* o) {
  if (!sorted_) {
    items_.emplace_back(std::string(s), o);
    return Count() - 1;
  }
  int at;
  if (Find(s, at)) {
    if (duplicates_ == dupIgnore) return at;
    if (duplicates_ == dupError) throw core::Error("String list does not allow duplicates");
  }
  items_.insert(items_.begin() + at, {std::string(s), o});
  return at;
}

// Index Count() is allowed and appends; any other index outside 0..Count() reaches CheckIndex,
// which throws for it.
void TsqStringList::Insert(int i, std::string_view s, core::TObject* o) {
  if (sorted_) throw core::Error("Operation not allowed on sorted list");
  if (i < 0 || i > Count()) CheckIndex(i);
  items_.insert(items_.begin() + i, {std::string(s), o});
}

void TsqStringList::Delete(int i) {
  CheckIndex(i);
  items_.erase(items_.begin() + i);
}

void TsqStringList::Move(int from, int to) {
  CheckIndex(from);
  CheckIndex(to);
  // The item is copied before the erase. Both indexes were checked against the old size, so
  // inserting at to stays in range afterwards: Move(0, 2) on a, b, c gives b, c, a.
  auto item = items_[static_cast<size_t>(from)];
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, item);
}

// Matching ignores case in both branches; a sorted list uses Find's binary search instead of the
// linear scan.
int TsqStringList::IndexOf(std::string_view s) const {
  if (sorted_) {
    int at;
    return Find(s, at) ? at : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (core::EqualsNoCase(items_[static_cast<size_t>(i)].first, s)) return i;
  return -1;
}

// The name is the text before the first '='; lines without '=' never match.
int TsqStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = items_[static_cast<size_t>(i)].first;
    size_t eq = s.find('=');
    if (eq != std::string::npos && core::EqualsNoCase(std::string_view(s).substr(0, eq), name)) return i;
  }
  return -1;
}

int TsqStringList::IndexOfObject(const core::TObject* o) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].second == o) return i;
  return -1;
}

// Binary search over the case-insensitive order; index ends as the insertion point. On a hit with
// duplicates not accepted, lo is set to the match and the loop stops. With dupAccept the search
// continues leftward, so index lands on the first of a run of equal entries.
bool TsqStringList::Find(std::string_view s, int& index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = core::CompareNoCase(items_[static_cast<size_t>(mid)].first, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (duplicates_ != dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

// Stable, so entries that differ only in case keep their relative order.
void TsqStringList::Sort() {
  std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
    return core::CompareNoCase(a.first, b.first) < 0;
  });
}

// Sorts only when sorting is switched on, because Add, IndexOf and Find rely on the items already
// being in order.
void TsqStringList::SetSorted(bool v) {
  if (v && !sorted_) Sort();
  sorted_ = v;
}

std::string TsqStringList::Names(int i) const {
  const std::string& s = Strings(i);
  size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

// Everything after the first '=' is the value, so a=b=c gives b=c; a missing name and an empty
// value both give an empty string.
std::string TsqStringList::Values(std::string_view name) const {
  int i = IndexOfName(name);
  if (i < 0) return std::string();
  const std::string& s = items_[static_cast<size_t>(i)].first;
  return s.substr(s.find('=') + 1);
}

// An empty value deletes the line, an existing line is rewritten in place, otherwise the new line
// goes through Add.
void TsqStringList::SetValues(std::string_view name, std::string_view value) {
  int i = IndexOfName(name);
  std::string line = std::string(name) + "=" + std::string(value);
  if (value.empty()) {
    if (i >= 0) Delete(i);
  } else if (i >= 0) {
    items_[static_cast<size_t>(i)].first = line;
  } else {
    Add(line);
  }
}

std::string TsqStringList::Text() const {
  std::string out;
  for (const auto& [s, o] : items_) out += s + "\r\n";
  return out;
}

// CR, LF and CRLF each end one line, and a final break adds no empty item: a CRLF CRLF b gives a,
// an empty line, b. Each line goes through Add, so a sorted list orders them or drops duplicates
// by its rule.
void TsqStringList::SetText(std::string_view text) {
  items_.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    Add(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

// Items that are empty or hold a space, comma or double quote are quoted with inner quotes
// doubled, so say "hi" becomes "say ""hi""".
std::string TsqStringList::CommaText() const {
  std::string out;
  for (size_t i = 0; i < items_.size(); ++i) {
    const std::string& s = items_[i].first;
    if (i) out += ',';
    bool quote = s.empty() || s.find_first_of(" ,\"") != std::string::npos;
    if (!quote) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

// A quoted item runs to its closing quote, reading a doubled quote as one and dropping anything
// after it up to the comma. An unquoted item ends at a comma or a space, so a b,c yields a, b and
// c. A leading comma yields an empty item; a trailing one adds none.
void TsqStringList::SetCommaText(std::string_view text) {
  items_.clear();
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::string item;
    if (i < text.size() && text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      while (i < text.size() && text[i] != ',') ++i;
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != ' ') item += text[i++];
      while (i < text.size() && text[i] == ' ') ++i;
    }
    Add(item);
    if (i < text.size() && text[i] == ',') ++i;
  }
}

void TsqStringList::LoadFromFile(const std::string& fileName) {
  // Replaces the current content; the read is capped at core::kMaxTextBytes.
  SetText(core::ReadInputFile(fileName, core::kMaxTextBytes, "File"));
}

void TsqStringList::SaveToFile(const std::string& fileName) const {
  // Text() ends every line, including the last, with CRLF.
  core::WriteFileAtomically(fileName, [this](std::ostream& out) { out << Text(); });
}

}  // namespace sq
