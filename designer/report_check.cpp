// The whole-report check (see report_check.h).
#include "designer/report_check.h"

#include <algorithm>
#include <regex>

#include "core/text_util.h"
#include "designer/design_edits.h"
#include "designer/designer_texts.h"
#include "report/band.h"
#include "report/page.h"
#include "report/report.h"
#include "report/view.h"

namespace designer {

using report::TqdrBand;
using report::TqdrComponent;

namespace {

// Used both ways: bands may overlap, and objects may reach outside their band, by up to half a
// pixel before a problem is reported.
constexpr double kSlack = 0.5;  // pixels: rounding in stored geometry is no problem

bool IsHeader(const TqdrBand* b) {
  return dynamic_cast<const report::TqdrGroupHeader*>(b) != nullptr;
}
bool IsFooter(const TqdrBand* b) {
  return dynamic_cast<const report::TqdrGroupFooter*>(b) != nullptr;
}

// Each group footer pairs with the nearest unmatched group header above it. For H1, H2, D, F1, F2,
// F1 takes H2 and F2 takes H1. A footer with no header left is reported, and so is each header
// with no data band from it down to the bottom.
void CheckGroups(const std::vector<TqdrBand*>& sorted, std::vector<TqdrProblem>& out) {
  std::vector<bool> matched(sorted.size(), false);
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (!IsFooter(sorted[i])) continue;
    bool found = false;
    for (size_t j = i; j-- > 0 && !found;)
      if (IsHeader(sorted[j]) && !matched[j]) matched[j] = found = true;
    if (!found) out.push_back({sorted[i]->Name(), Text("dsCheckOrphanFooter")});
  }
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (!IsHeader(sorted[i])) continue;
    const bool data = std::any_of(
        sorted.begin() + static_cast<long>(i), sorted.end(),
        [](const TqdrBand* b) { return dynamic_cast<const report::TqdrDataBand*>(b) != nullptr; });
    if (!data) out.push_back({sorted[i]->Name(), Text("dsCheckGroupNoData")});
  }
}

// Each band is compared with every band above it and reported once, against the first whose bottom
// reaches more than kSlack past its top. A band at 0 with height 40 overlaps one at top 39 (39 <
// 39.5) but not one at 39.6.
void CheckOverlaps(const std::vector<TqdrBand*>& sorted, std::vector<TqdrProblem>& out) {
  for (size_t i = 1; i < sorted.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (sorted[i]->Top() < sorted[j]->Top() + sorted[j]->Height() - kSlack) {
        out.push_back({sorted[i]->Name(), Text("dsCheckOverlap") + " " + sorted[j]->Name()});
        break;
      }
}

// Only views are checked, in the band's own coordinates, from 0 to the band's width and height.
void CheckInside(TqdrBand* band, std::vector<TqdrProblem>& out) {
  for (TqdrComponent* c : band->Objects()) {
    if (!c->AsView()) continue;
    const bool outside = c->Left() < -kSlack || c->Top() < -kSlack ||
                         c->Left() + c->Width() > band->Width() + kSlack ||
                         c->Top() + c->Height() > band->Height() + kSlack;
    if (outside) out.push_back({c->Name(), Text("dsCheckOutside") + " " + band->Name()});
  }
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return core::EqualsNoCase(n, name); });
}

void CheckMemo(report::TqdrCustomMemoView* memo, const TqdrCheckSources& sources,
               std::vector<TqdrProblem>& out) {
  if (!memo->AllowExpressions()) return;
  const std::string text = memo->Memo()->JoinedText();
  if (sources.DataSetFields) {
    // DATASET."FIELD" references: the field must be one of the dataset's.
    static const std::regex reference(R"re(([A-Za-z_][A-Za-z0-9_]*)\."([^"\r\n]*)")re");
    for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it) {
      std::vector<std::string> fields;
      // An unknown dataset, or one whose field list is empty, gives no field problem here.
      if (!sources.DataSetFields((*it)[1], fields) || fields.empty()) continue;
      if (!Contains(fields, (*it)[2])) {
        out.push_back({memo->Name(), Text("dsCheckUnknownField") + " " + (*it)[1].str() + ".\"" +
                                         (*it)[2].str() + "\""});
        return;  // the compiler would say the same again
      }
    }
  }
  if (sources.CheckText)
    if (const std::string error = sources.CheckText(text, memo->ExpressionDelimiters());
        !error.empty())
      out.push_back({memo->Name(), Text("dsCheckExpression") + " " + error});
}

}  // namespace

// Vertical bands are left out of the group, overlap, band-dataset and outside checks. The stable
// sort keeps bands with equal tops in BandsOf order. Memos are checked over page->AllObjects, not
// only over the sorted bands.
std::vector<TqdrProblem> CheckReport(report::TqdrReport& report, const TqdrCheckSources& sources) {
  std::vector<TqdrProblem> out;
  for (TqdrComponent* c : report.Objects()) {
    auto* page = dynamic_cast<report::TqdrReportPage*>(c);
    if (!page) continue;
    std::vector<TqdrBand*> sorted;
    for (TqdrBand* b : BandsOf(page))
      if (!b->Vertical()) sorted.push_back(b);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TqdrBand* a, const TqdrBand* b) { return a->Top() < b->Top(); });
    CheckGroups(sorted, out);
    CheckOverlaps(sorted, out);
    for (TqdrBand* band : sorted) {
      std::vector<std::string> fields;
      // A band with no dataset name is not looked up, and without DataSetFields no band is
      // reported as unknown.
      if (!band->DataSetName().empty() && sources.DataSetFields &&
          !sources.DataSetFields(band->DataSetName(), fields))
        out.push_back({band->Name(), Text("dsCheckUnknownDataSet") + " " + band->DataSetName()});
      CheckInside(band, out);
    }
    for (TqdrComponent* o : page->AllObjects())
      if (report::TqdrCustomMemoView* memo = o->AsMemo()) CheckMemo(memo, sources, out);
  }
  return out;
}

}  // namespace designer
