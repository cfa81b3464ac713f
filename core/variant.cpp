// Variant storage, copying and the conversions between its kinds.
#include "core/variant.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <new>

#include "core/date_time.h"
#include "core/error.h"
#include "core/exception_kind.h"
#include "core/float_text.h"
#include "core/text_util.h"

namespace core {

// Shared string storage. refs counts the variants that hold it and starts at 1 for the variant
// that creates it.
struct Variant::StringRep {
  std::atomic<uint32_t> refs{1};
  std::string text;
};

// Shared array storage, counted the same way as StringRep.
struct Variant::ArrayRep {
  std::atomic<uint32_t> refs{1};
  VariantArrayData data;
};

namespace {
// Both bad_alloc and length_error count as exhausted memory.
bool MemoryRanOut(const std::exception& e) {
  return dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e);
}
}  // namespace

std::string MessageOf(const std::exception& e) {
  return MemoryRanOut(e) ? "Out of memory" : e.what();
}

ErrorKind KindOf(const std::exception& e) {
  // A core::Error keeps the kind it was raised with; only other exceptions are sorted by
  // MemoryRanOut.
  if (auto* error = dynamic_cast<const Error*>(&e)) return error->Kind();
  return MemoryRanOut(e) ? ErrorKind::OutOfMemory : ErrorKind::General;
}

void ThrowConversionError() {
  throw Error("Invalid variant type conversion", ErrorKind::Variant);
}
void ThrowOperationError() {
  throw Error("Invalid variant operation", ErrorKind::Variant);
}
void ThrowOutOfMemory() {
  throw Error("Out of memory", ErrorKind::OutOfMemory);
}

const char* BoolToText(bool b) { return b ? "True" : "False"; }

Currency Currency::FromDouble(double d) {
  // Scales to ten-thousandths and rounds in the current rounding mode: 2.5 becomes 25000. NaN
  // fails both comparisons and raises the conversion error.
  double scaled = std::nearbyint(d * 10000.0);
  if (!(scaled >= -9.2233720368547758e18 && scaled <= 9.2233720368547758e18)) ThrowConversionError();
  return Currency{static_cast<int64_t>(scaled)};
}

Variant::Variant(std::string_view s) : type_(VarType::String) {
  u_.s = new StringRep;
  u_.s->text.assign(s.data(), s.size());
}

Variant::Variant(std::string&& s) : type_(VarType::String) {
  u_.s = new StringRep;
  u_.s->text = std::move(s);
}

Variant Variant::MakeNull() noexcept {
  Variant v;
  v.type_ = VarType::Null;
  return v;
}

Variant Variant::MakeDate(double days) noexcept {
  Variant v(days);
  // Date shares the double slot. Single is widened into it, and Smallint and Byte go into the
  // integer slot. Only the type tag tells them apart.
  v.type_ = VarType::Date;
  return v;
}

Variant Variant::MakeSingle(float f) noexcept {
  Variant v(static_cast<double>(f));
  v.type_ = VarType::Single;
  return v;
}

Variant Variant::MakeSmallint(int16_t i) noexcept {
  Variant v(static_cast<int32_t>(i));
  v.type_ = VarType::Smallint;
  return v;
}

Variant Variant::MakeByte(uint8_t i) noexcept {
  Variant v(static_cast<int32_t>(i));
  v.type_ = VarType::Byte;
  return v;
}

Variant Variant::MakeOleStr(std::string_view s) {
  Variant v(s);
  v.type_ = VarType::OleStr;
  return v;
}

Variant Variant::MakeArray(const std::vector<ArrayBound>& bounds, VarType elementType) {
  // Counted in 64 bits: a bound pair such as -2e9..2e9 or ten dimensions
  // must not wrap into a small number.
  uint64_t count = bounds.empty() ? 0 : 1;
  for (const ArrayBound& b : bounds) {
    const int64_t n = b.high >= b.low ? int64_t{b.high} - b.low + 1 : 0;
    count *= static_cast<uint64_t>(n);
    if (count > kMaxArrayElements) ThrowOutOfMemory();
  }
  Variant v;
  v.type_ = VarType::Array;
  v.u_.a = new ArrayRep;
  v.u_.a->data.elementType = elementType;
  v.u_.a->data.bounds = bounds;
  v.u_.a->data.items.resize(static_cast<size_t>(count));
  return v;
}

Variant& Variant::AssignShared(const Variant& other) noexcept {
  if (this != &other) {
    // AddRef comes before Release, so assigning a variant that shares this rep never frees it in
    // between. The serial travels with the value.
    other.AddRef();
    Release();
    type_ = other.type_;
    serial_ = other.serial_;
    u_ = other.u_;
  }
  return *this;
}

Variant& Variant::MoveShared(Variant&& other) noexcept {
  if (this != &other) {
    // Takes over the rep without touching the counts. `other` is left Empty, so its own
    // destruction releases nothing.
    Release();
    type_ = other.type_;
    serial_ = other.serial_;
    u_ = other.u_;
    other.type_ = VarType::Empty;
    other.u_.i = 0;
  }
  return *this;
}

void Variant::AddRef() const noexcept {
  // Only string kinds and arrays own a rep; other kinds are plain values. A relaxed increment is
  // enough because the caller already holds a reference.
  if (IsString())
    u_.s->refs.fetch_add(1, std::memory_order_relaxed);
  else if (type_ == VarType::Array)
    u_.a->refs.fetch_add(1, std::memory_order_relaxed);
}

