// Views: published properties, initial values and setters.
#include "report/view.h"

#include <QImage>
#include <stdexcept>

#include "core/text_util.h"
#include "report/bound_text.h"
#include "report/collections.h"
#include "report/page.h"
#include "report/publish.h"
#include "report/report.h"
#include "report/resources.h"

namespace report {

namespace {

// Properties held by TqdrView that memos, pictures and shapes publish.
template <class C>
void PublishViewProperty(core::ClassBuilder<C>& b, std::string_view name) {
  // Each name registers one property on b. An unknown name throws logic_error while the class info
  // is being built, so a misspelt name in a publish list fails at the first StaticClass call.
  if (name == "BrushStyle") {
    b.template Enum<&TqdrView::BrushStyle, &TqdrView::SetBrushStyle>("BrushStyle", &kBrushStyleType)
        .Default(0);
  } else if (name == "Color") {
    // This default is the same as color_'s initial value, clTransparent. TqdrPictureView overrides
    // it after publishing.
    b.template Integer<&TqdrView::Color, &TqdrView::SetColor>("Color").Default(clTransparent);
  } else if (name == "Cursor") {
    b.template Integer<&TqdrView::Cursor, &TqdrView::SetCursor>("Cursor").Default(0);
  } else if (name == "DataField") {
    b.template String<&TqdrView::DataField, &TqdrView::SetDataField>("DataField");
  } else if (name == "DataSet") {
    publish::DataSet(b);
  } else if (name == "Frame") {
    b.template Object<&TqdrView::Frame, &TqdrView::SetFrame>("Frame", TqdrFrame::StaticClass());
  } else if (name == "TagStr") {
    b.template String<&TqdrView::TagStr, &TqdrView::SetTagStr>("TagStr");
  } else if (name == "URL") {
    b.template String<&TqdrView::URL, &TqdrView::SetURL>("URL");
  } else if (name == "Font") {
    publish::Font(b);
  } else if (name == "ParentFont") {
    publish::ParentFont(b);
  } else {
    // Throwing here keeps each publish list limited to names this function knows.
    throw std::logic_error("no view property " + std::string(name));
  }
}

using M = TqdrCustomMemoView;

// This is the stored test for Highlight: it is written only when its condition is not blank after
// trimming.
bool HighlightStored(const core::TObject* o) {
  return static_cast<const M*>(o)->IsHighlightStored();
}

// Properties held by TqdrCustomMemoView that the memo classes publish.
template <class C>
void PublishMemoProperty(core::ClassBuilder<C>& b, std::string_view name) {
  // Names that are not memo properties fall through to PublishViewProperty, so a memo class's list
  // can mix both kinds.
  if (name == "AutoWidth") {
    b.template Boolean<&M::AutoWidth, &M::SetAutoWidth>("AutoWidth").Default(0);
  } else if (name == "AllowExpressions") {
    b.template Boolean<&M::AllowExpressions, &M::SetAllowExpressions>("AllowExpressions")
        .Default(1);
  } else if (name == "AllowHTMLTags") {
    b.template Boolean<&M::AllowHTMLTags, &M::SetAllowHTMLTags>("AllowHTMLTags").Default(0);
  } else if (name == "CharSpacing") {
    // The StoredIf properties are written only when they differ from the initial values in the
    // class: CharSpacing 0, GapX 2, GapY 1, LineSpacing 2, ParagraphGap 0, Rotation 0, and
    // delimiters "[,]".
    b.template Float<&M::CharSpacing, &M::SetCharSpacing>("CharSpacing")
        .template StoredIf<&M::IsCharSpacingStored>();
  } else if (name == "Clipped") {
    b.template Boolean<&M::Clipped, &M::SetClipped>("Clipped").Default(1);
  } else if (name == "DisplayFormat") {
    b.template Object<&M::DisplayFormat, &M::SetDisplayFormat>("DisplayFormat",
                                                               TqdrFormat::StaticClass());
  } else if (name == "ExpressionDelimiters") {
    b.template String<&M::ExpressionDelimiters, &M::SetExpressionDelimiters>("ExpressionDelimiters")
        .template StoredIf<&M::IsExpressionDelimitersStored>();
  } else if (name == "FlowTo") {
    b.template Reference<&M::FlowTo, &M::SetFlowTo>("FlowTo", M::StaticClass());
  } else if (name == "GapX") {
    b.template Float<&M::GapX, &M::SetGapX>("GapX").template StoredIf<&M::IsGapXStored>();
  } else if (name == "GapY") {
    b.template Float<&M::GapY, &M::SetGapY>("GapY").template StoredIf<&M::IsGapYStored>();
  } else if (name == "HAlign") {
    b.template Enum<&M::HAlign, &M::SetHAlign>("HAlign", &kHAlignType).Default(0);
  } else if (name == "HideZeros") {
    b.template Boolean<&M::HideZeros, &M::SetHideZeros>("HideZeros").Default(0);
  } else if (name == "Highlight") {
    b.template Object<&M::Highlight, &M::SetHighlight>("Highlight", TqdrHighlight::StaticClass())
        .Stored(&HighlightStored);
  } else if (name == "LineSpacing") {
    b.template Float<&M::LineSpacing, &M::SetLineSpacing>("LineSpacing")
        .template StoredIf<&M::IsLineSpacingStored>();
  } else if (name == "Memo") {
    // The text lines are published as an object with the pfWideStrings flag.
    b.template Object<&M::Memo, &M::SetMemo>("Memo", TqdrStringList::StaticClass(),
                                             core::pfWideStrings);
  } else if (name == "ParagraphGap") {
    b.template Float<&M::ParagraphGap, &M::SetParagraphGap>("ParagraphGap")
        .template StoredIf<&M::IsParagraphGapStored>();
  } else if (name == "Rotation") {
    b.template Integer<&M::Rotation, &M::SetRotation>("Rotation")
        .template StoredIf<&M::IsRotationStored>();
  } else if (name == "RTLReading") {
    b.template Boolean<&M::RTLReading, &M::SetRTLReading>("RTLReading").Default(0);
  } else if (name == "Style") {
    b.template String<&M::Style, &M::SetStyle>("Style");
  } else if (name == "SuppressRepeated") {
    b.template Boolean<&M::SuppressRepeated, &M::SetSuppressRepeated>("SuppressRepeated")
        .Default(0);
  } else if (name == "Underlines") {
    b.template Boolean<&M::Underlines, &M::SetUnderlines>("Underlines").Default(0);
  } else if (name == "WordBreak") {
    b.template Boolean<&M::WordBreak, &M::SetWordBreak>("WordBreak").Default(0);
  } else if (name == "WordWrap") {
    b.template Boolean<&M::WordWrap, &M::SetWordWrap>("WordWrap").Default(1);
  } else if (name == "VAlign") {
    b.template Enum<&M::VAlign, &M::SetVAlign>("VAlign", &kVAlignType).Default(0);
  } else {
    PublishViewProperty(b, name);
  }
}

template <class T>
core::TObject* Make(core::TObject* owner) {
  // An owner that is not a TqdrComponent reaches the constructor as null, because of the
  // dynamic_cast.
  return new T(dynamic_cast<TqdrComponent*>(owner));
}

}  // namespace

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrView::StaticClass() {
  // The lambda runs once, on the first call, and its result is kept in a function-local static.
  // Later calls return the same ClassInfo.
  static const core::ClassInfo* info = [] {
    core::ClassBuilder<TqdrView> b("TqdrView", TqdrReportComponent::StaticClass());
    b.Enum<&TqdrView::Align, &TqdrView::SetAlign>("Align", &kAlignType).Default(0);
    b.Boolean<&TqdrView::Printable, &TqdrView::SetPrintable>("Printable").Default(1);
    b.Enum<&TqdrView::ShiftMode, &TqdrView::SetShiftMode>("ShiftMode", &kShiftModeType)
        .Default(static_cast<int>(TqdrShiftMode::smAlways));
    publish::Left(b);
    publish::Top(b);
    publish::Width(b);
    publish::Height(b);
    b.Integer<&TqdrView::GroupIndex, &TqdrView::SetGroupIndex>("GroupIndex").Default(0);
    publish::Restrictions(b);
    publish::Visible(b);
    // The events are published as strings, which hold the handler names.
    b.Event<&TqdrView::OnAfterData, &TqdrView::SetOnAfterData>("OnAfterData");
    b.Event<&TqdrView::OnAfterPrint, &TqdrView::SetOnAfterPrint>("OnAfterPrint");
    b.Event<&TqdrView::OnBeforePrint, &TqdrView::SetOnBeforePrint>("OnBeforePrint");
    b.Event<&TqdrView::OnPreviewClick, &TqdrView::SetOnPreviewClick>("OnPreviewClick");
    return b.Done();
  }();
  return info;
}

TqdrView::TqdrView(TqdrComponent* owner)
    : TqdrReportComponent(owner), frame_(std::make_unique<TqdrFrame>()) {}

const core::ClassInfo* TqdrStretcheable::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TqdrStretcheable>("TqdrStretcheable", TqdrView::StaticClass())
          .Enum<&TqdrStretcheable::StretchMode, &TqdrStretcheable::SetStretchMode>(
              "StretchMode", &kStretchModeType)
          .Default(0)
          .Done();
  return info;
}

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrCustomMemoView::StaticClass() {
  static const core::ClassInfo* info = [] {
    core::ClassBuilder<M> b("TqdrCustomMemoView", TqdrStretcheable::StaticClass());
    // The base memo class gets a factory too, so it can be created by class name like its
    // subclasses.
    b.Factory(&Make<M>);
    // Only these three memo-level names are published here. TqdrMemoView and TqdrSysMemoView list
    // their own sets.
    for (const char* name : {"Cursor", "TagStr", "URL"}) PublishMemoProperty(b, name);
    return b.Done();
  }();
  return info;
}

