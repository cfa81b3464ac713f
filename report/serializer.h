// TqdrXMLSerializer: component trees as .qr3 templates, attribute texts of any
// stored object, and the compact attribute form of prepared pages.
//
// Template layout (two blanks of indentation per level, CR LF after each tag):
//   LEVEL  ELEMENT                  ATTRIBUTES
//   0      TqdrReport               the report's properties; no Name
//   1      TqdrReportPage ...       Name="..." first, then the properties
//   2      bands, e.g. TqdrMasterData
//   3+     views, e.g. TqdrMemoView
// Properties are written in class order, inherited first, where the stored rule
// allows: ordinals when not the declared default (enumerations by name), floats
// always (general format), strings when not empty (GBK bytes, escaped), string
// lists as Prefix.Text, sub-objects as Prefix.Property, references by name. A
// memo then gets Text="..." (UTF-8, escaped) and an object with extra data
// PropData="HEX" (the binary property stream of prop_stream.h). Strings and
// string lists whose property carries pfUtf8Text are written as UTF-8 (the
// texts of barcodes and charts, which may hold any character).
//
// Barcode and chart views (level 3+), their own attributes in this order
// after Name, Left, Top, Width, Height; each only when it differs from the
// value shown (U: UTF-8):
//   ELEMENT          ATTRIBUTE         DEFAULT    MEANING
//   TqdrBarCodeView  BarType           bcCode128  bcCode128 bcCode39 bcEAN13 bcUPCA bcITF
//                                                 (interleaved 2 of 5) bcQR bcPDF417 bcDataMatrix
//                    BarColor          0          colour number of the bars
//                    Code         U    ""         the data; [expressions] replaced at print
//                    Color             16777215   background (white)
//                    Cursor, DataField, DataSet, DataSetName: as a memo's; a field gives the code
//                    ErrorLevel        elMedium   QR (and PDF417) error correction: elLow
//                                                 elMedium elQuartile elHigh
//                    Font.*, Frame.*, ParentFont: as a memo's; the font draws the digits
//                    ModuleWidth       2          module width in pixels when not Stretched
//                    Rotation          0          0 90 180 270, counterclockwise
//                    ShowText          True       human-readable digits under linear codes
//                    Stretched         True       fit the box (2D codes keep square modules)
//                    TagStr, URL
//   TqdrChartView    Category     U    ""         field of DataSet or [expression] per point
//                    CategoryFormat.*             display format of category labels
//                    CategoryTitle U   ""         title of the category axis
//                    ChartKind         ckBar      ckBar ckLine ckPie
//                    Color             16777215   background (white)
//                    Cursor
//                    Data.Text    U    ""         points, lines CATEGORY<TAB>VALUE<TAB>...
//                                                 (float text with a point); what a prepared
//                                                 page holds, or fixed points of a template
//                    DataSet, DataSetName         walked whole when the chart prints
//                    Font.*, Frame.*
//                    Horizontal        False      bars run left to right
//                    ParentFont
//                    Series.Text  U    ""         a series per line: [TITLE=]FIELD or
//                                                 [TITLE=][EXPRESSION]
//                    SeriesColors      ""         colour numbers separated by commas
//                    ShowLegend        True
//                    ShowValues        False      value labels on bars, points and slices
//                    SourceBand        ""         band whose every printing adds a point
//                    Stacked           False      bars of one category stacked
//                    TagStr
//                    Title        U    ""         [expressions] replaced at print
//                    URL
//                    ValueFormat.*                display format of value labels and ticks
//                    ValueTitle   U    ""         title of the value axis
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/reflection.h"

namespace core {
class TqdrXMLItem;
}

namespace report {

// Property flag of the serializer (core's flags leave the high bits to their
// users): a string or string list stored as UTF-8 like memo text, not as GBK
// bytes, so that it keeps any character.
inline constexpr uint32_t pfUtf8Text = 1u << 16;

class TqdrComponent;
struct TqdrCopyPlan;
class TqdrPersistent;
class TqdrReport;

class TqdrXMLSerializer {
 public:
  explicit TqdrXMLSerializer(TqdrReport* owner);
  // Write properties that hold their defaults too (used by Assign).
  bool SaveDefaultValues = false;

