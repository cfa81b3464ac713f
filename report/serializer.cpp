// Template serializer: element form, attribute texts, references and the compact form.
#include "report/serializer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <istream>
#include <ostream>

#include "core/code_page.h"
#include "core/error.h"
#include "core/float_text.h"
#include "core/text_util.h"
#include "core/xml_document.h"
#include "report/band.h"
#include "report/copy_plan.h"
#include "report/dataset.h"
#include "report/prop_stream.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/view.h"

namespace report {

// Text containing only ASCII bytes is returned as it is. A single byte >= 0x80 anywhere makes the
// whole string go through the UTF-8 to GBK conversion.
std::string TemplateBytes(std::string_view utf8) {
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) return core::Utf8ToGbk(utf8);
  return std::string(utf8);
}

// The reverse of TemplateBytes. ASCII passes unchanged, and any high byte makes the whole string
// go through the GBK to UTF-8 conversion.
std::string TemplateText(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return core::GbkToUtf8(bytes);
  return std::string(bytes);
}

namespace {

constexpr auto ToFile = &TemplateBytes;
constexpr auto FromFile = &TemplateText;

// Appends ` prefix+name="value"` with a leading blank. The value must already be escaped, because
// a raw quote would end it early for ReadProperties.
void AppendAttr(std::string& out, std::string_view prefix, std::string_view name,
                std::string_view value) {
  out += ' ';
  out.append(prefix).append(name).append("=\"").append(value).append("\"");
}

// Trims the text, then accepts one optional sign and decimal digits only. The magnitude is limited
// to 0xFFFFFFFF, so both signed and unsigned 32-bit values fit. For example, "-12" gives -12,
// while "+", "1e3" and "4294967296" all return false.
bool ParseInteger(std::string_view text, int64_t& out) {
  text = core::TrimView(text);
  if (text.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i >= text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > 0xFFFFFFFFLL) return false;
  }
  out = negative ? -v : v;
  return true;
}