TqdrCustomMemoView::TqdrCustomMemoView(TqdrComponent* owner)
    : TqdrStretcheable(owner),
      displayFormat_(std::make_unique<TqdrFormat>()),
      highlight_(std::make_unique<TqdrHighlight>()),
      memo_(std::make_unique<TqdrStringList>()) {}

TqdrCustomMemoView::~TqdrCustomMemoView() = default;

TqdrMemoBinding& TqdrCustomMemoView::Binding() {
  // The binding is created on first use.
  if (!binding_) binding_ = std::make_unique<TqdrMemoBinding>();
  return *binding_;
}

void TqdrCustomMemoView::BeforePrint() {
  // The base BeforePrint runs first. AfterPrint reverses the order and restores the text before
  // calling its base.
  TqdrStretcheable::BeforePrint();
  // Only a memo without both a dataset and a data field keeps its template. A data-field memo's
  // lines are not restored after printing.
  templateSaved_ = !(DataSet() && !DataField().empty());
  // Copied only when the lines changed since they were last the template:
  // most templates never do.
  if (templateSaved_ && memo_->Stamp() != printedFrom_) {
    savedTemplate_ = memo_->Lines();
    templateStamp_ = printedFrom_ = memo_->Stamp();
  }
}

void TqdrCustomMemoView::AfterPrint() {
  if (templateSaved_) {
    // The printed text has a stamp of its own; the lines get the template
    // back under a new one, and the template keeps its stamp.
    if (memo_->Stamp() != printedFrom_) {
      memo_->CopyLines(savedTemplate_);
      printedFrom_ = memo_->Stamp();
    }
    // Clearing the flag makes a second AfterPrint without a BeforePrint do nothing.
    templateSaved_ = false;
  }
  TqdrStretcheable::AfterPrint();
}

