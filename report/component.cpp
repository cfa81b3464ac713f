// Component tree operations shared by every report component.
#include "report/component.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <sstream>

#include "core/error.h"
#include "core/text_util.h"
#include "report/dataset.h"
#include "report/page.h"
#include "report/prop_stream.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/serializer.h"
#include "report/view.h"

namespace report {

namespace {

// ASCII letters and underscore may start the name, and digits may follow. For example, "Memo1" and
// "_x" pass, while "1Memo" and "My Memo" fail.
bool IsValidIdent(std::string_view s) {
  if (s.empty()) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!alpha(s[0])) return false;
  for (char c : s)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

}  // namespace

const core::ClassInfo* TqdrComponent::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TqdrComponent>("TqdrComponent", nullptr)
          // Written first by the element writer itself, never through the property list.
          .String<&TqdrComponent::Name, &TqdrComponent::SetName>("Name")
          .Stored([](const core::TObject*) { return false; })
          .Integer<&TqdrComponent::Tag, &TqdrComponent::SetTag>("Tag")
          .Default(0)
          .Done();
  return info;
}

// The font hook is installed before SetParent. SetParent calls SetParentFont, which may copy the
// parent's font and so fire FontChanged.
TqdrComponent::TqdrComponent(TqdrComponent* owner) : font_(std::make_unique<TqdrFont>()) {
  font_->OnChange = [this] { FontChanged(); };
  if (owner) SetParent(owner);
}

namespace {
// Objects of pages built on worker threads observe the report's datasets:
// every change of a free-notification link takes this lock.
std::mutex& LinkLock() {
  static std::mutex* lock = new std::mutex;  // used by objects freed at exit
  return *lock;
}
}  // namespace

