// Builds the survey form from its layout table.
#include "app/survey_design.h"

#include <string_view>

#include "app/survey_layout.h"
#include "report/band.h"
#include "report/collections.h"
#include "report/dataset.h"
#include "report/font.h"
#include "report/frame.h"
#include "report/page.h"
#include "report/persistent.h"
#include "report/report.h"
#include "report/types.h"
#include "report/view.h"

namespace app {

namespace {

// The height of an ordinary memo; titles and rules use their own heights in BuildSurveyDesign.
constexpr double kMemoHeight = 18.89765;

// Two memos are chosen by name and two by the data field their text shows; these get 宋体 at height
// -13.
bool HasOwnFont(const std::string& name, const std::string& text) {
  return name == "Memo_jgdm" || name == "Memo_yymc" || text == "[QDDBBRXX.\"mrn000\"]" ||
         text == "[QDDBBRXX.\"ZYCS00\"]";
}

}  // namespace

// The report is cleared first, so each call rebuilds the form from nothing. A null dataSet
// registers no dataset and leaves the band without one.
void BuildSurveyDesign(report::TqdrReport& rep, report::TqdrDataSet* dataSet) {
  using namespace report;
  rep.Clear();
  rep.SetScriptLanguage("VuredeVizivo");
  // An empty script body: the form relies on its memos and runs no script code.
  rep.ScriptText()->SetText("begin\r\nend.");
  if (dataSet) {
    rep.Datasets()->AddDataSet(dataSet);
    rep.SetDataSet(dataSet);
  }

  auto* page = new TqdrReportPage(&rep);
  page->SetName("Page1");
  page->SetPaperSize(9);
  page->SetOrientation(TPrinterOrientation::poPortrait);
  page->SetLeftMargin(10);
  page->SetTopMargin(10);
  page->SetRightMargin(10);
  page->SetBottomMargin(10);

  auto* band = new TqdrMasterData(page);
  band->SetName("MasterData1");
  band->SetDataSet(dataSet);
  band->SetTop(18.89765);
  band->SetHeight(1012.91404);
  band->SetWidth(718.1107);

  // Each layout row becomes one memo on the band. Positions and widths are multiplied by qr01cm,
  // so the table's numbers are in that unit.
  for (const SurveyMemo& m : kSurveyMemos) {
    auto* memo = new TqdrMemoView(band);
    memo->SetName(m.name);
    memo->SetLeft(m.left * report::qr01cm);
    memo->SetTop(m.top * report::qr01cm);
    memo->SetWidth(m.width * report::qr01cm);
    // Titles are 31.89765 high, rules 7.55906, and every other kind uses kMemoHeight.
    memo->SetHeight(m.kind == kTitle ? 31.89765 : m.kind == kRule ? 7.55906 : kMemoHeight);
    memo->SetText(m.text);
    memo->SetVAlign(TqdrVAlign::vaCenter);
    // Fields and fill-ins get a bottom line and no word wrap, so each stays one underlined line.
    bool underlined = m.kind == kField || m.kind == kFillIn;
    if (underlined) {
      memo->Frame()->SetTyp(frame_typ::ftBottom);
      memo->SetWordWrap(false);
    }
    memo->SetHAlign(m.centred ? TqdrHAlign::haCenter : TqdrHAlign::haLeft);
    // A caption prints as written: "国统制[2009]56号" holds brackets, not an expression.
    if (m.kind == kCaption && std::string_view(m.text).find('[') != std::string_view::npos)
      memo->SetAllowExpressions(false);
    // Titles get a bold 宋体 at -19. Memos that are neither titles nor listed in HasOwnFont keep the
    // report's default font.
    if (m.kind == kTitle) {
      memo->Font()->SetName("宋体");
      memo->Font()->SetHeight(-19);
      memo->Font()->SetStyle(font_style::fsBold);
      memo->Font()->SetColor(0);
    } else if (HasOwnFont(m.name, m.text)) {
      memo->Font()->SetName("宋体");
      memo->Font()->SetHeight(-13);
      memo->Font()->SetColor(0);
    }
  }
}

}  // namespace app
