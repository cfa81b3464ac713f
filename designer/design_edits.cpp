// Template edits of the designer (see design_edits.h).
#include "designer/design_edits.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>

#include "core/error.h"
#include "core/text_util.h"
#include "core/xml_document.h"
#include "designer/designer_texts.h"
#include "report/band.h"
#include "report/barcode_view.h"
#include "report/chart_view.h"
#include "report/page.h"
#include "report/persistent.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/serializer.h"
#include "report/types.h"
#include "report/view.h"

namespace designer {

using report::TqdrBand;
using report::TqdrComponent;
using report::TqdrReportPage;
using report::TqdrView;

namespace {

constexpr double kDefaultWidth = 94.48825;   // 2.5 cm
constexpr double kDefaultHeight = 18.89765;  // 0.5 cm
constexpr double kDefaultBandHeight = report::qr1cm;
// Root element name of clipboard fragments; CopyFragment writes it, and IsFragment and
// PasteFragment look for it.
constexpr const char* kFragmentTag = "TqdrFragment";

// Only views and bands move; an object with rfDontMove is left in place. Sizable follows the same
// rule with rfDontSize.
bool Movable(const TqdrComponent* c) {
  return (c->AsView() || c->AsBand()) && !(c->Restrictions() & report::restriction::rfDontMove);
}

bool Sizable(const TqdrComponent* c) {
  return (c->AsView() || c->AsBand()) && !(c->Restrictions() & report::restriction::rfDontSize);
}

std::vector<TqdrView*> Views(const std::vector<TqdrComponent*>& objects) {
  std::vector<TqdrView*> views;
  for (TqdrComponent* c : objects)
    if (TqdrView* v = c->AsView()) views.push_back(v);
  return views;
}

// Objects without a selected ancestor: a band and its memo move once.
std::vector<TqdrComponent*> TopMost(const std::vector<TqdrComponent*>& objects) {
  // A parent and a descendant both selected yield only the parent, so a band and its memo move or
  // delete once. Duplicates are removed and first-seen order is kept.
  std::vector<TqdrComponent*> out;
  for (TqdrComponent* c : objects) {
    bool covered = false;
    for (TqdrComponent* p = c->Parent(); p && !covered; p = p->Parent())
      covered = std::find(objects.begin(), objects.end(), p) != objects.end();
    if (!covered && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  }
  return out;
}

// Names compare without case, so Memo1 and memo1 count as the same name when choosing unique
// names.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return core::CompareNoCase(a, b) < 0;
  }
};
using NameSet = std::set<std::string, NoCaseLess>;

// Strips a leading Tqdr and the first View: TqdrMemoView gives Memo, TqdrLineView gives Line.
std::string BaseNameOf(std::string className) {
  if (className.rfind("Tqdr", 0) == 0) className.erase(0, 4);
  const size_t view = className.find("View");
  if (view != std::string::npos) className.erase(view, 4);
  return className;
}

std::string UniqueName(const std::string& base, NameSet& used) {
  // Tries base1, base2 and so on, and records the chosen name in used so later calls skip it; with
  // Memo1 used, Memo gives Memo2.
  for (int i = 1;; ++i) {
    std::string name = base + std::to_string(i);
    if (used.insert(name).second) return name;
  }
}

// Gives every element of the fragment a name the report does not hold yet.
void RenameItems(core::TqdrXMLItem* item, NameSet& used) {
  // A free name is kept and recorded; an empty or taken name is replaced with one built from the
  // element name. Children are renamed too, so nested elements of a pasted band do not clash.
  const std::string name = report::TemplateText(item->Prop("Name"));
  if (name.empty() || !used.insert(name).second)
    item->SetProp("Name", report::TemplateBytes(UniqueName(BaseNameOf(item->Name), used)));
  for (int i = 0; i < item->Count(); ++i) RenameItems(item->Items(i), used);
}

double BandsBottom(TqdrReportPage* page) {
  double bottom = 0;
  // Includes vertical bands; a page without bands gives 0.
  for (TqdrBand* b : BandsOf(page)) bottom = std::max(bottom, b->Top() + b->Height());
  return bottom;
}

}  // namespace

// ---------------------------------------------------------------------------
// Properties

