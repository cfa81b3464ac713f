// Dataset items, variables and styles.
#include "report/collections.h"

#include <functional>

#include "core/text_util.h"
#include "report/component.h"
#include "report/dataset.h"
#include "report/frame.h"
#include "report/report.h"

namespace report {

namespace {

// Holds an item's dataset reference; when the dataset is freed the item is removed.
class DatasetLink : public TqdrComponent {
 public:
  DatasetLink() : TqdrComponent(nullptr) {}
  std::function<void()> onRemoved;

 protected:
  // The dataset is compared before the base call, because TqdrComponent::Notification clears
  // dataSet_ and DataSet() would then be null. The callback is copied first: it deletes the item
  // that owns this link, which destroys the stored onRemoved, so the copy keeps the lambda's
  // captures alive while it runs.
  void Notification(TqdrComponent* removed) override {
    const bool mine = removed == DataSet();
    TqdrComponent::Notification(removed);
    if (mine && onRemoved) {
      std::function<void()> remove = onRemoved;
      remove();  // frees this link: nothing may touch it afterwards
    }
  }
};

}  // namespace

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrDatasetItem::StaticClass() {
  using I = TqdrDatasetItem;
  // A function-local static, so the class description is built once on first use and shared by
  // every later call.
  static const core::ClassInfo* info =
      core::ClassBuilder<I>("TqdrDatasetItem", nullptr)
          .Factory([](core::TObject*) -> core::TObject* { return new TqdrDatasetItem; })
          .Reference<&I::DataSet, &I::SetDataSet>("DataSet", TqdrDataSet::StaticClass())
          .String<&I::DataSetName, &I::SetDataSetName>("DataSetName")
          .Done();
  return info;
}

TqdrDatasetItem::~TqdrDatasetItem() = default;

TqdrReport* TqdrDatasetItem::Report() const {
  // collection_ is set only when TqdrCollection::AddItem or InsertItem creates the item. An item
  // in any other collection, or in none, has no report.
  auto* list = dynamic_cast<TqdrReportDatasets*>(collection_);
  return list ? list->Report() : nullptr;
}

TqdrDataSet* TqdrDatasetItem::DataSet() const {
  // The link is created lazily by the setters. An item never given a dataset or a name reads as
  // unbound with an empty name.
  return link_ ? link_->DataSet() : nullptr;
}

std::string TqdrDatasetItem::DataSetName() const {
  return link_ ? link_->DataSetName() : "";
}

// The remover captures the item and the collection_ it has when the link is first made. It finds
// the item by pointer identity and deletes that index, which destroys the item together with its
// link.
static DatasetLink* EnsureLink(std::unique_ptr<TqdrComponent>& link, TqdrDatasetItem* item,
                               core::TCollection* collection) {
  if (!link) {
    auto l = std::make_unique<DatasetLink>();
    l->onRemoved = [item, collection] {
      auto* list = dynamic_cast<TqdrReportDatasets*>(collection);
      if (!list) return;
      for (int i = 0; i < list->Count(); ++i)
        if (list->Items(i) == item) {
          list->Delete(i);
          return;
        }
    };
    link = std::move(l);
  }
  return static_cast<DatasetLink*>(link.get());
}

void TqdrDatasetItem::SetDataSet(TqdrDataSet* ds) {
  EnsureLink(link_, this, collection_)->SetDataSet(ds);
  NamesChanged();
}

void TqdrDatasetItem::SetDataSetName(const std::string& name) {
  DatasetLink* link = EnsureLink(link_, this, collection_);
  // The lookup is made here with the item's Report(). The link has no parent, so a lookup of its
  // own would have no report to search. The name is stored first; the binding changes only when a
  // different dataset is found, so an unknown name keeps any current binding.
  TqdrDataSet* ds = FindDataSetByName(link->DataSet(), name, Report());
  link->SetDataSetName(name);
  if (ds && ds != link->DataSet()) link->SetDataSet(ds);
  NamesChanged();
}

void TqdrDatasetItem::Assign(const TqdrPersistent* source) {
  auto* s = dynamic_cast<const TqdrDatasetItem*>(source);
  if (!s || s == this) return;
  // A bound dataset is shared directly. Otherwise only the name is copied, and it binds if this
  // item's report has a dataset of that name.
  if (s->DataSet())
    SetDataSet(s->DataSet());
  else
    SetDataSetName(s->DataSetName());
}

void TqdrReportDatasets::InitializeAll() {
  // Items without a bound dataset are skipped. SetServedReport comes before Initialize, so each
  // dataset knows its report when it starts.
  for (int i = 0; i < Count(); ++i) {
    if (TqdrDataSet* ds = Items(i)->DataSet()) {
      ds->SetServedReport(report_);
      ds->Initialize();
    }
  }
}

void TqdrReportDatasets::FinalizeAll() {
  for (int i = 0; i < Count(); ++i)
    if (TqdrDataSet* ds = Items(i)->DataSet()) ds->Finalize();
}

void TqdrReportDatasets::AddDataSet(TqdrDataSet* ds) {
  // A null dataset, or one that already has an item, is ignored, which keeps at most one item per
  // dataset.
  if (!ds || Find(ds)) return;
  AddItem()->SetDataSet(ds);
}

TqdrDatasetItem* TqdrReportDatasets::Find(const TqdrDataSet* ds) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->DataSet() == ds) return Items(i);
  return nullptr;
}

