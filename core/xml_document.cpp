// Reader, writer and document of the XML dialect.
#include "core/xml_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <istream>
#include <ostream>
#include <sstream>

#include "core/atomic_file.h"
#include "core/date_time.h"
#include "core/error.h"
#include "core/file_guards.h"
#include "core/float_text.h"
#include "core/text_util.h"
#include "core/variant.h"

namespace core {

namespace {

// Every syntax error of the reader ends here; the exception unwinds through ReadItem, so any
// children already added stay in the item being filled.
[[noreturn]] void InvalidFormat() {
  throw core::Error("Invalid file format");
}

// Deeper trees than this are refused as malformed: the tree is freed and written
// recursively, and no file of the library nests more than a handful of levels.
constexpr size_t kMaxDepth = 1000;

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Uppercases ASCII letters only; FindAttribute uses it as a cheap first-byte test before the full
// case-insensitive comparison.
inline char Fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Position of the first `name="` in `text` that starts the text or follows a blank;
// npos when there is none. `valueStart` receives the position after the quote.
size_t FindAttribute(std::string_view text, std::string_view name, size_t& valueStart) {
  const size_t n = name.size();
  // The text must hold at least the name plus `="`, so an empty name or a shorter text never
  // matches.
  if (n == 0 || text.size() < n + 2) return std::string_view::npos;
  const char first = Fold(name[0]);
  for (size_t i = 0; i + n + 2 <= text.size(); ++i) {
    if (Fold(text[i]) != first) continue;
    // A byte above the blank just before the candidate means it sits inside a longer name, so
    // `Left` is not found in `MyLeft="1"`.
    if (i > 0 && static_cast<unsigned char>(text[i - 1]) > ' ') continue;
    if (text[i + n] != '=' || text[i + n + 1] != '"') continue;
    if (!core::EqualsNoCase(text.substr(i, n), name)) continue;
    // For `Left="10" Width="20"` and the name `Width`, the match is at 10 and the value starts at
    // 17, just after the opening quote.
    valueStart = i + n + 2;
    return i;
  }
  return std::string_view::npos;
}

}  // namespace

// ---------------------------------------------------------------------------
// Escapes

std::string XmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 16);
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    switch (c) {
      case '\r':
        out += "&#13;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '"':
        out += "&#34;";
        break;
      case '<':
        out += "&#60;";
        break;
      case '>':
        out += "&#62;";
        break;
      // A bare ampersand is copied unchanged; only `&quot;` is rewritten, into the numeric form.
      case '&':
        if (s.substr(i + 1, 5) == "quot;") {
          out += "&#34;";
          i += 5;
        } else {
          out += '&';
        }
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string XmlUnescape(std::string_view s) {
  // Text without an ampersand is copied without scanning.
  if (s.find('&') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    // The last byte never starts an escape.
    if (c != '&' || i + 1 >= n) {
      out += c;
      continue;
    }
    // The shortest numeric escape `&#N;` needs four bytes; a shorter tail falls through and its
    // ampersand is copied as it stands.
    if (s[i + 1] == '#' && i + 3 < n) {
      size_t semi = s.find(';', i + 2);
      if (semi == std::string_view::npos) {
        out += c;  // never written by the library: kept as it is
        continue;
      }
      std::string_view digits = s.substr(i + 2, semi - i - 2);
      // Any number of digits (leading zeros too) up to the largest integer;
      // the value is bounded before it can wrap.
      int64_t code = 0;
      bool ok = !digits.empty();
      for (char d : digits) {
        if (d < '0' || d > '9') {
          ok = false;
          break;
        }
        code = code * 10 + (d - '0');
        // Checking after each digit keeps the int64 far from overflow however many digits follow;
        // a value above INT32_MAX is refused like a non-digit.
        if (code > INT32_MAX) {
          ok = false;
          break;
        }
      }
      // An empty or non-decimal body such as `&#x41;` raises this error instead of being copied.
      if (!ok) throw core::Error("'" + std::string(digits) + "' is not a valid integer value");
      // Only the low byte of the code is kept, one byte per escape: `&#10;` yields LF, and the
      // loop resumes after the semicolon.
      out += static_cast<char>(code & 0xFF);
      i = semi;
      continue;
    }
    if (s.substr(i + 1, 5) == "quot;") {
      out += '"';
      i += 5;
      continue;
    }
    out += c;
  }
  return out;
}

std::string VariantToXml(const core::Variant& v) {
  using core::VarType;
  // Boolean, integer, floating, currency, date and string kinds get a text form; any other type
  // yields an empty string.
  switch (v.Type()) {
    case VarType::Boolean:
      return v.RawBool() ? "1" : "0";
    case VarType::Smallint:
    case VarType::Integer:
    case VarType::Byte:
    case VarType::ShortInt:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::Int64:
      return std::to_string(v.RawInt());
    case VarType::Single:
    case VarType::Double:
      return core::FloatToStr(v.RawDouble());
    case VarType::Currency:
      return core::FloatToStr(v.ToDouble());
    case VarType::Date:
      return core::DateTimeToStr(v.RawDouble());
    case VarType::String:
    case VarType::OleStr:
      return XmlEscape(v.RawString());
    default:
      return {};
  }
}

// ---------------------------------------------------------------------------
// Items

TqdrXMLItem::~TqdrXMLItem() {
  // Children are freed first; then, if still attached, the item takes itself out of its parent's
  // list.
  Clear();
  if (parent_) {
    auto self = parent_->Release(this);
    // Release hands back a unique_ptr owning this object; giving up that ownership keeps it from
    // deleting the item a second time.
    self.release();  // already being destroyed
  }
}

std::unique_ptr<TqdrXMLItem> TqdrXMLItem::Release(TqdrXMLItem* item) {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->get() == item) {
      std::unique_ptr<TqdrXMLItem> out = std::move(*it);
      items_.erase(it);
      // The detached item no longer points at this list, so its destructor will not try to remove
      // itself again.
      out->parent_ = nullptr;
      return out;
    }
  }
  return nullptr;
}

