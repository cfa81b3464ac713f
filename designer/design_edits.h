// Edits of a report template as the designer makes them: properties by path,
// geometry, alignment tools, stacking order, inserting views and bands,
// deleting, and template fragments for the clipboard. No widgets here: the
// designer form runs each of these inside TqdrDesignDocument::Change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/reflection.h"

namespace report {
class TqdrBand;
class TqdrComponent;
class TqdrReport;
class TqdrReportPage;
class TqdrView;
}  // namespace report

namespace designer {

// A published property reached through a dotted path ("Font.Name", "Frame.Typ").
struct TqdrPropertyRef {
  core::TObject* holder = nullptr;  // the object (or sub-object) that has the property
  const core::PropInfo* prop = nullptr;
  explicit operator bool() const { return prop != nullptr; }
};
TqdrPropertyRef ResolveProperty(core::TObject* object, std::string_view path);
// The value as the inspector shows and edits it: string lists and memo text
// as their joined text, everything else as the reflection table gives it.
core::Variant GetPropertyValue(core::TObject* object, std::string_view path);
// Sets the property on every object; raises the class's own error when one refuses.
void SetProperty(const std::vector<report::TqdrComponent*>& objects, std::string_view path,
                 const core::Variant& value);

// Geometry. Objects that are pages or the report are left alone.
void MoveBy(const std::vector<report::TqdrComponent*>& objects, double dx, double dy);
// Views whose centre now lies in another band of `page` move into that band,
// keeping their place on the page.
void DropIntoBands(const std::vector<report::TqdrComponent*>& objects,
                   report::TqdrReportPage* page);
void ResizeBy(const std::vector<report::TqdrComponent*>& objects, double dw, double dh);

// Bands stay stacked: a change that makes a band taller or shorter moves the
// horizontal bands below it on its page by as much. Places are taken before
// the change; changes that add or remove bands are left as they are.
struct TqdrBandPlace {
  const report::TqdrBand* band;  // compared, never followed, after the change
  std::string name;
  double top, height;
};
std::vector<TqdrBandPlace> BandPlaces(report::TqdrReport& report);
void KeepBandsApart(report::TqdrReport& report, const std::vector<TqdrBandPlace>& before);

// Alignment and size tools: the first object is the reference.
enum class TqdrAlignTool {
  Left,
  Right,
  Top,
  Bottom,
  HCenter,
  VCenter,
  SameWidth,
  SameHeight,
  SpreadHorizontally,  // equal gaps between the first and last by position
  SpreadVertically,
};
void AlignObjects(const std::vector<report::TqdrComponent*>& objects, TqdrAlignTool tool);

// Stacking: the print and file order among the siblings.
void BringToFront(const std::vector<report::TqdrComponent*>& objects);
void SendToBack(const std::vector<report::TqdrComponent*>& objects);

// Frees the objects (and their children); pages and the report are skipped,
// as are objects whose Restrictions hold rfDontDelete.
void DeleteObjects(const std::vector<report::TqdrComponent*>& objects);

// A new view of class `className` in `band` at (left, top) band coordinates,
// with the designer's default size and a unique name. `flags` picks the shape
// kind of a shape and the diagonal of a line (as CreateForDesign does).
report::TqdrView* InsertView(report::TqdrBand* band, const std::string& className, double left,
                             double top, int flags = 0);
// Fits a new view into its band: no taller or wider than the band, at the
// first grid place (row by row from the top-left) where it covers no other view.
void FitIntoBand(report::TqdrView* view, double step);
// Pasted views that landed on another view's place move on by a grid step
// (right, and down while the band has room) until none does.
void OffsetPasted(const std::vector<report::TqdrComponent*>& pasted, double step);
// The group footer a run pairs with a group header (the nearest unmatched
// header above a footer), or null.
report::TqdrBand* GroupFooterOf(report::TqdrReportPage* page, const report::TqdrBand* header);
// A new band of `className` on `page`, placed among the other bands by the
// order of band kinds; bands below it move down by its height. A data band
// gets `dataSetName`.
report::TqdrBand* InsertBand(report::TqdrReportPage* page, const std::string& className,
                             const std::string& dataSetName = {});
// A new page of `report` (which owns it): the current printer's paper (A4 without
// one), 10 mm margins, no name yet.
report::TqdrReportPage* NewPage(report::TqdrReport& report);
// Band kinds in the order the designer stacks them on a page (class names).
const std::vector<std::string>& BandKindsInOrder();
// Rank of a band in that order (unknown kinds last).
int BandRank(const report::TqdrBand& band);
// Band kinds the palette offers, with their resource keys.
struct TqdrPaletteEntry {
  std::string className;
  const char* textKey;
  int flags = 0;
};
const std::vector<TqdrPaletteEntry>& ViewPalette();

// Template fragments: the objects with their children as a small XML
// document whose top element is TqdrFragment, one element per object as the
// template holds it (Name included).
std::string CopyFragment(const std::vector<report::TqdrComponent*>& objects);
bool IsFragment(std::string_view text);
// Creates the fragment's objects: views go into `band`, bands onto `page`
// below the last band. Names already in the report are replaced by new
// unique ones. Returns the new top objects; raises on a damaged fragment.
std::vector<report::TqdrComponent*> PasteFragment(std::string_view fragment,
                                                  report::TqdrReportPage* page,
                                                  report::TqdrBand* band);

// The band a view lies in, and the band of a page at a page position.
report::TqdrBand* BandOf(report::TqdrComponent* object);
report::TqdrBand* BandAt(report::TqdrReportPage* page, double y);
std::vector<report::TqdrBand*> BandsOf(report::TqdrReportPage* page);
// Printable width of a page in pixels.
double PrintableWidth(const report::TqdrReportPage& page);

}  // namespace designer