TqdrPropertyRef ResolveProperty(core::TObject* object, std::string_view path) {
  // Dotted paths walk class properties: for Font.Size, Font must be a non-reference class property
  // whose object becomes the holder, then Size is looked up on it. An unknown segment, a reference
  // or plain property before a dot, or a null holder gives an empty ref.
  core::TObject* holder = object;
  while (holder) {
    const size_t dot = path.find('.');
    const core::PropInfo* prop = holder->ClassType()->FindProperty(path.substr(0, dot));
    if (!prop) return {};
    if (dot == std::string_view::npos) return {holder, prop};
    if (prop->kind != core::PropKind::Class || (prop->flags & core::pfReference)) return {};
    holder = prop->Object(holder);
    path.remove_prefix(dot + 1);
  }
  return {};
}

core::Variant GetPropertyValue(core::TObject* object, std::string_view path) {
  const TqdrPropertyRef ref = ResolveProperty(object, path);
  if (!ref) return {};
  // String-list properties are read as one joined text rather than through Get.
  if (ref.prop->flags & (core::pfStringList | core::pfWideStrings)) {
    auto* list = dynamic_cast<report::TqdrStringList*>(ref.prop->Object(ref.holder));
    return core::Variant(list ? list->JoinedText() : std::string());
  }
  return ref.prop->Get(ref.holder);
}

void SetProperty(const std::vector<TqdrComponent*>& objects, std::string_view path,
                 const core::Variant& value) {
  // Each object resolves the path on its own, so a mixed selection changes only the objects that
  // have the property and skips the rest without error.
  for (TqdrComponent* c : objects) {
    const TqdrPropertyRef ref = ResolveProperty(c, path);
    if (!ref) continue;
    if (ref.prop->flags & (core::pfStringList | core::pfWideStrings)) {
      if (auto* list = dynamic_cast<report::TqdrStringList*>(ref.prop->Object(ref.holder)))
        list->SetText(value.ToString());
      continue;
    }
    ref.prop->Set(ref.holder, value);
  }
}

// ---------------------------------------------------------------------------
// Geometry and tools

void MoveBy(const std::vector<TqdrComponent*>& objects, double dx, double dy) {
  // Only topmost objects move, so a child of a selected band is not moved twice. A horizontal band
  // ignores dx.
  for (TqdrComponent* c : TopMost(objects)) {
    if (!Movable(c)) continue;
    // A vertical band moves across the page, a horizontal one down it.
    const bool across = c->AsView() || (c->AsBand() && c->AsBand()->Vertical());
    if (across) c->SetLeft(c->Left() + dx);
    c->SetTop(c->Top() + dy);
  }
}

void DropIntoBands(const std::vector<TqdrComponent*>& objects, TqdrReportPage* page) {
  for (TqdrComponent* c : TopMost(objects)) {
    TqdrBand* from = c->Parent() ? c->Parent()->AsBand() : nullptr;
    if (!c->AsView() || !from || from->Parent() != page) continue;
    // The target band is the one under the view's vertical centre in page coordinates. The view
    // keeps its place on the page: from top 100 with view top 30 into a band at 130, the new top
    // is 0.
    TqdrBand* to = BandAt(page, from->Top() + c->Top() + c->Height() / 2);
    if (!to || to == from) continue;
    const double left = from->Left() + c->Left() - to->Left();
    const double top = from->Top() + c->Top() - to->Top();
    c->SetParent(to);
    c->SetLeft(left);
    c->SetTop(top);
  }
}

// Pointer, name, top and height of every band on every report page, in object order, so
// KeepBandsApart can pair entries by index.
std::vector<TqdrBandPlace> BandPlaces(report::TqdrReport& report) {
  std::vector<TqdrBandPlace> places;
  for (TqdrComponent* c : report.Objects())
    if (auto* page = dynamic_cast<TqdrReportPage*>(c))
      for (TqdrBand* b : BandsOf(page)) places.push_back({b, b->Name(), b->Top(), b->Height()});
  return places;
}

