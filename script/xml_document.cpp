// Reading and writing the script engine's XML model.
#include "script/xml_document.h"

#include <fstream>
#include <sstream>

#include "core/atomic_file.h"
#include "core/error.h"
#include "core/text_util.h"
#include "script/parser.h"

namespace sq {

// Replaces the five markup characters with named entities and turns CR and LF into numeric
// references. A value can then sit inside a single- or double-quoted attribute, and Write keeps
// one tag per line.
std::string XMLEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '\r': out += "&#13;"; break;
      case '\n': out += "&#10;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string XMLUnescape(std::string_view s) {
  // Text with no ampersand is returned unchanged, without a scan.
  if (s.find('&') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    size_t semi = s.find(';', i);
    // An ampersand with no semicolon within the next ten characters is kept as a literal
    // ampersand, and the scan goes on after it. For "&amp;" the semicolon is 4 characters on, so
    // it is decoded.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += s[i];
      continue;
    }
    std::string_view ent = s.substr(i + 1, semi - i - 1);
    if (ent == "amp") out += '&';
    else if (ent == "lt") out += '<';
    else if (ent == "gt") out += '>';
    else if (ent == "quot") out += '"';
    else if (ent == "apos") out += '\'';
    else if (!ent.empty() && ent[0] == '#') {
      uint32_t code = 0;
      // A numeric reference is decimal after '#' and hex after '#x' or '#X'. For example "&#10;"
      // gives code 10 and "&#x41;" gives 65.
      bool hex = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X');
      for (size_t k = hex ? 2 : 1; k < ent.size(); ++k) {
        char c = ent[k];
        int d = c >= '0' && c <= '9' ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
        // Digits stop at the first character that is not a digit of the base. Accumulation also
        // stops once the code passes 0x10FFFF, which keeps it far below the uint32 range.
        if (d < 0 || code > 0x10FFFF) break;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      }
      // A reference with no digits, such as "&#;", passes code 0.
      AppendCharCode(out, code);
    } else {
      // An unknown named entity is copied through whole, from the ampersand to the semicolon.
      out.append(s.substr(i, semi - i + 1));
    }
    // The loop's ++i then resumes just past the semicolon.
    i = semi;
  }
  return out;
}

namespace {

// Finds name="value" in a raw attribute text; returns the raw value.
bool FindAttr(std::string_view text, std::string_view name, std::string_view& value) {
  // The name="value" pairs are walked in order, and the first name that matches ignoring case
  // wins. The value returned is a view into `text`, still escaped.
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
    size_t nameStart = i;
    while (i < text.size() && text[i] != '=' && static_cast<unsigned char>(text[i]) > 32) ++i;
    std::string_view n = text.substr(nameStart, i - nameStart);
    while (i < text.size() && text[i] != '=') ++i;
    // A name with no '=' after it ends the search as not found.
    if (i >= text.size()) return false;
    ++i;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
    if (i >= text.size()) return false;
    char q = text[i];
    // Only quoted values are understood. An unquoted value, or one whose closing quote is missing,
    // ends the search, so later attributes are not reached.
    if (q != '"' && q != '\'') return false;
    size_t end = text.find(q, i + 1);
    if (end == std::string_view::npos) return false;
    if (core::EqualsNoCase(n, name)) {
      value = text.substr(i + 1, end - i - 1);
      return true;
    }
    i = end + 1;
  }
  return false;
}

}  // namespace

std::string TsqXMLItem::Prop(std::string_view name) const {
  std::string_view v;
  // A missing attribute and an empty one both give an empty string; HasProp tells them apart.
  return FindAttr(text_, name, v) ? XMLUnescape(v) : std::string();
}

bool TsqXMLItem::HasProp(std::string_view name) const {
  std::string_view v;
  return FindAttr(text_, name, v);
}

void TsqXMLItem::SetProp(std::string_view name, std::string_view value) {
  std::string_view v;
  std::string escaped = XMLEscape(value);
  if (FindAttr(text_, name, v)) {
    // `v` views text_ itself, so its offset locates the old value. The old value is replaced
    // between its own quotes, and the attribute order is kept.
    size_t at = static_cast<size_t>(v.data() - text_.data());
    text_.replace(at, v.size(), escaped);
    return;
  }
  if (!text_.empty()) text_ += ' ';
  // A new attribute is appended in double quotes. XMLEscape has already turned any quote in the
  // value into an entity.
  text_ += std::string(name) + "=\"" + escaped + "\"";
}

TsqXMLItem* TsqXMLItem::Add() {
  return AddItem(std::make_unique<TsqXMLItem>());
}

TsqXMLItem* TsqXMLItem::AddItem(std::unique_ptr<TsqXMLItem> item) {
  // The parent takes ownership, and the child's parent link is set so that Root() can climb from
  // it.
  item->parent_ = this;
  items_.push_back(std::move(item));
  return items_.back().get();
}

TsqXMLItem* TsqXMLItem::InsertItem(int index, std::unique_ptr<TsqXMLItem> item) {
  item->parent_ = this;
  // The index is clamped to 0..Count(), so an out-of-range insert goes to the front or the end.
  index = std::max(0, std::min(index, Count()));
  return items_.insert(items_.begin() + index, std::move(item))->get();
}

std::unique_ptr<TsqXMLItem> TsqXMLItem::TakeItem(int index) {
  // The index must lie in 0..Count()-1. The caller receives ownership, and the item is detached
  // from this parent.
  std::unique_ptr<TsqXMLItem> item = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  item->parent_ = nullptr;
  return item;
}