// Same parse as ParseInteger, but failure throws an error naming the text instead of returning
// false.
int64_t IntegerValue(std::string_view text) {
  int64_t v = 0;
  if (!ParseInteger(text, v))
    throw core::Error("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

// Blanks are removed before parsing, so "1 234.5" parses like "1234.5". Text without blanks is
// parsed in place without a copy.
double FloatValue(std::string_view text) {
  double v = 0;
  bool ok;
  if (text.find(' ') == std::string_view::npos) {
    ok = core::TextToFloatAnySeparator(text, v);
  } else {
    std::string clean;
    for (char c : text)
      if (c != ' ') clean += c;
    ok = core::TextToFloatAnySeparator(clean, v);
  }
  if (!ok) throw core::Error("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}

}  // namespace

// The check is structural on purpose: the prepared-pages store writes memo
// text as it was printed, damaged field bytes included, and must read it
// back; core::Utf8Next turns the damage into U+FFFD when it is drawn.
std::string MemoTextFromXml(std::string_view s) {
  // Walks the UTF-8 byte structure only, without checking for overlong forms or surrogates. Any
  // bad lead byte (0x80–0xBF, 0xF5–0xFF), truncated sequence or missing continuation byte makes
  // the whole result empty.
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Four-byte sequences are accepted too: rejecting them would empty every
    // memo holding a character outside the basic plane (names such as 𨋢).
    size_t n = c < 0x80                   ? 1
               : (c & 0xE0) == 0xC0       ? 2
               : (c & 0xF0) == 0xE0       ? 3
               : (c >= 0xF0 && c <= 0xF4) ? 4
                                          : 0;
    // Example: "ab\xE4\xB8" reaches a three-byte lead with only two bytes left, so the result is
    // empty.
    if (n == 0 || i + n > s.size()) return {};
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return {};
    i += n;
  }
  return std::string(s);
}

// Registering the report classes here makes class names found in templates resolvable through
// core::FindClass.
TqdrXMLSerializer::TqdrXMLSerializer(TqdrReport* owner) : owner_(owner) {
  RegisterReportClasses();
}

// errors_ stays sorted by CompareNoCase. A message equal to an existing one apart from case is
// dropped, so a damaged attribute repeated on many objects is listed once.
void TqdrXMLSerializer::AddError(const std::string& text) {
  auto less = [](const std::string& a, const std::string& b) {
    return core::CompareNoCase(a, b) < 0;
  };
  auto it = std::lower_bound(errors_.begin(), errors_.end(), text, less);
  if (it != errors_.end() && core::EqualsNoCase(*it, text)) return;
  errors_.insert(it, text);
}

// An empty name adds no fixup, so a reference stored as empty text stays as the object was
// created.
void TqdrXMLSerializer::AddFixup(core::TObject* obj, const core::PropInfo* prop, std::string name) {
  if (!name.empty()) fixups_.push_back({obj, prop, std::move(name)});
}

namespace {

// One property an object stores, as its template text holds it. Which
// properties are stored is decided here alone: WriteProperties writes what
// this walk gives, PlanCopy copies it, ApplyAttribute reads it back by name.
struct StoredProperty {
  // Kind selects which of the fields below carries the value.
  enum class Kind { Ordinal, Float, Text, Variant, Reference, StringList, SubObject };
  Kind kind;
  const core::PropInfo* prop;
  // Holds Integer, Boolean, Enumeration and Set values.
  int64_t ordinal = 0;       // Ordinal: Booleans as 0 and 1
  core::Variant value;       // Float, Text and Variant: the property's value
  std::string text;          // Reference: the object's name; StringList: its lines
  core::TObject* sub = nullptr;  // SubObject; StringList: the list, null when missing
};

// Calls visit(StoredProperty) for each stored property of `obj`, in
// declaration order. Ordinals at their declared default and empty strings
// are left out unless `saveDefaults` (reading leaves them as created); a
// memo's lines and collections are stored elsewhere (its Text, PropData).
// With `settableOnly`, properties without a setter give no value. An
// exception reading one property goes to failed(prop, exception) inside the
// handler, which may rethrow or note it and go on.
template <typename Visit, typename Failed>
void ForEachStored(const core::TObject* obj, bool saveDefaults, bool settableOnly, Visit&& visit,
                   Failed&& failed) {
  using Kind = StoredProperty::Kind;
  // An object without class records stores nothing.
  const core::ClassInfo* info = obj->ClassType();
  if (!info) return;
  for (const core::PropInfo* p : info->Properties()) {
    try {
      if (!p->IsStored(obj)) continue;
      // Without settableOnly every property counts as settable. Class-kind properties ignore this
      // flag.
      const bool settable = p->set || !settableOnly;
      switch (p->kind) {
        case core::PropKind::Integer:
        case core::PropKind::Boolean:
        case core::PropKind::Enumeration:
        case core::PropKind::Set: {
          if (!settable) break;
          const core::Variant value = p->Get(obj);
          // Booleans are normalised to 0 or 1, so the default comparison below works for them too.
          const int64_t v =
              p->kind == core::PropKind::Boolean ? (value.ToBool() ? 1 : 0) : value.ToInt64();
          // Example: with saveDefaults false, an ordinal whose declared default is 0 and whose
          // value is 0 is not visited, so neither writing nor copying produces it.
          if (!saveDefaults && p->hasDefault && v == p->defaultValue) break;
          visit(StoredProperty{Kind::Ordinal, p, v});
          break;
        }
        case core::PropKind::Float:
          if (settable) visit(StoredProperty{Kind::Float, p, 0, p->Get(obj)});
          break;
        case core::PropKind::String:
        case core::PropKind::Event: {
          if (!settable) break;
          core::Variant value = p->Get(obj);
          if (!saveDefaults && value.ToString().empty()) break;
          visit(StoredProperty{Kind::Text, p, 0, std::move(value)});
          break;
        }
        case core::PropKind::Variant:
          if (settable) visit(StoredProperty{Kind::Variant, p, 0, p->Get(obj)});
          break;
        case core::PropKind::Class: {
          core::TObject* sub = p->Object(obj);
          if (p->flags & core::pfReference) {
            if (auto* c = dynamic_cast<TqdrComponent*>(sub))
              visit(StoredProperty{Kind::Reference, p, 0, {}, c->Name()});
          } else if (p->flags & core::pfWideStrings) {
            // A memo's lines: stored as its text.
          } else if (p->flags & core::pfStringList) {
            // A string list property whose object is missing still yields an entry, with empty
            // text and a null sub.
            auto* list = dynamic_cast<TqdrStringList*>(sub);
            visit(StoredProperty{Kind::StringList, p, 0, {}, list ? list->JoinedText() : "", list});
          } else if (sub) {
            // An owned sub-object is visited whole. Callers recurse into it, so Font becomes
            // Font.Name and similar.
            visit(StoredProperty{Kind::SubObject, p, 0, {}, {}, sub});
          }
          break;
        }
        case core::PropKind::Collection:
          break;  // stored in the owner's PropData
      }
    } catch (const std::exception& e) {
      // Only the failing property is handed on. The walk continues with the next property unless
      // the handler throws.
      failed(p, e);
    }
  }
}

}  // namespace

namespace {

// The compact form of prepared pages (the object records of .qp3 files): the
// attributes a record may carry, in the order Diff writes them. Apart from
// the box and a memo's text, each names a property of the class table by its
// path; a class carries the fields whose property it publishes (and whose
// scope it belongs to), resolved once per class (LayoutOf). Diff writes a
// field where the object differs from its base, values as numbers; records
// are read back through the same resolution, setting the property through
// the class table, so the names a record holds are not looked up again.
// Diff runs for every object the engine prints: it reads values through the
// field's own accessor rather than as Variants (a test holds each accessor to
// the property's getter).
enum class RecordValue : uint8_t {
  // The first four table entries are the box. BuildLayout uses i < 4 to give them box indices 0 to
  // 3.
  kBox,       // l t w h: TqdrComponent's own box
  kReal,      // differs by more than 0.0001; general float text
  kOrdinal,   // Booleans 0 and 1, enumerations and sets by number
  kText,      // template bytes, escaped
  kMemoText,  // u: the memo's text, UTF-8, always written
};
// RecordWhen decides at writing time whether a differing field is still left out.
enum class RecordWhen : uint8_t {
  kDiffers,
  kUnaligned,   // l: unless the view is aligned (the band places it)
  kBandTop,     // t: always for bands
  kFixedWidth,  // w: unless the memo's width follows its text
  kOwnFont,     // Font.*: unless the font is the parent's
};
// RecordScope is the least class an object must inherit from to carry the field.
enum class RecordScope : uint8_t { kComponent, kView, kShape, kMemo };
using Component = TqdrComponent;
// One row of the compact-form table. Its position in kRecordFields is its bit in every mask below.
struct RecordField {
  std::string_view attr;  // as written
  std::string_view path;  // Property or Sub.Property; kBox, kMemoText: unused
  RecordValue value;
  RecordWhen when;
  RecordScope scope;
  // The value Diff compares; the object is of the field's scope.
  double (*real)(const Component*) = nullptr;
  // Exactly one of real, ordinal and text is set for each field except u, which has none and is
  // compared by no accessor.
  int64_t (*ordinal)(const Component*) = nullptr;
  const std::string& (*text)(const Component*) = nullptr;
};

// Unchecked casts. They are only reached through fields whose scope the layout has already matched
// to the object's class.
inline const TqdrView* View(const Component* c) {
  return static_cast<const TqdrView*>(c);
}
inline const TqdrCustomMemoView* Memo(const Component* c) {
  return static_cast<const TqdrCustomMemoView*>(c);
}

// Short names keep the table rows readable.
constexpr RecordValue kReal = RecordValue::kReal, kOrdinal = RecordValue::kOrdinal;
constexpr RecordWhen kDiffers = RecordWhen::kDiffers, kOwnFont = RecordWhen::kOwnFont;
constexpr RecordScope kAny = RecordScope::kComponent, kView = RecordScope::kView,
                      kMemo = RecordScope::kMemo;
// The unary + turns each captureless lambda into a plain function pointer, which a constexpr table
// can hold and if constexpr can test.
#define REAL(expr) +[](const Component* c) -> double { return expr; }
#define ORDINAL(expr) +[](const Component* c) -> int64_t { return static_cast<int64_t>(expr); }
#define TEXT(expr) +[](const Component* c) -> const std::string& { return expr; }
// Bit i of a record mask is row i here. kBandTopField must stay the row of t, and kGeometryFields
// must cover the rows up to Tag (12 rows), so inserting or moving rows changes both.
constexpr RecordField kRecordFields[] = {
    {"l", "", RecordValue::kBox, RecordWhen::kUnaligned, kAny, REAL(c->Left())},
    {"t", "", RecordValue::kBox, RecordWhen::kBandTop, kAny, REAL(c->Top())},
    {"w", "", RecordValue::kBox, RecordWhen::kFixedWidth, kAny, REAL(c->Width())},
    {"h", "", RecordValue::kBox, kDiffers, kAny, REAL(c->Height())},
    {"Visible", "Visible", kOrdinal, kDiffers, kAny, {}, ORDINAL(c->Visible())},
    {"Font.Name", "Font.Name", RecordValue::kText, kOwnFont, kAny, {}, {}, TEXT(c->Font()->Name())},
    {"Font.Size", "Font.Size", kOrdinal, kOwnFont, kAny, {}, ORDINAL(c->Font()->Size())},
    {"Font.Color", "Font.Color", kOrdinal, kOwnFont, kAny, {}, ORDINAL(c->Font()->Color())},
    {"Font.Style", "Font.Style", kOrdinal, kOwnFont, kAny, {}, ORDINAL(c->Font()->Style())},
    {"Font.Charset", "Font.Charset", kOrdinal, kOwnFont, kAny, {}, ORDINAL(c->Font()->Charset())},
    {"ParentFont", "ParentFont", kOrdinal, kDiffers, kAny, {}, ORDINAL(c->ParentFont())},
    {"Tag", "Tag", kOrdinal, kDiffers, kAny, {}, ORDINAL(c->Tag())},
    {"BrushStyle", "BrushStyle", kOrdinal, kDiffers, kView, {}, ORDINAL(View(c)->BrushStyle())},
    {"Align", "Align", kOrdinal, kDiffers, kView, {}, ORDINAL(View(c)->Align())},
    {"Color", "Color", kOrdinal, kDiffers, kView, {}, ORDINAL(View(c)->Color())},
    {"Frame.Color", "Frame.Color", kOrdinal, kDiffers, kView, {}, ORDINAL(View(c)->Frame()->Color())},
    {"Frame.DropShadow", "Frame.DropShadow", kOrdinal, kDiffers, kView, {},
     ORDINAL(View(c)->Frame()->DropShadow())},
    {"Frame.ShadowColor", "Frame.ShadowColor", kOrdinal, kDiffers, kView, {},
     ORDINAL(View(c)->Frame()->ShadowColor())},
    {"Frame.ShadowWidth", "Frame.ShadowWidth", kReal, kDiffers, kView,
     REAL(View(c)->Frame()->ShadowWidth())},
    {"Frame.Style", "Frame.Style", kOrdinal, kDiffers, kView, {}, ORDINAL(View(c)->Frame()->Style())},
    {"Frame.Typ", "Frame.Typ", kOrdinal, kDiffers, kView, {}, ORDINAL(View(c)->Frame()->Typ())},
    {"Frame.Width", "Frame.Width", kReal, kDiffers, kView, REAL(View(c)->Frame()->Width())},
    {"Cursor", "Cursor", kOrdinal, kDiffers, kView, {}, ORDINAL(View(c)->Cursor())},
    {"Printable", "Printable", kOrdinal, kDiffers, kView, {}, ORDINAL(View(c)->Printable())},
    {"TagStr", "TagStr", RecordValue::kText, kDiffers, kView, {}, {}, TEXT(View(c)->TagStr())},
    {"URL", "URL", RecordValue::kText, kDiffers, kView, {}, {}, TEXT(View(c)->URL())},
    {"Shape", "Shape", kOrdinal, kDiffers, RecordScope::kShape, {},
     ORDINAL(static_cast<const TqdrShapeView*>(c)->Shape())},
    {"AutoWidth", "AutoWidth", kOrdinal, kDiffers, kMemo, {}, ORDINAL(Memo(c)->AutoWidth())},
    {"CharSpacing", "CharSpacing", kReal, kDiffers, kMemo, REAL(Memo(c)->CharSpacing())},
    {"GapX", "GapX", kReal, kDiffers, kMemo, REAL(Memo(c)->GapX())},
    {"GapY", "GapY", kReal, kDiffers, kMemo, REAL(Memo(c)->GapY())},
    {"HAlign", "HAlign", kOrdinal, kDiffers, kMemo, {}, ORDINAL(Memo(c)->HAlign())},
    {"Highlight.Active", "Highlight.Active", kOrdinal, kDiffers, kMemo, {},
     ORDINAL(Memo(c)->Highlight()->Active())},
    {"LineSpacing", "LineSpacing", kReal, kDiffers, kMemo, REAL(Memo(c)->LineSpacing())},
    {"u", "", RecordValue::kMemoText, kDiffers, kMemo},
    {"ParagraphGap", "ParagraphGap", kReal, kDiffers, kMemo, REAL(Memo(c)->ParagraphGap())},
    {"Rotation", "Rotation", kOrdinal, kDiffers, kMemo, {}, ORDINAL(Memo(c)->Rotation())},
    {"RTLReading", "RTLReading", kOrdinal, kDiffers, kMemo, {}, ORDINAL(Memo(c)->RTLReading())},
    {"Underlines", "Underlines", kOrdinal, kDiffers, kMemo, {}, ORDINAL(Memo(c)->Underlines())},
    {"VAlign", "VAlign", kOrdinal, kDiffers, kMemo, {}, ORDINAL(Memo(c)->VAlign())},
    {"WordWrap", "WordWrap", kOrdinal, kDiffers, kMemo, {}, ORDINAL(Memo(c)->WordWrap())},
};
#undef REAL
#undef ORDINAL
#undef TEXT
// Bit index of the t row, which bands always write.
constexpr int kBandTopField = 1;                     // t
// Bits 0 to 3: l, t, w, h.
constexpr uint64_t kBoxFields = 0xF;                 // l t w h
// Bits 0 to 11, (1 << 12) - 1 = 0xFFF: the box, Visible, the five Font fields, ParentFont and Tag.
constexpr uint64_t kGeometryFields = (1u << 12) - 1;  // the box to Tag
// 41 rows. The static_assert below keeps this count within one 64-bit mask.
constexpr int kRecordFieldCount = static_cast<int>(std::size(kRecordFields));

// Whether field I of `a` and `b` differs, the accessor called inline (the
// table is a constant); the memo's text is written without comparing.
template <size_t I>
inline bool FieldDiffers(const Component* a, const Component* b) {
  // Chosen at compile time from whichever accessor the row has. Reals compare with a 0.0001
  // tolerance, so 1.00005 against 1.0 is not a difference. The u row has no accessor and always
  // answers false; it reaches the output through RecordLayout::written.
  constexpr const RecordField& f = kRecordFields[I];
  if constexpr (f.real != nullptr)
    return std::fabs(f.real(a) - f.real(b)) > 0.0001;
  else if constexpr (f.ordinal != nullptr)
    return f.ordinal(a) != f.ordinal(b);
  else if constexpr (f.text != nullptr)
    return f.text(a) != f.text(b);
  else
    return false;
}
// Expands to one test per table row.
template <size_t... I>
uint64_t DifferingFields(const Component* a, const Component* b, uint64_t carried,
                         std::index_sequence<I...>) {
  uint64_t differ = 0;
  ((differ |= ((carried >> I) & 1) && FieldDiffers<I>(a, b) ? uint64_t{1} << I : 0), ...);
  return differ;
}

// One field as a class carries it.
struct RecordSlot {
  // The table row this slot stands for.
  const RecordField* field;
  // Only box rows get an index; every other row holds -1.
  int box;                     // kBox: 0 left, 1 top, 2 width, 3 height
  // The owned sub-object property (Font, Frame, Highlight) that the path's first part names.
  const core::PropInfo* sub;   // Font, Frame, Highlight; null: the object's own
  // Stays null for box rows and for u, which are set directly rather than through the class table.
  const core::PropInfo* prop;  // the property a record sets
};
// Every class's carried and written sets must fit in one uint64_t.
static_assert(kRecordFieldCount <= 64, "fields of a record are a 64-bit mask");
// Per-class view of the table. It is built once, then shared by Diff and ReadRecord.
struct RecordLayout {
  std::vector<RecordSlot> slots;                 // in the table's order
  // Maps a table row to its index in slots, for text fields that need the resolved property's
  // flags.
  std::array<int8_t, kRecordFieldCount> slotOf;  // -1: not carried
  uint64_t carried = 0;                          // bit i: field i is carried
  uint64_t written = 0;                          // written without comparing (u)
  // Lets Diff test for picture data without a dynamic_cast on every object.
  bool picture = false;                          // a TqdrPictureView: its data may be written
};

// Classes outside TqdrComponent get an empty layout: no slots and nothing carried.
RecordLayout BuildLayout(const core::ClassInfo* info) {
  RecordLayout layout;
  layout.slotOf.fill(-1);
  const bool component = info->InheritsFrom(TqdrComponent::StaticClass());
  layout.picture = info->InheritsFrom(TqdrPictureView::StaticClass());
  for (int i = 0; i < kRecordFieldCount && component; ++i) {
    const RecordField& f = kRecordFields[i];
    const bool inScope =
        f.scope == RecordScope::kComponent ||
        (f.scope == RecordScope::kView && info->InheritsFrom(TqdrView::StaticClass())) ||
        (f.scope == RecordScope::kShape && info->InheritsFrom(TqdrShapeView::StaticClass())) ||
        (f.scope == RecordScope::kMemo && info->InheritsFrom(TqdrCustomMemoView::StaticClass()));
    if (!inScope) continue;
    // Box rows (i < 4) get their box index. Other rows get -1.
    RecordSlot slot{&f, i < 4 ? i : -1, nullptr, nullptr};
    // Box rows and u are carried whenever the scope matches. Value rows are carried only when
    // their property path resolves on this class.
    if (f.value == kReal || f.value == kOrdinal || f.value == RecordValue::kText) {
      std::string_view name = f.path;
      const core::ClassInfo* owner = info;
      // For "Frame.Width", "Frame" must be an owned class property with class records. Its class
      // then supplies "Width".
      if (const size_t dot = name.find('.'); dot != std::string_view::npos) {
        slot.sub = info->FindProperty(name.substr(0, dot));
        if (!slot.sub || slot.sub->kind != core::PropKind::Class ||
            (slot.sub->flags & core::pfReference) || !slot.sub->classType)
          continue;
        owner = slot.sub->classType;
        name = name.substr(dot + 1);
      }
      slot.prop = owner->FindProperty(name);
      // A path ending in another object or a collection cannot be set from one attribute, so the
      // row is left out for this class.
      if (!slot.prop || slot.prop->kind == core::PropKind::Class ||
          slot.prop->kind == core::PropKind::Collection)
        continue;
    }
    // slotOf and slots are filled in table order, so slots stays sorted by row, which ReadRecord's
    // search relies on.
    layout.slotOf[static_cast<size_t>(i)] = static_cast<int8_t>(layout.slots.size());
    layout.slots.push_back(slot);
    layout.carried |= uint64_t{1} << i;
    // u is marked to be written without comparison whenever a memo carries it.
    if (f.value == RecordValue::kMemoText) layout.written |= uint64_t{1} << i;
  }
  return layout;
}

// Layouts live as long as the class records; each thread keeps the ones it
// used, so records read on several threads take no lock after the first.
const RecordLayout& LayoutOf(const core::ClassInfo* info) {
  // First check: the last class this thread asked for, which repeats for runs of identical
  // objects.
  thread_local const core::ClassInfo* lastInfo = nullptr;
  thread_local const RecordLayout* lastLayout = nullptr;
  if (info == lastInfo) return *lastLayout;
  // Second check: every class this thread has used, reached without the lock.
  thread_local std::unordered_map<const core::ClassInfo*, const RecordLayout*> seen;
  if (auto it = seen.find(info); it != seen.end()) {
    lastInfo = info;
    lastLayout = it->second;
    return *lastLayout;
  }
  // Shared store, never freed. Node-based map values keep their addresses when it grows, so the
  // pointers cached per thread stay valid.
  static std::mutex lock;
  static auto* layouts = new std::unordered_map<const core::ClassInfo*, RecordLayout>;
  std::lock_guard<std::mutex> guard(lock);
  auto it = layouts->find(info);
  // Each class is built at most once, under the lock.
  if (it == layouts->end()) it = layouts->emplace(info, BuildLayout(info)).first;
  seen.emplace(info, &it->second);
  lastInfo = info;
  lastLayout = &it->second;
  return it->second;
}

// Whether a compact record sets the memo's text: an attribute named u (values
// are escaped, so a quote ends a value and nothing inside one matches).
bool RecordHasMemoText(std::string_view record) {
  // Example: in `l="1" u="x"` the match is at 8 after a blank, with two quotes before it, so it is
  // a name. A "u=\"" after any other character is part of a longer name and is skipped.
  for (size_t at = record.find("u=\""); at != std::string_view::npos;
       at = record.find("u=\"", at + 1))
    if (at == 0 || record[at - 1] == ' ') {
      // An attribute name starts after a blank outside a value: count the
      // quotes before it.
      if (std::count(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(at), '"') % 2 ==
          0)
        return true;
    }
  return false;
}

// Returns the Font, Frame or Highlight object for sub-object rows. It may be null when the owner
// has none, and ReadRecord then sets nothing.
const core::TObject* Holder(const RecordSlot& slot, const core::TObject* obj) {
  return slot.sub ? slot.sub->Object(obj) : obj;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writing

std::string TqdrXMLSerializer::WriteProperties(const core::TObject* obj, std::string_view prefix) {
  using Kind = StoredProperty::Kind;
  // Attributes accumulate here, each with its own leading blank.
  std::string out;
  auto write = [&](const StoredProperty& sp) {
    const core::PropInfo* p = sp.prop;
    switch (sp.kind) {
      case Kind::Ordinal:
        // Booleans are written as True/False. Enumerations are written by member name when one
        // exists for the value. Integers, sets and unnamed members are written as numbers.
        if (p->kind == core::PropKind::Boolean)
          AppendAttr(out, prefix, p->name, sp.ordinal ? "True" : "False");
        else if (p->kind == core::PropKind::Enumeration && p->enumType &&
                 !p->enumType->NameOf(sp.ordinal).empty())
          AppendAttr(out, prefix, p->name, p->enumType->NameOf(sp.ordinal));
        else
          AppendAttr(out, prefix, p->name, std::to_string(sp.ordinal));
        break;
      case Kind::Float:
        AppendAttr(out, prefix, p->name, core::FloatToStr(sp.value.ToDouble()));
        break;
      case Kind::Text: {
        const std::string v = sp.value.ToString();
        // Properties flagged pfUtf8Text keep UTF-8. Others go through ToFile and become GBK if
        // they hold non-ASCII text.
        AppendAttr(out, prefix, p->name, core::XmlEscape(p->flags & pfUtf8Text ? v : ToFile(v)));
        break;
      }
      case Kind::Variant:
        AppendAttr(out, prefix, p->name, core::XmlEscape(ToFile(sp.value.ToString())));
        break;
      case Kind::Reference:
        AppendAttr(out, prefix, p->name, core::XmlEscape(ToFile(sp.text)));
        break;
      case Kind::StringList:
        // Written as "Lines.Text"; ApplyAttribute walks "lines" and then takes the "text" branch.
        AppendAttr(out, prefix, p->name + ".Text",
                   core::XmlEscape(p->flags & pfUtf8Text ? sp.text : ToFile(sp.text)));
        break;
      // Sub-object attributes get the owner's name as prefix, for example Font.Name and Font.Size.
      case Kind::SubObject: {
        std::string subPrefix(prefix);
        subPrefix.append(p->name).append(".");
        out += WriteProperties(sp.sub, subPrefix);
        break;
      }
    }
  };
  // Here a failing property aborts the whole write, unlike PlanCopy, which records it as an error
  // step.
  ForEachStored(obj, SaveDefaultValues, false, write,
                [](const core::PropInfo*, const std::exception&) { throw; });
  // A memo's text is written once, at top level, as escaped UTF-8 without the GBK conversion.
  if (prefix.empty())
    if (auto* memo = dynamic_cast<const TqdrCustomMemoView*>(obj))
      AppendAttr(out, "", "Text", core::XmlEscape(memo->Text()));
  // Binary data such as pictures is written as hex in PropData, at whatever prefix the object has.
  if (auto* persistent = dynamic_cast<const TqdrPersistent*>(obj);
      persistent && persistent->HasStoredData()) {
    TqdrPropWriter writer;
    persistent->WriteStoredData(writer, *this);
    AppendAttr(out, prefix, "PropData", BytesToHex(writer.Bytes()));
  }
  return out;
}

// Example: withName gives `Name="Memo1" Left="8"`. Without a name the leading blank of the first
// attribute is dropped, giving `Left="8"`.
std::string TqdrXMLSerializer::ElementText(const TqdrComponent* c, bool withName) {
  std::string text;
  if (withName) text = "Name=\"" + ToFile(c->Name()) + "\"";
  text += WriteProperties(c, "");
  if (!withName && !text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

// The top element is written without a Name attribute; every child carries one. Children are
// written in Objects() order, depth first.
void TqdrXMLSerializer::WriteElement(TqdrComponent* c, core::TqdrXMLItem* item, bool saveChildren,
                                     bool top) {
  item->Name = std::string(c->ClassName());
  item->Text = ElementText(c, !top);
  if (!saveChildren) return;
  for (TqdrComponent* child : c->Objects()) WriteElement(child, item->Add(), true, false);
}

// With an item given, the element is written into it and nothing goes to the stream. Otherwise a
// new indented document is written to the stream.
void TqdrXMLSerializer::WriteRootComponent(TqdrComponent* c, std::ostream& stream,
                                           bool saveChildren, core::TqdrXMLItem* item) {
  if (item) {
    WriteElement(c, item, saveChildren, true);
    return;
  }
  core::TqdrXMLDocument doc;
  doc.AutoIndent = true;
  WriteElement(c, doc.Root(), saveChildren, true);
  doc.SaveToStream(stream);
}

// One line, "ClassName Name=... attrs". ReadComponentText splits it at the first blank.
std::string TqdrXMLSerializer::WriteComponentText(TqdrComponent* c) {
  return std::string(c->ClassName()) + " " + ElementText(c, true);
}

// ---------------------------------------------------------------------------
// Reading

void TqdrXMLSerializer::ApplyAttribute(core::TObject* obj, std::string_view name,
                                       std::string_view value) {
  // Names arrive lower-cased from ReadProperties and ReadRecord. One-letter names are tried as the
  // compact form's box and memo text first.
  if (name.size() == 1) {
    // Class records, not dynamic_cast: these letters come on every prepared object.
    const core::ClassInfo* info = obj->ClassType();
    // The component test uses class records, since these attributes are applied to every prepared
    // object.
    auto* c = info && info->InheritsFrom(TqdrComponent::StaticClass())
                  ? static_cast<TqdrComponent*>(obj)
                  : nullptr;
    TqdrCustomMemoView* memo = c ? c->AsMemo() : nullptr;
    switch (name[0]) {
      case 'l':
        if (c) return c->SetLeft(FloatValue(value));
        break;
      case 't':
        if (c) return c->SetTop(FloatValue(value));
        break;
      case 'w':
        if (c) return c->SetWidth(FloatValue(value));
        break;
      case 'h':
        if (c) return c->SetHeight(FloatValue(value));
        break;
      case 'u':
        if (memo) return memo->SetText(MemoTextFromXml(core::XmlUnescape(value)));
        break;
      case 'x':
        // 'x' carries memo text in GBK bytes and is converted to UTF-8 before SetText.
        if (memo) return memo->SetText(core::GbkToUtf8(core::XmlUnescape(value)));
        break;
      default:
        break;
    }
  }
  // Otherwise the name is a dotted path. Each part before the last must be an owned class
  // property, which is followed to its object.
  core::TObject* cur = obj;
  size_t start = 0;
  bool utf8 = false;  // the sub-object's property keeps UTF-8 text
  for (size_t dot = name.find('.'); dot != std::string_view::npos;
       start = dot + 1, dot = name.find('.', start)) {
    const core::ClassInfo* info = cur->ClassType();
    const core::PropInfo* p = info ? info->FindProperty(name.substr(start, dot - start)) : nullptr;
    // An unknown path part, a reference or a missing sub-object ignores the attribute without an
    // error.
    if (!p || p->kind != core::PropKind::Class || (p->flags & core::pfReference)) return;
    // The flag of the last property walked decides how a string list's "text" is decoded below.
    utf8 = p->flags & pfUtf8Text;
    cur = p->Object(cur);
    if (!cur) return;
  }
  std::string_view last = name.substr(start);
  if (last == "text") {
    if (auto* list = dynamic_cast<TqdrStringList*>(cur)) {
      // Example: "lines.text" on a memo walks to its list and sets the lines. A UTF-8-flagged list
      // checks the bytes; others convert from GBK.
      list->SetText(utf8 ? MemoTextFromXml(core::XmlUnescape(value))
                         : FromFile(core::XmlUnescape(value)));
      return;
    }
    if (auto* memo = dynamic_cast<TqdrCustomMemoView*>(cur)) {
      memo->SetText(MemoTextFromXml(core::XmlUnescape(value)));
      return;
    }
  }
  // PropData entries are read by name until the end of the data, an empty name, or an entry the
  // object does not accept.
  if (last == "propdata") {
    auto* persistent = dynamic_cast<TqdrPersistent*>(cur);
    if (!persistent) return;
    std::string bytes = HexToBytes(value);
    TqdrPropReader reader(bytes);
    try {
      while (!reader.AtEnd()) {
        std::string entry = reader.ReadName();
        if (entry.empty() || !persistent->ReadStoredEntry(entry, reader, *this)) break;
      }
    } catch (const core::Error& e) {
      // A damaged entry ends the stream; what was read stays, and the error
      // list says which object's data is damaged.
      const auto* component = dynamic_cast<const TqdrComponent*>(obj);
      // Example: "picture.propdata" on a component named Picture1 reports "Damaged data in
      // Picture1.picture.PropData: ...". An unnamed object is named by its class.
      std::string owner = component && !component->Name().empty() ? component->Name()
                                                                  : std::string(obj->ClassName());
      if (start > 0) owner += "." + std::string(name.substr(0, start - 1));
      AddError("Damaged data in " + owner + ".PropData: " + e.what());
    }
    return;
  }
  const core::ClassInfo* info = cur->ClassType();
  const core::PropInfo* p = info ? info->FindProperty(last) : nullptr;
  // While ReadPrototype runs, reference attributes are collected as raw name="value" text instead
  // of being resolved, so each copy can replay them against its own owner.
  if (references_ && p && p->kind == core::PropKind::Class && (p->flags & core::pfReference)) {
    *references_ += ' ';
    references_->append(name).append("=\"").append(value).append("\"");
    return;
  }
  // Attributes naming no property are ignored.
  if (!p) return;
  SetFromText(cur, p, value);
}

void TqdrXMLSerializer::SetFromText(core::TObject* cur, const core::PropInfo* p,
                                    std::string_view value) {
  // A reference without a setter still becomes a fixup. Any other property without a setter is
  // ignored.
  if (!p->set) {
    if (p->kind == core::PropKind::Class && (p->flags & core::pfReference))
      AddFixup(cur, p, FromFile(core::XmlUnescape(value)));
    return;
  }
  switch (p->kind) {
    case core::PropKind::Boolean:
    case core::PropKind::Enumeration: {
      int64_t v = 0;
      // Numbers are taken as the ordinal directly, so "1" and "True" both set a Boolean.
      if (ParseInteger(value, v)) {
        p->Set(cur, core::Variant(static_cast<int32_t>(v)));
        return;
      }
      std::string_view member = core::TrimView(value);
      int index = -1;
      // Boolean names match without regard to case. Enumeration names go to the enum type's
      // IndexOf. A name found by neither throws prInvProp.
      if (p->kind == core::PropKind::Boolean)
        index = core::EqualsNoCase(member, "True")    ? 1
                : core::EqualsNoCase(member, "False") ? 0
                                                      : -1;
      else if (p->enumType)
        index = p->enumType->IndexOf(member);
      if (index < 0) throw core::Error(Resources().Lookup("prInvProp"));
      p->Set(cur, core::Variant(static_cast<int32_t>(index)));
      return;
    }
    case core::PropKind::Float:
      p->Set(cur, core::Variant(FloatValue(value)));
      return;
    case core::PropKind::String:
    case core::PropKind::Event:
    case core::PropKind::Variant:
      // Text is unescaped first. UTF-8-flagged properties then get the byte check, and others
      // convert from GBK.
      p->Set(cur, core::Variant(p->flags & pfUtf8Text ? MemoTextFromXml(core::XmlUnescape(value))
                                                        : FromFile(core::XmlUnescape(value))));
      return;
    case core::PropKind::Class:
      // References are resolved only after the whole element or copy has been read.
      if (p->flags & core::pfReference) AddFixup(cur, p, FromFile(core::XmlUnescape(value)));
      return;
    case core::PropKind::Integer:
    case core::PropKind::Set:
      // Integers and sets go through IntegerValue, which throws on anything not in ParseInteger's
      // range.
      p->Set(cur, core::Variant(IntegerValue(value)));
      return;
    case core::PropKind::Collection:
      return;
  }
}

// Attributes are split on quote marks, so names are taken as everything up to a quote, minus '='
// and blanks. Example: ` Left="10" Font.Name="Arial"` gives "left" and "font.name".
void TqdrXMLSerializer::ReadProperties(core::TObject* obj, std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t q = text.find('"', pos);
    if (q == std::string_view::npos) break;
    std::string name = core::LowerCase(core::TrimView(text.substr(pos, q - pos)));
    if (!name.empty() && name.back() == '=') name.pop_back();
    name = core::Trim(name);
    if (name.empty()) break;
    size_t q2 = text.find('"', q + 1);
    // A value with no closing quote runs to the end of the text.
    if (q2 == std::string_view::npos) q2 = text.size();
    // A failing attribute becomes an error entry and reading goes on with the next one.
    try {
      ApplyAttribute(obj, name, text.substr(q + 1, q2 - q - 1));
    } catch (const std::exception& e) {
      AddError(core::MessageOf(e));
    }
    pos = q2 + 1;
  }
}

void TqdrXMLSerializer::ResolveReferences() {
  // The list is moved out first, so fixups added while setting references start a new list rather
  // than changing the one being walked.
  std::vector<Fixup> fixups = std::move(fixups_);
  fixups_.clear();
  for (const Fixup& f : fixups) {
    TqdrComponent* found = nullptr;
    try {
      // Names are looked up in the report, then through OnFindComponent, then among the datasets.
      if (owner_) found = owner_->FindObject(f.name);
      if (!found && owner_ && owner_->OnFindComponent) found = owner_->OnFindComponent(f.name);
      if (!found) found = FindDataSetComponent(f.name, owner_);
    } catch (const std::exception&) {
      // A lookup that throws ends the whole resolution with "Missing name".
      throw core::Error("Missing " + f.name);
    }
    // A name that is not found, or whose object is not of the property's class, leaves the
    // property unset without an error.
    if (!found || (f.prop->classType && !found->InheritsFrom(f.prop->classType))) continue;
    try {
      f.prop->Set(f.obj, core::Variant(static_cast<core::TObject*>(found)));
    } catch (const std::exception& e) {
      AddError(core::MessageOf(e));
    }
  }
}

void TqdrXMLSerializer::ReadElement(TqdrComponent* c, core::TqdrXMLItem* item,
                                    std::vector<TqdrComponent*>& read) {
  // The loading flag is set before any property, and read records the object so its flag can be
  // cleared afterwards.
  c->SetLoading(true);
  read.push_back(c);
  ReadProperties(c, item->Text);
  for (int i = 0; i < item->Count(); ++i) {
    core::TqdrXMLItem* childItem = item->Items(i);
    const core::ClassInfo* info = core::FindClass(childItem->Name);
    // A child of an unknown class, one that cannot be created, or a non-component is reported and
    // skipped together with its whole subtree.
    if (!info || !info->CanCreate() || !info->InheritsFrom(TqdrComponent::StaticClass())) {
      AddError(Resources().Lookup("xrCantFindClass") + " " + childItem->Name);
      continue;
    }
    auto* child = static_cast<TqdrComponent*>(info->Create(c));
    ReadElement(child, childItem, read);
  }
}

// Reads from the stream only when no item is given.
void TqdrXMLSerializer::ReadRootComponent(TqdrComponent* c, std::istream& stream,
                                          core::TqdrXMLItem* item) {
  core::TqdrXMLDocument doc;
  if (!item) {
    doc.LoadFromStream(stream);
    item = doc.Root();
  }
  std::vector<TqdrComponent*> read;
  try {
    ReadElement(c, item, read);
    ResolveReferences();
  } catch (...) {
    for (TqdrComponent* obj : read) obj->SetLoading(false);
    throw;
  }
  // Loaded runs in reading order, so parents come before children. The report itself is left out.
  for (TqdrComponent* obj : read) {
    obj->SetLoading(false);
    if (!dynamic_cast<TqdrReport*>(obj)) obj->Loaded();
  }
}

TqdrComponent* TqdrXMLSerializer::ReadComponentText(TqdrComponent* owner, std::string_view text) {
  // Without a blank the whole text is the class name and no properties are read.
  size_t blank = text.find(' ');
  std::string className(text.substr(0, blank));
  const core::ClassInfo* info = core::FindClass(className);
  if (!info || !info->CanCreate() || !info->InheritsFrom(TqdrComponent::StaticClass())) {
    AddError(Resources().Lookup("xrCantFindClass") + " " + className);
    return nullptr;
  }
  auto* c = static_cast<TqdrComponent*>(info->Create(owner));
  c->SetLoading(true);
  if (blank != std::string_view::npos) ReadProperties(c, text.substr(blank + 1));
  ResolveReferences();
  c->SetLoading(false);
  if (!dynamic_cast<TqdrReport*>(c)) c->Loaded();
  return c;
}

// references_ points at the caller's string only during this call, and is reset on both exits.
TqdrComponent* TqdrXMLSerializer::ReadPrototype(std::string_view text, std::string& references) {
  references.clear();
  references_ = &references;
  TqdrComponent* c = nullptr;
  try {
    c = ReadComponentText(nullptr, text);
  } catch (...) {
    references_ = nullptr;
    throw;
  }
  references_ = nullptr;
  return c;
}

// Copying runs in this order: name, planned or copied properties, replayed references, the compact
// record, resolution, then Loaded. The record comes after the prototype's values so that its
// differences win.
TqdrComponent* TqdrXMLSerializer::CopyComponent(TqdrComponent* owner,
                                                const TqdrComponent* prototype,
                                                std::string_view references, std::string_view diff,
                                                const TqdrCopyPlan* plan) {
  const core::ClassInfo* info = prototype->ClassType();
  if (!info || !info->CanCreate()) return nullptr;
  auto* c = static_cast<TqdrComponent*>(info->Create(owner));
  c->SetLoading(true);
  try {
    c->SetName(prototype->Name());  // an attribute of its own, not a property
  } catch (const std::exception& e) {
    AddError(core::MessageOf(e));
  }
  // A memo's record carries its text: the prototype's is set only when the
  // record's cannot be read.
  const bool recordText = plan && plan->hasMemoText && RecordHasMemoText(diff);
  if (plan)
    CopyPlanned(c, *plan, !recordText);
  else
    CopyProperties(c, prototype);
  if (!references.empty()) ReadProperties(c, references);
  // The prototype's text is passed along so it can stand in if the record's text fails to read.
  ReadRecord(c, diff, recordText ? &plan->memoText : nullptr);
  ResolveReferences();
  c->SetLoading(false);
  if (!c->AsReport()) c->Loaded();
  return c;
}

// Builds a fresh plan on every call. Callers copying one prototype many times keep a plan from
// PlanCopy instead.
void TqdrXMLSerializer::CopyProperties(core::TObject* dst, const core::TObject* src) {
  CopyPlanned(dst, *PlanCopy(src));
}

// Plans hold only settable stored properties, since the copy must set them. Defaults are left out
// unless withDefaults is true.
std::unique_ptr<TqdrCopyPlan> TqdrXMLSerializer::PlanCopy(const core::TObject* src,
                                                          bool withDefaults) {
  using Kind = TqdrCopyPlan::Kind;
  auto plan = std::make_unique<TqdrCopyPlan>();
  const core::ClassInfo* info = src->ClassType();
  plan->classType = info;
  if (!info) return plan;
  auto add = [&](Kind kind, const core::PropInfo* p, core::Variant value = {},
                 std::string text = {}) -> TqdrCopyPlan::Step& {
    plan->steps.push_back({kind, p, std::move(value), std::move(text), nullptr});
    return plan->steps.back();
  };
  // What WriteProperties stores, with the values ApplyAttribute would set
  // from its text; defaults are left out, as a created object has them.
  auto copy = [&](const StoredProperty& sp) {
    const core::PropInfo* p = sp.prop;
    switch (sp.kind) {
      case StoredProperty::Kind::Ordinal:
        if (p->kind == core::PropKind::Boolean || p->kind == core::PropKind::Enumeration)
          add(Kind::kValue, p, core::Variant(static_cast<int32_t>(sp.ordinal)));
        else
          add(Kind::kValue, p, core::Variant(sp.ordinal));
        break;
      case StoredProperty::Kind::Float:
      case StoredProperty::Kind::Text:
        add(Kind::kValue, p, sp.value);
        break;
      case StoredProperty::Kind::Variant:
        // Variants are copied as their string form, matching what reading their attribute would
        // set.
        add(Kind::kValue, p, core::Variant(sp.value.ToString()));
        break;
      case StoredProperty::Kind::Reference:
        add(Kind::kReference, p, {}, sp.text);
        break;
      case StoredProperty::Kind::StringList:
        if (sp.sub) add(Kind::kStringList, p, {}, sp.text);
        break;
      case StoredProperty::Kind::SubObject:
        // Sub-objects get their own nested plan, applied to the copy's sub-object of the same
        // property.
        add(Kind::kSubObject, p).sub = PlanCopy(sp.sub, withDefaults);
        break;
    }
  };
  // A property that fails to read becomes an error step, which is reported again on every copy.
  ForEachStored(src, withDefaults, true, copy, [&](const core::PropInfo* p, const std::exception& e) {
    add(Kind::kError, p, {}, core::MessageOf(e));
  });
  // Class records, not dynamic_cast: plans are made for every prototype.
  const auto* srcComponent = info->InheritsFrom(TqdrComponent::StaticClass())
                                 ? static_cast<const TqdrComponent*>(src)
                                 : nullptr;
  if (const TqdrCustomMemoView* memo = srcComponent ? srcComponent->AsMemo() : nullptr) {
    plan->hasMemoText = true;
    plan->memoText = memo->Text();
  }
  // A component is already a TqdrPersistent, so the dynamic_cast is only needed for other objects.
  const TqdrPersistent* persistent = srcComponent;
  if (!persistent) persistent = dynamic_cast<const TqdrPersistent*>(src);
  if (persistent && persistent->HasStoredData()) {
    // Pictures and the like: their binary stream, as the PropData attribute carries it.
    TqdrPropWriter writer;
    persistent->WriteStoredData(writer, *this);
    plan->hasStoredData = true;
    plan->storedData = BytesToHex(writer.Bytes());
  }
  return plan;
}

void TqdrXMLSerializer::CopyPlanned(core::TObject* dst, const TqdrCopyPlan& plan,
                                    bool withMemoText) {
  // A plan applies only to an object of exactly its class; any other class gets nothing.
  if (!plan.classType || plan.classType != dst->ClassType()) return;
  using Kind = TqdrCopyPlan::Kind;
  for (const TqdrCopyPlan::Step& step : plan.steps) {
    // Each step's failure is reported alone, and the remaining steps still run.
    try {
      switch (step.kind) {
        case Kind::kValue:
          step.prop->Set(dst, step.value);
          break;
        case Kind::kReference:
          AddFixup(dst, step.prop, step.text);
          break;
        case Kind::kStringList:
          if (auto* list = dynamic_cast<TqdrStringList*>(step.prop->Object(dst)))
            list->SetText(step.text);
          break;
        case Kind::kSubObject:
          // A missing sub-object on the copy skips that part of the plan.
          if (core::TObject* to = step.prop->Object(dst)) CopyPlanned(to, *step.sub);
          break;
        case Kind::kError:
          AddError(step.text);
          break;
      }
    } catch (const std::exception& e) {
      AddError(core::MessageOf(e));
    }
  }
  // hasMemoText is set only for memo prototypes, and the class check above makes dst a memo too.
  if (plan.hasMemoText && withMemoText)
    static_cast<TqdrComponent*>(dst)->AsMemo()->SetText(plan.memoText);
  // Stored data goes through the propdata attribute path, so damage in it is reported the same way
  // as when reading.
  if (plan.hasStoredData) ApplyAttribute(dst, "propdata", plan.storedData);
}

// Reads one attribute line into an existing object and resolves its references straight away.
void TqdrXMLSerializer::ReadPersistentText(TqdrPersistent* obj, std::string_view text) {
  ReadProperties(obj, text);
  ResolveReferences();
}

// ---------------------------------------------------------------------------
// Compact form

std::string TqdrXMLSerializer::Diff(const TqdrComponent* c, const TqdrComponent* base,
                                    bool geometryOnly) {
  // Without a base (and not geometryOnly) the record is the full element text with its name and a
  // leading blank.
  if (!base && !geometryOnly) return " " + ElementText(c, true);
  std::string out;
  // Without a base in geometry mode, only the box rows are written, still subject to the
  // kUnaligned and kFixedWidth rules below.
  uint64_t differ = kBoxFields;  // without a base: the box
  if (base) {
    const RecordLayout& mine = LayoutOf(c->ClassType());
    // Picture data is written first, and only when it changed and is not empty.
    const auto* pic = !geometryOnly && mine.picture ? static_cast<const TqdrPictureView*>(c) : nullptr;
    if (pic && pic->PictureChanged()) {
      TqdrPropWriter writer;
      pic->Picture()->WriteStoredData(writer, *this);
      if (!pic->Picture()->IsEmpty())
        AppendAttr(out, "", "Picture.PropData", BytesToHex(writer.Bytes()));
    }
    // When the classes differ, only rows both of them carry are compared.
    const uint64_t both = c->ClassType() == base->ClassType()
                              ? mine.carried
                              : mine.carried & LayoutOf(base->ClassType()).carried;
    // Which fields differ; then they are written in the table's order.
    const uint64_t fields = both & (geometryOnly ? kGeometryFields : ~uint64_t{0});
    differ = (mine.written & fields) |
             DifferingFields(c, base, fields,
                             std::make_index_sequence<static_cast<size_t>(kRecordFieldCount)>());
    // Bands always write t, even when it equals the base.
    if (c->AsBand()) differ |= uint64_t{1} << kBandTopField;
  }
  if (!differ) return out;
  const TqdrView* view = c->AsView();
  const TqdrCustomMemoView* memo = c->AsMemo();
  // Takes the lowest set bit each time and then clears it. Example: differ = 0b1010 writes row 1
  // (t) and then row 3 (h), in table order.
  for (; differ; differ &= differ - 1) {
    const int i = std::countr_zero(differ);
    const RecordField& f = kRecordFields[i];
    switch (f.when) {
      case RecordWhen::kUnaligned:
        // l is left out for an aligned view, w for an auto-width memo, and all Font rows when the
        // font comes from the parent.
        if (view && view->Align() != TqdrAlign::baNone) continue;
        break;
      case RecordWhen::kFixedWidth:
        if (memo && memo->AutoWidth()) continue;
        break;
      case RecordWhen::kOwnFont:
        if (c->ParentFont()) continue;
        break;
      default:
        break;
    }
    // Box rows have real accessors, so they are written here as float text.
    if (f.real) {
      AppendAttr(out, "", f.attr, core::FloatToStr(f.real(c)));
    } else if (f.ordinal) {
      AppendAttr(out, "", f.attr, std::to_string(f.ordinal(c)));
    } else if (f.text) {
      // The row's resolved property tells whether its text stays UTF-8 or is converted to GBK.
      const RecordLayout& mine = LayoutOf(c->ClassType());
      const auto slot = static_cast<size_t>(mine.slotOf[static_cast<size_t>(i)]);
      const bool utf8 = mine.slots[slot].prop->flags & pfUtf8Text;
      AppendAttr(out, "", f.attr, core::XmlEscape(utf8 ? f.text(c) : ToFile(f.text(c))));
    } else {
      // Only u lacks every accessor, and only memos carry it.
      AppendAttr(out, "", f.attr, core::XmlEscape(memo->Text()));
    }
  }
  return out;
}

void TqdrXMLSerializer::ReadRecord(TqdrComponent* obj, std::string_view text,
                                   const std::string* textIfDamaged) {
  const RecordLayout& layout = LayoutOf(obj->ClassType());
  // next is where the slot search starts. Fields written in table order are each found at the
  // first or second try.
  size_t next = 0;  // records hold their fields in the table's order
  size_t pos = 0;
  while (pos < text.size()) {
    size_t q = text.find('"', pos);
    if (q == std::string_view::npos) break;
    std::string_view name = core::TrimView(text.substr(pos, q - pos));
    if (!name.empty() && name.back() == '=') name = core::TrimView(name.substr(0, name.size() - 1));
    if (name.empty()) break;
    size_t q2 = text.find('"', q + 1);
    if (q2 == std::string_view::npos) q2 = text.size();
    const std::string_view value = text.substr(q + 1, q2 - q - 1);
    pos = q2 + 1;
    const RecordSlot* slot = nullptr;
    for (size_t k = 0; k < layout.slots.size() && !slot; ++k) {
      // Example: slots l, t, w, h and the record `t="5" h="8"`. t is found at index 1 starting
      // from 0, then h at index 3 starting from 2.
      const size_t at = (next + k) % layout.slots.size();
      if (layout.slots[at].field->attr == name) {
        slot = &layout.slots[at];
        next = at + 1;
      }
    }
    try {
      if (!slot) {
        // Not a field of the compact form (a picture's data, an older
        // writer's GBK text, other spelling): read as any attribute.
        ApplyAttribute(obj, core::LowerCase(name), value);
      } else if (slot->field->value == RecordValue::kBox) {
        // FloatValue throws on bad text, and the record's error entry names that text.
        const double v = FloatValue(value);
        switch (slot->box) {
          case 0:
            obj->SetLeft(v);
            break;
          case 1:
            obj->SetTop(v);
            break;
          case 2:
            obj->SetWidth(v);
            break;
          default:
            obj->SetHeight(v);
            break;
        }
      } else if (slot->field->value == RecordValue::kMemoText) {
        std::string memoText;
        try {
          // If unescaping or checking the text throws, the prototype's text is set first and the
          // error is still reported.
          memoText = MemoTextFromXml(core::XmlUnescape(value));
        } catch (const std::exception&) {
          if (textIfDamaged) obj->AsMemo()->SetText(*textIfDamaged);
          throw;
        }
        obj->AsMemo()->SetText(memoText);
      } else if (core::TObject* holder = const_cast<core::TObject*>(Holder(*slot, obj))) {
        SetFromText(holder, slot->prop, value);
      }
    } catch (const std::exception& e) {
      // A bad field is reported, and the remaining fields of the record are still read.
      AddError(core::MessageOf(e));
    }
  }
}

}  // namespace report