void KeepBandsApart(report::TqdrReport& report, const std::vector<TqdrBandPlace>& before) {
  const std::vector<TqdrBandPlace> after = BandPlaces(report);
  // When the change added, removed, reordered or renamed any band, no band is shifted.
  if (after.size() != before.size()) return;
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i].band != before[i].band || after[i].name != before[i].name) return;
  std::vector<double> shift(after.size(), 0);
  // For each horizontal band whose height changed but whose top did not, each other horizontal
  // band on the same page that the change left in place and that began at or below the old bottom
  // (0.01 tolerance) shifts by the delta. With A at 0 growing from 50 to 70, B at 50 goes to 70; a
  // band at 30 stays. Shifts from several bands add up.
  for (size_t i = 0; i < after.size(); ++i) {
    const double delta = after[i].height - before[i].height;
    TqdrBand* grown = const_cast<TqdrBand*>(after[i].band);
    if (std::abs(delta) < 1e-9 || grown->Vertical() || after[i].top != before[i].top) continue;
    const double oldBottom = before[i].top + before[i].height;
    for (size_t j = 0; j < after.size(); ++j) {
      const TqdrBand* other = after[j].band;
      if (j == i || other->Vertical() || other->Parent() != grown->Parent()) continue;
      // Bands the change placed itself stay where it put them.
      if (after[j].top != before[j].top || before[j].top < oldBottom - 0.01) continue;
      shift[j] += delta;
    }
  }
  for (size_t j = 0; j < after.size(); ++j)
    if (shift[j] != 0) {
      auto* band = const_cast<TqdrBand*>(after[j].band);
      // Clamped at 0, so shrinking cannot push a band above the page top.
      band->SetTop(std::max(0.0, band->Top() + shift[j]));
    }
}

void ResizeBy(const std::vector<TqdrComponent*>& objects, double dw, double dh) {
  // Unlike MoveBy this does not use TopMost, so a selected band and its selected views all resize.
  // Bands keep their width, and sizes never go below zero.
  for (TqdrComponent* c : objects) {
    if (!Sizable(c)) continue;
    if (c->AsView()) c->SetWidth(std::max(0.0, c->Width() + dw));
    c->SetHeight(std::max(0.0, c->Height() + dh));
  }
}

void AlignObjects(const std::vector<TqdrComponent*>& objects, TqdrAlignTool tool) {
  // The first view in the selection is the reference, and objects that are not views are ignored.
  // Positions are compared in absolute coordinates so views in different bands line up; moveTo
  // turns the wanted absolute place back into local Left and Top.
  std::vector<TqdrView*> views = Views(objects);
  if (views.size() < 2) return;
  const TqdrView* ref = views.front();
  const double refLeft = ref->AbsLeft(), refTop = ref->AbsTop();
  auto moveTo = [](TqdrView* v, double absLeft, double absTop) {
    if (v->Restrictions() & report::restriction::rfDontMove) return;
    v->SetLeft(v->Left() + absLeft - v->AbsLeft());
    v->SetTop(v->Top() + absTop - v->AbsTop());
  };
  if (tool == TqdrAlignTool::SpreadHorizontally || tool == TqdrAlignTool::SpreadVertically) {
    if (views.size() < 3) return;
    const bool h = tool == TqdrAlignTool::SpreadHorizontally;
    auto pos = [h](const TqdrView* v) { return h ? v->AbsLeft() : v->AbsTop(); };
    auto size = [h](const TqdrView* v) { return h ? v->Width() : v->Height(); };
    std::stable_sort(views.begin(), views.end(),
                     [&](const TqdrView* a, const TqdrView* b) { return pos(a) < pos(b); });
    double sizes = 0;
    for (const TqdrView* v : views) sizes += size(v);
    const double start = pos(views.front());
    const double span = pos(views.back()) + size(views.back()) - start;
    // The first view keeps its place and the last one's far edge stays at the span's end. Three
    // views of width 10 at 0, 15 and 60 give span 70, sizes 30, gap 20, so they end at 0, 30 and
    // 60. A view with rfDontMove keeps its place, but the run still advances past it.
    const double gap = (span - sizes) / static_cast<double>(views.size() - 1);
    double at = start;
    for (TqdrView* v : views) {
      if (h)
        moveTo(v, at, v->AbsTop());
      else
        moveTo(v, v->AbsLeft(), at);
      at += size(v) + gap;
    }
    return;
  }
  // Every view after the reference is aligned to it; SameWidth and SameHeight skip views with
  // rfDontSize.
  for (size_t i = 1; i < views.size(); ++i) {
    TqdrView* v = views[i];
    switch (tool) {
      case TqdrAlignTool::Left:
        moveTo(v, refLeft, v->AbsTop());
        break;
      case TqdrAlignTool::Right:
        moveTo(v, refLeft + ref->Width() - v->Width(), v->AbsTop());
        break;
      case TqdrAlignTool::Top:
        moveTo(v, v->AbsLeft(), refTop);
        break;
      case TqdrAlignTool::Bottom:
        moveTo(v, v->AbsLeft(), refTop + ref->Height() - v->Height());
        break;
      case TqdrAlignTool::HCenter:
        moveTo(v, refLeft + (ref->Width() - v->Width()) / 2, v->AbsTop());
        break;
      case TqdrAlignTool::VCenter:
        moveTo(v, v->AbsLeft(), refTop + (ref->Height() - v->Height()) / 2);
        break;
      case TqdrAlignTool::SameWidth:
        if (!(v->Restrictions() & report::restriction::rfDontSize)) v->SetWidth(ref->Width());
        break;
      case TqdrAlignTool::SameHeight:
        if (!(v->Restrictions() & report::restriction::rfDontSize)) v->SetHeight(ref->Height());
        break;
      case TqdrAlignTool::SpreadHorizontally:
      case TqdrAlignTool::SpreadVertically:
        break;
    }
  }
}