uint64_t TqdrCustomMemoView::TemplateStamp() const {
  // While the lines hold the template, this returns the template's saved stamp (5 in the example
  // above) and not the lines' newer one. Once the lines are edited, it returns their own stamp.
  return memo_->Stamp() == printedFrom_ ? templateStamp_ : memo_->Stamp();
}

bool TqdrCustomMemoView::IsHighlightStored() const {
  return !core::TrimView(highlight_->Condition()).empty();
}

void TqdrCustomMemoView::Notification(TqdrComponent* removed) {
  TqdrStretcheable::Notification(removed);
  // Dropping the reference when its target is removed keeps FlowTo from pointing at a removed
  // component.
  if (removed == flowTo_) flowTo_ = nullptr;
}

void TqdrCustomMemoView::SetStyle(const std::string& v) {
  // The name is kept even when there is no report, the name is empty, or the style is missing. In
  // those cases colour, font and frame keep their current values.
  style_ = v;
  TqdrReport* report = Report();
  if (!report || v.empty()) return;
  TqdrStyleItem* item = report->Styles()->Find(v);
  if (!item) return;
  SetColor(item->Color());
  SetFont(item->Font());
  SetFrame(item->Frame());
}

void TqdrCustomMemoView::ReapplyStyle() {
  if (style_.empty()) return;
  TqdrReport* report = Report();
  // A style that still exists is applied again, which picks up changes to it. A vanished style
  // only loses its name, and the view keeps the look it had.
  if (report && report->Styles()->Find(style_))
    SetStyle(style_);
  else
    style_.clear();
}

