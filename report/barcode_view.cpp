// The barcode view: published properties, filling from data, and drawing the
// symbol's rectangles and texts at any scale and quarter turn.
#include "report/barcode_view.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "report/dataset.h"
#include "report/draw_sink.h"
#include "report/memo_format.h"
#include "report/publish.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/serializer.h"
#include "report/view_draw.h"

namespace report {

// Keeps the inputs of the last encode together with its symbol and placement; boxWidth starts at
// -1, so the first call always encodes.
struct TqdrBarCodeView::Fitted {
  std::string code;
  TqdrBarOptions options;
  double boxWidth = -1, boxHeight = -1, moduleWidth = 0;
  bool stretched = true;
  TqdrBarSymbol symbol;
  TqdrBarPlacement placement;
};

namespace {

using B = TqdrBarCodeView;

// Builder factory; a non-component owner gives the view a null owner.
template <class T>
core::TObject* Make(core::TObject* owner) {
  return new T(dynamic_cast<TqdrComponent*>(owner));
}

// What the designer shows for a code that is an expression or a field.
const char* SampleCode(TqdrBarType type) {
  switch (type) {
    case TqdrBarType::bcEAN13:
      return "690123456789";
    case TqdrBarType::bcUPCA:
      return "01234567890";
    case TqdrBarType::bcCode128:
    case TqdrBarType::bcCode39:
    case TqdrBarType::bcITF:
    case TqdrBarType::bcQR:
    case TqdrBarType::bcPDF417:
    case TqdrBarType::bcDataMatrix:
      break;
  }
  return "12345678";
}

// A point of the turned box (bx along the symbol's width, by along its
// height) in the view's own unturned box of width w and height h.
QPointF Unturn(int rotation, double w, double h, double bx, double by) {
  switch (rotation) {
    case 90:
      return {by, h - bx};
    case 180:
      return {w - bx, h - by};
    case 270:
      return {w - by, bx};
    default:
      return {bx, by};
  }
}

// nearbyint rounds under the current rounding mode, which is to nearest by default.
int Rnd(double v) {
  return static_cast<int>(std::nearbyint(v));
}

}  // namespace

// The class info is built once by the static initialiser. Color's published default is clWhite,
// matching the constructor, while ModuleWidth and Rotation are written only when their IsStored
// predicates allow.
const core::ClassInfo* TqdrBarCodeView::StaticClass() {
  static const core::ClassInfo* info = [] {
    core::ClassBuilder<B> b("TqdrBarCodeView", TqdrView::StaticClass());
    b.Factory(&Make<B>);
    b.Enum<&B::BarType, &B::SetBarType>("BarType", &kBarTypeType).Default(0);
    b.Integer<&B::BarColor, &B::SetBarColor>("BarColor").Default(clBlack);
    b.String<&B::Code, &B::SetCode>("Code").Flags(pfUtf8Text);
    b.Integer<&TqdrView::Color, &TqdrView::SetColor>("Color").Default(clWhite);
    b.Integer<&TqdrView::Cursor, &TqdrView::SetCursor>("Cursor").Default(0);
    b.String<&TqdrView::DataField, &TqdrView::SetDataField>("DataField");
    publish::DataSet(b);
    b.Enum<&B::ErrorLevel, &B::SetErrorLevel>("ErrorLevel", &kBarErrorLevelType)
        .Default(static_cast<int>(TqdrBarErrorLevel::elMedium));
    publish::Font(b);
    b.Object<&TqdrView::Frame, &TqdrView::SetFrame>("Frame", TqdrFrame::StaticClass());
    b.Float<&B::ModuleWidth, &B::SetModuleWidth>("ModuleWidth").StoredIf<&B::IsModuleWidthStored>();
    publish::ParentFont(b);
    b.Integer<&B::Rotation, &B::SetRotation>("Rotation").StoredIf<&B::IsRotationStored>();
    b.Boolean<&B::ShowText, &B::SetShowText>("ShowText").Default(1);
    b.Boolean<&B::Stretched, &B::SetStretched>("Stretched").Default(1);
    b.String<&TqdrView::TagStr, &TqdrView::SetTagStr>("TagStr");
    b.String<&TqdrView::URL, &TqdrView::SetURL>("URL");
    return b.Done();
  }();
  return info;
}

TqdrBarCodeView::TqdrBarCodeView(TqdrComponent* owner) : TqdrView(owner) {
  // White matches the published Color default, so a fresh view stores no colour.
  SetColor(clWhite);
}

TqdrBarCodeView::~TqdrBarCodeView() = default;

std::string TqdrBarCodeView::GetDescription() const {
  return Resources().Lookup("obBarCode");
}

void TqdrBarCodeView::SetRotation(int v) {
  // Snaps any angle to the nearest quarter turn, with halves rounding up: -90 gives 270, 44 gives
  // 0, 135 gives 180 and 316 gives 0.
  const int turned = ((v % 360) + 360) % 360;
  rotation_ = (turned + 45) / 90 % 4 * 90;
}

// Keeps the template code so that AfterPrint can undo what GetData puts in its place.
void TqdrBarCodeView::BeforePrint() {
  TqdrView::BeforePrint();
  savedCode_ = code_;
  codeSaved_ = true;
}

void TqdrBarCodeView::AfterPrint() {
  // Restores only after a BeforePrint, so an unmatched AfterPrint leaves the code as it is.
  if (codeSaved_) {
    code_ = savedCode_;
    codeSaved_ = false;
  }
  TqdrView::AfterPrint();
}

void TqdrBarCodeView::GetData(TqdrReport& report) {
  // A data field takes precedence over bracketed expressions, which are expanded through
  // report.Calc as plain text.
  if (TqdrDataSet* ds = DataSet(); ds && !DataField().empty()) {
    code_ = ds->DisplayText(DataField());
  } else if (code_.find('[') != std::string::npos) {
    static const TqdrFormat kText;
    code_ = ExpandAndFormat(code_, kText, [&](const std::string& e) { return report.Calc(e); });
  }
  // An encode or placement error is logged with the view's name and does not stop the report; Draw
  // then shows the error text in the box.
  if (const std::string error = EncodeError(); !error.empty())
    report.AddError(Name() + ": " + error);
}

// Re-encodes only when the code, the box size or any option has changed. A linear symbol is
// encoded twice: first with 50-module bars to learn its scale and text height, then with the bar
// height that fills the box. The returned reference points into the cache and lasts until the next
// call.
const TqdrBarSymbol& TqdrBarCodeView::FittedSymbol(TqdrBarPlacement& placement) {
  if (!fitted_) fitted_ = std::make_unique<Fitted>();
  Fitted& f = *fitted_;
  // At 90 and 270 degrees the box is swapped, so the symbol's width runs along the view's height.
  const bool turned = rotation_ == 90 || rotation_ == 270;
  const double boxWidth = turned ? Height() : Width();
  const double boxHeight = turned ? Width() : Height();
  // In the designer a code from a field or an expression is unknown, so a sample stands in for it.
  const bool sample = IsDesigning() &&
                      ((DataSet() && !DataField().empty()) || code_.find('[') != std::string::npos);
  // A code past the library's bound is refused whatever follows: its key
  // (and the copy kept) stops there.
  std::string_view code = sample ? std::string_view(SampleCode(barType_)) : code_;
  // Cutting at kMaxBarcodeBytes + 1 keeps an overlong code overlong, so EncodeBarSymbol still
  // refuses it while the cached key stays bounded.
  code = code.substr(0, kMaxBarcodeBytes + 1);
  if (f.boxWidth != boxWidth || f.boxHeight != boxHeight || f.code != code ||
      f.options.type != barType_ || f.options.errorLevel != errorLevel_ ||
      f.options.showText != showText_ || f.stretched != stretched_ ||
      f.moduleWidth != moduleWidth_) {
    f.code = std::string(code);
    f.boxWidth = boxWidth;
    f.boxHeight = boxHeight;
    f.stretched = stretched_;
    f.moduleWidth = moduleWidth_;
    f.options.type = barType_;
    f.options.errorLevel = errorLevel_;
    f.options.showText = showText_;
    f.options.barHeight = 50;
    f.symbol = EncodeBarSymbol(f.code, f.options);
    f.placement = PlaceBarSymbol(f.symbol, boxWidth, boxHeight, stretched_, moduleWidth_);
    if (!f.symbol.matrix && f.symbol.error.empty() && f.placement.error.empty()) {
      // Bars as tall as the box leaves room for, at the scale the width gave.
      const float textHeight = f.symbol.height - 2 * f.options.barHeight;
      f.options.barHeight = BarHeightFor(boxHeight, f.placement.scale, textHeight);
      f.symbol = EncodeBarSymbol(f.code, f.options);
      f.placement = PlaceBarSymbol(f.symbol, boxWidth, boxHeight, stretched_, moduleWidth_);
    }
  }
  placement = f.placement;
  return f.symbol;
}

QPointF TqdrBarCodeView::LocalPoint(const TqdrBarPlacement& placement, double x, double y) const {
  // Scales symbol units, offsets them into the turned box, then turns the point back into the
  // view's unturned box, relative to its top left.
  return Unturn(rotation_, Width(), Height(), placement.offsetX + x * placement.scale,
                placement.offsetY + y * placement.scale);
}

std::string TqdrBarCodeView::EncodeError() {
  TqdrBarPlacement placement;
  const TqdrBarSymbol& symbol = FittedSymbol(placement);
  // A symbol error comes first; a failed symbol gets no placement error of its own.
  return symbol.error.empty() ? placement.error : symbol.error;
}

void TqdrBarCodeView::Draw(QPainter& canvas, double scaleX, double scaleY, double offsetX,
                           double offsetY) {
  const TqdrDrawRect r = BeginDraw(*this, scaleX, scaleY, offsetX, offsetY);
  DrawBackground(canvas, *this, r);
  TqdrBarPlacement place;
  const TqdrBarSymbol& symbol = FittedSymbol(place);
  const std::string error = symbol.error.empty() ? place.error : symbol.error;
  canvas.save();
  // Clips to the view's rectangle; the save and restore pair undoes this on both exits.
  canvas.setClipRect(QRect(QPoint(r.x, r.y), QPoint(r.x1, r.y1)), Qt::IntersectClip);
  if (!error.empty()) {
    // The library's words in the box, so the wrong code is found on the page.
    QFont font(QString::fromStdString(Font()->Name()));
    // 9 points at 96 dpi: scaleY 1 gives 12 pixels.
    font.setPixelSize(std::max(1, Rnd(9 * scaleY * 96 / 72)));
    canvas.setFont(font);
    canvas.setPen(ToQColor(clRed));
    canvas.drawText(QRectF(r.x + 2, r.y + 1, r.x1 - r.x - 4, r.y1 - r.y - 2),
                    Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(error));
    canvas.restore();
    DrawFrame(canvas, *this, r);
    return;
  }
  // Exact rectangles on a document; on pixels every edge goes to the nearest
  // pixel, so equal modules stay equal give or take one pixel and rows meet.
  const bool vector = dynamic_cast<TqdrDrawSink*>(canvas.device()) != nullptr;
  // The view's top left in device coordinates; `device` maps symbol units through LocalPoint to
  // device points.
  const double left = offsetX + AbsLeft() * scaleX, top = offsetY + AbsTop() * scaleY;
  auto device = [&](double bx, double by) {
    const QPointF p = LocalPoint(place, bx, by);
    return QPointF(left + p.x() * scaleX, top + p.y() * scaleY);
  };
  const QColor bars = ToQColor(barColor_);
  for (const TqdrBarSymbol::Bar& bar : symbol.bars) {
    QRectF box =
        QRectF(device(bar.x, bar.y), device(bar.x + bar.width, bar.y + bar.height)).normalized();
    if (vector) {
      canvas.fillRect(box, bars);
      continue;
    }
    // Each edge is rounded on its own, and the right and bottom are reduced by one because a QRect
    // built from points is inclusive. For example, 10.4 to 12.6 fills pixels 10 to 12, and a
    // neighbour starting at 12.6 begins at 13, with no gap and no overlap.
    const QRect pixels(QPoint(Rnd(box.left()), Rnd(box.top())),
                       QPoint(Rnd(box.right()) - 1, Rnd(box.bottom()) - 1));
    if (!pixels.isEmpty()) canvas.fillRect(pixels, bars);
  }
  if (!symbol.texts.empty()) {
    QFont font(QString::fromStdString(Font()->Name()));
    canvas.setPen(ToQColor(Font()->Color()));
    for (const TqdrBarSymbol::Text& t : symbol.texts) {
      // The text height in units, times the placement scale and scaleY, gives at least one pixel.
      font.setPixelSize(std::max(1, Rnd(t.size * place.scale * scaleY)));
      canvas.setFont(font);
      const QString text = QString::fromStdString(t.text);
      // Measured with the device's own metrics, so the halign shift matches what is drawn.
      const double width = QFontMetricsF(font, canvas.device()).horizontalAdvance(text);
      const double shift = t.halign == 0 ? -width / 2 : t.halign == 2 ? -width : 0;
      canvas.save();
      canvas.translate(device(t.x, t.y));
      // Turning against the view's rotation makes the text run along the symbol's width axis.
      canvas.rotate(-rotation_);
      canvas.drawText(QPointF(shift, 0), text);
      canvas.restore();
    }
  }
  canvas.restore();
  // Drawn after the clip is restored, so the frame is not clipped.
  DrawFrame(canvas, *this, r);
}

}  // namespace report