namespace {

void Restack(const std::vector<TqdrComponent*>& objects, bool front) {
  // Each object is taken out of its parent's order and put at the end (front) or the start, one
  // after another, so with several objects the last one handled ends up outermost. Pages are never
  // restacked.
  for (TqdrComponent* c : TopMost(objects)) {
    TqdrComponent* parent = c->Parent();
    if (!parent || c->AsPage()) continue;
    std::vector<TqdrComponent*> order = parent->Objects();
    order.erase(std::remove(order.begin(), order.end(), c), order.end());
    if (front)
      order.push_back(c);
    else
      order.insert(order.begin(), c);
    parent->RestoreObjectOrder(order);
  }
}

}  // namespace

void BringToFront(const std::vector<TqdrComponent*>& objects) {
  Restack(objects, true);
}

void SendToBack(const std::vector<TqdrComponent*>& objects) {
  // Reversed so that the selection keeps its own order at the back.
  std::vector<TqdrComponent*> reversed(objects.rbegin(), objects.rend());
  Restack(reversed, false);
}

void DeleteObjects(const std::vector<TqdrComponent*>& objects) {
  // A selected descendant of a selected object is left out by TopMost. Only views and bands
  // without rfDontDelete are deleted.
  for (TqdrComponent* c : TopMost(objects)) {
    if (!(c->AsView() || c->AsBand())) continue;
    if (c->Restrictions() & report::restriction::rfDontDelete) continue;
    std::unique_ptr<TqdrComponent> doomed(c);  // the destructor detaches it from its parent
  }
}

// ---------------------------------------------------------------------------
// Inserting

const std::vector<TqdrPaletteEntry>& ViewPalette() {
  static const std::vector<TqdrPaletteEntry> palette = {
      {"TqdrMemoView", "obText", 0},       {"TqdrSysMemoView", "obSysText", 0},
      {"TqdrLineView", "obLine", 0},       {"TqdrShapeView", "obShape", 0},
      {"TqdrPictureView", "obPicture", 0}, {"TqdrSubreport", "obSubRep", 0},
      {"TqdrBarCodeView", "obBarCode", 0}, {"TqdrChartView", "obChart", 0},
  };
  return palette;
}

// The order of kinds down a page; BandRank uses it to place a newly inserted band.
const std::vector<std::string>& BandKindsInOrder() {
  static const std::vector<std::string> order = {
      "TqdrReportTitle", "TqdrPageHeader", "TqdrColumnHeader", "TqdrHeader",
      "TqdrGroupHeader", "TqdrMasterData", "TqdrDetailData",   "TqdrSubdetailData",
      "TqdrDataBand4",   "TqdrDataBand5",  "TqdrDataBand6",    "TqdrGroupFooter",
      "TqdrFooter",      "TqdrChild",      "TqdrColumnFooter", "TqdrReportSummary",
      "TqdrPageFooter",  "TqdrOverlay",    "TqdrNullBand"};
  return order;
}

int BandRank(const TqdrBand& band) {
  const auto& order = BandKindsInOrder();
  const std::string name(band.ClassName());
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == name) return static_cast<int>(i);
  // Classes not in the list rank after every listed kind.
  return static_cast<int>(order.size());
}

