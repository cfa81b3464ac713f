// Outline tree over the prepared pages document.
#include "engine/outline.h"

#include <functional>

#include "core/xml_document.h"
#include "engine/preview_pages.h"

namespace engine {

int IntProp(const core::TqdrXMLItem* item, const char* name) {
  try {
    // std::stoi throws both on text that is not a number and on values out of int range. Both
    // cases, and a missing attribute, give 0.
    return std::stoi(item->Prop(name));
  } catch (...) {
    return 0;
  }
}

core::TqdrXMLItem* TqdrOutline::Current() const {
  // The store's outline element is looked up on first use and after Reset, so the outline follows
  // a replaced tree.
  if (!current_) current_ = pages_->OutlineItem();
  return current_;
}

void TqdrOutline::AddItem(const std::string& text, int top) {
  core::TqdrXMLItem* item = Current()->Add();
  item->Name = "item";
  item->SetProp("text", text);
  // The page stored is the store's current page at the moment of adding.
  item->SetProp("page", std::to_string(pages_->CurrentPage()));
  item->SetProp("top", std::to_string(top));
  current_ = item;
}

void TqdrOutline::LevelRoot() {
  current_ = pages_->OutlineItem();
}

void TqdrOutline::LevelUp() {
  core::TqdrXMLItem* cur = Current();
  // Moving up stops at the outline element, so the tree's root is never left.
  if (cur != pages_->OutlineItem() && cur->Parent()) current_ = cur->Parent();
}

void TqdrOutline::LevelDown(int index) {
  core::TqdrXMLItem* cur = Current();
  // An index out of range leaves the current item where it was.
  if (index >= 0 && index < cur->Count()) current_ = cur->Items(index);
}

int TqdrOutline::ItemCount() const {
  return Current()->Count();
}

void TqdrOutline::GetItem(int index, std::string& text, int& page, int& top) const {
  core::TqdrXMLItem* cur = Current();
  if (index < 0 || index >= cur->Count()) return;
  core::TqdrXMLItem* item = cur->Items(index);
  text = item->Prop("text");
  page = IntProp(item, "page");
  top = IntProp(item, "top");
}

core::TqdrXMLItem* TqdrOutline::OutlinePosition() const {
  core::TqdrXMLItem* cur = Current();
  // This is the last child of the current item, or the current item itself when it has no children
  // yet.
  return cur->Count() ? cur->Items(cur->Count() - 1) : cur;
}

void TqdrOutline::ShiftOutline(core::TqdrXMLItem* position, int newTop) {
  if (!position || !position->Parent()) return;
  core::TqdrXMLItem* parent = position->Parent();
  int i = parent->IndexOf(position) + 1;
  // IndexOf giving -1 makes i equal to 0 and returns. A last child has nothing after it.
  if (i <= 0 || i >= parent->Count()) return;
  core::TqdrXMLItem* first = parent->Items(i);
  // Every moved item is shifted by the same delta. With the first item at top 700 and newTop 20,
  // delta is -680, so its child at 750 lands at 70, one page later.
  const int delta = newTop - IntProp(first, "top");
  std::function<void(core::TqdrXMLItem*)> shift = [&](core::TqdrXMLItem* item) {
    item->SetProp("page", std::to_string(IntProp(item, "page") + 1));
    item->SetProp("top", std::to_string(IntProp(item, "top") + delta));
    for (int k = 0; k < item->Count(); ++k) shift(item->Items(k));
  };
  // Only the one following sibling and its subtree move. Siblings after it keep their page and
  // top.
  shift(first);
}

}  // namespace engine