std::string TqdrCustomMemoView::GetComponentText() const {
  std::string text = Text();
  if (!allowExpressions_) return text;
  // The match runs on an upper-cased copy, so any case matches, and only the first occurrence is
  // replaced. For example, "Page 3 of [TotalPages]" with totalPages_ 12 gives "Page 3 of 12".
  static constexpr std::string_view kTag = "[TOTALPAGES]";
  std::string upper = core::UpperCase(text);
  size_t at = upper.find(kTag);
  if (at != std::string::npos) text.replace(at, kTag.size(), std::to_string(totalPages_));
  return text;
}

const core::ClassInfo* TqdrMemoView::StaticClass() {
  static const core::ClassInfo* info = [] {
    // The builder is typed on the base memo class because the published getters and setters belong
    // to it. The factory still creates TqdrMemoView.
    core::ClassBuilder<M> b("TqdrMemoView", TqdrCustomMemoView::StaticClass());
    b.Factory(&Make<TqdrMemoView>);
    for (const char* name : {"AutoWidth",
                             "AllowExpressions",
                             "AllowHTMLTags",
                             "BrushStyle",
                             "CharSpacing",
                             "Clipped",
                             "Color",
                             "DataField",
                             "DataSet",
                             "DisplayFormat",
                             "ExpressionDelimiters",
                             "FlowTo",
                             "Font",
                             "Frame",
                             "GapX",
                             "GapY",
                             "HAlign",
                             "HideZeros",
                             "Highlight",
                             "LineSpacing",
                             "Memo",
                             "ParagraphGap",
                             "ParentFont",
                             "Rotation",
                             "RTLReading",
                             "Style",
                             "SuppressRepeated",
                             "Underlines",
                             "WordBreak",
                             "WordWrap",
                             "VAlign"})
      PublishMemoProperty(b, name);
    return b.Done();
  }();
  return info;
}

std::string TqdrMemoView::GetDescription() const {
  return Resources().Lookup("obText");
}