report::TqdrView* InsertView(TqdrBand* band, const std::string& className, double left, double top,
                             int flags) {
  // The class must be registered, creatable and derive from TqdrView, otherwise core::Error is
  // raised. The view is created with the band as its owner, then sized by kind.
  if (!band) throw core::Error(Text("dsNoBand"));
  const core::ClassInfo* info = core::FindClass(className);
  if (!info || !info->CanCreate() || !info->InheritsFrom(TqdrView::StaticClass()))
    throw core::Error(report::Resources().Lookup("xrCantFindClass") + " " + className);
  auto* view = static_cast<TqdrView*>(info->Create(band));
  double width = kDefaultWidth, height = kDefaultHeight;
  if (auto* shape = dynamic_cast<report::TqdrShapeView*>(view)) {
    // For a shape, flags picks the kind and is clamped to 0–6; for a line, nonzero flags gives a
    // diagonal, and zero gives a horizontal line of height 0.
    shape->SetShape(static_cast<report::TqdrShapeKind>(std::clamp(flags, 0, 6)));
    height = kDefaultWidth;
  } else if (auto* line = dynamic_cast<report::TqdrLineView*>(view)) {
    line->SetDiagonal(flags != 0);
    if (flags == 0) height = 0;
  } else if (dynamic_cast<report::TqdrPictureView*>(view)) {
    height = kDefaultWidth;
  } else if (auto* barcode = dynamic_cast<report::TqdrBarCodeView*>(view)) {
    barcode->SetCode("12345678");
    width = 2 * kDefaultWidth;
    height = 3 * kDefaultHeight;
  } else if (dynamic_cast<report::TqdrChartView*>(view)) {
    width = 3 * kDefaultWidth;
    height = 2 * kDefaultWidth;
  } else if (auto* sub = dynamic_cast<report::TqdrSubreport*>(view)) {
    height = kDefaultWidth;
    report::TqdrReport* rep = band->Report();
    // A subreport gets a new default page in the same report, with its own unique name.
    auto* page = new TqdrReportPage(rep);  // owned by the report, like every page
    page->SetDefaults();
    page->CreateUniqueName();
    sub->SetPage(page);
  }
  view->SetBounds(left, top, width, height);
  view->CreateUniqueName();
  return view;
}

void FitIntoBand(TqdrView* view, double step) {
  TqdrBand* band = view->Parent() ? view->Parent()->AsBand() : nullptr;
  if (!band) return;
  // A vertical band or one without width counts as unbounded across, capped at 1e5 when counting
  // grid columns.
  const double bandWidth = band->Vertical() || band->Width() <= 0 ? 1e9 : band->Width();
  const double width = std::min(view->Width(), bandWidth);
  const double height =
      band->Height() > 0 ? std::min(view->Height(), band->Height()) : view->Height();
  auto overlaps = [&](double left, double top) {
    for (TqdrComponent* c : band->Objects()) {
      if (c == view || !c->AsView()) continue;
      // Touching edges are no overlap.
      if (left + width > c->Left() + 0.5 && c->Left() + c->Width() > left + 0.5 &&
          top + std::max(height, 1.0) > c->Top() + 0.5 &&
          c->Top() + std::max(c->Height(), 1.0) > top + 0.5)
        return true;
    }
    return false;
  };
  step = std::max(step, 1.0);
  // Row by row from the top-left, on the grid; bounded by the band's size.
  const int rows = static_cast<int>(std::min(200.0, std::max(0.0, band->Height() - height) / step));
  const int columns =
      static_cast<int>(std::min(400.0, std::max(0.0, std::min(bandWidth, 1e5) - width) / step));
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c)
      if (!overlaps(c * step, r * step)) {
        view->SetBounds(c * step, r * step, width, height);
        return;
      }
  view->SetBounds(0, 0, width, height);  // no room: the top-left, over what is there
}

