// Barcode symbols over libzint's vector output.
#include "report/barcode_symbol.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/code_page.h"
#include "report/resources.h"

namespace report {

// The names follow TqdrBarType's order: an enumerator's value is its index here.
const core::EnumType kBarTypeType{
    "TqdrBarType",
    {"bcCode128", "bcCode39", "bcEAN13", "bcUPCA", "bcITF", "bcQR", "bcPDF417", "bcDataMatrix"}};
const core::EnumType kBarErrorLevelType{"TqdrBarErrorLevel",
                                        {"elLow", "elMedium", "elQuartile", "elHigh"}};

namespace {

// Frees the zint symbol on every return path of EncodeBarSymbol.
struct SymbolDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// EAN-13 maps to zint's EANX, which also takes shorter EAN forms; EncodeBarSymbol refuses those
// lengths before encoding. The return after the switch covers values outside the enum.
int Symbology(TqdrBarType type) {
  switch (type) {
    case TqdrBarType::bcCode128:
      return BARCODE_CODE128;
    case TqdrBarType::bcCode39:
      return BARCODE_CODE39;
    case TqdrBarType::bcEAN13:
      return BARCODE_EANX;
    case TqdrBarType::bcUPCA:
      return BARCODE_UPCA;
    case TqdrBarType::bcITF:
      return BARCODE_C25INTER;
    case TqdrBarType::bcQR:
      return BARCODE_QRCODE;
    case TqdrBarType::bcPDF417:
      return BARCODE_PDF417;
    case TqdrBarType::bcDataMatrix:
      return BARCODE_DATAMATRIX;
  }
  return BARCODE_CODE128;
}

bool AllDigits(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Each value replaces the first remaining "%s"; once none is left, the remaining values are
// dropped.
std::string Format(std::string text, std::initializer_list<std::string> values) {
  for (const std::string& v : values) {
    const size_t at = text.find("%s");
    if (at == std::string::npos) break;
    text.replace(at, 2, v);
  }
  return text;
}

// Whole pixels for a message; sizes no page has are said as such.
std::string Pixels(double v) {
  // Values beyond plus or minus 1e9 are spelled as bounds instead of being cast to an integer.
  if (!(v > -1e9 && v < 1e9)) return v > 0 ? ">1000000000" : "<-1000000000";
  // The 1e-6 keeps rounding noise from adding a pixel: 12.0000001 gives 12, while 12.3 gives 13.
  return std::to_string(static_cast<long long>(std::ceil(v - 1e-6)));
}

}  // namespace

bool IsMatrixBarType(TqdrBarType type) {
  return type == TqdrBarType::bcQR || type == TqdrBarType::bcPDF417 ||
         type == TqdrBarType::bcDataMatrix;
}

TqdrBarSymbol EncodeBarSymbol(const std::string& data, const TqdrBarOptions& options) {
  TqdrBarSymbol out;
  out.matrix = IsMatrixBarType(options.type);
  // Refused before any zint call, so a huge field is never handed to the library.
  if (data.size() > kMaxBarcodeBytes) {
    out.error = Format(Resources().Lookup("bcTooLong"), {std::to_string(kMaxBarcodeBytes)});
    return out;
  }
  // EAN-13 takes 12 digits or 13 with the check digit; zint's EAN also
  // takes the shorter EAN-8, EAN-5 and EAN-2, which an EAN-13 box must not become.
  if (options.type == TqdrBarType::bcEAN13 && !data.empty() && AllDigits(data) &&
      data.size() != 12 && data.size() != 13) {
    out.error = Format(Resources().Lookup("bcEanLength"), {std::to_string(data.size())});
    return out;
  }
  std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
  if (!symbol) {
    out.error = "Out of memory";
    return out;
  }
  zint_symbol& s = *symbol;
  s.symbology = Symbology(options.type);
  s.input_mode = UNICODE_MODE;
  // Quiet zones are part of the vector width, so placement and centring include them.
  s.output_options |= BARCODE_QUIET_ZONES;
  s.show_hrt = options.showText ? 1 : 0;
  // Only linear symbols take a bar height, clamped to the same 1 to 5000 modules as BarHeightFor.
  if (!out.matrix) s.height = std::clamp(options.barHeight, 1.0f, 5000.0f);
  const int level = static_cast<int>(options.errorLevel);
  // errorLevel 0 to 3 maps to QR levels 1 to 4 and to PDF417 levels 2 to 5.
  if (options.type == TqdrBarType::bcQR) s.option_1 = level + 1;      // 1 L, 2 M, 3 Q, 4 H
  if (options.type == TqdrBarType::bcPDF417) s.option_1 = level + 2;  // levels 2 to 5
  // The library raises a warning for data it still encodes (ECI added for
  // Chinese text in QR): only errors count.
  const int rc = ZBarcode_Encode_and_Buffer_Vector(
      &s, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()), 0);
  // Return codes below ZINT_ERROR are warnings and keep the symbol.
  if (rc >= ZINT_ERROR || !s.vector) {
    out.error = s.errtxt[0] ? std::string(s.errtxt) : "Error " + std::to_string(rc);
    return out;
  }
  out.width = s.vector->width;
  out.height = s.vector->height;
  // Rectangles and texts are copied out before the deleter frees the symbol and its vector.
  for (const zint_vector_rect* r = s.vector->rectangles; r; r = r->next)
    out.bars.push_back({r->x, r->y, r->width, r->height});
  for (const zint_vector_string* t = s.vector->strings; t; t = t->next)
    out.texts.push_back({t->x, t->y, t->fsize, t->halign,
                         std::string(reinterpret_cast<const char*>(t->text),
                                     static_cast<size_t>(std::max(0, t->length)))});
  // Stray bytes in a human-readable text (a Code 128 of binary data) must
  // not reach a font as invalid UTF-8.
  for (TqdrBarSymbol::Text& t : out.texts)
    if (!core::IsValidUtf8(t.text)) {
      std::string valid;
      core::AppendValidUtf8(valid, t.text);
      t.text = std::move(valid);
    }
  // With this guard, an empty `error` always means at least one bar and a positive width and
  // height.
  if (out.bars.empty() || !(out.width > 0) || !(out.height > 0)) {
    out.bars.clear();
    out.texts.clear();
    out.error = "Error: empty symbol";
  }
  return out;
}

// Stretched: the box width sets the scale, and matrix symbols also take the height and use the
// smaller scale so they keep their aspect. One module is 2 units, so a module is scale * 2 wide;
// for example a 100-unit symbol in a 40-wide box gives scale 0.4 and modules of 0.8, while a
// 20-wide box gives 0.4, below kMinModule.
TqdrBarPlacement PlaceBarSymbol(const TqdrBarSymbol& symbol, double boxWidth, double boxHeight,
                                bool stretched, double moduleWidth) {
  TqdrBarPlacement p;
  if (!symbol.error.empty() || !(symbol.width > 0) || !(symbol.height > 0)) return p;
  if (stretched) {
    p.scale = boxWidth / symbol.width;
    if (symbol.matrix) p.scale = std::min(p.scale, boxHeight / symbol.height);
    // Written negated so that a NaN or zero scale also counts as too dense.
    if (!(p.scale * 2 >= kMinModule)) {
      p.error = Resources().Lookup("bcTooDense");
      p.scale = 0;
      return p;
    }
  } else {
    // The module width, raised to at least kMinModule, is halved into a scale per unit; for
    // example moduleWidth 1 gives scale 0.5, so a 100-unit symbol is 50 wide.
    p.scale = std::max(moduleWidth, kMinModule) / 2;
    const double w = symbol.width * p.scale;
    // A linear symbol's height is not checked, and its message gives the box height as the
    // symbol's height.
    const double h = symbol.matrix ? symbol.height * p.scale : 0;
    if (w > boxWidth + 1e-6 || h > boxHeight + 1e-6) {
      p.error = Format(
          Resources().Lookup("bcTooLarge"),
          {Pixels(w), Pixels(symbol.matrix ? h : boxHeight), Pixels(boxWidth), Pixels(boxHeight)});
      p.scale = 0;
      return p;
    }
  }
  // Centred across the box; matrix symbols are also centred vertically, while linear ones start at
  // the top.
  p.offsetX = (boxWidth - symbol.width * p.scale) / 2;
  p.offsetY = symbol.matrix ? (boxHeight - symbol.height * p.scale) / 2 : 0;
  return p;
}

// The box height in symbol units, minus the text's height, leaves the bars' units, halved into
// modules; for example boxHeight 60 at scale 0.5 gives 120 units, and text of 20 leaves 100 units,
// which is 50 modules.
float BarHeightFor(double boxHeight, double scale, float textHeight) {
  // A failed placement (scale 0) gives one module.
  if (!(scale > 0)) return 1;
  const double modules = (boxHeight / scale - textHeight) / 2;
  return static_cast<float>(std::clamp(modules, 1.0, 5000.0));
}

}  // namespace report
