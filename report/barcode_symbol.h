// Barcode symbols: a code encoded by libzint into its vector form (bars as
// rectangles, human-readable texts with their places), and where such a
// symbol goes in a box. Drawing is the barcode view's (barcode_view.cpp).
#pragma once

#include <string>
#include <vector>

#include "report/types.h"

namespace report {

// Symbologies of TqdrBarCodeView.BarType.
enum class TqdrBarType {
  bcCode128,  // Code 128, subsets chosen automatically
  bcCode39,
  bcEAN13,  // 12 digits (check digit added) or 13 with a correct check digit
  bcUPCA,   // 11 digits or 12 with a correct check digit
  bcITF,    // Interleaved 2 of 5; an odd number of digits gets a leading 0
  bcQR,     // UTF-8 text: Kanji mode where it fits, else byte mode with ECI 26
  bcPDF417,
  bcDataMatrix,  // ECC 200
};
// Error correction of QR codes (and the matching PDF417 level).
enum class TqdrBarErrorLevel { elLow, elMedium, elQuartile, elHigh };

extern const core::EnumType kBarTypeType, kBarErrorLevelType;

// The most bytes handed to the library: more than any of these symbologies
// holds, so its own "too long" errors stay what users see, while a hostile
// field of megabytes is refused before it is encoded.
inline constexpr size_t kMaxBarcodeBytes = 8192;

// A symbol in zint's vector units: one module is 2 units wide.
struct TqdrBarSymbol {
  struct Bar {
    float x = 0, y = 0, width = 0, height = 0;
  };
  struct Text {
    float x = 0, y = 0;  // y is the baseline
    float size = 0;      // font height
    int halign = 0;      // 0 centred on x, 1 starting at x, 2 ending at x
    std::string text;
  };
  std::vector<Bar> bars;
  std::vector<Text> texts;
  float width = 0, height = 0;
  bool matrix = false;  // two-dimensional: keeps its aspect when fitted
  std::string error;    // the library's text when the code cannot be encoded
};

struct TqdrBarOptions {
  TqdrBarType type = TqdrBarType::bcCode128;
  TqdrBarErrorLevel errorLevel = TqdrBarErrorLevel::elMedium;
  bool showText = true;
  float barHeight = 50;  // linear symbols: bar height in modules
};

// Encodes `data` (UTF-8). Never throws for bad data: `error` says why.
TqdrBarSymbol EncodeBarSymbol(const std::string& data, const TqdrBarOptions& options);

bool IsMatrixBarType(TqdrBarType type);

// Where a symbol goes in a box of boxWidth x boxHeight (report units, the
// box already turned for a rotation of 90 or 270): the scale from symbol
// units and the offset of the symbol's origin inside the box. `moduleWidth`
// is used when not `stretched`. A symbol whose modules would be narrower
// than kMinModule, or that is larger than the box, gives an error text.
struct TqdrBarPlacement {
  double scale = 0, offsetX = 0, offsetY = 0;
  std::string error;
};
inline constexpr double kMinModule = 0.5;  // report units (0.13 mm)
TqdrBarPlacement PlaceBarSymbol(const TqdrBarSymbol& symbol, double boxWidth, double boxHeight,
                                bool stretched, double moduleWidth);

// Linear symbols: the bar height in modules that makes the symbol, text
// included, exactly as tall as `boxHeight` at `scale`; `textHeight` is the
// symbol's height beyond its bars (units). At least one module.
float BarHeightFor(double boxHeight, double scale, float textHeight);

}  // namespace report