void OffsetPasted(const std::vector<TqdrComponent*>& pasted, double step) {
  std::vector<TqdrView*> views = Views(pasted);
  if (views.empty()) return;
  // True while any pasted view has its top-left within 0.5 of a sibling view that was not pasted.
  // Each round shifts every pasted view by step, for at most 100 rounds.
  auto onAnother = [&] {
    for (TqdrView* v : views)
      for (TqdrComponent* c : v->Parent() ? v->Parent()->Objects() : std::vector<TqdrComponent*>{})
        if (c->AsView() && std::find(views.begin(), views.end(), c) == views.end() &&
            std::abs(c->Left() - v->Left()) < 0.5 && std::abs(c->Top() - v->Top()) < 0.5)
          return true;
    return false;
  };
  for (int tries = 0; tries < 100 && onAnother(); ++tries)
    for (TqdrView* v : views) {
      TqdrBand* band = v->Parent() ? v->Parent()->AsBand() : nullptr;
      // Down as well as right while the band has room below.
      const bool down = band && v->Top() + step + v->Height() <= band->Height() + 0.01;
      v->SetLeft(v->Left() + step);
      if (down) v->SetTop(v->Top() + step);
    }
}

TqdrBand* GroupFooterOf(TqdrReportPage* page, const TqdrBand* header) {
  // Footers pair with the nearest unmatched header above them, as a run pairs them.
  std::vector<TqdrBand*> bands;
  // Horizontal group headers and footers are sorted by top, and each footer claims the nearest
  // unmatched header above it. With H1, H2, F1, F2, F1 pairs with H2 and F2 with H1. An unpaired
  // header gives null.
  for (TqdrBand* b : BandsOf(page))
    if (!b->Vertical() &&
        (dynamic_cast<report::TqdrGroupHeader*>(b) || dynamic_cast<report::TqdrGroupFooter*>(b)))
      bands.push_back(b);
  std::stable_sort(bands.begin(), bands.end(),
                   [](const TqdrBand* a, const TqdrBand* b) { return a->Top() < b->Top(); });
  std::vector<bool> matched(bands.size(), false);
  for (size_t i = 0; i < bands.size(); ++i) {
    if (!dynamic_cast<report::TqdrGroupFooter*>(bands[i])) continue;
    for (size_t j = i; j-- > 0;)
      if (dynamic_cast<report::TqdrGroupHeader*>(bands[j]) && !matched[j]) {
        matched[j] = true;
        if (bands[j] == header) return bands[i];
        break;
      }
  }
  return nullptr;
}

TqdrReportPage* NewPage(report::TqdrReport& report) {
  auto* page = new TqdrReportPage(&report);  // owned by the report, like every page
  // The page gets no name here; NewReport names it Page1.
  page->SetDefaults();
  return page;
}

report::TqdrBand* InsertBand(TqdrReportPage* page, const std::string& className,
                             const std::string& dataSetName) {
  if (!page) throw core::Error(Text("dsNoPage"));
  const core::ClassInfo* info = core::FindClass(className);
  if (!info || !info->CanCreate() || !info->InheritsFrom(TqdrBand::StaticClass()))
    throw core::Error(report::Resources().Lookup("xrCantFindClass") + " " + className);
  // The bands are listed before the new one is created, so it does not count in its own placement.
  std::vector<TqdrBand*> bands = BandsOf(page);
  auto* band = static_cast<TqdrBand*>(info->Create(page));
  const int rank = BandRank(*band);
  // Below the last band that comes before it in the order of kinds.
  double top = 0;
  // Top is the lowest bottom among horizontal bands ranked at or before the new kind. Horizontal
  // bands at or below it move down by the new band's height to make room; a page footer below a
  // title moves when a header is inserted.
  for (TqdrBand* b : bands)
    if (!b->Vertical() && BandRank(*b) <= rank) top = std::max(top, b->Top() + b->Height());
  for (TqdrBand* b : bands)
    if (!b->Vertical() && b->Top() >= top - 0.0001) b->SetTop(b->Top() + kDefaultBandHeight);
  // The new band spans the page's printable width.
  band->SetBounds(0, top, PrintableWidth(*page), kDefaultBandHeight);
  if (!dataSetName.empty() && dynamic_cast<report::TqdrDataBand*>(band))
    band->SetDataSetName(dataSetName);
  band->CreateUniqueName();
  return band;
}

// ---------------------------------------------------------------------------
// Fragments

