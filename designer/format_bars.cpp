// The formatting toolbars (see format_bars.h).
#include "designer/format_bars.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <cmath>

#include "designer/design_document.h"
#include "designer/design_edits.h"
#include "designer/designer_texts.h"
#include "report/component.h"
#include "report/font.h"
#include "report/types.h"

namespace designer {

using report::TqdrComponent;

namespace {

// The value the no-fill action writes into Color; Refresh compares fills against it to draw an
// empty swatch instead of a colour.
constexpr int64_t kTransparent = 536870911;

QColor FromBgr(int64_t bgr) {
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// A 16×16 icon: fill mode draws a 12-pixel square with a grey border; letter mode draws the letter
// in the top 12 pixels over a 4-pixel colour bar.
QIcon Swatch(const QString& letter, const QColor& colour, bool fill) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  if (fill) {
    p.fillRect(QRect(2, 2, 12, 12), colour);
    p.setPen(Qt::darkGray);
    p.drawRect(QRect(2, 2, 11, 11));
  } else {
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 16, 12), Qt::AlignCenter, letter);
    p.fillRect(QRect(1, 12, 14, 4), colour);
  }
  return QIcon(pm);
}

}  // namespace

TqdrFormatBars::TqdrFormatBars(TqdrDesignDocument& doc, QMainWindow* window)
    : QObject(window), doc_(doc) {
  // By default a QColorDialog parented to the window; tests may replace it.
  AskColor = [window](const QColor& initial) { return QColorDialog::getColor(initial, window); };
  QToolBar* text = window->addToolBar(QText("dsFormatText"));
  text->setObjectName("fontBar");
  fontName_ = new QComboBox(text);
  fontName_->setObjectName("fmtFontName");
  fontName_->setEditable(true);
  fontName_->setInsertPolicy(QComboBox::NoInsert);
  fontName_->setMinimumContentsLength(12);
  // The faces templates name first (they stand for substitutes), then the machine's.
  fontName_->addItems({"宋体", "黑体", "Tahoma", "Arial", "Times New Roman"});
  // Machine families already in the list are skipped, so no face appears twice.
  for (const QString& family : QFontDatabase::families())
    if (fontName_->findText(family) < 0) fontName_->addItem(family);
  text->addWidget(fontName_);
  auto applyName = [this] {
    const QString name = fontName_->currentText().trimmed();
    // Blank text, and anything arriving while Refresh fills the controls, changes nothing.
    if (!filling_ && !name.isEmpty()) Apply("Font.Name", core::Variant(name.toStdString()));
  };
  connect(fontName_, &QComboBox::activated, this, applyName);
  // Picking from the list and pressing Enter in the edit field both apply.
  connect(fontName_->lineEdit(), &QLineEdit::returnPressed, this, applyName);
  fontSize_ = new QComboBox(text);
  fontSize_->setObjectName("fmtFontSize");
  fontSize_->setEditable(true);
  fontSize_->setInsertPolicy(QComboBox::NoInsert);
  for (int size : {5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
    fontSize_->addItem(QString::number(size));
  text->addWidget(fontSize_);
  auto applySize = [this] {
    bool ok = false;
    const int size = fontSize_->currentText().trimmed().toInt(&ok);
    if (filling_) return;
    // Text that is not an integer from 1 to 1638 is reported through OnError, and Refresh puts
    // back the selection's size.
    if (!ok || size < 1 || size > 1638) {
      if (OnError) OnError(Text("dsBadFontSize") + " " + fontSize_->currentText().toStdString());
      Refresh();
      return;
    }
    Apply("Font.Size", core::Variant(int32_t(size)));
  };
  connect(fontSize_, &QComboBox::activated, this, applySize);
  connect(fontSize_->lineEdit(), &QLineEdit::returnPressed, this, applySize);
  const struct {
    const char* name;
    const char* letter;
    uint32_t bit;
  } styles[] = {{"fmtBold", "B", report::font_style::fsBold},
                {"fmtItalic", "I", report::font_style::fsItalic},
                {"fmtUnderline", "U", report::font_style::fsUnderline}};
  for (const auto& s : styles) {
    const uint32_t bit = s.bit;
    QAction* a = Add(window, text, s.name, s.letter, QText(s.name), true,
                     [this, bit](bool on) { ApplyBits("Font.Style", bit, on); });
    // Each style action's own font previews its style: "B" bold, "I" italic, "U" underlined.
    QFont f = a->font();
    f.setBold(bit == report::font_style::fsBold);
    f.setItalic(bit == report::font_style::fsItalic);
    f.setUnderline(bit == report::font_style::fsUnderline);
    a->setFont(f);
  }
  Add(window, text, "fmtTextColor", "A", QText("fmtTextColor"), false, [this](bool) {
    const QColor c = AskColor(Qt::black);
    if (c.isValid())
      Apply("Font.Color", core::Variant(int32_t(c.red() | (c.green() << 8) | (c.blue() << 16))));
  });
  Add(window, text, "fmtFillColor", "", QText("fmtFillColor"), false, [this](bool) {
    const QColor c = AskColor(Qt::white);
    if (c.isValid())
      Apply("Color", core::Variant(int32_t(c.red() | (c.green() << 8) | (c.blue() << 16))));
  });
  Add(window, text, "fmtNoFill", QText("dsTransparent"), QText("dsTransparent"), false,
      [this](bool) { Apply("Color", core::Variant(int32_t(kTransparent))); });

  QToolBar* align = window->addToolBar(QText("dsFormatAlign"));
  align->setObjectName("alignTextBar");
  const struct {
    const char* name;
    const char* path;
    const char* member;
  } aligns[] = {{"fmtAlignLeft", "HAlign", "haLeft"},    {"fmtAlignCenter", "HAlign", "haCenter"},
                {"fmtAlignRight", "HAlign", "haRight"},  {"fmtAlignBlock", "HAlign", "haBlock"},
                {"fmtAlignTop", "VAlign", "vaTop"},      {"fmtAlignMiddle", "VAlign", "vaCenter"},
                {"fmtAlignBottom", "VAlign", "vaBottom"}};
  for (const auto& a : aligns) {
    const std::string path = a.path, member = a.member;
    // Alignment is set by the enum member's name as a string; `path` and `member` are copied so
    // the lambda owns them.
    Add(window, align, a.name, QText(a.name), QText(a.name), true,
        [this, path, member](bool) { Apply(path, core::Variant(member)); });
  }

  QToolBar* frame = window->addToolBar(QText("dsFormatFrame"));
  frame->setObjectName("frameBar");
  const struct {
    const char* name;
    uint32_t bits;
  } lines[] = {{"fmtFrameLeft", report::frame_typ::ftLeft},
               {"fmtFrameTop", report::frame_typ::ftTop},
               {"fmtFrameRight", report::frame_typ::ftRight},
               {"fmtFrameBottom", report::frame_typ::ftBottom}};
  for (const auto& l : lines) {
    const uint32_t bits = l.bits;
    // Frame line actions toggle single bits; All writes ftAll and None writes 0, both replacing
    // every line.
    Add(window, frame, l.name, QText(l.name), QText(l.name), true,
        [this, bits](bool on) { ApplyBits("Frame.Typ", bits, on); });
  }
  Add(window, frame, "fmtFrameAll", QText("fmtFrameAll"), QText("fmtFrameAll"), false,
      [this](bool) { Apply("Frame.Typ", core::Variant(int32_t(report::frame_typ::ftAll))); });
  Add(window, frame, "fmtFrameNone", QText("fmtFrameNone"), QText("fmtFrameNone"), false,
      [this](bool) { Apply("Frame.Typ", core::Variant(int32_t(0))); });
  frameWidth_ = new QComboBox(frame);
  frameWidth_->setObjectName("fmtFrameWidth");
  frameWidth_->setEditable(true);
  frameWidth_->setInsertPolicy(QComboBox::NoInsert);
  frameWidth_->setToolTip(QText("fmtFrameWidth"));
  frameWidth_->addItems({"0.5", "1", "1.5", "2", "3", "4", "5"});
  frame->addWidget(frameWidth_);
  auto applyWidth = [this] {
    if (filling_) return;
    bool ok = false;
    // A comma is accepted as the decimal mark, so "1,5" gives 1.5; non-finite, zero, negative and
    // over-100 widths are refused.
    const double width = frameWidth_->currentText().trimmed().replace(',', '.').toDouble(&ok);
    if (!ok || !std::isfinite(width) || width <= 0 || width > 100) {
      if (OnError)
        OnError(Text("dsBadFrameWidth") + " " + frameWidth_->currentText().toStdString());
      Refresh();
      return;
    }
    Apply("Frame.Width", core::Variant(width));
  };
  connect(frameWidth_, &QComboBox::activated, this, applyWidth);
  connect(frameWidth_->lineEdit(), &QLineEdit::returnPressed, this, applyWidth);
  // Initial fill so the controls match the selection from the start.
  Refresh();
}

QAction* TqdrFormatBars::Add(QMainWindow* window, QToolBar* bar, const char* name,
                             const QString& text, const QString& tip, bool checkable,
                             std::function<void(bool)> run) {
  auto* action = new QAction(text, window);
  action->setObjectName(name);
  action->setToolTip(tip);
  action->setCheckable(checkable);
  connect(action, &QAction::triggered, this, [this, run](bool on) {
    // Triggers that arrive while Refresh is filling the controls are dropped.
    if (!filling_) run(on);
  });
  bar->addAction(action);
  // Refresh walks actions_ to enable and check each action by its object name.
  actions_.push_back(action);
  return action;
}

bool TqdrFormatBars::Change(const std::string& path,
                            const std::function<void(TqdrComponent*, const TqdrPropertyRef&)>& set) {
  std::vector<TqdrComponent*> targets;
  // Only selected objects on which `path` resolves are changed; with none, the controls are
  // refreshed and false returned.
  for (TqdrComponent* c : doc_.Selection())
    if (ResolveProperty(c, path)) targets.push_back(c);
  if (targets.empty()) {
    Refresh();
    return false;
  }
  try {
    // All targets are set inside one document change labelled with the path, which makes the edit
    // a single change.
    doc_.Change(Text("dsChange") + " " + path, [&] {
      for (TqdrComponent* c : targets) set(c, ResolveProperty(c, path));
    });
  } catch (const std::exception& e) {
    if (OnError) OnError(e.what());
    Refresh();
    return false;
  }
  return true;
}

bool TqdrFormatBars::Apply(const std::string& path, const core::Variant& value) {
  return Change(path, [&](TqdrComponent* c, const TqdrPropertyRef&) { SetProperty({c}, path, value); });
}

bool TqdrFormatBars::ApplyBits(const std::string& path, uint32_t bits, bool on) {
  return Change(path, [&](TqdrComponent*, const TqdrPropertyRef& ref) {
    // Each object's own value is read and changed: e.g. now 0b0101 with bits 0b0010 on gives
    // 0b0111, off gives 0b0101.
    const int64_t now = ref.prop->Get(ref.holder).ToInt64();
    ref.prop->Set(ref.holder, core::Variant(int32_t(on ? (now | bits) : (now & ~int64_t(bits)))));
  });
}

void TqdrFormatBars::Refresh() {
  // While filling_ is set, the control handlers ignore whatever fires, so showing values never
  // writes them back.
  filling_ = true;
  TqdrComponent* first = nullptr;
  // The first selected component that has a view supplies every value shown; with none, `has` is
  // always false and every control ends up disabled.
  for (TqdrComponent* c : doc_.Selection())
    if (c->AsView()) {
      first = c;
      break;
    }
  auto value = [first](const std::string& path) {
    return first ? GetPropertyValue(first, path) : core::Variant();
  };
  auto has = [first](const std::string& path) {
    return first && static_cast<bool>(ResolveProperty(first, path));
  };
  fontName_->setEnabled(has("Font.Name"));
  fontSize_->setEnabled(has("Font.Size"));
  frameWidth_->setEnabled(has("Frame.Width"));
  fontName_->setEditText(has("Font.Name") ? QString::fromStdString(value("Font.Name").ToString())
                                          : QString());
  fontSize_->setEditText(has("Font.Size") ? QString::number(value("Font.Size").ToInt64())
                                          : QString());
  frameWidth_->setEditText(has("Frame.Width") ? QString::number(value("Frame.Width").ToDouble())
                                              : QString());
  const int64_t style = has("Font.Style") ? value("Font.Style").ToInt64() : 0;
  const int64_t lines = has("Frame.Typ") ? value("Frame.Typ").ToInt64() : 0;
  auto member = [&](const std::string& path) {
    const TqdrPropertyRef ref = first ? ResolveProperty(first, path) : TqdrPropertyRef();
    // Empty for a missing property or one without an enum type; otherwise the current member's
    // name, compared below with the align actions' members.
    if (!ref || !ref.prop->enumType) return std::string();
    return std::string(ref.prop->enumType->NameOf(ref.prop->Get(ref.holder).ToInt64()));
  };
  const std::string halign = member("HAlign"), valign = member("VAlign");
  for (QAction* a : actions_) {
    const QString n = a->objectName();
    // An action is enabled when a view is selected; each branch then narrows this to whether its
    // property exists.
    bool enabled = first != nullptr, checked = false;
    if (n == "fmtBold" || n == "fmtItalic" || n == "fmtUnderline") {
      enabled = has("Font.Style");
      const uint32_t bit = n == "fmtBold"     ? report::font_style::fsBold
                           : n == "fmtItalic" ? report::font_style::fsItalic
                                              : report::font_style::fsUnderline;
      checked = style & bit;
    } else if (n.startsWith("fmtFrame")) {
      enabled = has("Frame.Typ");
      const uint32_t bit = n == "fmtFrameLeft"     ? report::frame_typ::ftLeft
                           : n == "fmtFrameTop"    ? report::frame_typ::ftTop
                           : n == "fmtFrameRight"  ? report::frame_typ::ftRight
                           : n == "fmtFrameBottom" ? report::frame_typ::ftBottom
                                                   : 0;
      // fmtFrameAll and fmtFrameNone map to bit 0 and are never checked.
      checked = bit && (lines & bit);
    } else if (n.startsWith("fmtAlign")) {
      const bool horizontal = n == "fmtAlignLeft" || n == "fmtAlignCenter" ||
                              n == "fmtAlignRight" || n == "fmtAlignBlock";
      enabled = has(horizontal ? "HAlign" : "VAlign");
      const char* member = n == "fmtAlignLeft"     ? "haLeft"
                           : n == "fmtAlignCenter" ? "haCenter"
                           : n == "fmtAlignRight"  ? "haRight"
                           : n == "fmtAlignBlock"  ? "haBlock"
                           : n == "fmtAlignTop"    ? "vaTop"
                           : n == "fmtAlignMiddle" ? "vaCenter"
                                                   : "vaBottom";
      checked = (horizontal ? halign : valign) == member;
    } else if (n == "fmtTextColor") {
      enabled = has("Font.Color");
      a->setIcon(Swatch("A", has("Font.Color") ? FromBgr(value("Font.Color").ToInt64()) : Qt::black,
                        false));
    } else if (n == "fmtFillColor" || n == "fmtNoFill") {
      enabled = has("Color");
      if (n == "fmtFillColor") {
        // A missing Color counts as transparent, giving an empty swatch.
        const int64_t fill = has("Color") ? value("Color").ToInt64() : kTransparent;
        a->setIcon(
            Swatch("", fill == kTransparent ? QColor(Qt::transparent) : FromBgr(fill), true));
      }
    }
    a->setEnabled(enabled);
    // Only checkable actions carry a checked state.
    if (a->isCheckable()) a->setChecked(checked);
  }
  filling_ = false;
}

}  // namespace designer