TqdrComponent::~TqdrComponent() {
  destroying_ = true;
  // The object is taken out of the parent's child list first, so the parent never keeps a pointer
  // to it while the rest of destruction runs.
  if (parent_) {
    auto& siblings = parent_->objects_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
  }
  // Each child's destructor erases it from objects_, so Clear's loop ends once every child is
  // freed.
  TqdrComponent::Clear();
  // Only this object's own thread links it, so most go without the lock.
  std::vector<TqdrComponent*> observers;
  // The lock is taken only when some link exists, which is the uncommon case.
  if (!observed_.empty() || !observers_.empty()) {
    std::lock_guard<std::mutex> lock(LinkLock());
    for (TqdrComponent* target : observed_) {
      auto& list = target->observers_;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    observed_.clear();
    // The observer list is moved out under the lock, and both directions of every link are
    // dropped. The notifications at the next step then run after the lock is released. This lets
    // an observer's Notification take the non-recursive lock again, for example by freeing
    // objects, without deadlocking.
    observers = std::move(observers_);
    for (TqdrComponent* o : observers) {
      auto& list = o->observed_;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
  }
  // Each observer hears once. A handler may delete that observer, as the dataset link does; the
  // list is already detached by then.
  for (TqdrComponent* o : observers) o->Notification(this);
  // Cleared so that nothing touching font_ during member destruction can call FontChanged on this
  // half-destroyed object.
  font_->OnChange = nullptr;
}

void TqdrComponent::FreeNotification(TqdrComponent* observer) {
  // Null and self are ignored, and a repeated request adds nothing. Both sides record the link, so
  // whichever is freed first can unhook the other.
  if (!observer || observer == this) return;
  std::lock_guard<std::mutex> lock(LinkLock());
  if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) return;
  observers_.push_back(observer);
  observer->observed_.push_back(this);
}

void TqdrComponent::RemoveFreeNotification(TqdrComponent* observer) {
  std::lock_guard<std::mutex> lock(LinkLock());
  auto it = std::find(observers_.begin(), observers_.end(), observer);
  // Removing an observer that was never added does nothing.
  if (it == observers_.end()) return;
  observers_.erase(it);
  auto& list = observer->observed_;
  auto jt = std::find(list.begin(), list.end(), this);
  if (jt != list.end()) list.erase(jt);
}

void TqdrComponent::Notification(TqdrComponent* removed) {
  // The base only drops a dataset that is freed. dataSetName_ stays, so DataSetName() still
  // reports the stored name afterwards.
  if (removed == dataSet_) dataSet_ = nullptr;
}

void TqdrComponent::SetName(const std::string& name) {
  // Setting the same name does nothing, and an empty name skips both checks. The duplicate test
  // covers the whole report and ignores case, so "memo1" clashes with "Memo1".
  if (name == name_) return;
  if (!name.empty()) {
    if (TqdrReport* report = Report()) {
      TqdrComponent* other = report->FindObject(name);
      if (other && other != this) throw core::Error(Resources().Lookup("prDupl"));
    }
    if (!IsValidIdent(name)) throw core::Error("'" + name + "' is not a valid component name");
  }
  name_ = name;
}

void TqdrComponent::SetLeft(double v) {
  // Restrictions bind only in design mode; at run time every move and resize applies.
  if (designing_ && (restrictions_ & restriction::rfDontMove)) return;
  left_ = v;
}

void TqdrComponent::SetTop(double v) {
  if (designing_ && (restrictions_ & restriction::rfDontMove)) return;
  top_ = v;
}

void TqdrComponent::SetWidth(double v) {
  if (designing_ && (restrictions_ & restriction::rfDontSize)) return;
  width_ = v;
}

void TqdrComponent::SetHeight(double v) {
  if (designing_ && (restrictions_ & restriction::rfDontSize)) return;
  height_ = v;
}

void TqdrComponent::SetBounds(double left, double top, double width, double height) {
  // Each value goes through its own setter. A design-time component with only rfDontMove therefore
  // still takes the new size.
  SetLeft(left);
  SetTop(top);
  SetWidth(width);
  SetHeight(height);
}

namespace {
// Every drawn view asks for its position: a failing dynamic_cast costs more
// than the whole sum, so only pages are tested for the dialog page.
bool IsDialogPage(const TqdrComponent* c) {
  // The cheap AsPage test comes first, so the dynamic_cast runs only for pages.
  return c->AsPage() && dynamic_cast<const TqdrDialogPage*>(c);
}
}  // namespace

double TqdrComponent::AbsLeft() const {
  double sum = left_;
  // Adds each ancestor's offset up to and including the first dialog page, but not that page's
  // parents. For example, a control at 10 on a dialog page at 5 gives 15, whatever the report's
  // own left is.
  for (const TqdrComponent* c = this; c->parent_ && !IsDialogPage(c); c = c->parent_)
    sum += c->parent_->left_;
  return sum;
}

double TqdrComponent::AbsTop() const {
  double sum = top_;
  for (const TqdrComponent* c = this; c->parent_ && !IsDialogPage(c); c = c->parent_)
    sum += c->parent_->top_;
  return sum;
}

void TqdrComponent::SetFont(TqdrFont* font) {
  // A null font is ignored. Otherwise the contents are copied, and the OnChange hook then turns
  // parentFont_ off.
  if (font) font_->Assign(font);
}

void TqdrComponent::SetParentFont(bool v) {
  // Copying the parent's font runs FontChanged, which also passes it on to the children.
  if (v && parent_) font_->Assign(parent_->font_.get());
  // The flag is set after the copy, because the copy's FontChanged clears it.
  parentFont_ = v;
}

void TqdrComponent::FontChanged() {
  // Any font change, including one inherited from the parent, clears the flag; SetParentFont sets
  // it again afterwards. Children still following this font re-copy it, and the change cascades
  // down the tree.
  parentFont_ = false;
  for (TqdrComponent* child : objects_)
    if (child->parentFont_) child->SetParentFont(true);
}

void TqdrComponent::SetParent(TqdrComponent* parent) {
  // Reparenting to the current parent or to itself does nothing.
  if (parent == parent_ || parent == this) return;
  if (parent_) {
    auto& siblings = parent_->objects_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) {
    parent_->objects_.push_back(this);
    // The parent's font is taken again when the object follows its parent's font.
    SetParentFont(parentFont_);
  }
}

void TqdrComponent::RestoreObjectOrder(const std::vector<TqdrComponent*>& order) {
  // The order is applied only when it holds exactly the current children, as the same pointers the
  // same number of times; any other list is ignored.
  std::vector<TqdrComponent*> a = objects_, b = order;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  if (a == b) objects_ = order;
}

void TqdrComponent::CollectAll(std::vector<TqdrComponent*>& out) const {
  for (TqdrComponent* child : objects_) {
    out.push_back(child);
    child->CollectAll(out);
  }
}

const std::vector<TqdrComponent*>& TqdrComponent::AllObjects() const {
  // The result is a member buffer rebuilt on every call, so the reference is valid only until the
  // next call.
  allObjects_.clear();
  CollectAll(allObjects_);
  return allObjects_;
}

void TqdrComponent::Clear() {
  while (!objects_.empty()) delete objects_.front();
}

namespace {
// How a script names the object: its name, "Report" for an unnamed report.
std::string ScriptName(const TqdrComponent& c) {
  // An unnamed object is named by its class, or as "Report" when it is a report.
  if (!c.Name().empty()) return c.Name();
  return c.AsReport() ? "Report" : std::string(c.ClassName());
}
}  // namespace

std::string TqdrComponent::WhyNotFreeable() const {
  const TqdrReport* r = Report();
  // An empty string means the object may be freed.
  if (!r || !r->Running()) return {};
  return "Cannot free " + ScriptName(*this) + ": it belongs to the running report";
}

void TqdrComponent::CheckNotRunning(const char* action) const {
  const TqdrReport* r = Report();
  if (r && r->Running())
    throw core::Error(std::string("Cannot ") + action + " " + ScriptName(*this) +
                      " while the report runs");
}

TqdrPage* TqdrComponent::Page() const {
  for (const TqdrComponent* c = this; c; c = c->parent_)
    if (TqdrPage* p = c->AsPage()) return p;
  return nullptr;
}

TqdrReport* TqdrComponent::Report() const {
  for (const TqdrComponent* c = this; c; c = c->parent_)
    if (TqdrReport* r = c->AsReport()) return r;
  return nullptr;
}

namespace {
TqdrComponent* FindIn(const TqdrComponent* root, std::string_view name) {
  for (TqdrComponent* child : root->Objects()) {
    if (core::EqualsNoCase(child->Name(), name)) return child;
    if (TqdrComponent* found = FindIn(child, name)) return found;
  }
  return nullptr;
}
}  // namespace

TqdrComponent* TqdrComponent::FindObject(std::string_view name) const {
  // Depth first, each child before its children: the order of AllObjects.
  const TqdrComponent* root = Report();
  if (!root) root = this;
  return FindIn(root, name);
}

void TqdrComponent::CreateUniqueName() {
  const TqdrComponent* root = Report();
  // With no report, the parent's subtree is searched. With neither, no names are taken and the
  // result is BaseName followed by "1".
  if (!root) root = parent_;
  std::set<std::string, bool (*)(const std::string&, const std::string&)> names(
      [](const std::string& a, const std::string& b) { return core::CompareNoCase(a, b) < 0; });
  if (root)
    for (TqdrComponent* c : root->AllObjects()) names.insert(c->Name());
  std::string base = BaseName();
  // Counts up from 1 until the name is free, ignoring case. For example, with Memo1 and memo2
  // taken the result is Memo3. name_ is written directly, bypassing SetName's checks.
  for (int i = 1;; ++i) {
    std::string candidate = base + std::to_string(i);
    if (!names.count(candidate)) {
      name_ = candidate;
      return;
    }
  }
}

std::string TqdrComponent::BaseName() const {
  if (dynamic_cast<const TqdrReportPage*>(this)) return "Page";
  std::string name(ClassName());
  if (dynamic_cast<const TqdrDialogControl*>(this)) {
    size_t control = name.find("Control");
    if (control != std::string::npos) name.erase(control, 7);
  }
  // For example, a hypothetical "TqdrXyzView" gives "Xyz". Only the first "View", and for dialog
  // controls the first "Control", is removed.
  if (core::StartsWithNoCase(name, "Tqdr")) name.erase(0, 4);
  size_t at = name.find("View");
  if (at != std::string::npos) name.erase(at, 4);
  return name;
}

std::string TqdrComponent::GetDescription() const {
  return std::string(ClassName());
}

void TqdrComponent::AlignChildren() {
  // Views aligned to a side take their place from the others in order of
  // their left edges; without any (most bands of built pages) there is no order to make.
  auto sideAligned = [](const TqdrView* v) {
    const TqdrAlign a = v->Align();
    return a == TqdrAlign::baLeft || a == TqdrAlign::baRight || a == TqdrAlign::baWidth;
  };
  bool anySideAligned = false;
  for (TqdrComponent* c : objects_)
    if (const TqdrView* v = c->AsView(); v && sideAligned(v)) {
      anySideAligned = true;
      break;
    }
  std::vector<std::pair<std::string, TqdrView*>> list;
  for (TqdrComponent* c : objects_) {
    // With no side-aligned child the list stays empty and both passes below do nothing.
    TqdrView* v = anySideAligned ? c->AsView() : nullptr;
    if (!v) continue;
    char key[64];
    // The fixed-width text key makes string order follow numeric order for non-negative lefts. For
    // example, 12.5 gives "1    12.50", which sorts before 100 as "1   100.00". Every negative
    // left has the prefix 0, so it sorts before all non-negative ones.
    if (v->Left() >= 0)
      std::snprintf(key, sizeof key, "1%9.2f", v->Left());
    else
      std::snprintf(key, sizeof key, "0%9.2f", -v->Left());
    list.emplace_back(key, v);
  }
  // The sort is stable, so views with equal lefts keep their child order.
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Vertical overlap, with a 1e-4 tolerance so that views whose edges only touch do not count.
  auto overlaps = [](const TqdrView* a, const TqdrView* b) {
    return !(b->AbsTop() >= a->AbsTop() + a->Height() - 1e-4 ||
             a->AbsTop() >= b->AbsTop() + b->Height() - 1e-4);
  };
  const int n = static_cast<int>(list.size());
  // Left pass: each baLeft or baWidth view moves just right of the nearest earlier view that
  // overlaps it vertically, or to 0 when none does. A baWidth view ignores earlier views lying to
  // its right. For example, a preceding overlapping view at 0 with width 30 puts it at 30.
  for (int i = 0; i < n; ++i) {
    TqdrView* v = list[static_cast<size_t>(i)].second;
    if (v->Align() != TqdrAlign::baLeft && v->Align() != TqdrAlign::baWidth) continue;
    TqdrView* found = nullptr;
    for (int j = i - 1; j >= 0; --j) {
      TqdrView* c = list[static_cast<size_t>(j)].second;
      if (v->Align() == TqdrAlign::baWidth && c->Left() > v->Left()) continue;
      if (overlaps(v, c)) {
        found = c;
        break;
      }
    }
    v->SetLeft(found ? found->Left() + found->Width() : 0);
  }
  // Right pass, from the right end. A baRight view moves so its right edge meets the next
  // overlapping view or the parent's Width(); a baWidth view stretches to that edge instead. For
  // example, with width 200 and nothing to the right, a baRight view of width 50 gets left 150.
  for (int i = n - 1; i >= 0; --i) {
    TqdrView* v = list[static_cast<size_t>(i)].second;
    if (v->Align() != TqdrAlign::baRight && v->Align() != TqdrAlign::baWidth) continue;
    TqdrView* found = nullptr;
    for (int j = i + 1; j < n; ++j) {
      TqdrView* c = list[static_cast<size_t>(j)].second;
      if (v->Align() == TqdrAlign::baWidth && c->Left() + c->Width() < v->Left() + v->Width())
        continue;
      if (overlaps(v, c)) {
        found = c;
        break;
      }
    }
    double x = found ? found->Left() : Width();
    if (v->Align() == TqdrAlign::baRight)
      v->SetLeft(x - v->Width());
    else
      v->SetWidth(x - v->Left());
  }
  // Centre, bottom and client alignment need no ordering and are applied after both passes.
  for (TqdrComponent* c : objects_) {
    TqdrView* v = c->AsView();
    if (!v) continue;
    switch (v->Align()) {
      case TqdrAlign::baCenter:
        v->SetLeft((Width() - v->Width()) / 2);
        break;
      case TqdrAlign::baBottom:
        v->SetTop(Height() - v->Height());
        break;
      case TqdrAlign::baClient:
        v->SetBounds(0, 0, Width(), Height());
        break;
      case TqdrAlign::baNone:
      case TqdrAlign::baLeft:
      case TqdrAlign::baRight:
      case TqdrAlign::baWidth:
        break;
    }
  }
}

void TqdrComponent::Assign(const TqdrPersistent* source) {
  auto* c = dynamic_cast<const TqdrComponent*>(source);
  if (!c || c == this) return;
  // The copy is made through a save and reload of the source without its children, with default
  // values written so that every property is overwritten.
  std::stringstream stream;
  const_cast<TqdrComponent*>(c)->SaveToStream(stream, false, true);
  stream.seekg(0);
  LoadFromStream(stream);
}

void TqdrComponent::AssignAll(const TqdrComponent* source) {
  if (!source || source == this) return;
  std::stringstream stream;
  const_cast<TqdrComponent*>(source)->SaveToStream(stream, true, true);
  stream.seekg(0);
  LoadFromStream(stream);
}

void TqdrComponent::LoadFromStream(std::istream& stream) {
  // Children are deleted before the read. The name is emptied during the read and restored
  // afterwards, so the object keeps its own name whatever the stream holds.
  const std::string savedName = name_;
  name_.clear();
  Clear();
  TqdrReport* report = Report();
  TqdrXMLSerializer serializer(report);
  // The active serializer is swapped in and restored on both the success and the failure path,
  // which lets a load run inside another load.
  TqdrXMLSerializer* previous = report ? report->ActiveSerializer() : nullptr;
  if (report) report->SetActiveSerializer(&serializer);
  // One library-wide lock for loads of reports whose thread-safe switch is on.
  static std::mutex loadLock;
  std::unique_lock<std::mutex> guard(loadLock, std::defer_lock);
  // A single static lock is shared by every load, taken only when the report asks for thread
  // safety.
  if (report && report->EngineOptions()->UseThreadSafe()) guard.lock();
  try {
    serializer.ReadRootComponent(this, stream);
  } catch (...) {
    // Errors collected before the failure are still passed to the report before the exception
    // propagates.
    if (report) {
      report->AddErrors(serializer.Errors());
      report->SetActiveSerializer(previous);
    }
    name_ = savedName;
    throw;
  }
  if (report) {
    report->AddErrors(serializer.Errors());
    report->SetActiveSerializer(previous);
  }
  name_ = savedName;
}

void TqdrComponent::SaveToStream(std::ostream& stream, bool saveChildren, bool saveDefaultValues) {
  TqdrXMLSerializer serializer(Report());
  // When false, properties equal to their defaults may be left out of the output.
  serializer.SaveDefaultValues = saveDefaultValues;
  serializer.WriteRootComponent(this, stream, saveChildren);
}

std::string TqdrComponent::Diff(const TqdrComponent* base) const {
  return TqdrXMLSerializer(Report()).Diff(this, base);
}

void TqdrComponent::SetDataSet(TqdrDataSet* ds) {
  SetReference(dataSet_, ds);
  // The name is snapshot on every change, so DataSetName() still answers after the dataset is
  // freed.
  dataSetName_ = ds ? ds->UserName() : std::string();
}

std::string TqdrComponent::DataSetName() const {
  return dataSet_ ? dataSet_->UserName() : dataSetName_;
}

void TqdrComponent::SetDataSetName(const std::string& name) {
  dataSetName_ = name;
  // The name is kept even when no dataset of that name is found.
  SetReference(dataSet_, FindDataSetByName(dataSet_, name, Report()));
}

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrReportComponent::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TqdrReportComponent>("TqdrReportComponent", TqdrComponent::StaticClass())
          .String<&TqdrReportComponent::Description, &TqdrReportComponent::SetDescription>(
              "Description")
          .Done();
  return info;
}