std::string CopyFragment(const std::vector<TqdrComponent*>& objects) {
  core::TqdrXMLDocument doc;
  doc.AutoIndent = true;
  doc.Root()->Name = kFragmentTag;
  // Each topmost view or band goes into its own child of the fragment root; the serializer writes
  // into that item, so its stream is unused. The object's name is put first in the item's
  // attribute text so a paste can keep or replace it.
  for (TqdrComponent* c : TopMost(objects)) {
    if (!(c->AsView() || c->AsBand())) continue;
    report::TqdrXMLSerializer serializer(c->Report());
    std::ostringstream unused;
    core::TqdrXMLItem* item = doc.Root()->Add();
    serializer.WriteRootComponent(c, unused, true, item);
    std::string text = "Name=\"" + report::TemplateBytes(c->Name()) + "\"";
    if (!item->Text.empty()) text += " " + item->Text;
    item->Text = std::move(text);
  }
  std::ostringstream out;
  doc.SaveToStream(out);
  return std::move(out).str();
}

bool IsFragment(std::string_view text) {
  // Skips an XML declaration ending in ?> and compares the first element's tag. The comparison
  // here is case-sensitive, while PasteFragment ignores case.
  const size_t start =
      text.find('<', text.find("?>") == std::string_view::npos ? 0 : text.find("?>") + 2);
  return start != std::string_view::npos &&
         text.substr(start + 1, std::string_view(kFragmentTag).size()) == kFragmentTag;
}

std::vector<TqdrComponent*> PasteFragment(std::string_view fragment, TqdrReportPage* page,
                                          TqdrBand* band) {
  if (!page) throw core::Error(Text("dsNoPage"));
  core::TqdrXMLDocument doc;
  std::istringstream in{std::string(fragment)};
  doc.LoadFromStream(in);
  if (!core::EqualsNoCase(doc.Root()->Name, kFragmentTag))
    throw core::Error(report::Resources().Lookup("xrCantFindClass") + " " + doc.Root()->Name);
  report::TqdrReport* rep = page->Report();
  // Every name already in the report, or in the page when there is no report, is collected so that
  // no pasted element takes a name already in use.
  NameSet used;
  for (TqdrComponent* c : rep ? rep->AllObjects() : page->AllObjects())
    if (!c->Name().empty()) used.insert(c->Name());
  for (int i = 0; i < doc.Root()->Count(); ++i) RenameItems(doc.Root()->Items(i), used);

  std::vector<TqdrComponent*> pasted;
  // Pasted bands stack below the lowest existing band in fragment order. Views go into the given
  // band, and elements that are neither views nor bands are skipped.
  double bandsBottom = BandsBottom(page);
  for (int i = 0; i < doc.Root()->Count(); ++i) {
    core::TqdrXMLItem* item = doc.Root()->Items(i);
    const core::ClassInfo* info = core::FindClass(item->Name);
    if (!info || !info->CanCreate()) continue;
    const bool isBand = info->InheritsFrom(TqdrBand::StaticClass());
    if (!isBand && !info->InheritsFrom(TqdrView::StaticClass())) continue;
    TqdrComponent* owner = isBand ? static_cast<TqdrComponent*>(page) : band;
    // A missing band matters only when the fragment holds a view; it is reported when that view is
    // reached.
    if (!owner) throw core::Error(Text("dsNoBand"));
    auto* c = static_cast<TqdrComponent*>(info->Create(owner));
    report::TqdrXMLSerializer serializer(rep);
    std::istringstream none;
    serializer.ReadRootComponent(c, none, item);
    if (isBand) {
      c->SetTop(bandsBottom);
      bandsBottom += c->Height();
    }
    pasted.push_back(c);
  }
  return pasted;
}

// ---------------------------------------------------------------------------

TqdrBand* BandOf(TqdrComponent* object) {
  // The object itself counts, so a band gives itself.
  for (TqdrComponent* c = object; c; c = c->Parent())
    if (TqdrBand* b = c->AsBand()) return b;
  return nullptr;
}

std::vector<TqdrBand*> BandsOf(TqdrReportPage* page) {
  std::vector<TqdrBand*> bands;
  if (!page) return bands;
  for (TqdrComponent* c : page->Objects())
    if (TqdrBand* b = c->AsBand()) bands.push_back(b);
  return bands;
}

TqdrBand* BandAt(TqdrReportPage* page, double y) {
  TqdrBand* found = nullptr;
  for (TqdrBand* b : BandsOf(page))
    if (!b->Vertical() && y >= b->Top() && y < b->Top() + b->Height()) found = b;
  return found;
}

double PrintableWidth(const TqdrReportPage& page) {
  // The paper width minus both margins, times report::qr01cm.
  return (page.PaperWidth() - page.LeftMargin() - page.RightMargin()) * report::qr01cm;
}

}  // namespace designer