const core::ClassInfo* TqdrSysMemoView::StaticClass() {
  static const core::ClassInfo* info = [] {
    core::ClassBuilder<M> b("TqdrSysMemoView", TqdrCustomMemoView::StaticClass());
    b.Factory(&Make<TqdrSysMemoView>);
    // AllowExpressions, AllowHTMLTags, Clipped, DataField, DataSet, ExpressionDelimiters, FlowTo,
    // LineSpacing, ParagraphGap, Underlines and WordBreak are not published for this class.
    for (const char* name : {"AutoWidth",  "BrushStyle",    "CharSpacing",
                             "Color",      "DisplayFormat", "Font",
                             "Frame",      "GapX",          "GapY",
                             "HAlign",     "HideZeros",     "Highlight",
                             "Memo",       "ParentFont",    "Rotation",
                             "RTLReading", "Style",         "SuppressRepeated",
                             "VAlign",     "WordWrap"})
      PublishMemoProperty(b, name);
    return b.Done();
  }();
  return info;
}

std::string TqdrSysMemoView::GetDescription() const {
  return Resources().Lookup("obSysText");
}

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrCustomLineView::StaticClass() {
  static const core::ClassInfo* info = [] {
    core::ClassBuilder<TqdrCustomLineView> b("TqdrCustomLineView", TqdrStretcheable::StaticClass());
    b.Factory(&Make<TqdrCustomLineView>);
    // Of the view-level properties, the line class publishes only Frame, because the frame draws
    // the line.
    PublishViewProperty(b, "Frame");
    return b.Done();
  }();
  return info;
}

TqdrCustomLineView::TqdrCustomLineView(TqdrComponent* owner) : TqdrStretcheable(owner) {}

void TqdrCustomLineView::FitToEdge() {
  // For example, a 100 by 2 box becomes a top edge with Height 0, a 2 by 100 box becomes a left
  // edge with Width 0, and a square becomes a left edge. A diagonal line keeps both sizes.
  if (diagonal_) return;
  if (Width() <= Height()) {
    SetWidth(0);
    Frame()->SetTyp(frame_typ::ftLeft);
  } else {
    SetHeight(0);
    Frame()->SetTyp(frame_typ::ftTop);
  }
}

std::string TqdrCustomLineView::GetDescription() const {
  return Resources().Lookup("obLine");
}

const core::ClassInfo* TqdrLineView::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TqdrLineView>("TqdrLineView", TqdrCustomLineView::StaticClass())
          .Factory(&Make<TqdrLineView>)
          .Boolean<&TqdrLineView::Diagonal, &TqdrLineView::SetDiagonal>("Diagonal")
          .Default(0)
          .Done();
  return info;
}

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrPictureView::StaticClass() {
  using P = TqdrPictureView;
  static const core::ClassInfo* info = [] {
    core::ClassBuilder<P> b("TqdrPictureView", TqdrView::StaticClass());
    b.Factory(&Make<P>);
    PublishViewProperty(b, "Cursor");
    b.Boolean<&P::AutoSize, &P::SetAutoSize>("AutoSize").Default(0);
    b.Boolean<&P::Center, &P::SetCenter>("Center").Default(0);
    PublishViewProperty(b, "Color");
    // This sets the default of Color, the property just published, to clWhite, which matches what
    // the constructor sets.
    b.Default(clWhite);
    PublishViewProperty(b, "DataField");
    PublishViewProperty(b, "DataSet");
    PublishViewProperty(b, "Frame");
    b.Boolean<&P::KeepAspectRatio, &P::SetKeepAspectRatio>("KeepAspectRatio").Default(1);
    b.Object<&P::Picture, &P::SetPicture>("Picture", TqdrPicture::StaticClass());
    b.Boolean<&P::Stretched, &P::SetStretched>("Stretched").Default(1);
    PublishViewProperty(b, "TagStr");
    PublishViewProperty(b, "URL");
    return b.Done();
  }();
  return info;
}