TqdrXMLItem* TqdrXMLItem::Add() {
  items_.push_back(std::make_unique<TqdrXMLItem>());
  items_.back()->parent_ = this;
  return items_.back().get();
}

void TqdrXMLItem::AddItem(TqdrXMLItem* item) {
  // An attached item is moved out of its old parent's list; a parentless one is adopted from the
  // raw pointer, so nothing else may own it.
  std::unique_ptr<TqdrXMLItem> owned;
  if (item->parent_)
    owned = item->parent_->Release(item);
  else
    owned.reset(item);
  owned->parent_ = this;
  items_.push_back(std::move(owned));
}

void TqdrXMLItem::InsertItem(int index, TqdrXMLItem* item) {
  // The item is appended first, so it has left its old parent and is counted; an index past the
  // other children leaves it at the end, and a negative one puts it first.
  AddItem(item);
  if (index < 0) index = 0;
  if (index >= Count()) return;
  auto owned = std::move(items_.back());
  items_.pop_back();
  items_.insert(items_.begin() + index, std::move(owned));
}

int TqdrXMLItem::Find(std::string_view name) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (core::EqualsNoCase(items_[i]->Name, name)) return static_cast<int>(i);
  return -1;
}

TqdrXMLItem* TqdrXMLItem::FindItem(std::string_view name) {
  int i = Find(name);
  if (i >= 0) return Items(i);
  // An absent name creates the child, so this never returns null.
  TqdrXMLItem* item = Add();
  item->Name = std::string(name);
  return item;
}

int TqdrXMLItem::IndexOf(const TqdrXMLItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int>(i);
  return -1;
}

std::string TqdrXMLItem::Prop(std::string_view name) const {
  size_t valueStart = 0;
  if (FindAttribute(Text, name, valueStart) == std::string::npos) return {};
  // The value ends at the next quote, or at the end of the text when none follows, and is then
  // unescaped.
  size_t end = Text.find('"', valueStart);
  if (end == std::string::npos) end = Text.size();
  return XmlUnescape(std::string_view(Text).substr(valueStart, end - valueStart));
}

bool TqdrXMLItem::HasProp(std::string_view name) const {
  size_t valueStart = 0;
  return FindAttribute(Text, name, valueStart) != std::string::npos;
}

