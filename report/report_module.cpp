// The report library's runtime module.
#include "report/report_module.h"

#include "core/date_time.h"
#include "core/error.h"
#include "core/reflection.h"
#include "report/band.h"
#include "report/barcode_view.h"
#include "report/chart_view.h"
#include "report/collections.h"
#include "report/dataset.h"
#include "report/dataset_functions.h"
#include "report/frame.h"
#include "report/graphics.h"
#include "report/graphics_module.h"
#include "report/memo_text.h"
#include "report/options.h"
#include "report/page.h"
#include "report/picture.h"
#include "report/report.h"
#include "report/script_binding.h"
#include "report/view.h"
#include "script/class_variable.h"
#include "script/classes_module.h"
#include "script/dialogs_module.h"
#include "script/helpers.h"
#include "script/script.h"
#include "script/string_list.h"
#include "script/system_module.h"

namespace report {
namespace {

using namespace binding;

// Script-side stand-in for the platform's component class between TPersistent
// and the report components.
const core::ClassInfo* TComponentClass() {
  static const core::ClassInfo info("TComponent", sq::TPersistentClass());
  return &info;
}

// The lines of a memo (its Memo property): the report's own string list.
const core::ClassInfo* TWideStringsClass() {
  static const core::ClassInfo info("TWideStrings", sq::TPersistentClass());
  return &info;
}

const core::ClassInfo* TqdrVariablesClass() {
  static const core::ClassInfo info("TqdrVariables", sq::TPersistentClass());
  return &info;
}

// Turns a script value into memo lines. A script string list is copied line by line, and a report
// string list hands over its own lines. Any other value is converted to text and split by
// TqdrStringList::SetText. The memo Lines setter relies on this to accept either a list or a plain
// text.
std::vector<std::string> LinesOf(const core::Variant& v) {
  if (auto* list = dynamic_cast<sq::TsqStringList*>(sq::ObjectOf(v))) {
    std::vector<std::string> lines;
    for (int i = 0; i < list->Count(); ++i) lines.push_back(list->Strings(i));
    return lines;
  }
  if (auto* list = dynamic_cast<TqdrStringList*>(sq::ObjectOf(v))) return list->Lines();
  TqdrStringList text;
  text.SetText(v.ToString());
  return text.Lines();
}

// Checks a script index against the list and returns it. With `end` false the index must name an
// existing line; with `end` true it may also equal Count, so an insert can append. For example,
// with 3 lines Delete accepts 0 to 2 and Insert accepts 0 to 3, while 4 raises "List index out of
// bounds (4)".
int LineIndex(const TqdrStringList& l, const core::Variant& v, bool end = false) {
  const int i = v.ToInt32();
  if (i < 0 || i > l.Count() - (end ? 0 : 1))
    throw core::Error("List index out of bounds (" + std::to_string(i) + ")");
  return i;
}

// Maps the script class TWideStrings onto TqdrStringList, so a memo's Memo property can be used in
// scripts like a string list.
void AddWideStringsClass(sq::TsqScript& s) {
  sq::TsqClassVariable* c = s.AddClass(TWideStringsClass(), "TPersistent");
  // AddClass can return null; then none of the members below are registered.
  if (!c) return;
  using L = TqdrStringList;
  // Returns the index of the appended line, which is Count - 1 after the append; a list that held
  // 2 lines answers 2.
  c->AddMethod("function Add(const S: string): Integer", Member<L>([](L& l, TsqMethodHelper& h) {
                 l.Add(h.ParamValue(0).ToString());
                 return core::Variant(int32_t{l.Count() - 1});
               }));
  // The report's lines hold no objects: the object is not kept.
  c->AddMethod("function AddObject(const S: string; AObject: TObject): Integer",
               Member<L>([](L& l, TsqMethodHelper& h) {
                 l.Add(h.ParamValue(0).ToString());
                 return core::Variant(int32_t{l.Count() - 1});
               }));
  c->AddMethod("procedure Clear", Member<L>([](L& l, TsqMethodHelper&) {
                 l.Clear();
                 return core::Variant();
               }));
  c->AddMethod("procedure Delete(Index: Integer)", Member<L>([](L& l, TsqMethodHelper& h) {
                 // Uses the strict bound, so only an existing line can be deleted.
                 l.Delete(LineIndex(l, h.ParamValue(0)));
                 return core::Variant();
               }));
  c->AddMethod("function IndexOf(const S: string): Integer",
               Member<L>([](L& l, TsqMethodHelper& h) {
                 return core::Variant(int32_t{l.IndexOf(h.ParamValue(0).ToString())});
               }));
  c->AddMethod("procedure Insert(Index: Integer; const S: string)",
               Member<L>([](L& l, TsqMethodHelper& h) {
                 // Uses the end bound, so Insert at Count adds a last line.
                 l.Insert(LineIndex(l, h.ParamValue(0), true), h.ParamValue(1).ToString());
                 return core::Variant();
               }));
  c->AddMethod("procedure LoadFromFile(const FileName: string)",
               Member<L>([](L& l, TsqMethodHelper& h) {
                 // Reads the file's whole contents through ReadPictureFile and splits them into
                 // lines with SetText; SaveToFile writes the joined Text back the same way.
                 l.SetText(ReadPictureFile(h.ParamValue(0).ToString()));
                 return core::Variant();
               }));
  c->AddMethod("procedure SaveToFile(const FileName: string)",
               Member<L>([](L& l, TsqMethodHelper& h) {
                 WritePictureFile(h.ParamValue(0).ToString(), l.Text());
                 return core::Variant();
               }));
  // Both declarations share one body, so scripts that name these methods compile but raise an
  // error when the call runs.
  for (const char* declaration :
       {"procedure LoadFromStream(Stream: TStream)", "procedure SaveToStream(Stream: TStream)"})
    c->AddMethod(declaration, Member<L>([](L&, TsqMethodHelper&) -> core::Variant {
                   throw core::Error("Streams are not available to report scripts");
                 }));
  // Count has a getter only, so scripts cannot assign it.
  c->AddProperty("Count", "Integer",
                 Getter<L>([](L& l) { return core::Variant(int32_t{l.Count()}); }));
  c->AddProperty("Text", "String", Getter<L>([](L& l) { return core::Variant(l.Text()); }),
                 Setter<L>([](L& l, const core::Variant& v) { l.SetText(v.ToString()); }));
  // The index is still bounds-checked, so an out-of-range index raises here as it does for
  // Strings. Reading then gives 0 and writing is ignored, because the lines keep no objects.
  c->AddIndexProperty("Objects", "Integer", "TObject",
                      [](core::TObject* o, const core::ClassInfo*, const std::string& name,
                         TsqMethodHelper& h) -> core::Variant {
                        L& l = Self<L>(o);
                        LineIndex(l, h.ParamValue(0));
                        // One helper serves both directions; the helper name "OBJECTS.SET" marks a
                        // write.
                        if (name == "OBJECTS.SET") return core::Variant();
                        return core::Variant(int32_t{0});
                      },
                      false);
  // Registered as the default property, so `list[i]` in a script reaches it. A write (helper name
  // "STRINGS.SET") takes the new text from the second parameter.
  c->AddDefaultProperty("Strings", "Integer", "String",
                        [](core::TObject* o, const core::ClassInfo*, const std::string& name,
                           TsqMethodHelper& h) -> core::Variant {
                          L& l = Self<L>(o);
                          const int i = LineIndex(l, h.ParamValue(0));
                          if (name == "STRINGS.SET") {
                            l.SetLine(i, h.ParamValue(1).ToString());
                            return core::Variant();
                          }
                          return core::Variant(l[i]);
                        },
                        false);
}

// Gives scripts a TqdrDataSet's navigation and field access. Each method forwards to the dataset
// of the same name and wraps its result in a Variant.
void AddDataSetClass(sq::TsqScript& s) {
  sq::TsqClassVariable* c = s.AddClass(TqdrDataSet::StaticClass(), "TComponent");
  if (!c) return;
  c->AddMethod("procedure Open", Member<TqdrDataSet>([](TqdrDataSet& d, TsqMethodHelper&) {
                 d.Open();
                 return core::Variant();
               }));
  c->AddMethod("procedure Close", Member<TqdrDataSet>([](TqdrDataSet& d, TsqMethodHelper&) {
                 d.Close();
                 return core::Variant();
               }));
  c->AddMethod("procedure First", Member<TqdrDataSet>([](TqdrDataSet& d, TsqMethodHelper&) {
                 d.First();
                 return core::Variant();
               }));
  c->AddMethod("procedure Next", Member<TqdrDataSet>([](TqdrDataSet& d, TsqMethodHelper&) {
                 d.Next();
                 return core::Variant();
               }));
  c->AddMethod("procedure Prior", Member<TqdrDataSet>([](TqdrDataSet& d, TsqMethodHelper&) {
                 d.Prior();
                 return core::Variant();
               }));
  c->AddMethod("function Eof: Boolean", Member<TqdrDataSet>([](TqdrDataSet& d, TsqMethodHelper&) {
                 return core::Variant(d.Eof());
               }));
  c->AddMethod("function FieldsCount: Integer",
               Member<TqdrDataSet>([](TqdrDataSet& d, TsqMethodHelper&) {
                 return core::Variant(int32_t{d.FieldsCount()});
               }));
  c->AddMethod("function HasField(const fName: String): Boolean",
               Member<TqdrDataSet>([](TqdrDataSet& d, TsqMethodHelper& h) {
                 return core::Variant(d.HasField(h.ParamValue(0).ToString()));
               }));
  c->AddMethod("function IsBlobField(const fName: String): Boolean",
               Member<TqdrDataSet>([](TqdrDataSet& d, TsqMethodHelper& h) {
                 return core::Variant(d.IsBlobField(h.ParamValue(0).ToString()));
               }));
  c->AddMethod("function RecordCount: Integer",
               Member<TqdrDataSet>([](TqdrDataSet& d, TsqMethodHelper&) {
                 return core::Variant(int32_t{d.RecordCount()});
               }));
  // The field names are copied only when the argument is a script string list; any other argument
  // leaves it unchanged. The list is cleared first, so it ends up holding just the field names.
  c->AddMethod("procedure GetFieldList(List: TStrings)",
               Member<TqdrDataSet>([](TqdrDataSet& d, TsqMethodHelper& h) {
                 std::vector<std::string> names;
                 d.GetFieldList(names);
                 if (auto* list = dynamic_cast<sq::TsqStringList*>(sq::ObjectOf(h.ParamValue(0)))) {
                   list->Clear();
                   for (const std::string& n : names) list->Add(n);
                 }
                 return core::Variant();
               }));
  // RecNo is read-only in scripts.
  c->AddProperty("RecNo", "Integer", Getter<TqdrDataSet>([](TqdrDataSet& d) {
                   return core::Variant(int32_t{d.RecNo()});
                 }));
  // These index properties are keyed by field name, so `ds.DisplayText['NAME']` passes 'NAME' as
  // the first parameter.
  c->AddIndexProperty("DisplayText", "String", "String",
                      Member<TqdrDataSet>([](TqdrDataSet& d, TsqMethodHelper& h) {
                        return core::Variant(d.DisplayText(h.ParamValue(0).ToString()));
                      }),
                      true);
  c->AddIndexProperty("DisplayWidth", "String", "Integer",
                      Member<TqdrDataSet>([](TqdrDataSet& d, TsqMethodHelper& h) {
                        return core::Variant(int32_t{d.DisplayWidth(h.ParamValue(0).ToString())});
                      }),
                      true);
  c->AddIndexProperty(
      "FieldType", "String", "TqdrFieldType",
      Member<TqdrDataSet>([](TqdrDataSet& d, TsqMethodHelper& h) {
        // The field type reaches scripts as an integer, which they compare with the TqdrFieldType
        // members registered in the module constructor.
        return core::Variant(static_cast<int32_t>(d.FieldType(h.ParamValue(0).ToString())));
      }),
      true);
  c->AddIndexProperty("Value", "String", "Variant",
                      Member<TqdrDataSet>([](TqdrDataSet& d, TsqMethodHelper& h) {
                        return d.Value(h.ParamValue(0).ToString());
                      }),
                      true);
  // The two dataset kinds are registered without members of their own; they take TqdrDataSet's
  // members through their parent name.
  s.AddClass(TqdrUserDataSet::StaticClass(), "TqdrDataSet");
  s.AddClass(TqdrCustomDBDataSet::StaticClass(), "TqdrDataSet");
}

// TComponent is registered first because TqdrComponent names it as parent. AddDataSetClass, called
// later, also relies on it.
void AddComponentClasses(sq::TsqScript& s) {
  s.AddClass(TComponentClass(), "TPersistent");
  sq::TsqClassVariable* c = s.AddClass(TqdrComponent::StaticClass(), "TComponent");
  if (c) {
    c->AddMethod("procedure Clear", Member<TqdrComponent>([](TqdrComponent& o, TsqMethodHelper&) {
                   // The running check precedes Clear, so a component is tested before any of its
                   // children are removed.
                   o.CheckNotRunning("clear");
                   o.Clear();
                   return core::Variant();
                 }));
    c->AddMethod("function FindObject(s: String): TqdrComponent",
                 Member<TqdrComponent>([](TqdrComponent& o, TsqMethodHelper& h) {
                   return Obj(o.FindObject(h.ParamValue(0).ToString()));
                 }));
    c->AddMethod("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Extended)",
                 Member<TqdrComponent>([](TqdrComponent& o, TsqMethodHelper& h) {
                   // Each of the four arguments is converted to a double before the bounds are
                   // set.
                   o.SetBounds(h.ParamValue(0).ToDouble(), h.ParamValue(1).ToDouble(),
                               h.ParamValue(2).ToDouble(), h.ParamValue(3).ToDouble());
                   return core::Variant();
                 }));
    c->AddMethod("procedure LoadFromStream(Stream: TStream)",
                 Member<TqdrComponent>([](TqdrComponent&, TsqMethodHelper&) -> core::Variant {
                   throw core::Error("Streams are not available to report scripts");
                 }));
    c->AddMethod("procedure SaveToStream(Stream: TStream; SaveChildren: Boolean = True)",
                 Member<TqdrComponent>([](TqdrComponent&, TsqMethodHelper&) -> core::Variant {
                   throw core::Error("Streams are not available to report scripts");
                 }));
    // The children by position (the object lists of the component tree).
    c->AddIndexProperty(
        "Objects", "Integer", "TqdrComponent",
        Member<TqdrComponent>([](TqdrComponent& o, TsqMethodHelper& h) {
          // Valid indexes run from 0 to the child count minus one. With 3 children, index 3 raises
          // "List index out of bounds (3)".
          const int i = h.ParamValue(0).ToInt32();
          const auto& list = o.Objects();
          if (i < 0 || i >= static_cast<int>(list.size()))
            throw core::Error("List index out of bounds (" + std::to_string(i) + ")");
          return Obj(list[static_cast<size_t>(i)]);
        }),
        true);
    // Applies the same bound rule as Objects, but over the list AllObjects returns.
    c->AddIndexProperty(
        "AllObjects", "Integer", "TqdrComponent",
        Member<TqdrComponent>([](TqdrComponent& o, TsqMethodHelper& h) {
          const int i = h.ParamValue(0).ToInt32();
          const auto& list = o.AllObjects();
          if (i < 0 || i >= static_cast<int>(list.size()))
            throw core::Error("List index out of bounds (" + std::to_string(i) + ")");
          return Obj(list[static_cast<size_t>(i)]);
        }),
        true);
    // The setter passes null to SetParent when the value is not a TqdrComponent, since the
    // dynamic_cast fails.
    c->AddProperty("Parent", "TqdrComponent",
                   Getter<TqdrComponent>([](TqdrComponent& o) { return Obj(o.Parent()); }),
                   Setter<TqdrComponent>([](TqdrComponent& o, const core::Variant& v) {
                     o.SetParent(dynamic_cast<TqdrComponent*>(sq::ObjectOf(v)));
                   }));
    // Page, AbsLeft and AbsTop are read-only.
    c->AddProperty("Page", "TqdrPage",
                   Getter<TqdrComponent>([](TqdrComponent& o) { return Obj(o.Page()); }));
    c->AddProperty("AbsLeft", "Extended", Getter<TqdrComponent>([](TqdrComponent& o) {
                     return core::Variant(o.AbsLeft());
                   }));
    c->AddProperty("AbsTop", "Extended", Getter<TqdrComponent>([](TqdrComponent& o) {
                     return core::Variant(o.AbsTop());
                   }));
  }
  s.AddClass(TqdrReportComponent::StaticClass(), "TqdrComponent");
  s.AddClass(TqdrDialogComponent::StaticClass(), "TqdrReportComponent");
  // SetFocus is accepted so scripts that call it run; it does nothing and returns an empty
  // Variant.
  if (auto* d = s.AddClass(TqdrDialogControl::StaticClass(), "TqdrReportComponent"))
    d->AddMethod("procedure SetFocus",
                 Member<TqdrDialogControl>(
                     [](TqdrDialogControl&, TsqMethodHelper&) { return core::Variant(); }));
  // The frame, highlight, format and option classes appear in scripts as plain persistents with no
  // added members.
  for (const core::ClassInfo* sub :
       {TqdrFrame::StaticClass(), TqdrHighlight::StaticClass(), TqdrFormat::StaticClass(),
        TqdrEngineOptions::StaticClass(), TqdrPrintOptions::StaticClass(),
        TqdrPreviewOptions::StaticClass(), TqdrReportOptions::StaticClass()})
    s.AddClass(sub, "TPersistent");
}

// Builds the view hierarchy top-down so each class names a parent already registered: view,
// stretcheable, memo and line kinds, then the other views.
void AddViewClasses(sq::TsqScript& s) {
  if (auto* v = s.AddClass(TqdrView::StaticClass(), "TqdrReportComponent"))
    v->AddProperty(
        "TagStr", "String", Getter<TqdrView>([](TqdrView& o) { return core::Variant(o.TagStr()); }),
        Setter<TqdrView>([](TqdrView& o, const core::Variant& x) { o.SetTagStr(x.ToString()); }));
  s.AddClass(TqdrShapeView::StaticClass(), "TqdrView");
  if (auto* st = s.AddClass(TqdrStretcheable::StaticClass(), "TqdrView"))
    st->AddMethod("function CalcHeight: Extended",
                  Member<TqdrStretcheable>([](TqdrStretcheable& o, TsqMethodHelper&) {
                    return core::Variant(o.CalcHeight());
                  }));
  if (auto* m = s.AddClass(TqdrCustomMemoView::StaticClass(), "TqdrStretcheable")) {
    m->AddMethod("function CalcWidth: Extended",
                 Member<TqdrCustomMemoView>([](TqdrCustomMemoView& o, TsqMethodHelper&) {
                   // MemoCalcWidth's result is cast to double to match the Extended declaration.
                   return core::Variant(static_cast<double>(MemoCalcWidth(o)));
                 }));
    m->AddProperty(
        "Text", "String",
        Getter<TqdrCustomMemoView>([](TqdrCustomMemoView& o) { return core::Variant(o.Text()); }),
        Setter<TqdrCustomMemoView>(
            [](TqdrCustomMemoView& o, const core::Variant& x) { o.SetText(x.ToString()); }));
    // The text lines; writing copies a string list or the lines of a text.
    m->AddProperty("Lines", "Variant", Getter<TqdrCustomMemoView>([](TqdrCustomMemoView& o) {
                     // Reading Lines gives the whole text as one string, not a list. Writing goes
                     // through LinesOf, so either a list or a text is accepted.
                     return core::Variant(o.Memo()->Text());
                   }),
                   Setter<TqdrCustomMemoView>([](TqdrCustomMemoView& o, const core::Variant& x) {
                     o.Memo()->SetLines(LinesOf(x));
                   }));
    // Value is read-only: a memo's value cannot be set from a script through this property.
    m->AddProperty("Value", "Variant",
                   Getter<TqdrCustomMemoView>([](TqdrCustomMemoView& o) { return o.Value(); }));
  }
  s.AddClass(TqdrMemoView::StaticClass(), "TqdrCustomMemoView");
  s.AddClass(TqdrSysMemoView::StaticClass(), "TqdrCustomMemoView");
  s.AddClass(TqdrCustomLineView::StaticClass(), "TqdrStretcheable");
  s.AddClass(TqdrLineView::StaticClass(), "TqdrCustomLineView");
  s.AddClass(TqdrSubreport::StaticClass(), "TqdrView");
  s.AddClass(TqdrBarCodeView::StaticClass(), "TqdrView");
  s.AddClass(TqdrChartView::StaticClass(), "TqdrView");
  if (auto* p = s.AddClass(TqdrPictureView::StaticClass(), "TqdrView"))
    p->AddMethod("procedure LoadFromFile(filename: String)",
                 Member<TqdrPictureView>([](TqdrPictureView& o, TsqMethodHelper& h) {
                   const std::string name = h.ParamValue(0).ToString();
                   // The file's bytes go to the picture as read. An empty file leaves the picture
                   // empty without an error, while a non-empty file that decodes to nothing raises
                   // an error naming the file.
                   const std::string bytes = ReadPictureFile(name);
                   o.Picture()->LoadFromBytes(bytes);
                   // A file of no known picture kind would print as nothing.
                   if (o.Picture()->IsEmpty() && !bytes.empty())
                     throw core::Error("\"" + name + "\" is not a picture");
                   return core::Variant();
                 }));
}

// Registers bands and pages. Every band kind takes its members from TqdrBand, and the numbered
// data bands take theirs from TqdrDataBand.
void AddBandAndPageClasses(sq::TsqScript& s) {
  // Overflow is readable only.
  if (auto* b = s.AddClass(TqdrBand::StaticClass(), "TqdrReportComponent"))
    b->AddProperty("Overflow", "Boolean",
                   Getter<TqdrBand>([](TqdrBand& o) { return core::Variant(o.Overflow()); }));
  for (const core::ClassInfo* band :
       {TqdrDataBand::StaticClass(), TqdrHeader::StaticClass(), TqdrFooter::StaticClass(),
        TqdrPageHeader::StaticClass(), TqdrPageFooter::StaticClass(),
        TqdrColumnHeader::StaticClass(), TqdrColumnFooter::StaticClass(),
        TqdrGroupHeader::StaticClass(), TqdrGroupFooter::StaticClass(),
        TqdrReportTitle::StaticClass(), TqdrReportSummary::StaticClass(), TqdrChild::StaticClass(),
        TqdrOverlay::StaticClass()})
    s.AddClass(band, "TqdrBand");
  for (const core::ClassInfo* data :
       {TqdrMasterData::StaticClass(), TqdrDetailData::StaticClass(),
        TqdrSubdetailData::StaticClass(), TqdrDataBand4::StaticClass(),
        TqdrDataBand5::StaticClass(), TqdrDataBand6::StaticClass()})
    s.AddClass(data, "TqdrDataBand");
  s.AddClass(TqdrPage::StaticClass(), "TqdrComponent");
  s.AddClass(TqdrReportPage::StaticClass(), "TqdrPage");
  // ShowModal is declared so scripts compile, but calling it always raises.
  if (auto* d = s.AddClass(TqdrDialogPage::StaticClass(), "TqdrPage")) {
    // Dialog pages have no window in this program.
    d->AddMethod("function ShowModal: Integer",
                 Member<TqdrDialogPage>([](TqdrDialogPage&, TsqMethodHelper&) -> core::Variant {
                   throw core::Error("Dialog pages cannot be shown in this program");
                 }));
  }
}

// Registers the variables collection and the report class itself, with the members scripts use to
// evaluate, load, show and stop a report.
void AddReportClasses(sq::TsqScript& s) {
  s.AddClass(TqdrVariable::StaticClass(), "TPersistent");
  if (auto* v = s.AddClass(TqdrVariablesClass(), "TPersistent")) {
    v->AddDefaultProperty("Variables", "String", "Variant",
                          [](core::TObject* o, const core::ClassInfo*, const std::string& name,
                             TsqMethodHelper& h) -> core::Variant {
                            auto& vars = Self<TqdrVariables>(o);
                            // Get and set are told apart by the ".SET" suffix of the helper name.
                            // "VARIABLES.SET" stores the second parameter under the name in the
                            // first; any other name reads that variable.
                            if (name.size() > 4 && name.substr(name.size() - 4) == ".SET") {
                              vars.SetVariables(h.ParamValue(0).ToString(), h.ParamValue(1));
                              return core::Variant();
                            }
                            return vars.Variables(h.ParamValue(0).ToString());
                          });
  }
  sq::TsqClassVariable* r = s.AddClass(TqdrReport::StaticClass(), "TqdrComponent");
  if (!r) return;
  r->AddMethod("function Calc(const Expr: String): Variant",
               Member<TqdrReport>([](TqdrReport& o, TsqMethodHelper& h) {
                 // Calc runs without a script argument, so names resolve in the main script;
                 // errors are added to the report's list and raised.
                 return o.Calc(h.ParamValue(0).ToString());
               }));
  r->AddMethod("function GetDataset(const Alias: String): TqdrDataset",
               Member<TqdrReport>([](TqdrReport& o, TsqMethodHelper& h) {
                 return Obj(GetDataset(o, h.ParamValue(0).ToString()));
               }));
  r->AddMethod("function LoadFromFile(const FileName: String): Boolean",
               Member<TqdrReport>([](TqdrReport& o, TsqMethodHelper& h) {
                 // Loading is refused while the report runs; SaveToFile has no such check.
                 o.CheckNotRunning("load a template into");
                 return core::Variant(o.LoadFromFile(h.ParamValue(0).ToString()));
               }));
  r->AddMethod("procedure SaveToFile(const FileName: String)",
               Member<TqdrReport>([](TqdrReport& o, TsqMethodHelper& h) {
                 o.SaveToFile(h.ParamValue(0).ToString());
                 return core::Variant();
               }));
  r->AddMethod("procedure ShowReport", Member<TqdrReport>([](TqdrReport& o, TsqMethodHelper&) {
                 o.CheckNotRunning("show");
                 o.ShowReport();
                 return core::Variant();
               }));
  r->AddProperty("Terminated", "Boolean",
                 Getter<TqdrReport>([](TqdrReport& o) { return core::Variant(o.Terminated()); }),
                 Setter<TqdrReport>([](TqdrReport& o, const core::Variant& v) {
                   // The flag is set first. Only a true value also terminates the script, and only
                   // when one exists; setting false clears the flag without touching the script.
                   o.SetTerminated(v.ToBool());
                   // The running script stops at its next statement, the engine at its next check.
                   if (v.ToBool() && o.Script()) o.Script()->Terminate();
                 }));
  // The collection object is exposed read-only. Its contents change through its default Variables
  // property.
  r->AddProperty("Variables", "TqdrVariables",
                 Getter<TqdrReport>([](TqdrReport& o) { return Obj(o.Variables()); }));
}

}  // namespace

// Adds to the script the report's constants, enums, classes, date helpers and aggregate
// declarations. The class groups below are added parents-first: TComponent from
// AddComponentClasses before the datasets that name it, and TqdrReportComponent before views and
// bands.
TqdrReportModule::TqdrReportModule(sq::TsqScript& s) : TsqRTTIModule(s) {
  // Pairs each constant name with its value; four values come from the report's unit constants and
  // the two character sizes are given directly.
  static const std::pair<const char*, double> units[] = {{"qr01cm", qr01cm}, {"qr1cm", qr1cm},
                                                         {"qr01in", qr01in}, {"qr1in", qr1in},
                                                         {"qr1CharX", 9.6},  {"qr1CharY", 17}};
  for (const auto& [name, value] : units) s.AddConst(name, "Extended", core::Variant(value));
  s.AddConst("clTransparent", "Integer", core::Variant(int32_t{536870911}));
  s.AddConst("crHand", "Integer", core::Variant(int32_t{150}));
  s.AddConst("crZoom", "Integer", core::Variant(int32_t{151}));
  s.AddConst("crFormat", "Integer", core::Variant(int32_t{152}));

  // Each enum is given as its member names in one comma-separated string.
  s.AddEnum("TqdrStretchMode", "smDontStretch, smActualHeight, smMaxHeight");
  s.AddEnum("TqdrShiftMode", "smDontShift, smAlways, smWhenOverlapped");
  s.AddEnum("TqdrDuplexMode", "dmNone, dmVertical, dmHorizontal, dmSimplex");
  s.AddEnum("TqdrAlign", "baNone, baLeft, baRight, baCenter, baWidth, baBottom");
  s.AddEnum("TqdrFrameStyle", "fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble");
  s.AddEnumSet("TqdrFrameTypes", "ftLeft, ftRight, ftTop, ftBottom");
  s.AddEnum("TqdrHAlign", "haLeft, haRight, haCenter, haBlock");
  s.AddEnum("TqdrVAlign", "vaTop, vaBottom, vaCenter");
  s.AddEnumSet("TqdrRestrictions", "rfDontModify, rfDontSize, rfDontMove, rfDontDelete");
  s.AddEnum("TqdrShapeKind",
            "skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, "
            "skDiagonal2");
  s.AddEnumSet("TqdrPreviewButtons",
               "pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbTree, pbPageSetup, pbRefresh, "
               "pbTools, pbEdit, pbNavigator, pbExportQuick");
  s.AddEnum("TqdrZoomMode", "zmDefault, zmWholePage, zmPageWidth, zmManyPages");
  s.AddEnum("TqdrPrintPages", "ppAll, ppOdd, ppEven");
  s.AddEnumSet("TqdrDMPFontStyles",
               "fsxBold, fsxItalic, fsxUnderline, fsxSuperScript, fsxSubScript, fsxCondensed, "
               "fsxWide, fsx12cpi, fsx15cpi");
  s.AddEnum("TqdrRangeBegin", "rbFirst, rbCurrent");
  s.AddEnum("TqdrRangeEnd", "reLast, reCurrent, reCount");
  s.AddEnum("TqdrFieldType", "fftNumeric, fftString, fftBoolean");
  s.AddEnum("TqdrFormatKind", "fkText, fkNumeric, fkDateTime, fkBoolean");
  // These enum types carry their member lists, which are joined with ", " into the same form; for
  // members {a, b, c} the text is "a, b, c". The first member gets no separator because the text
  // is still empty.
  for (const core::EnumType* type : {&kBarTypeType, &kBarErrorLevelType, &kChartKindType}) {
    std::string members;
    for (const std::string& m : type->members) members += (members.empty() ? "" : ", ") + m;
    s.AddEnum(type->name, members);
  }

  AddWideStringsClass(s);
  AddComponentClasses(s);
  AddDataSetClass(s);
  AddViewClasses(s);
  AddBandAndPageClasses(s);
  AddReportClasses(s);

  // Each row pairs a declaration with the letter that picks which date part the helper returns.
  static const char* const dates[][2] = {{"function DayOf(Date: TDateTime): Integer", "D"},
                                         {"function MonthOf(Date: TDateTime): Integer", "M"},
                                         {"function YearOf(Date: TDateTime): Integer", "Y"}};
  for (const auto& d : dates) {
    // The letter is captured by value, so each helper keeps its own part after the loop ends.
    const char part = d[1][0];
    s.AddMethod(
        d[0],
        Helper(
            [part](core::TObject*, const core::ClassInfo*, const std::string&, TsqMethodHelper& h) {
              // Decodes the TDateTime's day number into parts and returns the one chosen by the
              // letter: 'D' gives the day, 'M' the month, and any other letter the year.
              const core::DateParts p = core::DecodeDate(h.ParamValue(0).ToDouble());
              return core::Variant(int32_t{part == 'D' ? p.day : part == 'M' ? p.month : p.year});
            }),
        "ctDate");
  }
  // Listed by category; the report's macro functions of the same names shadow them.
  const Helper nothing = [](core::TObject*, const core::ClassInfo*, const std::string&,
                            TsqMethodHelper&) { return core::Variant(); };
  // All six declarations share one helper that returns an empty Variant. They are registered under
  // the "ctAggregate" category.
  for (const char* declaration :
       {"function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant",
        "function SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
        "function AVG(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
        "function MIN(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
        "function MAX(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
        "function COUNT(Band: Variant = 0; Flags: Integer = 0): Variant"})
    s.AddMethod(declaration, nothing, "ctAggregate");
}

// Registers the script modules a report needs, in this order: system, classes, graphics, forms,
// dialogs, then the report module. The function-local static runs the lambda only once, so later
// calls register nothing again; the language makes that one-time initialisation hold across
// threads too.
void RegisterReportScriptModules() {
  static const bool done = [] {
    sq::RegisterSystemModule();
    sq::RegisterClassesModule();
    sq::RegisterRTTIModule(&sq::MakeRTTIModule<TqdrGraphicsModule>);
    sq::RegisterFormsModule();
    sq::RegisterDialogsModule();
    sq::RegisterRTTIModule(&sq::MakeRTTIModule<TqdrReportModule>);
    return true;
  }();
  (void)done;
}

}  // namespace report