TqdrPictureView::TqdrPictureView(TqdrComponent* owner)
    : TqdrView(owner), picture_(std::make_unique<TqdrPicture>()) {
  // The picture's OnChange routes every change through PictureUpdated, which keeps the changed
  // flag and AutoSize in step with the picture.
  SetColor(clWhite);
  picture_->OnChange = [this] { PictureUpdated(); };
}

void TqdrPictureView::PictureUpdated() {
  // Every change sets the flag, even when AutoSize is off or the picture is now empty.
  pictureChanged_ = true;
  if (autoSize_ && !picture_->IsEmpty()) {
    QImage image = picture_->ToImage();
    // A picture that cannot be converted to an image leaves the view's size unchanged.
    if (!image.isNull()) {
      SetWidth(image.width());
      SetHeight(image.height());
    }
  }
}

void TqdrPictureView::SetAutoSize(bool v) {
  autoSize_ = v;
  // Turning AutoSize on resizes the view to the current image's pixel size at once. Turning it off
  // keeps the current size.
  if (v && !picture_->IsEmpty()) {
    QImage image = picture_->ToImage();
    if (!image.isNull()) {
      SetWidth(image.width());
      SetHeight(image.height());
    }
  }
}

std::string TqdrPictureView::GetDescription() const {
  return Resources().Lookup("obPicture");
}

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrShapeView::StaticClass() {
  using S = TqdrShapeView;
  static const core::ClassInfo* info = [] {
    core::ClassBuilder<S> b("TqdrShapeView", TqdrView::StaticClass());
    b.Factory(&Make<S>);
    PublishViewProperty(b, "BrushStyle");
    PublishViewProperty(b, "Color");
    PublishViewProperty(b, "Cursor");
    // The Curve default of 0 and the Shape default of 0 match the initial values curve_ 0 and
    // skRectangle.
    b.Integer<&S::Curve, &S::SetCurve>("Curve").Default(0);
    PublishViewProperty(b, "Frame");
    b.Enum<&S::Shape, &S::SetShape>("Shape", &kShapeKindType).Default(0);
    PublishViewProperty(b, "TagStr");
    PublishViewProperty(b, "URL");
    return b.Done();
  }();
  return info;
}

std::string TqdrShapeView::GetDescription() const {
  return Resources().Lookup("obShape");
}

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrSubreport::StaticClass() {
  using S = TqdrSubreport;
  static const core::ClassInfo* info =
      core::ClassBuilder<S>("TqdrSubreport", TqdrView::StaticClass())
          .Factory(&Make<S>)
          .Reference<&S::Page, &S::SetPage>("Page", TqdrReportPage::StaticClass())
          .Boolean<&S::PrintOnParent, &S::SetPrintOnParent>("PrintOnParent")
          .Default(0)
          .Done();
  return info;
}

TqdrSubreport::TqdrSubreport(TqdrComponent* owner) : TqdrView(owner) {
  // The constructor sets these values, but only PrintOnParent is published with a default here.
  Frame()->SetTyp(frame_typ::ftAll);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  SetColor(clSilver);
}

// The page hears of the sub-report's end through its free notification.
TqdrSubreport::~TqdrSubreport() = default;

void TqdrSubreport::SetPage(TqdrReportPage* page) {
  // Setting the same page again does nothing, which keeps the page's back link as it is.
  if (page == page_) return;
  // The old page is unlinked only if it still points to this sub-report, so a page already taken
  // by another sub-report keeps that link.
  if (page_ && page_->SubReport() == this) page_->SetSubReport(nullptr);
  SetReference(page_, page);
  // Linking back from the new page keeps Page and the page's SubReport pointing at each other.
  if (page_) page_->SetSubReport(this);
}

void TqdrSubreport::Notification(TqdrComponent* removed) {
  TqdrView::Notification(removed);
  // The reference is cleared when the page is removed, so Page() then returns null.
  if (removed == page_) page_ = nullptr;
}

std::string TqdrSubreport::GetDescription() const {
  return Resources().Lookup("obSubRep");
}

}  // namespace report