void TqdrXMLItem::SetProp(std::string_view name, std::string_view value) {
  std::string attr;
  attr.reserve(name.size() + value.size() + 4);
  attr.append(name).append("=\"").append(XmlEscape(value)).append("\"");
  size_t valueStart = 0;
  // The replaced span runs from the name through the closing quote: `Left="10" Top="2"` with Left
  // set to 5 becomes `Left="5" Top="2"`.
  size_t at = FindAttribute(Text, name, valueStart);
  if (at != std::string::npos) {
    size_t end = Text.find('"', valueStart);
    end = end == std::string::npos ? Text.size() : end + 1;
    Text.replace(at, end - at, attr);
    return;
  }
  // A new attribute is separated by one blank unless the text is empty or already ends with one.
  if (!Text.empty() && Text.back() != ' ') Text += ' ';
  Text += attr;
}

void TqdrXMLItem::Clear() {
  // Children detach themselves from this list as they are destroyed.
  while (!items_.empty()) {
    // The child is moved out and its parent pointer cleared before it is freed at the end of the
    // iteration, so its destructor does not search this list.
    std::unique_ptr<TqdrXMLItem> child = std::move(items_.back());
    items_.pop_back();
    child->parent_ = nullptr;
  }
  // This is what lets LoadItem and the writer bring an unloadable item's children back later; a
  // plain item stays loaded.
  if (unloadable_) loaded_ = false;
}

// ---------------------------------------------------------------------------
// Reader

TqdrXMLReader::TqdrXMLReader(std::istream& stream) : stream_(stream) {
  // tellg returns -1 for a stream without positions; such a stream is counted from zero.
  std::streamoff p = stream_.tellg();
  base_ = position_ = p < 0 ? 0 : static_cast<int64_t>(p);
  tag_.reserve(4096);
}

TqdrXMLReader::~TqdrXMLReader() {
  // The read-ahead buffer may hold bytes past the last tag; seeking to position_ returns them to
  // the stream, and clear() first lifts the failure state a read at end of data leaves, which
  // would make the seek fail.
  stream_.clear();
  stream_.seekg(position_);
}

void TqdrXMLReader::SetPosition(int64_t pos) {
  stream_.clear();
  stream_.seekg(pos);
  base_ = position_ = pos;
  fill_ = pos_ = 0;
}

bool TqdrXMLReader::Fill() {
  // Advancing base_ by the old fill keeps it equal to the stream position of buf_[0]; a failed or
  // exhausted stream leaves the buffer empty and returns false.
  base_ += static_cast<int64_t>(fill_);
  pos_ = fill_ = 0;
  if (!stream_) return false;
  stream_.read(buf_, sizeof buf_);
  fill_ = static_cast<size_t>(stream_.gcount());
  return fill_ > 0;
}