TqdrDatasetItem* TqdrReportDatasets::Find(const std::string& userName) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->DataSet() && core::EqualsNoCase(Items(i)->DataSet()->UserName(), userName))
      return Items(i);
  return nullptr;
}

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrVariable::StaticClass() {
  using V = TqdrVariable;
  static const core::ClassInfo* info =
      core::ClassBuilder<V>("TqdrVariable", nullptr)
          .Factory([](core::TObject*) -> core::TObject* { return new TqdrVariable; })
          .String<&V::Name, &V::SetName>("Name")
          .VariantProp<&V::Value, &V::SetValue>("Value")
          .Done();
  return info;
}

void TqdrVariable::Assign(const TqdrPersistent* source) {
  auto* s = dynamic_cast<const TqdrVariable*>(source);
  if (!s || s == this) return;
  // SetName is used so that NamesChanged runs; the value is copied without it.
  SetName(s->name_);
  value_ = s->value_;
}

int TqdrVariables::IndexOf(const std::string& name) const {
  // Returns the first case-insensitive match, so of two names differing only in case the earlier
  // one is found.
  for (int i = 0; i < Count(); ++i)
    if (core::EqualsNoCase(Items(i)->Name(), name)) return i;
  return -1;
}

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrStyleItem::StaticClass() {
  using S = TqdrStyleItem;
  static const core::ClassInfo* info =
      core::ClassBuilder<S>("TqdrStyleItem", nullptr)
          .Factory([](core::TObject*) -> core::TObject* { return new TqdrStyleItem; })
          .String<&S::Name, &S::SetName>("Name")
          .Integer<&S::Color, &S::SetColor>("Color")
          .Object<&S::Font, &S::SetFont>("Font", TqdrFont::StaticClass())
          .Object<&S::Frame, &S::SetFrame>("Frame", TqdrFrame::StaticClass())
          .Done();
  return info;
}

// Font and frame exist for the item's whole life. The setters and Assign copy into them and never
// replace the objects, so pointers handed out by Font() and Frame() stay valid.
TqdrStyleItem::TqdrStyleItem()
    : font_(std::make_unique<TqdrFont>()), frame_(std::make_unique<TqdrFrame>()) {}

TqdrStyleItem::~TqdrStyleItem() = default;

void TqdrStyleItem::SetFont(TqdrFont* f) {
  font_->Assign(f);
}
void TqdrStyleItem::SetFrame(TqdrFrame* f) {
  frame_->Assign(f);
}

void TqdrStyleItem::Assign(const TqdrPersistent* source) {
  auto* s = dynamic_cast<const TqdrStyleItem*>(source);
  if (!s || s == this) return;
  // Name and colour are copied straight into the fields, without the setters.
  name_ = s->name_;
  color_ = s->color_;
  font_->Assign(s->font_.get());
  frame_->Assign(s->frame_.get());
}

TqdrStyleItem* TqdrStyles::Find(const std::string& name) const {
  // Linear and case-insensitive; the first match wins.
  for (int i = 0; i < Count(); ++i)
    if (core::EqualsNoCase(Items(i)->Name(), name)) return Items(i);
  return nullptr;
}

}  // namespace report