// The base draws nothing.
void TqdrReportComponent::Draw(QPainter&, double, double, double, double) {}

void TqdrReportComponent::BeforePrint() {
  // The design bounds saved here are put back by AfterPrint, so layout changes made while printing
  // do not persist.
  savedLeft_ = Left();
  savedTop_ = Top();
  savedWidth_ = Width();
  savedHeight_ = Height();
}

void TqdrReportComponent::AfterPrint() {
  SetLeft(savedLeft_);
  SetTop(savedTop_);
  SetWidth(savedWidth_);
  SetHeight(savedHeight_);
}

TqdrRect TqdrReportComponent::GetAbsoluteBounds() const {
  return {AbsLeft(), AbsTop(), AbsLeft() + Width(), AbsTop() + Height()};
}

const core::ClassInfo* TqdrDialogComponent::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TqdrDialogComponent>("TqdrDialogComponent",
                                              TqdrReportComponent::StaticClass())
          .Done();
  return info;
}

bool TqdrDialogComponent::ReadStoredEntry(const std::string& name, TqdrPropReader& reader,
                                          TqdrXMLSerializer& serializer) {
  // Entries named pLeft and pTop, in any case, are read as integers. All other entries go to the
  // base reader.
  if (core::EqualsNoCase(name, "pLeft")) {
    SetLeft(static_cast<double>(reader.ReadInteger()));
    return true;
  }
  if (core::EqualsNoCase(name, "pTop")) {
    SetTop(static_cast<double>(reader.ReadInteger()));
    return true;
  }
  return TqdrReportComponent::ReadStoredEntry(name, reader, serializer);
}

const core::ClassInfo* TqdrDialogControl::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TqdrDialogControl>("TqdrDialogControl", TqdrReportComponent::StaticClass())
          .Done();
  return info;
}

}  // namespace report
