// Prepared pages store: source copies, page records, swapping, rebuilding, files.
#include "engine/preview_pages.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>

#include "core/atomic_file.h"
#include "core/code_page.h"
#include "core/error.h"
#include "core/file_guards.h"
#include "core/float_text.h"
#include "core/reflection.h"
#include "core/text_util.h"
#include "core/xml_document.h"
#include "report/band.h"
#include "report/component.h"
#include "report/copy_plan.h"
#include "report/draw_sink.h"
#include "report/font.h"
#include "report/options.h"
#include "report/page.h"
#include "report/report.h"
#include "report/serializer.h"
#include "report/types.h"
#include "report/view.h"

namespace engine {

using core::TqdrXMLItem;
using report::TqdrBand;
using report::TqdrComponent;
using report::TqdrPage;
using report::TqdrReportPage;

namespace {

// PageAt keeps at most this many built pages and drops the one used least recently.
constexpr int kCacheSize = 50;
// Runs with this many pages or more are freed on a thread of their own.
constexpr int kFreeAsidePages = 64;

// Cross views are found by class name. Like dialog objects, they get no source copy, no dictionary
// entry and no page record.
bool IsCrossView(const TqdrComponent* c) {
  std::string_view n = c->ClassName();
  return n == "TqdrCrossView" || n == "TqdrDBCrossView";
}

bool IsDialogObject(const TqdrComponent* c) {
  return c->IsDialogObject();
}

// Objects whose differences the serializer writes in compact form.
bool HasCompactForm(const TqdrComponent* c) {
  return c->AsBand() || c->AsPage() || c->AsMemo() ||
         dynamic_cast<const report::TqdrPictureView*>(c) ||
         dynamic_cast<const report::TqdrShapeView*>(c) ||
         dynamic_cast<const report::TqdrCustomLineView*>(c);
}

// Bands get "b". Every other object gets the lowercased first letter of its base name, or "o" when
// it has none; a base name "Memo" gives "m". CreateUniqueName turns the prefix into the object's
// short record name.
std::string Prefix(const TqdrComponent* c) {
  if (c->AsBand()) return "b";
  std::string base = c->BaseName();
  if (base.empty()) return "o";
  char ch = base[0];
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return std::string(1, ch);
}

// Only spaces are trimmed, so a record text starting with a tab keeps it.
std::string_view TrimLeading(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// Empty text reports failure without calling the parser. Callers such as PageContentBottom keep
// their default then.
bool ToDouble(const std::string& text, double& out) {
  return !text.empty() && core::TextToFloatAnySeparator(text, out);
}

// The whole text must be a number: "12a" and "" give the fallback, and so does a value out of int
// range, since stoi throws. Leading blanks are accepted, as stoi skips them.
int ToInt(const std::string& text, int fallback) {
  try {
    size_t used = 0;
    int v = std::stoi(text, &used);
    return used == text.size() ? v : fallback;
  } catch (...) {
    return fallback;
  }
}

// Index N of a record named "pageN", or -2 when the name has another form.
int PageRecordSource(const std::string& name) {
  // The prefix is compared without case. "page3" gives 3 and "Page12" gives 12, while "page" alone
  // and "TqdrReportPage" give -2. "page-1", written when SourceIndexOf finds no source, gives -1,
  // which BuildPage builds as an empty report page.
  if (name.size() < 5 || !core::EqualsNoCase(name.substr(0, 4), "page")) return -2;
  return ToInt(name.substr(4), -2);
}

}  // namespace

TqdrPreviewPages::TqdrPreviewPages(report::TqdrReport* report)
    : report_(report), doc_(std::make_unique<core::TqdrXMLDocument>()), outline_(this) {
  doc_->Root()->Name = "preparedreport";
}

// A free running on freeing_ must finish before the store goes away, so the thread is joined here.
TqdrPreviewPages::~TqdrPreviewPages() {
  ClearCache();
  templateLinks_.clear();
  if (freeing_.joinable()) freeing_.join();
}

// ---------------------------------------------------------------------------
// State

bool TqdrPreviewPages::Preparing() const {
  // With no engine attached, the store counts as not preparing and as on its final pass.
  return engine_ && engine_->Preparing();
}
bool TqdrPreviewPages::FinalPass() const {
  return !engine_ || engine_->FinalPass();
}

core::TqdrXMLItem* TqdrPreviewPages::Pages() {
  return doc_->Root()->FindItem("previewpages");
}

core::TqdrXMLItem* TqdrPreviewPages::OutlineItem() {
  return doc_->Root()->FindItem("outline");
}

// A const lookup: null when there is no "previewpages" element or the index is out of range.
core::TqdrXMLItem* TqdrPreviewPages::PageItem(int index) const {
  int i = doc_->Root()->Find("previewpages");
  if (i < 0) return nullptr;
  core::TqdrXMLItem* pages = doc_->Root()->Items(i);
  if (index < 0 || index >= pages->Count()) return nullptr;
  return pages->Items(index);
}

core::TqdrXMLItem* TqdrPreviewPages::CurrentPageItem() const {
  return PageItem(currentPage_);
}

int TqdrPreviewPages::PageCount() const {
  int i = doc_->Root()->Find("previewpages");
  return i < 0 ? 0 : doc_->Root()->Items(i)->Count();
}

void TqdrPreviewPages::ClearCache() {
  cache_.clear();
  uncached_.reset();
}

// With the file cache on and no preparation running, each cached page's record is written back out
// of memory before the built pages are freed.
void TqdrPreviewPages::ReleaseCachedPages() {
  if (report_ && report_->EngineOptions()->UseFileCache() && !Preparing()) {
    std::lock_guard<std::mutex> lock(shared_);
    for (const auto& entry : cache_) PutBackLocked(PageItem(entry.index));
  }
  ClearCache();
}

// Loading is done under shared_, so a build on another thread never sees a record half loaded.
void TqdrPreviewPages::EnsureLoaded(core::TqdrXMLItem* item) {
  if (!item) return;
  std::lock_guard<std::mutex> lock(shared_);
  if (!item->Loaded()) doc_->LoadItem(item);
}

// The caller holds shared_. A record that any BuildPage is reading (listed in reading_) stays
// loaded, and so does one marked not unloadable.
void TqdrPreviewPages::PutBackLocked(core::TqdrXMLItem* item) {
  if (item && item->Unloadable() && item->Loaded() && !reading_.count(item)) doc_->UnloadItem(item);
}

void TqdrPreviewPages::ClearAll() {
  ClearCache();
  templateLinks_.clear();
  sourceToTemplate_.clear();
  sourceNames_.clear();
  dictionary_.Clear();
  sourcePages_.clear();
  templatePages_.clear();
  pagePlans_.clear();
  // Freeing thousands of pages' records takes a tenth of a second or more,
  // and a new run starts right after (全部打印 again): a thread frees them
  // while the new run's first page is made. Nothing refers to them any more.
  const bool large = PageCount() >= kFreeAsidePages;
  // The records are moved out of the document so that they can be freed apart from it. Each
  // AddItem takes the last child off the root, which is how the loop ends.
  auto records = std::make_unique<core::TqdrXMLItem>();
  for (core::TqdrXMLItem* root = doc_->Root(); root->Count() > 0;)
    records->AddItem(root->Items(root->Count() - 1));
  doc_->Clear();
  doc_->Root()->Name = "preparedreport";
  // A thread still freeing the previous run must end first. Assigning to a joinable std::thread
  // would terminate the program.
  if (freeing_.joinable()) freeing_.join();
  // A small run's records are freed here, when `records` leaves scope at the end of this function.
  if (large) {
    try {
      freeing_ = std::thread([records = std::move(records)]() mutable { records.reset(); });
    } catch (const std::system_error&) {
      records.reset();  // no thread to be had: freed here
    }
  }
  // The store is back to its freshly made state: no page current, overwrite mode and no pass mark.
  outline_.Reset();
  currentPage_ = -1;
  addMode_ = TqdrAddPageMode::apOverwrite;
  markedPage_ = -1;
  markedObjectCount_ = 0;
  memSize_ = 0;
}

void TqdrPreviewPages::OpenStore() {
  if (report_) {
    doc_->TempDir = report_->EngineOptions()->TempDir();
    report_->ProgressStart(report::pkPreparing);
  }
}

// templatePages_ keeps its length so its indices still match sourcePages_, but it holds no
// template any more. After this, SourceIndexOf matches source copies only.
void TqdrPreviewPages::CloseStore() {
  ClearCache();
  sourceToTemplate_.clear();
  std::fill(templatePages_.begin(), templatePages_.end(), nullptr);
  if (report_) report_->ProgressStop(report::pkPreparing);
}

// ---------------------------------------------------------------------------
// Source pages

void TqdrPreviewPages::StoreSerialized(TqdrDictionary::Entry& e) {
  // Objects with a compact form keep their full text, and other objects just their class name. The
  // prototype is dropped so that PrototypeOf reads the new text next time.
  if (!e.source) return;
  report::TqdrXMLSerializer serializer(report_);
  e.serialized = HasCompactForm(e.source) ? serializer.WriteComponentText(e.source)
                                          : std::string(e.source->ClassName());
  e.prototype.reset();
  e.copyPlan.reset();
  e.prototypeRead = false;
}

// The full name is "Page" plus the index of the newest source page, a dot and the object's name:
// Memo1 on the third source page gives "Page2.Memo1". ReadLoadedElements parses this same form
// back.
void TqdrPreviewPages::RegisterCopy(TqdrComponent* tmpl, TqdrComponent* copy) {
  const std::string shortName = dictionary_.CreateUniqueName(Prefix(copy));
  const std::string fullName =
      "Page" + std::to_string(sourcePages_.size() - 1) + "." + copy->Name();
  StoreSerialized(dictionary_.Add(shortName, fullName, copy));
  if (tmpl) {
    // AddObject finds the output object by this link, and PageHasBand goes from copy back to
    // template.
    templateLinks_[tmpl] = {copy, shortName};
    sourceToTemplate_[copy] = tmpl;
  }
  sourceNames_[copy] = shortName;
}

TqdrComponent* TqdrPreviewPages::CopyTree(TqdrComponent* src, TqdrComponent* parent) {
  auto* copy = static_cast<TqdrComponent*>(src->ClassType()->Create(parent));
  copy->Assign(src);
  copy->SetName(src->Name());
  for (TqdrComponent* child : src->Objects()) {
    if (IsCrossView(child) || IsDialogObject(child)) continue;
    CopyTree(child, copy);
  }
  return copy;
}

// Page classes that cannot be created are ignored. Otherwise the copy goes into sourcePages_ and
// the template into templatePages_ at the same index, which SourceIndexOf and the record names
// rely on.
void TqdrPreviewPages::RegisterSourcePage(TqdrPage* page) {
  if (!page || !page->ClassType() || !page->ClassType()->CanCreate()) return;
  std::unique_ptr<TqdrPage> copy(static_cast<TqdrPage*>(page->ClassType()->Create(nullptr)));
  copy->Assign(page);
  copy->SetName(page->Name());
  for (TqdrComponent* child : page->Objects()) {
    if (IsCrossView(child) || IsDialogObject(child)) continue;
    CopyTree(child, copy.get());
  }
  TqdrPage* pageCopy = copy.get();
  sourcePages_.push_back(std::move(copy));
  templatePages_.push_back(page);
  sourceToTemplate_[pageCopy] = page;
  // Template and copy trees have the same shape minus the skipped objects: pair them by walk.
  std::function<void(TqdrComponent*, TqdrComponent*)> link = [&](TqdrComponent* t,
                                                                 TqdrComponent* c) {
    // k walks the copy's children while skipped template children are passed over. If the copy has
    // fewer children, the pairing stops there.
    size_t k = 0;
    for (TqdrComponent* tc : t->Objects()) {
      if (IsCrossView(tc) || IsDialogObject(tc)) continue;
      if (k >= c->Objects().size()) return;
      TqdrComponent* cc = c->Objects()[k++];
      RegisterCopy(tc, cc);
      link(tc, cc);
    }
  };
  link(page, pageCopy);
}

// The copy goes on the newest source page.
void TqdrPreviewPages::RegisterRuntimeObject(TqdrComponent* object) {
  if (!object || sourcePages_.empty() || !object->ClassType()->CanCreate()) return;
  TqdrPage* last = sourcePages_.back().get();
  auto* copy = static_cast<TqdrComponent*>(object->ClassType()->Create(last));
  copy->Assign(object);
  // Unique within the source page: the base name and the first free number.
  std::string base = copy->BaseName();
  // The first number free in any case is taken. With Memo1 and Memo2 present, the name is Memo3.
  // The copy itself is already among the page's objects, which is why it is left out of the test.
  for (int n = 1;; ++n) {
    std::string name = base + std::to_string(n);
    bool used = false;
    for (TqdrComponent* c : last->AllObjects())
      if (c != copy && core::EqualsNoCase(c->Name(), name)) used = true;
    if (!used) {
      copy->SetName(name);
      break;
    }
  }
  RegisterCopy(object, copy);
}

// Either the template page or its source copy gives its index, and -1 means neither is known.
int TqdrPreviewPages::SourceIndexOf(TqdrPage* templatePage) const {
  for (size_t i = 0; i < templatePages_.size(); ++i)
    if (templatePages_[i] == templatePage || sourcePages_[i].get() == templatePage)
      return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------------------
// Adding pages and objects

void TqdrPreviewPages::ApplyMemoryLimit() {
  // MaxMemSize is in megabytes: 10 allows 10485760 bytes of records before swapping.
  if (!report_ || !report_->EngineOptions()->UseFileCache()) return;
  if (memSize_ <= static_cast<int64_t>(report_->EngineOptions()->MaxMemSize()) * 1048576) return;
  core::TqdrXMLItem* pages = Pages();
  // The walk starts at the second to last page, since the last one is still being written. It goes
  // back and stops at the first record that may not be swapped or is already out, so earlier swaps
  // end it quickly.
  for (int i = pages->Count() - 2; i >= 0; --i) {
    core::TqdrXMLItem* item = pages->Items(i);
    if (!item->Unloadable() || !item->Loaded()) break;
    doc_->UnloadItem(item);
  }
  memSize_ = 0;
}

void TqdrPreviewPages::StartOutputPage(TqdrPage* page) {
  ApplyMemoryLimit();
  ++currentPage_;
  // In overwrite mode an existing page, for example one written by an earlier pass, is reused and
  // just loaded again.
  if (currentPage_ < PageCount() && addMode_ == TqdrAddPageMode::apOverwrite) {
    EnsureLoaded(CurrentPageItem());
    return;
  }
  core::TqdrXMLItem* pages = Pages();
  core::TqdrXMLItem* item = pages->Add();
  // The record's name tells BuildPage which source page to copy. A page without a source gets
  // "page-1".
  item->Name = "page" + std::to_string(SourceIndexOf(page));
  // The first two records are never swapped out; from the third on they may be.
  if (pages->Count() >= 3) item->SetUnloadable(true);
  if (report_) report_->Progress(report::pkPreparing, currentPage_ + 1);
  addMode_ = TqdrAddPageMode::apOverwrite;
  currentPage_ = pages->Count() - 1;
}

// On the final pass, compact-form objects record their differences from the source. Other objects
// record all their properties, plus differences from the source when there is one. Earlier passes
// record only differences.
std::string TqdrPreviewPages::RecordText(TqdrComponent* obj, TqdrComponent* source) const {
  if (HasCompactForm(obj) && FinalPass()) return obj->Diff(source);
  report::TqdrXMLSerializer serializer(report_);
  if (!FinalPass()) return serializer.Diff(obj, source, true);
  std::string full = serializer.WriteProperties(obj, "");
  if (source) full += serializer.Diff(obj, source, true);
  return full;
}

// An invisible object is skipped with all its children. Subreports, cross views and dialog objects
// get no record of their own, but their children are recorded under the parent.
void TqdrPreviewPages::AddObject(TqdrComponent* obj, core::TqdrXMLItem* parent) {
  if (!obj->Visible()) return;
  core::TqdrXMLItem* target = parent;
  if (!dynamic_cast<report::TqdrSubreport*>(obj) && !IsCrossView(obj) && !IsDialogObject(obj)) {
    core::TqdrXMLItem* item = parent->Add();
    auto it = templateLinks_.find(obj);
    TqdrComponent* source = nullptr;
    if (it != templateLinks_.end()) {
      source = it->second.source;
      item->Name = it->second.shortName;
    } else if (sourceNames_.count(obj)) {
      source = obj;  // the engine output a source copy itself
      item->Name = sourceNames_.at(obj);
    } else {
      item->Name = std::string(obj->ClassName());
    }
    item->Text = std::string(TrimLeading(RecordText(obj, source)));
    // The size is an estimate for ApplyMemoryLimit: name, text, the item itself and 16 bytes.
    memSize_ += static_cast<int64_t>(item->Name.size() + item->Text.size() +
                                     sizeof(core::TqdrXMLItem) + 16);
    target = item;
  }
  for (TqdrComponent* child : obj->Objects()) AddObject(child, target);
}

// A runtime copy of a linked object shares its entry, so its records name the same dictionary
// source. A copy of an unlinked object gets nothing.
void TqdrPreviewPages::LinkCopy(const TqdrComponent* copy, const TqdrComponent* original) {
  auto it = templateLinks_.find(original);
  if (it != templateLinks_.end()) templateLinks_[copy] = it->second;
}

void TqdrPreviewPages::AppendBand(TqdrBand* band) {
  core::TqdrXMLItem* page = CurrentPageItem();
  if (!band || !page) return;
  EnsureLoaded(page);
  AddObject(band, page);
}

// ---------------------------------------------------------------------------
// Passes, cut and paste, queries

int TqdrPreviewPages::RecordCount(core::TqdrXMLItem* item) const {
  if (!item) return 0;
  if (!item->Loaded()) doc_->LoadItem(item);
  return item->Count();
}

// Stores the last page and how many records it holds, so RewindToPassStart can undo what a pass
// adds. On an empty store the mark is -1.
void TqdrPreviewPages::MarkPassStart() {
  markedPage_ = PageCount() - 1;
  markedObjectCount_ = markedPage_ >= 0 ? RecordCount(PageItem(markedPage_)) : 0;
}

// The cached pages may hold records about to be deleted, so they go first.
void TqdrPreviewPages::RewindToPassStart() {
  ClearCache();
  core::TqdrXMLItem* root = doc_->Root();
  // With no page at the mark, every element but the anchors is emptied, pages and outline
  // included.
  if (markedPage_ == -1) {
    for (int i = 0; i < root->Count(); ++i)
      if (!core::EqualsNoCase(root->Items(i)->Name, "anchors")) root->Items(i)->Clear();
    outline_.Reset();
  } else {
    // Pages after the marked one are deleted, and each delete shortens the list. The marked page
    // is then cut back to its record count; for example, page 4 with 12 marked records loses its
    // 13th and later.
    core::TqdrXMLItem* pages = Pages();
    while (pages->Count() > markedPage_ + 1) delete pages->Items(pages->Count() - 1);
    core::TqdrXMLItem* page = PageItem(markedPage_);
    EnsureLoaded(page);
    while (page && page->Count() > markedObjectCount_) delete page->Items(page->Count() - 1);
  }
  currentPage_ = markedPage_;
  memSize_ = 0;
}

// Records from `index` to the end of the current page move to the "cutted" element. Each AddItem
// takes one off the page, so an index past the end, or negative, moves nothing.
void TqdrPreviewPages::CutFrom(int index) {
  core::TqdrXMLItem* page = CurrentPageItem();
  if (!page) return;
  EnsureLoaded(page);
  core::TqdrXMLItem* cutted = doc_->Root()->FindItem("cutted");
  while (index >= 0 && index < page->Count()) cutted->AddItem(page->Items(index));
}

// All cut records are shifted by one offset, so the first lands at (x, y). If the first was at
// l=10, t=200 and the paste is at (10, 50), dy is -150 and each record's t drops by 150. A missing
// l or t counts as 0.
void TqdrPreviewPages::PasteAt(double x, double y) {
  int at = doc_->Root()->Find("cutted");
  if (at < 0) return;
  core::TqdrXMLItem* cutted = doc_->Root()->Items(at);
  core::TqdrXMLItem* page = CurrentPageItem();
  if (cutted->Count() && page) {
    EnsureLoaded(page);
    auto value = [](core::TqdrXMLItem* item, const char* name) {
      double v = 0;
      return ToDouble(item->Prop(name), v) ? v : 0.0;
    };
    const double dx = x - value(cutted->Items(0), "l");
    const double dy = y - value(cutted->Items(0), "t");
    while (cutted->Count()) {
      core::TqdrXMLItem* item = cutted->Items(0);
      item->SetProp("l", core::FloatToStr(value(item, "l") + dx));
      item->SetProp("t", core::FloatToStr(value(item, "t") + dy));
      page->AddItem(item);
    }
  }
  // The cut element is deleted even when nothing was pasted, for example with no current page, so
  // its records are dropped.
  delete cutted;
}

// A record matches when its source's template is `band`. A page or column footer band also matches
// any record whose source is a footer of the same kind.
bool TqdrPreviewPages::PageHasBand(TqdrBand* band) const {
  core::TqdrXMLItem* page = CurrentPageItem();
  if (!page || !band) return false;
  if (!page->Loaded()) doc_->LoadItem(page);
  const bool pageFooter = dynamic_cast<report::TqdrPageFooter*>(band);
  const bool columnFooter = dynamic_cast<report::TqdrColumnFooter*>(band);
  for (int i = 0; i < page->Count(); ++i) {
    const TqdrDictionary::Entry* e = dictionary_.Find(page->Items(i)->Name);
    if (!e || !e->source) continue;
    auto t = sourceToTemplate_.find(e->source);
    if (t != sourceToTemplate_.end() && t->second == band) return true;
    if (pageFooter && dynamic_cast<report::TqdrPageFooter*>(e->source)) return true;
    if (columnFooter && dynamic_cast<report::TqdrColumnFooter*>(e->source)) return true;
  }
  return false;
}

int TqdrPreviewPages::PageObjectCount() const {
  return RecordCount(CurrentPageItem());
}

// Gives the lowest bottom of the bands on the current page, not counting page footers and
// overlays. The record's t and h override the source's values: a band with source top 100 and
// height 30 but a record t=250 ends at 280.
double TqdrPreviewPages::PageContentBottom() const {
  core::TqdrXMLItem* page = CurrentPageItem();
  if (!page) return 0;
  if (!page->Loaded()) doc_->LoadItem(page);
  double bottom = 0;
  for (int i = 0; i < page->Count(); ++i) {
    core::TqdrXMLItem* item = page->Items(i);
    const TqdrDictionary::Entry* e = dictionary_.Find(item->Name);
    if (!e || !dynamic_cast<TqdrBand*>(e->source)) continue;
    if (dynamic_cast<report::TqdrPageFooter*>(e->source) ||
        dynamic_cast<report::TqdrOverlay*>(e->source))
      continue;
    double top = e->source->Top(), height = e->source->Height();
    ToDouble(item->Prop("t"), top);
    ToDouble(item->Prop("h"), height);
    bottom = std::max(bottom, top + height);
  }
  return bottom;
}

// ---------------------------------------------------------------------------
// Building pages

const TqdrComponent* TqdrPreviewPages::PrototypeOf(TqdrDictionary::Entry& e,
                                                   report::TqdrXMLSerializer& serializer) {
  // The entry's text is read once; every object built from it is a copy of
  // that prototype with the record's differences applied.
  if (!e.prototypeRead.load(std::memory_order_acquire)) {
    // The flag is tested again under the lock, so only one thread reads the prototype. The release
    // store pairs with the acquire load above, so a thread that sees the flag also sees the
    // prototype and plan.
    std::lock_guard<std::mutex> lock(shared_);
    if (!e.prototypeRead.load(std::memory_order_relaxed)) {
      e.prototype.reset(serializer.ReadPrototype(e.serialized, e.references));
      e.copyPlan = e.prototype ? serializer.PlanCopy(e.prototype.get()) : nullptr;
      // The slot of lines its copies share is made now: builds only read it.
      if (report::TqdrCustomMemoView* memo = e.prototype ? e.prototype->AsMemo() : nullptr)
        memo->OfferLaidOutLinesToCopies();
      e.prototypeRead.store(true, std::memory_order_release);
    }
  }
  return e.prototype.get();
}

// Records named in the dictionary are copies of their entry's prototype, changed by the record
// text and named like the source. Any other record names its class, and its text is read as a
// whole object.
void TqdrPreviewPages::BuildObjects(core::TqdrXMLItem* item, TqdrComponent* parent,
                                    report::TqdrXMLSerializer& serializer) {
  for (int i = 0; i < item->Count(); ++i) {
    core::TqdrXMLItem* rec = item->Items(i);
    TqdrDictionary::Entry* e = dictionary_.Find(rec->Name);
    TqdrComponent* obj = nullptr;
    if (e && e->source) {
      const TqdrComponent* prototype = PrototypeOf(*e, serializer);
      if (prototype)
        obj = serializer.CopyComponent(parent, prototype, e->references, rec->Text,
                                       e->copyPlan.get());
      if (obj) obj->SetName(e->source->Name());
      // Labels are the same on every page: laid out by one copy, drawn by all.
      if (report::TqdrCustomMemoView* memo = obj ? obj->AsMemo() : nullptr)
        prototype->AsMemo()->ShareLaidOutLinesWith(*memo);
    } else {
      const core::ClassInfo* info = core::FindClass(rec->Name);
      // Only printable objects may appear on a page: no reports or pages inside pages.
      if (info && info->InheritsFrom(report::TqdrReportComponent::StaticClass()))
        obj = serializer.ReadComponentText(parent, rec->Name + " " + rec->Text);
    }
    // A record whose object could not be built is skipped together with all its child records.
    if (obj) BuildObjects(rec, obj, serializer);
  }
}

std::unique_ptr<TqdrPage> TqdrPreviewPages::CopyOfSourcePage(int source) {
  // What Assign gives, through a plan made once per source page rather than
  // writing and parsing the page's text for every page built. While a
  // preparation runs the source pages may change: the plan is made afresh.
  TqdrPage* src = sourcePages_[static_cast<size_t>(source)].get();
  report::TqdrXMLSerializer serializer(nullptr);  // as Assign: references by dataset name
  std::shared_ptr<const report::TqdrCopyPlan> plan;
  if (!Preparing()) {
    std::lock_guard<std::mutex> lock(shared_);
    // A change in the number of source pages throws away all plans. A plan is stored back only if
    // the size still matches, since another thread may have reset the list meanwhile.
    if (pagePlans_.size() != sourcePages_.size()) pagePlans_.assign(sourcePages_.size(), nullptr);
    plan = pagePlans_[static_cast<size_t>(source)];
  }
  if (!plan) {
    plan = serializer.PlanCopy(src, true);
    if (!Preparing()) {
      std::lock_guard<std::mutex> lock(shared_);
      if (pagePlans_.size() == sourcePages_.size()) pagePlans_[static_cast<size_t>(source)] = plan;
    }
  }
  std::unique_ptr<TqdrPage> page(
      static_cast<TqdrPage*>(serializer.CopyComponent(nullptr, src, "", "", plan.get())));
  // If the copy fails, the page is an empty report page rather than null.
  if (!page) page = std::make_unique<TqdrReportPage>();
  return page;
}

// Several builds of one record may run at once. reading_ counts them, keeps PutBackLocked from
// swapping the record out, and notes whether a build loaded it.
std::unique_ptr<TqdrPage> TqdrPreviewPages::BuildPage(int index, bool putBack) {
  core::TqdrXMLItem* item = PageItem(index);
  if (!item) return nullptr;
  {
    // The record stays loaded while it is read: no one puts it back meanwhile.
    std::lock_guard<std::mutex> lock(shared_);
    Reading& r = reading_[item];
    if (!item->Loaded()) {
      try {
        doc_->LoadItem(item);
      } catch (...) {
        // The entry is removed only if no other build holds it, as the failed load never raised
        // the count.
        if (r.builds == 0) reading_.erase(item);
        throw;
      }
      r.loadedByBuild = true;
    }
    ++r.builds;
  }
  // The destructor runs on every exit, exceptions included. The last build to finish removes the
  // entry, and with putBack it drops a record that a build had loaded.
  struct Done {
    TqdrPreviewPages& store;
    core::TqdrXMLItem* item;
    bool putBack;
    ~Done() {
      std::lock_guard<std::mutex> lock(store.shared_);
      auto it = store.reading_.find(item);
      if (--it->second.builds > 0) return;
      const bool loadedByBuild = it->second.loadedByBuild;
      store.reading_.erase(it);
      // Builds only read the record: its copy on disk still holds it.
      if (putBack && loadedByBuild) {
        try {
          store.doc_->DropItem(item);
        } catch (...) {  // the record stays in memory: nothing lost
        }
      }
    }
  } done{*this, item, putBack};

  std::unique_ptr<TqdrPage> page;
  report::TqdrXMLSerializer serializer(report_);
  const int source = PageRecordSource(item->Name);
  // A full-page record names its page class. A name that is not a creatable page class falls back
  // to TqdrReportPage.
  if (source == -2) {
    const core::ClassInfo* info = core::FindClass(item->Name);
    if (!info || !info->CanCreate() || !info->InheritsFrom(TqdrPage::StaticClass()))
      info = TqdrReportPage::StaticClass();
    page.reset(static_cast<TqdrPage*>(info->Create(nullptr)));
    std::istringstream none;
    serializer.ReadRootComponent(page.get(), none, item);
  } else {
    TqdrPage* src = source >= 0 && source < static_cast<int>(sourcePages_.size())
                        ? sourcePages_[source].get()
                        : nullptr;
    if (src) {
      page = CopyOfSourcePage(source);
    } else {
      page = std::make_unique<TqdrReportPage>();
    }
    BuildObjects(item, page.get(), serializer);
  }
  page->AlignChildren();
  return page;
}

// While preparing, pages are built uncached into uncached_, so each call frees the page the
// previous call returned.
TqdrPage* TqdrPreviewPages::PageAt(int index) {
  if (index < 0 || index >= PageCount()) return nullptr;
  if (Preparing()) {
    uncached_ = BuildPage(index);
    return uncached_.get();
  }
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->index != index) continue;
    // A hit moves to the front, and the back of the list is the page used least recently.
    cache_.splice(cache_.begin(), cache_, it);
    return cache_.front().page.get();
  }
  std::unique_ptr<TqdrPage> page = BuildPage(index);
  if (!page) return nullptr;
  cache_.push_front({index, std::move(page)});
  if (static_cast<int>(cache_.size()) > kCacheSize) {
    const int dropped = cache_.back().index;
    cache_.pop_back();
    // With the file cache on, the dropped page's record is swapped out too, unless a build is
    // reading it.
    if (report_ && report_->EngineOptions()->UseFileCache()) {
      std::lock_guard<std::mutex> lock(shared_);
      PutBackLocked(PageItem(dropped));
    }
  }
  return cache_.front().page.get();
}

// The caller owns the page. With the file cache on and no preparation running, a record that the
// build had to load is dropped again afterwards.
std::unique_ptr<TqdrPage> TqdrPreviewPages::OwnPage(int index) {
  if (index < 0 || index >= PageCount()) return nullptr;
  const bool swap = report_ && report_->EngineOptions()->UseFileCache() && !Preparing();
  return BuildPage(index, swap);
}

TqdrWorkerPage TqdrPreviewPages::WorkerPage(int index, int count, bool buildHere) {
  TqdrWorkerPage w;
  w.index = index;
  w.count = count;
  w.store = this;
  if (index < 0 || index >= PageCount()) return w;
  // Workers read the store only while nothing writes it.
  if (!buildHere && !Preparing()) w.paper = PaperOf(index);
  if (!w.paper) {
    w.page = OwnPage(index);
    w.paper = w.page.get();
  }
  return w;
}

// Gives the page built by WorkerPage, or builds one now; without a store the result is null.
std::shared_ptr<TqdrPage> TqdrWorkerPage::Take() const {
  if (page || !store) return page;
  return store->OwnPage(index);
}

// A full-page record, or one naming no known source, gives null.
const TqdrPage* TqdrPreviewPages::PaperOf(int index) const {
  core::TqdrXMLItem* item = PageItem(index);
  const int source = item ? PageRecordSource(item->Name) : -2;
  return source >= 0 && source < static_cast<int>(sourcePages_.size()) ? sourcePages_[source].get()
                                                                       : nullptr;
}

// A page copied from a source takes its size from that source without being built. Any other page
// is built, and cached, by PageAt. Both sizes are rounded to whole units, and both stay 0 for a
// bad index.
void TqdrPreviewPages::PageSizeAt(int index, int& width, int& height) {
  width = height = 0;
  core::TqdrXMLItem* item = PageItem(index);
  if (!item) return;
  const int source = PageRecordSource(item->Name);
  TqdrPage* page = nullptr;
  if (source >= 0 && source < static_cast<int>(sourcePages_.size()))
    page = sourcePages_[source].get();
  else
    page = PageAt(index);
  if (!page) return;
  width = static_cast<int>(std::lround(page->Width()));
  height = static_cast<int>(std::lround(page->Height()));
}

// ---------------------------------------------------------------------------
// Modification

void TqdrPreviewPages::InsertEmptyPage(int index) {
  // The new record has the name of the page at `index` and no objects, so it builds as a bare copy
  // of the same source page. It goes in before that page, and a bad index inserts nothing.
  core::TqdrXMLItem* at = PageItem(index);
  if (!at) return;
  ClearCache();
  auto* item = new core::TqdrXMLItem;
  item->Name = at->Name;
  Pages()->InsertItem(index, item);
}

void TqdrPreviewPages::RemovePage(int index) {
  // The last page left is never removed.
  if (PageCount() < 2) return;
  core::TqdrXMLItem* item = PageItem(index);
  if (!item) return;
  ClearCache();
  delete item;
}

void TqdrPreviewPages::WriteFullPage(TqdrPage* page, core::TqdrXMLItem* item) {
  report::TqdrXMLSerializer serializer(report_);
  std::ostringstream none;
  serializer.WriteRootComponent(page, none, true, item);
}

// The record becomes a full-page record, which is never swapped out.
void TqdrPreviewPages::ReplacePage(int index, TqdrPage* page) {
  core::TqdrXMLItem* item = PageItem(index);
  if (!item || !page) return;
  // Copy first: `page` may be a cached object that clearing the cache frees.
  core::TqdrXMLItem full;
  WriteFullPage(page, &full);
  ClearCache();
  item->SetUnloadable(false);
  item->Clear();
  item->Name = full.Name;
  item->Text = full.Text;
  while (full.Count()) item->AddItem(full.Items(0));
}

// Each page of `other` is added at the end as a full-page record, built through other's cache.
void TqdrPreviewPages::AppendPagesOf(TqdrPreviewPages& other) {
  for (int i = 0; i < other.PageCount(); ++i) {
    TqdrPage* page = other.PageAt(i);
    if (!page) continue;
    core::TqdrXMLItem* item = Pages()->Add();
    WriteFullPage(page, item);
    item->SetUnloadable(false);
  }
  ClearCache();
}

// Only a known source page that is a report page is changed; note that height comes before width.
// Plans and built pages depend on the source page, so both are dropped.
void TqdrPreviewPages::SetPageDimensions(TqdrPage* page, double height, double width) {
  const int i = SourceIndexOf(page);
  if (i < 0) return;
  auto* src = dynamic_cast<TqdrReportPage*>(sourcePages_[i].get());
  if (!src) return;
  src->SetPaperSize(256);
  src->SetPaperWidth(width / report::qr01cm);
  src->SetPaperHeight(height / report::qr01cm);
  src->UpdateDimensions();
  pagePlans_.clear();
  ClearCache();
}

// ---------------------------------------------------------------------------
// Anchors

void TqdrPreviewPages::AddAnchor(const std::string& text) {
  // The page is stored 0-based and the top is the engine's current Y, rounded, or 0 without an
  // engine.
  core::TqdrXMLItem* item = doc_->Root()->FindItem("anchors")->Add();
  item->Name = "item";
  item->SetProp("text", text);
  item->SetProp("page", std::to_string(currentPage_));
  item->SetProp("top", std::to_string(engine_ ? std::lround(engine_->CurY()) : 0));
}

int TqdrPreviewPages::GetAnchorPage(const std::string& text) const {
  int i = doc_->Root()->Find("anchors");
  if (i < 0) return 1;
  core::TqdrXMLItem* anchors = doc_->Root()->Items(i);
  // The search runs from the end, so the last anchor added with that text wins; names are compared
  // without case. The stored page "4" gives 5. No anchors or no match gives page 1.
  for (int k = anchors->Count() - 1; k >= 0; --k)
    if (core::EqualsNoCase(anchors->Items(k)->Prop("text"), text))
      return ToInt(anchors->Items(k)->Prop("page"), 0) + 1;
  return 1;
}

// ---------------------------------------------------------------------------
// Drawing

void TqdrPreviewPages::DrawPageAt(int index, QPainter& canvas, double scaleX, double scaleY,
                                  double offsetX, double offsetY, bool printing) {
  DrawPage(PageAt(index), index, PageCount(), canvas, scaleX, scaleY, offsetX, offsetY, printing);
}

void TqdrPreviewPages::DrawPage(TqdrPage* page, int index, int pageCount, QPainter& canvas,
                                double scaleX, double scaleY, double offsetX, double offsetY,
                                bool printing) {
  auto* rp = dynamic_cast<TqdrReportPage*>(page);
  if (!rp) return;
  const double savedLeft = rp->LeftMargin(), savedRight = rp->RightMargin();
  // With mirrored margins, pages at odd indices (the second, the fourth and so on) swap left and
  // right. Both are put back at the end.
  if (rp->MirrorMargins() && index % 2 == 1) {
    rp->SetLeftMargin(savedRight);
    rp->SetRightMargin(savedLeft);
  }
  canvas.save();
  // The paper clip applies only on screen, and is intersected with any clip already set.
  if (!printing) {
    const QRect paper(static_cast<int>(std::lround(offsetX)),
                      static_cast<int>(std::lround(offsetY)),
                      static_cast<int>(std::lround(rp->PaperWidth() * report::qr01cm * scaleX)),
                      static_cast<int>(std::lround(rp->PaperHeight() * report::qr01cm * scaleY)));
    canvas.setClipRect(paper, canvas.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  }
  // The background is placed at the paper's corner, before the margins are added to the offsets.
  if (report::TqdrPictureView* bg = rp->BackgroundView())
    bg->Draw(canvas, scaleX, scaleY, offsetX, offsetY);
  offsetX += rp->LeftMargin() * report::qr01cm * scaleX;
  offsetY += rp->TopMargin() * report::qr01cm * scaleY;
  const QRegion clip = canvas.hasClipping() ? canvas.clipRegion() : QRegion();
  auto* sink = dynamic_cast<report::TqdrDrawSink*>(canvas.device());  // a PDF page
  for (TqdrComponent* c : rp->AllObjects()) {
    auto* view = c->AsView();
    if (!view) continue;
    if (printing && !view->Printable()) continue;
    const report::TqdrRect r = view->GetAbsoluteBounds();
    // Each object's box is widened by 20 pixels on every side before the clip test, so shadows and
    // frames at its edge are not cut off.
    const QRect box(static_cast<int>(std::lround(r.Left * scaleX + offsetX - 20)),
                    static_cast<int>(std::lround(r.Top * scaleY + offsetY - 20)),
                    static_cast<int>(std::lround((r.Right - r.Left) * scaleX + 40)),
                    static_cast<int>(std::lround((r.Bottom - r.Top) * scaleY + 40)));
    if (!clip.isEmpty() && !clip.intersects(box)) continue;
    if (auto* memo = view->AsMemo()) memo->SetTotalPages(pageCount);
    // A device that is a draw sink, such as a PDF page, sees each object's drawing bracketed by
    // BeginObject and EndObject.
    if (sink) sink->BeginObject(canvas);
    view->Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    if (sink) sink->EndObject();
  }
  canvas.restore();
  rp->SetLeftMargin(savedLeft);
  rp->SetRightMargin(savedRight);
}

report::TqdrView* TqdrPreviewPages::HitTest(int index, double x, double y, bool click, int& cursor,
                                            double scale, double offsetX, double offsetY,
                                            int button, int shift) {
  if (Preparing()) return nullptr;
  auto* rp = dynamic_cast<TqdrReportPage*>(PageAt(index));
  if (!rp) return nullptr;
  double left = rp->LeftMargin();
  // The left margin follows the same mirroring as DrawPage, so hits line up with what was drawn.
  if (rp->MirrorMargins() && index % 2 == 1) left = rp->RightMargin();
  offsetX += left * report::qr01cm * scale;
  offsetY += rp->TopMargin() * report::qr01cm * scale;
  report::TqdrView* found = nullptr;
  const auto& all = rp->AllObjects();
  // Objects are tested from last to first, so the one drawn on top wins.
  for (auto it = all.rbegin(); it != all.rend() && !found; ++it) {
    auto* view = (*it)->AsView();
    if (!view) continue;
    const report::TqdrRect r = view->GetAbsoluteBounds();
    if (x >= r.Left * scale + offsetX && x < r.Right * scale + offsetX &&
        y >= r.Top * scale + offsetY && y < r.Bottom * scale + offsetY)
      found = view;
  }
  if (!found) return nullptr;
  cursor = found->Cursor();
  if (!found->URL().empty() && OnShowURL) OnShowURL(found->URL());
  if (click) {
    if (!found->URL().empty() && OnFollowURL) OnFollowURL(found->URL());
    bool modified = false;
    if (OnClickObject) OnClickObject(found, button, shift, modified);
    if (modified) {
      // The changed page is written back as a full record. Clearing the cache frees `rp`, so
      // nothing may use it after this.
      ReplacePage(index, rp);
      return nullptr;  // the page object was freed with the cache
    }
  } else if (OnMouseOverObject) {
    OnMouseOverObject(found, cursor);
  }
  return found;
}

// ---------------------------------------------------------------------------
// Files

void TqdrPreviewPages::RefreshSaveElements() {
  core::TqdrXMLItem* root = doc_->Root();
  root->Name = "preparedreport";
  core::TqdrXMLItem* rep = root->FindItem("report");
  rep->Clear();
  core::TqdrXMLItem* r = rep->Add();
  r->Name = "TqdrReport";
  if (report_) {
    r->SetProp("DotMatrixReport", report_->DotMatrixReport() ? "1" : "0");
    r->SetProp("PreviewOptions.OutlineVisible",
               report_->PreviewOptions()->OutlineVisible() ? "1" : "0");
    r->SetProp("PreviewOptions.OutlineWidth",
               std::to_string(report_->PreviewOptions()->OutlineWidth()));
  }
  // The source pages are written whole for saving. SaveToStream empties them again afterwards.
  core::TqdrXMLItem* sp = root->FindItem("sourcepages");
  sp->Clear();
  for (auto& page : sourcePages_) WriteFullPage(page.get(), sp->Add());
  core::TqdrXMLItem* dict = root->FindItem("dictionary");
  dict->Clear();
  // Each dictionary entry keeps only its short name and full name; ReadLoadedElements finds the
  // source again from the full name.
  for (const auto& [shortName, entry] : dictionary_.Entries()) {
    core::TqdrXMLItem* item = dict->Add();
    item->Name = shortName;
    item->SetProp("name", entry.fullName);
  }
}

void TqdrPreviewPages::SaveToStream(std::ostream& stream) {
  RefreshSaveElements();
  doc_->AutoIndent = false;
  doc_->SaveToStream(stream);
  // The copies are rebuilt from the live objects on the next save.
  doc_->Root()->FindItem("sourcepages")->Clear();
}

void TqdrPreviewPages::ReadLoadedElements() {
  core::TqdrXMLItem* root = doc_->Root();
  report::TqdrXMLSerializer serializer(report_);
  if (int i = root->Find("report"); i >= 0 && report_) {
    core::TqdrXMLItem* rep = root->Items(i);
    EnsureLoaded(rep);
    if (rep->Count()) {
      core::TqdrXMLItem* r = rep->Items(0);
      report_->SetDotMatrixReport(r->Prop("DotMatrixReport") == "1");
      report_->PreviewOptions()->SetOutlineVisible(r->Prop("PreviewOptions.OutlineVisible") == "1");
      report_->PreviewOptions()->SetOutlineWidth(
          ToInt(r->Prop("PreviewOptions.OutlineWidth"), report_->PreviewOptions()->OutlineWidth()));
    }
  }
  if (int i = root->Find("sourcepages"); i >= 0) {
    core::TqdrXMLItem* sp = root->Items(i);
    EnsureLoaded(sp);
    for (int k = 0; k < sp->Count(); ++k) {
      // Only TqdrDMPPage keeps its own class. Every other source page is read as a TqdrReportPage.
      const core::ClassInfo* info = core::FindClass(sp->Items(k)->Name);
      if (!info || !info->CanCreate() || !core::EqualsNoCase(sp->Items(k)->Name, "TqdrDMPPage"))
        info = TqdrReportPage::StaticClass();
      std::unique_ptr<TqdrPage> page(static_cast<TqdrPage*>(info->Create(nullptr)));
      std::istringstream none;
      serializer.ReadRootComponent(page.get(), none, sp->Items(k));
      sourcePages_.push_back(std::move(page));
      // Loaded source pages have no template, but the lists must stay the same length.
      templatePages_.push_back(nullptr);
    }
    sp->Clear();
  }
  if (int i = root->Find("dictionary"); i >= 0) {
    core::TqdrXMLItem* dict = root->Items(i);
    EnsureLoaded(dict);
    for (int k = 0; k < dict->Count(); ++k) {
      core::TqdrXMLItem* item = dict->Items(k);
      const std::string& text = item->Text;
      std::string fullName;
      // The text must be exactly name="…", for example name="Page0.Memo1", which gives source page
      // 0 and object Memo1. Any other text leaves the full name empty and the entry without a
      // source.
      if (text.size() >= 7 && text.compare(0, 6, "name=\"") == 0 && text.back() == '"' &&
          text.find('"', 6) == text.size() - 1)
        fullName = core::XmlUnescape(std::string_view(text).substr(6, text.size() - 7));
      TqdrComponent* source = nullptr;
      const size_t dot = fullName.find('.');
      if (fullName.size() > 4 && fullName.compare(0, 4, "Page") == 0 && dot != std::string::npos) {
        const int n = ToInt(fullName.substr(4, dot - 4), -1);
        const std::string objName = fullName.substr(dot + 1);
        if (n >= 0 && n < static_cast<int>(sourcePages_.size()))
          for (TqdrComponent* c : sourcePages_[n]->AllObjects())
            if (core::EqualsNoCase(c->Name(), objName)) {
              source = c;
              break;
            }
      }
      StoreSerialized(dictionary_.Add(item->Name, fullName, source));
      if (source) sourceNames_[source] = item->Name;
    }
  }
}

void TqdrPreviewPages::LoadFromStream(std::istream& stream, bool allowPartialLoading) {
  // The store is emptied before reading, and again on any failure before the error is passed on,
  // so a failed load leaves an empty store.
  ClearAll();
  try {
    doc_->LoadFromStream(stream, allowPartialLoading);
    if (!core::EqualsNoCase(doc_->Root()->Name, "preparedreport"))
      throw core::Error("Invalid file format");
    ReadLoadedElements();
    // The file's ld="0" marks are gone after a full read: from the third on,
    // records made from source pages may be swapped again; full pages may not.
    for (int i = 2; i < PageCount(); ++i)
      if (core::TqdrXMLItem* item = PageItem(i);
          item->Loaded() && PageRecordSource(item->Name) != -2)
        item->SetUnloadable(true);
  } catch (...) {
    ClearAll();
    throw;
  }
  // New pages are added after the last one loaded.
  currentPage_ = PageCount() - 1;
}

void TqdrPreviewPages::SaveToFile(const std::string& fileName) {
  core::WriteFileAtomically(fileName, [this](std::ostream& out) { SaveToStream(out); });
}

bool TqdrPreviewPages::LoadFromFile(const std::string& fileName, bool mustExist) {
  std::error_code error;
  // A missing file is a plain false only when it need not exist. An error while checking counts as
  // missing.
  if (!mustExist && !std::filesystem::exists(fileName, error)) return false;
  // The file is checked against the size limit before it is opened.
  core::CheckInputFile(fileName, core::kMaxPreparedFileBytes, "Prepared report");
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    if (mustExist) throw core::Error("Cannot open file \"" + fileName + "\"");
    return false;
  }
  LoadFromStream(in, false);
  return true;
}

}  // namespace engine
