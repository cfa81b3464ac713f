// The page's guides: HGuides holds the tops of horizontal guide lines and
// VGuides the lefts of vertical ones, in report pixels from the printable
// area's corner, one number a line. Snapping pulls an edge onto a guide when
// it lies close enough.
#pragma once

#include <vector>

namespace report {
class TqdrReportPage;
class TqdrStringList;
}  // namespace report

namespace designer {

// The positions a guide list holds, one per line (NaN for a line that is no
// number, so that indexes stay those of the list).
std::vector<double> GuidePositions(const report::TqdrStringList& guides);
// Edits as the designer makes them (inside a document change). `index` is
// the line of the list; an index out of range changes nothing.
void AddGuide(report::TqdrReportPage& page, bool horizontal, double at);
void MoveGuide(report::TqdrReportPage& page, bool horizontal, int index, double at);
void RemoveGuide(report::TqdrReportPage& page, bool horizontal, int index);

// The guide closest to `v` within `within`, else `v`; `snapped` tells which.
// NaN guides never match.
double SnapToGuide(double v, const std::vector<double>& guides, double within, bool& snapped);

}  // namespace designer