void Variant::Release() noexcept {
  if (IsString()) {
    // The acq_rel decrement makes every earlier write visible to the thread that deletes the last
    // reference.
    if (u_.s->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete u_.s;
  } else if (type_ == VarType::Array) {
    if (u_.a->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete u_.a;
  }
  type_ = VarType::Empty;
  u_.i = 0;
}

bool Variant::IsOrdinal() const noexcept {
  switch (type_) {
    case VarType::Smallint:
    case VarType::Integer:
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::Int64:
      return true;
    default:
      return false;
  }
}

bool Variant::IsFloat() const noexcept {
  return type_ == VarType::Single || type_ == VarType::Double || type_ == VarType::Currency ||
         type_ == VarType::Date;
}

const std::string& Variant::RawString() const noexcept {
  static const std::string empty;
  // Non-string kinds get a shared empty string rather than a conversion.
  return IsString() ? u_.s->text : empty;
}

const VariantArrayData& Variant::RawArray() const noexcept {
  static const VariantArrayData empty;
  return type_ == VarType::Array ? u_.a->data : empty;
}

VariantArrayData& Variant::MutableArray() {
  if (type_ != VarType::Array) ThrowOperationError();
  // Copy on write: a shared array is copied before it is handed out for change, so the other
  // holders never see the change. Release drops this share and resets the type to Empty, which is
  // why the type is set again after it.
  if (u_.a->refs.load(std::memory_order_acquire) != 1) {
    ArrayRep* copy = new ArrayRep;
    copy->data = u_.a->data;
    Release();
    type_ = VarType::Array;
    u_.a = copy;
  }
  return u_.a->data;
}

std::string Variant::ToString() const {
  switch (type_) {
    case VarType::Empty:
    case VarType::Null:
      return std::string();
    case VarType::Boolean:
      return BoolToText(u_.b);
    case VarType::Single:
      // Single is printed with 7 significant digits; Double uses FloatToStr's default.
      return FloatToStr(u_.d, 7);
    case VarType::Double:
      return FloatToStr(u_.d);
    case VarType::Currency:
      return CurrToStr(Currency{u_.i});
    case VarType::Date:
      return DateTimeToStr(u_.d);
    case VarType::String:
    case VarType::OleStr:
      return u_.s->text;
    default:
      if (IsOrdinal()) return std::to_string(u_.i);
      ThrowConversionError();
  }
}

namespace {

int64_t RoundToInt64(double d) {
  // With ties to even, 2.5 gives 2 and 3.5 gives 4. The upper bound is exclusive because 2^63 does
  // not fit in int64_t.
  double r = std::nearbyint(d);  // default rounding mode: ties to even
  if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) ThrowConversionError();
  return static_cast<int64_t>(r);
}

bool TextToBool(const std::string& s, bool& out) {
  // Leading and trailing blanks are trimmed, and case is ignored.
  std::string_view t = TrimView(s);
  if (EqualsNoCase(t, "true")) {
    out = true;
    return true;
  }
  if (EqualsNoCase(t, "false")) {
    out = false;
    return true;
  }
  return false;
}

}  // namespace

int64_t Variant::ToInt64() const {
  switch (type_) {
    case VarType::Empty:
      return 0;
    case VarType::Boolean:
      // True converts to -1.
      return u_.b ? -1 : 0;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
      return RoundToInt64(u_.d);
    case VarType::Currency:
      // Currency is stored scaled by 10000: 25000 is 2.5, which rounds to 2.
      return RoundToInt64(static_cast<double>(u_.i) / 10000.0);
    case VarType::String:
    case VarType::OleStr: {
      double d;
      if (!TextToFloat(u_.s->text, d)) ThrowConversionError();
      return RoundToInt64(d);
    }
    default:
      if (IsOrdinal()) return u_.i;
      ThrowConversionError();
  }
}

int32_t Variant::ToInt32() const {
  if (type_ == VarType::Integer) return static_cast<int32_t>(u_.i);
  int64_t v = ToInt64();
  // Out-of-range values are refused, not cut down: an Int64 holding 3000000000 raises the
  // conversion error.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    ThrowConversionError();
  return static_cast<int32_t>(v);
}

double Variant::ToDouble() const {
  switch (type_) {
    case VarType::Empty:
      return 0.0;
    case VarType::Boolean:
      return u_.b ? -1.0 : 0.0;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
      return u_.d;
    case VarType::Currency:
      return static_cast<double>(u_.i) / 10000.0;
    case VarType::String:
    case VarType::OleStr: {
      double d;
      if (!TextToFloat(u_.s->text, d)) ThrowConversionError();
      return d;
    }
    default:
      if (IsOrdinal()) return static_cast<double>(u_.i);
      ThrowConversionError();
  }
}

Currency Variant::ToCurrency() const {
  if (type_ == VarType::Currency) return Currency{u_.i};
  // An ordinal is scaled straight into ten-thousandths: 7 becomes 70000.
  if (IsOrdinal()) return Currency{u_.i * 10000};
  return Currency::FromDouble(ToDouble());
}

bool Variant::ToBool() const {
  switch (type_) {
    case VarType::Empty:
      return false;
    case VarType::Boolean:
      return u_.b;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
      return u_.d != 0.0;
    case VarType::Currency:
      return u_.i != 0;
    case VarType::String:
    case VarType::OleStr: {
      bool b;
      // The words true and false are tried first, then a number: "0" is false, "2.5" is true, and
      // "abc" raises the conversion error.
      if (TextToBool(u_.s->text, b)) return b;
      double d;
      if (!TextToFloat(u_.s->text, d)) ThrowConversionError();
      return d != 0.0;
    }
    default:
      if (IsOrdinal()) return u_.i != 0;
      ThrowConversionError();
  }
}

}  // namespace core