bool TqdrXMLReader::ReadTag(std::string& name, std::string& text) {
  tag_.clear();
  for (;;) {
    // Outside: skip to the next '<'.
    for (;;) {
      if (pos_ == fill_ && !Fill()) {
        position_ = base_;
        return false;
      }
      const char* lt = static_cast<const char*>(std::memchr(buf_ + pos_, '<', fill_ - pos_));
      if (lt) {
        pos_ = static_cast<size_t>(lt - buf_) + 1;
        break;
      }
      pos_ = fill_;
    }
    // Tag: collect to '>'. The first three bytes go one by one: "!--" opens a comment.
    bool comment = false;
    for (;;) {
      if (pos_ == fill_ && !Fill()) InvalidFormat();
      // Until three bytes are held they are taken one at a time, so `!--` is recognised before the
      // bulk search for `>`, which a comment body may contain; a short tag such as `<a>` ends
      // here.
      if (tag_.size() < 3) {
        char c = buf_[pos_++];
        if (c == '>') break;
        if (c == '<') InvalidFormat();
        tag_ += c;
        if (tag_.size() == 3 && tag_ == "!--") {
          comment = true;
          tag_.clear();
          break;
        }
        continue;
      }
      const char* start = buf_ + pos_;
      const char* gt = static_cast<const char*>(std::memchr(start, '>', fill_ - pos_));
      size_t len = gt ? static_cast<size_t>(gt - start) : fill_ - pos_;
      // A `<` anywhere inside a tag is a syntax error, which also catches a tag left unclosed
      // before the next one.
      if (std::memchr(start, '<', len)) InvalidFormat();
      tag_.append(start, len);
      pos_ += len;
      if (gt) {
        ++pos_;
        break;
      }
    }
    if (!comment) break;
    // Comment: until "--" directly followed by '>' (a third '-' resets the count).
    int dashes = 0;
    for (;;) {
      if (pos_ == fill_ && !Fill()) InvalidFormat();
      char c = buf_[pos_++];
      if (c == '-') {
        dashes = dashes == 2 ? 0 : dashes + 1;
      } else if (c == '>' && dashes == 2) {
        break;
      } else {
        dashes = 0;
      }
    }
  }
  position_ = base_ + static_cast<int64_t>(pos_);
  std::string_view t(tag_);
  // One trailing blank is dropped, then the name runs to the first blank and the text starts after
  // the blanks that follow: for `Band Left="1" /` the name is `Band` and the text `Left="1" /`.
  if (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  size_t split = 0;
  while (split < t.size() && !IsBlank(t[split])) ++split;
  name.assign(t.data(), split);
  size_t textStart = split;
  while (textStart < t.size() && IsBlank(t[textStart])) ++textStart;
  text.assign(t.data() + textStart, t.size() - textStart);
  return true;
}

void TqdrXMLReader::ReadHeader() {
  std::string name, text;
  // The first tag must be the `<?xml ...?>` declaration; its attributes are not checked.
  if (!ReadTag(name, text) || name.compare(0, 4, "?xml") != 0) InvalidFormat();
}

namespace {

// Fills an item from its tag; returns whether the element has children to read.
bool SetUpItem(TqdrXMLItem* item, std::string& name, std::string& text) {
  bool open = true;
  // `<Item/>` arrives as the name `Item/`, and `<Item a="1" />` as the text `a="1" /`, whose slash
  // and trailing blanks are removed; either form has no children and no end tag.
  if (!name.empty() && name.back() == '/') {
    name.pop_back();
    open = false;
  } else if (!text.empty() && text.back() == '/') {
    text.pop_back();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    open = false;
  }
  item->Name = std::move(name);
  item->Text = std::move(text);
  return open;
}

// Removes the ` ld="0"` mark from an attribute text; true when it was there.
// The mark is also found as the first attribute, where it has no blank before it.
bool RemoveLoadMark(std::string& text) {
  static constexpr std::string_view kMark = "ld=\"0\"";
  for (size_t i = 0; i + kMark.size() <= text.size(); ++i) {
    if (i > 0 && text[i - 1] != ' ') continue;
    if (!core::EqualsNoCase(std::string_view(text).substr(i, kMark.size()), kMark)) continue;
    // Erasing the blank before the mark keeps a single blank between its neighbours; as the first
    // attribute, the blank after it goes instead.
    if (i > 0)
      text.erase(i - 1, kMark.size() + 1);
    else
      text.erase(0, kMark.size() + (text.size() > kMark.size() && text[kMark.size()] == ' '));
    return true;
  }
  return false;
}

}  // namespace

bool TqdrXMLReader::ReadItem(TqdrXMLItem* item, bool readAll) {
  struct Open {
    TqdrXMLItem* item;
    int64_t start;
  };
  std::vector<Open> stack;
  std::string name, text;
  // The position before the start tag is the element's record offset, kept for an element that is
  // later left unloaded.
  int64_t start = position_;
  if (!ReadTag(name, text)) InvalidFormat();
  // An end tag where an element was expected is handed back with its name, so ReadRootItem can
  // refuse it.
  if (name.empty() || name[0] == '/') {
    item->Name = std::move(name);
    return false;
  }
  if (!SetUpItem(item, name, text)) return true;
  stack.push_back({item, start});
  // An explicit stack replaces recursion; each entry pairs an open element with the offset before
  // its start tag.
  while (!stack.empty()) {
    start = position_;
    if (!ReadTag(name, text)) InvalidFormat();
    TqdrXMLItem* top = stack.back().item;
    if (name.empty() || name[0] == '/') {
      // The end tag must close the innermost open element: `</band>` closes `Band`, while
      // `</Page>` there is a syntax error.
      if (name.empty() || !core::EqualsNoCase(std::string_view(name).substr(1), top->Name))
        InvalidFormat();
      // The mark is removed from every open element that has it; only when readAll is false are
      // its children dropped and its record offset kept.
      if (RemoveLoadMark(top->Text) && !readAll) {
        top->Clear();
        top->offset_ = stack.back().start;
        top->unloadable_ = true;
        top->loaded_ = false;
      }
      stack.pop_back();
      continue;
    }
    TqdrXMLItem* child = top->Add();
    if (SetUpItem(child, name, text)) {
      // kMaxDepth bounds the stack and thus the recursion depth of writing and freeing the tree.
      if (stack.size() >= kMaxDepth) InvalidFormat();
      stack.push_back({child, start});
    }
  }
  return true;
}

void TqdrXMLReader::ReadRootItem(TqdrXMLItem* item, bool readAll) {
  if (!ReadItem(item, readAll)) InvalidFormat();
}

// ---------------------------------------------------------------------------
// Writer

TqdrXMLWriter::TqdrXMLWriter(std::ostream& stream, bool autoIndent)
    : stream_(stream), autoIndent_(autoIndent) {
  out_.reserve(8192);
}

TqdrXMLWriter::~TqdrXMLWriter() {
  Flush();
}

void TqdrXMLWriter::Flush() {
  if (out_.empty()) return;
  stream_.write(out_.data(), static_cast<std::streamsize>(out_.size()));
  out_.clear();
}

void TqdrXMLWriter::WriteHeader() {
  out_ += "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  if (autoIndent_) out_ += "\r\n";
}

void TqdrXMLWriter::WriteRootItem(TqdrXMLItem* item) {
  WriteItem(item, 0);
  Flush();
}

void TqdrXMLWriter::WriteItem(TqdrXMLItem* item, int level) {
  bool reloaded = false;
  // An unloaded item is read back from the document's streams for the duration of this call so its
  // children are written; without a document only its tag is written.
  if (item->unloadable_ && !item->loaded_ && doc_) {
    doc_->LoadItem(item);
    reloaded = item->loaded_;
  }
  if (autoIndent_) out_.append(static_cast<size_t>(level), ' ');
  out_ += '<';
  out_ += item->Name;
  if (!item->Text.empty()) {
    // The text is separated from the name by exactly one blank; text that starts with a blank
    // brings its own.
    if (item->Text[0] != ' ') out_ += ' ';
    out_ += item->Text;
  }
  // Every unloadable item carries the mark, loaded or not, so a partial load of the output can
  // leave it unloaded again.
  if (item->unloadable_) out_ += " ld=\"0\"";
  const bool hasChildren = item->Count() > 0;
  out_ += hasChildren ? ">" : "/>";
  if (autoIndent_) out_ += "\r\n";
  // Passing 4096 characters sends the buffer to the stream, so it does not grow with the tree.
  if (out_.size() > 4096) Flush();
  if (hasChildren) {
    for (int i = 0; i < item->Count(); ++i) WriteItem(item->Items(i), autoIndent_ ? level + 2 : 0);
    if (autoIndent_) out_.append(static_cast<size_t>(level), ' ');
    out_ += "</";
    out_ += item->Name;
    out_ += '>';
    if (autoIndent_) out_ += "\r\n";
    if (out_.size() > 4096) Flush();
  }
  // Children read back only for writing are freed again; Clear also marks the item not loaded.
  if (reloaded) item->Clear();
}

// ---------------------------------------------------------------------------
// Document

TqdrXMLDocument::TqdrXMLDocument() : root_(std::make_unique<TqdrXMLItem>()) {}

TqdrXMLDocument::~TqdrXMLDocument() {
  Clear();
}

void TqdrXMLDocument::DropBackingStream() {
  source_ = nullptr;
  if (temp_) {
    temp_->close();
    temp_.reset();
    // The fstream and the descriptor in the name are separate; the descriptor number is the text
    // after the last slash, e.g. 7 for `/proc/self/fd/7`.
    const size_t slash = tempName_.rfind('/');
    ::close(std::atoi(tempName_.c_str() + slash + 1));
    tempName_.clear();
  }
}

void TqdrXMLDocument::Clear() {
  root_->Clear();
  root_->Name.clear();
  root_->Text.clear();
  root_->loaded_ = true;
  root_->unloadable_ = false;
  // Drops the partial-load source and closes the temporary file, so no earlier offset can be read
  // from either.
  DropBackingStream();
}

void TqdrXMLDocument::LoadFromStream(std::istream& stream, bool allowPartialLoading) {
  Clear();
  root_->offset_ = 0;
  // Only a partial load keeps a pointer to the stream, for LoadItem; a full load reads every
  // subtree now.
  if (allowPartialLoading) source_ = &stream;
  TqdrXMLReader reader(stream);
  reader.ReadHeader();
  reader.ReadRootItem(root_.get(), !allowPartialLoading);
}

void TqdrXMLDocument::SaveToStream(std::ostream& stream) {
  TqdrXMLWriter writer(stream, AutoIndent);
  writer.SetDocument(this);
  writer.WriteHeader();
  writer.WriteRootItem(root_.get());
}

void TqdrXMLDocument::LoadFromFile(const std::string& fileName) {
  CheckInputFile(fileName, kMaxTemplateFileBytes, "File");
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw core::Error("Cannot open file \"" + fileName + "\"");
  // Partial loading is off because this stream is destroyed on return and could not serve
  // LoadItem.
  LoadFromStream(in, false);
}

void TqdrXMLDocument::SaveToFile(const std::string& fileName) {
  core::WriteFileAtomically(fileName, [this](std::ostream& out) { SaveToStream(out); });
}

std::istream* TqdrXMLDocument::StreamOf(const TqdrXMLItem* item) {
  // An item unloaded by UnloadItem is read from the temporary file; one left unloaded by a partial
  // load is read from the source stream.
  if (item->inTempFile_) return temp_.get();
  return source_;
}

void TqdrXMLDocument::LoadItem(TqdrXMLItem* item) {
  // Only an unloadable item that is not loaded is read; without a backing stream it stays empty.
  if (!item || item->loaded_ || !item->unloadable_) return;
  std::istream* stream = StreamOf(item);
  if (!stream) return;
  TqdrXMLItem copy;
  {
    // The reader is scoped so its destructor repositions the stream before the children are moved;
    // it reads the record at offset_ whole, nested marked elements included, into a temporary
    // item.
    TqdrXMLReader reader(*stream);
    reader.SetPosition(item->offset_);
    reader.ReadRootItem(&copy, true);
  }
  // The children are reparented and the temporary's list emptied, so its destructor frees none of
  // them.
  for (auto& child : copy.items_) child->parent_ = item;
  item->items_ = std::move(copy.items_);
  copy.items_.clear();
  item->loaded_ = true;
  // readBack_ records that the record at offset_ matches these children, which DropItem relies on.
  item->readBack_ = true;
}

void TqdrXMLDocument::DropItem(TqdrXMLItem* item) {
  if (!item || !item->loaded_ || !item->unloadable_) return;
  // Without such a record the children are written to the temporary file; otherwise freeing them
  // is enough, and offset_ still points at the record.
  if (!item->readBack_ || !StreamOf(item)) return UnloadItem(item);
  item->Clear();
}

void TqdrXMLDocument::UnloadItem(TqdrXMLItem* item) {
  if (!item || !item->loaded_ || !item->unloadable_) return;
  // The temporary file is created once per document and shared by all unloaded items, each record
  // appended at its end.
  if (!temp_) {
    std::string dir = TempDir.empty() ? std::filesystem::temp_directory_path().string() : TempDir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // The file has no name in the folder (or loses it at once), so it cannot
    // outlive the process, however the process ends; the stream reaches it
    // through the descriptor.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    std::string pattern = dir + "qrXXXXXX";
    if (fd < 0) {
      fd = mkostemp(pattern.data(), O_CLOEXEC);
      if (fd >= 0) ::unlink(pattern.c_str());
    }
    if (fd < 0) throw core::Error("Cannot create file \"" + pattern + "\"");
    // The stream opens the file through the descriptor's entry under /proc, which gives the stream
    // its own descriptor for the same file.
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    temp_ = std::make_unique<std::fstream>(name, std::ios::in | std::ios::out | std::ios::binary);
    if (!*temp_) {
      temp_.reset();
      ::close(fd);
      throw core::Error("Cannot create file \"" + pattern + "\"");
    }
    // The descriptor stays open while the document keeps the file, and its
    // name is how the file is reached (and the descriptor closed) later.
    tempName_ = name;
  }
  // Written to a string first: nested unloaded items may be read from the same file.
  std::ostringstream text;
  {
    TqdrXMLWriter writer(text, false);
    writer.SetDocument(this);
    writer.WriteRootItem(item);
  }
  const std::string bytes = text.str();
  // clear() lifts a state left by earlier reads before seeking to the end; the offset before
  // writing is where this record starts.
  temp_->clear();
  temp_->seekp(0, std::ios::end);
  item->offset_ = static_cast<int64_t>(temp_->tellp());
  temp_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  temp_->flush();
  // inTempFile_ routes the next LoadItem of this item to the temporary file.
  item->inTempFile_ = true;
  item->readBack_ = false;
  item->Clear();
}

}  // namespace core
