// Guide lists of a page and snapping to them.
#include "designer/design_guides.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/float_text.h"
#include "report/page.h"
#include "report/persistent.h"

namespace designer {

namespace {

// HGuides holds horizontal guides and VGuides vertical ones; both lists are dereferenced, so the
// page must have them.
report::TqdrStringList& Guides(report::TqdrReportPage& page, bool horizontal) {
  return horizontal ? *page.HGuides() : *page.VGuides();
}

// Files may carry a decimal comma.
bool ParseGuide(std::string text, double& out) {
  // A line such as "12,5" becomes "12.5"; strtod then reads the longest number at the start and
  // ignores anything after it.
  for (char& ch : text)
    if (ch == ',') ch = '.';
  const char* begin = text.c_str();
  char* end = nullptr;
  out = std::strtod(begin, &end);
  // Fails when no number starts the line (end stays at begin) and for infinities or NaN text, so
  // only finite positions count.
  return end != begin && std::isfinite(out);
}

}  // namespace

std::vector<double> GuidePositions(const report::TqdrStringList& guides) {
  std::vector<double> out;
  out.reserve(guides.Lines().size());
  for (const std::string& line : guides.Lines()) {
    double v = 0;
    // An unreadable line still gets an entry, so entry i always belongs to line i of the list.
    out.push_back(ParseGuide(line, v) ? v : std::nan(""));
  }
  return out;
}

void AddGuide(report::TqdrReportPage& page, bool horizontal, double at) {
  // Written with a '.' separator and 15 digits, a form ParseGuide reads back.
  Guides(page, horizontal).Add(core::FloatToStrSep(at, '.', 15));
}

void MoveGuide(report::TqdrReportPage& page, bool horizontal, int index, double at) {
  report::TqdrStringList& list = Guides(page, horizontal);
  if (index < 0 || index >= list.Count()) return;
  list.SetLine(index, core::FloatToStrSep(at, '.', 15));
}

void RemoveGuide(report::TqdrReportPage& page, bool horizontal, int index) {
  report::TqdrStringList& list = Guides(page, horizontal);
  if (index < 0 || index >= list.Count()) return;
  list.Delete(index);
}

double SnapToGuide(double v, const std::vector<double>& guides, double within, bool& snapped) {
  snapped = false;
  double best = v, distance = within;
  for (double g : guides) {
    const double d = std::abs(g - v);
    // The distance shrinks as matches are found, and `<=` lets a later guide at the same distance
    // win: with v=10, within=6 and guides {5, 15}, both are 5 away and 15 is returned. A NaN guide
    // fails the comparison.
    if (d <= distance) {
      distance = d;
      best = g;
      snapped = true;
    }
  }
  return best;
}

}  // namespace designer
