// TqdrBarCodeView: a barcode or 2D code whose data comes from a bracketed
// expression or a dataset field, encoded by libzint and drawn by our painter
// as filled rectangles (vector paths in PDF, pixels on raster devices).
#pragma once

#include <QPointF>
#include <memory>
#include <string>

#include "report/barcode_symbol.h"
#include "report/view.h"

namespace report {

class TqdrReport;

class TqdrBarCodeView : public TqdrView {
  CORE_DECLARE_CLASS()
 public:
  // Code 128 of "12345678", text shown, fitted to its box, black on white.
  explicit TqdrBarCodeView(TqdrComponent* owner = nullptr);
  ~TqdrBarCodeView() override;
  void Draw(QPainter& canvas, double scaleX, double scaleY, double offsetX,
            double offsetY) override;
  // The code for the current record: the field's display text when bound to
  // a field, else Code with its bracketed expressions replaced. A code that
  // cannot be encoded in the box adds "Name: error" to the report's errors.
  void GetData(TqdrReport& report) override;
  // Code is the template: each printing starts from it again.
  void BeforePrint() override;
  void AfterPrint() override;

  TqdrBarType BarType() const { return barType_; }
  void SetBarType(TqdrBarType v) { barType_ = v; }
  // UTF-8; may hold bracketed expressions in a template.
  const std::string& Code() const { return code_; }
  void SetCode(const std::string& v) { code_ = v; }
  TqdrBarErrorLevel ErrorLevel() const { return errorLevel_; }
  void SetErrorLevel(TqdrBarErrorLevel v) { errorLevel_ = v; }
  bool ShowText() const { return showText_; }
  void SetShowText(bool v) { showText_ = v; }
  // 0, 90, 180 or 270 degrees counterclockwise; other values go to the
  // nearest quarter turn.
  int Rotation() const { return rotation_; }
  void SetRotation(int v);
  // Fit the symbol to the box (2D symbols keep square modules); when off,
  // every module is ModuleWidth report units wide.
  bool Stretched() const { return stretched_; }
  void SetStretched(bool v) { stretched_ = v; }
  double ModuleWidth() const { return moduleWidth_; }
  void SetModuleWidth(double v) { moduleWidth_ = v; }
  int BarColor() const { return barColor_; }
  void SetBarColor(int v) { barColor_ = v; }
  bool IsModuleWidthStored() const { return moduleWidth_ != 2; }
  bool IsRotationStored() const { return rotation_ != 0; }

  // Why the current code cannot be drawn in the current box; empty when it can.
  std::string EncodeError();
  // The symbol for the current code fitted to the box (report units, turned
  // for the rotation), with where it goes; kept until an input changes.
  const TqdrBarSymbol& FittedSymbol(TqdrBarPlacement& placement);
  // A point of the fitted symbol (symbol units) in report units from the
  // view's top-left corner, the rotation applied.
  QPointF LocalPoint(const TqdrBarPlacement& placement, double x, double y) const;

  std::string GetComponentText() const override { return code_; }
  std::string GetDescription() const override;

 private:
  struct Fitted;
  TqdrBarType barType_ = TqdrBarType::bcCode128;
  std::string code_;
  TqdrBarErrorLevel errorLevel_ = TqdrBarErrorLevel::elMedium;
  bool showText_ = true;
  int rotation_ = 0;
  bool stretched_ = true;
  double moduleWidth_ = 2;
  int barColor_ = clBlack;
  std::string savedCode_;
  bool codeSaved_ = false;
  std::unique_ptr<Fitted> fitted_;
};

}  // namespace report
