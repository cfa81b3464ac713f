// Stored-object base and the string list.
#include "report/persistent.h"

#include "core/text_util.h"

namespace report {

// Bindings start at epoch 0, so nothing counts as bound before it is.
std::atomic<uint64_t> nameEpoch{1};
// NextStamp returns the counter plus one, so the first stamp is 1 and 0 is never handed out. A
// binding still holding stamp 0 never matches a real list or field layout.
std::atomic<uint64_t> stampCounter{0};

void TqdrPersistent::Assign(const TqdrPersistent*) {}
void TqdrPersistent::WriteStoredData(TqdrPropWriter&, TqdrXMLSerializer&) const {}
bool TqdrPersistent::ReadStoredEntry(const std::string&, TqdrPropReader&, TqdrXMLSerializer&) {
  return false;
}

// Text is the property that carries the lines: reading joins them with a CR LF after each, and
// writing splits them again through SetText.
const core::ClassInfo* TqdrStringList::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TqdrStringList>("TStrings", nullptr)
          .Factory<>()
          .Custom(
              "Text", core::PropKind::String,
              [](const core::TObject* o) {
                return core::Variant(static_cast<const TqdrStringList*>(o)->Text());
              },
              [](const core::PropInfo&, core::TObject* o, const core::Variant& v) {
                static_cast<TqdrStringList*>(o)->SetText(v.ToString());
              })
          .Integer<&TqdrStringList::Count>("Count")
          .Stored([](const core::TObject*) { return false; })
          .Done();
  return info;
}

// Each mutating method ends in Changed, which takes a fresh stamp and then fires OnChange.
// Out-of-range Delete or SetLine calls return before it, so they neither change the stamp nor
// notify.
void TqdrStringList::Add(std::string line) {
  lines_.push_back(std::move(line));
  Changed();
}

// An index outside the list is clamped: -3 inserts at the front, and Count() + 5 appends.
void TqdrStringList::Insert(int index, std::string line) {
  if (index < 0) index = 0;
  if (index > Count()) index = Count();
  lines_.insert(lines_.begin() + index, std::move(line));
  Changed();
}

void TqdrStringList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  lines_.erase(lines_.begin() + index);
  Changed();
}

void TqdrStringList::SetLine(int index, std::string line) {
  if (index < 0 || index >= Count()) return;
  lines_[static_cast<size_t>(index)] = std::move(line);
  Changed();
}

// An already empty list keeps its stamp, so clearing it again does not invalidate bindings.
void TqdrStringList::Clear() {
  if (lines_.empty()) return;
  lines_.clear();
  Changed();
}

void TqdrStringList::SetLines(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  Changed();
}

// The resize keeps existing strings, and assign reuses their capacity. The stamp moves even when
// the copied lines equal the current ones.
void TqdrStringList::CopyLines(const std::vector<std::string>& lines) {
  lines_.resize(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) lines_[i].assign(lines[i]);
  Changed();
}

// For example, lines "a" and "b" give "a\r\nb\r\n" here, but "a\r\nb" from JoinedText. An empty
// list gives "" from both.
std::string TqdrStringList::Text() const {
  std::string out;
  for (const auto& l : lines_) out.append(l).append("\r\n");
  return out;
}

std::string TqdrStringList::JoinedText() const {
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) out += "\r\n";
    out += lines_[i];
  }
  return out;
}

// A CR directly followed by LF counts as one break. For example, "a\r\n\nb\r" gives "a", "" and
// "b". Empty text gives no lines.
std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t i = 0, start = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// Splits the same way as SplitTextLines. The final resize drops lines left over from a longer
// previous text. Changed fires even when the text is unchanged.
void TqdrStringList::SetText(std::string_view text) {
  // Split into the strings held already: a memo filled per record reuses
  // their buffers instead of allocating new lines each time.
  size_t n = 0;
  auto add = [&](std::string_view line) {
    if (n < lines_.size())
      lines_[n].assign(line);
    else
      lines_.emplace_back(line);
    ++n;
  };
  size_t i = 0, start = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    add(text.substr(start, i - start));
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = ++i;
  }
  if (start < text.size()) add(text.substr(start));
  lines_.resize(n);
  Changed();
}

// Returns the first match only, so duplicate lines after it are never reported.
int TqdrStringList::IndexOf(std::string_view line) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (core::EqualsNoCase(lines_[i], line)) return static_cast<int>(i);
  return -1;
}

// A null source or one of another type leaves the lines and stamp untouched. A string list
// replaces all lines, and the stamp moves.
void TqdrStringList::Assign(const TqdrPersistent* source) {
  if (auto* s = dynamic_cast<const TqdrStringList*>(source)) SetLines(s->lines_);
}

}  // namespace report