  // Writes `c` (and its children when `saveChildren`) into `item`, or, without
  // an item, as a whole indented document to `stream`.
  void WriteRootComponent(TqdrComponent* c, std::ostream& stream, bool saveChildren = true,
                          core::TqdrXMLItem* item = nullptr);
  // Reads a document (or `item`) into `c`: children are created by class name;
  // unknown classes and attributes that cannot be applied go to Errors().
  void ReadRootComponent(TqdrComponent* c, std::istream& stream, core::TqdrXMLItem* item = nullptr);
  // One component as class name + attribute text, and back (created with `owner`).
  std::string WriteComponentText(TqdrComponent* c);
  TqdrComponent* ReadComponentText(TqdrComponent* owner, std::string_view text);
  // Reads an attribute text into a collection item and resolves its references.
  void ReadPersistentText(TqdrPersistent* obj, std::string_view text);
  // A prototype for CopyComponent: `text` (as for ReadComponentText) read
  // into a component without owner whose references stay unset; their
  // attributes go to `references`, to be resolved by name in each copy, so a
  // prototype never points at an object that may be freed before it.
  TqdrComponent* ReadPrototype(std::string_view text, std::string& references);
  // A new component of the prototype's class, created with `owner`: what
  // ReadComponentText gives for the prototype's text followed by `diff` (a
  // compact-form attribute text), without writing or parsing the prototype.
  // `plan`, when given, is PlanCopy of the prototype, which has not changed since.
  TqdrComponent* CopyComponent(TqdrComponent* owner, const TqdrComponent* prototype,
                               std::string_view references, std::string_view diff,
                               const TqdrCopyPlan* plan = nullptr);
  // Copies the stored properties of `src` onto `dst`, an object of the same
  // class, in the order reading them would; references resolve by name at
  // ResolveReferences, as read ones do.
  void CopyProperties(core::TObject* dst, const core::TObject* src);
  // CopyProperties in two steps, the first done once for a source that does
  // not change; errors reading the source are reported at each copy.
  // `withDefaults`: values at their declared defaults are set too, as
  // TqdrComponent::Assign does (for objects whose creation may differ).
  std::unique_ptr<TqdrCopyPlan> PlanCopy(const core::TObject* src, bool withDefaults = false);
  // `withMemoText` false: a memo's text is left as created (its record sets it).
  void CopyPlanned(core::TObject* dst, const TqdrCopyPlan& plan, bool withMemoText = true);
  // The attribute text of any stored object, each attribute with a leading blank.
  std::string WriteProperties(const core::TObject* obj, std::string_view prefix);
  // Applies an attribute text; references are queued until ResolveReferences.
  void ReadProperties(core::TObject* obj, std::string_view text);
  void ResolveReferences();
  void AddFixup(core::TObject* obj, const core::PropInfo* prop, std::string name);

  // The compact form: attributes where `obj` differs from `base` (full text
  // without a base). `geometryOnly`: the box, visibility, font and tag alone
  // (what a first pass needs to count pages); without a base, the box.
  std::string Diff(const TqdrComponent* obj, const TqdrComponent* base, bool geometryOnly = false);

  const std::vector<std::string>& Errors() const { return errors_; }
  void AddError(const std::string& text);  // sorted, each once

 private:
  std::string ElementText(const TqdrComponent* c, bool withName);
  void WriteElement(TqdrComponent* c, core::TqdrXMLItem* item, bool saveChildren, bool top);
  void ReadElement(TqdrComponent* c, core::TqdrXMLItem* item, std::vector<TqdrComponent*>& read);
  void ApplyAttribute(core::TObject* obj, std::string_view name, std::string_view value);
  // Sets property `p` of `obj` from its attribute text.
  void SetFromText(core::TObject* obj, const core::PropInfo* p, std::string_view value);
  // ReadProperties for a compact record (Diff's text): its fields are found
  // through the class's record layout; other attributes read as anywhere.
  // `textIfDamaged`: a memo's text when its u attribute cannot be read.
  void ReadRecord(TqdrComponent* obj, std::string_view text,
                  const std::string* textIfDamaged = nullptr);

  struct Fixup {
    core::TObject* obj;
    const core::PropInfo* prop;
    std::string name;
  };
  TqdrReport* owner_;
  std::string* references_ = nullptr;  // set while ReadPrototype reads
  std::vector<std::string> errors_;
  std::vector<Fixup> fixups_;
};

// Byte strings of templates are GBK on disk; in memory everything is UTF-8.
std::string TemplateBytes(std::string_view utf8);
std::string TemplateText(std::string_view bytes);

// Memo text of a template value: UTF-8 in form (a lead byte and its
// continuation bytes, up to four per character), or empty.
std::string MemoTextFromXml(std::string_view utf8);

}  // namespace report