int TsqXMLItem::Find(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (core::EqualsNoCase(items_[static_cast<size_t>(i)]->name_, name)) return i;
  return -1;
}

TsqXMLItem* TsqXMLItem::FindItem(std::string_view name) const {
  int i = Find(name);
  return i < 0 ? nullptr : Items(i);
}

TsqXMLItem* TsqXMLItem::Root() {
  TsqXMLItem* r = this;
  while (r->parent_) r = r->parent_;
  return r;
}

// This is a deep copy: every child is rebuilt through Add and Assign, so nothing is shared with
// `source`. This item keeps its own parent link.
void TsqXMLItem::Assign(const TsqXMLItem& source) {
  name_ = source.name_;
  text_ = source.text_;
  items_.clear();
  for (const auto& c : source.items_) Add()->Assign(*c);
}

void TsqXMLItem::Clear() {
  items_.clear();
}

void TsqXMLItem::Write(std::string& out, int indent) const {
  // Each nesting level indents by one more space. text_ is written as it stands, because it
  // already holds escaped name="value" pairs.
  out.append(static_cast<size_t>(indent), ' ');
  out += '<';
  out += name_;
  if (!text_.empty()) {
    out += ' ';
    out += text_;
  }
  // An element without children is written self-closing.
  if (items_.empty()) {
    out += "/>\n";
    return;
  }
  out += ">\n";
  for (const auto& c : items_) c->Write(out, indent + 1);
  out.append(static_cast<size_t>(indent), ' ');
  out += "</" + name_ + ">\n";
}

// ---------------------------------------------------------------------------

TsqXMLDocument::TsqXMLDocument() : root_(std::make_unique<TsqXMLItem>()) {}

void TsqXMLDocument::LoadFromString(std::string_view s) {
  // The previous tree is dropped before parsing starts, so after a thrown error root_ holds only
  // what was parsed up to that point.
  root_ = std::make_unique<TsqXMLItem>();
  auto fail = [] { throw core::Error("Invalid XML document"); };
  size_t i = 0;
  std::vector<TsqXMLItem*> stack;
  bool haveRoot = false;
  while (i < s.size()) {
    // Text between tags is skipped; only tags shape the tree.
    size_t lt = s.find('<', i);
    if (lt == std::string_view::npos) break;
    i = lt;
    // Comments are skipped, and an unterminated comment is an error.
    if (s.compare(i, 4, "<!--") == 0) {
      size_t end = s.find("-->", i + 4);
      if (end == std::string_view::npos) fail();
      i = end + 3;
      continue;
    }
    // XML declarations, processing instructions and DOCTYPE-like tags are skipped up to their
    // first '>'.
    if (s.compare(i, 2, "<?") == 0 || s.compare(i, 2, "<!") == 0) {
      size_t end = s.find('>', i);
      if (end == std::string_view::npos) fail();
      i = end + 1;
      continue;
    }
    if (s.compare(i, 2, "</") == 0) {
      size_t end = s.find('>', i);
      // An end tag closes the innermost open element. An end tag with nothing open is an error.
      if (end == std::string_view::npos || stack.empty()) fail();
      stack.pop_back();
      i = end + 1;
      continue;
    }
    // Start tag: find its end outside quoted values.
    size_t j = i + 1;
    // Quotes are tracked so that a '>' inside an attribute value does not end the tag.
    char quote = 0;
    while (j < s.size()) {
      char c = s[j];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
      ++j;
    }
    if (j >= s.size()) fail();
    // The tag is self-closing when the character before '>' is '/'. For example '<a x="1"/>' gives
    // the inner text 'a x="1"'.
    bool selfClosing = s[j - 1] == '/';
    std::string_view inner = s.substr(i + 1, j - i - 1 - (selfClosing ? 1 : 0));
    size_t nameEnd = 0;
    while (nameEnd < inner.size() && static_cast<unsigned char>(inner[nameEnd]) > 32) ++nameEnd;
    // A tag with no name, such as "< x>", is an error.
    if (nameEnd == 0) fail();
    TsqXMLItem* item;
    // The first element becomes root_, and a second top-level element fails.
    if (stack.empty()) {
      if (haveRoot) fail();
      haveRoot = true;
      item = root_.get();
    } else {
      item = stack.back()->Add();
    }
    item->SetName(inner.substr(0, nameEnd));
    // The text after the name is stored raw, only trimmed; Prop parses it on demand.
    item->SetText(core::TrimView(inner.substr(nameEnd)));
    // Only open elements are pushed, so the following tags become their children.
    if (!selfClosing) stack.push_back(item);
    i = j + 1;
  }
  // Elements still open at the end, or no element at all, make the document invalid.
  if (!stack.empty() || !haveRoot) fail();
}

std::string TsqXMLDocument::SaveToString() const {
  std::string out = "<?xml version=\"1.0\"?>\n";
  root_->Write(out);
  return out;
}

void TsqXMLDocument::LoadFromFile(const std::string& fileName) {
  // The file is read whole, in binary, so its bytes reach the parser unchanged.
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw core::Error("Cannot open file \"" + fileName + "\"");
  std::stringstream ss;
  ss << in.rdbuf();
  LoadFromString(ss.str());
}

void TsqXMLDocument::SaveToFile(const std::string& fileName) const {
  // The whole text is produced by SaveToString inside the writer callback.
  core::WriteFileAtomically(fileName, [this](std::ostream& out) { out << SaveToString(); });
}

}  // namespace sq
