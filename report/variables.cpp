// Report variables: lookup by name, categories and the variables file.
#include <fstream>

#include "core/atomic_file.h"
#include "core/error.h"
#include "core/file_guards.h"
#include "core/text_util.h"
#include "core/xml_document.h"
#include "report/collections.h"
#include "report/component.h"
#include "report/serializer.h"

namespace report {
namespace {

// A category header is kept as an ordinary variable whose name starts with a space, and the
// variables after it belong to it up to the next header. For example, " Totals" is the header of
// the category "Totals".
bool IsHeader(const std::string& name) {
  return !name.empty() && name[0] == ' ';
}

}  // namespace

// An unknown name gives a null variant, so a missing variable looks the same as one that holds
// null.
core::Variant TqdrVariables::Variables(const std::string& name) const {
  int i = IndexOf(name);
  return i < 0 ? core::Variant::MakeNull() : Items(i)->Value();
}

// A new name comes from AddItem and is named here. An existing name only gets its value replaced.
void TqdrVariables::SetVariables(const std::string& name, const core::Variant& value) {
  int i = IndexOf(name);
  TqdrVariable* v = i < 0 ? AddItem() : Items(i);
  if (i < 0) v->SetName(name);
  v->SetValue(value);
}

// Headers are listed without their leading space, so " Totals" becomes "Totals". With clearFirst
// false the names are appended to what the list already holds.
void TqdrVariables::GetCategoriesList(std::vector<std::string>& list, bool clearFirst) const {
  if (clearFirst) list.clear();
  for (int i = 0; i < Count(); ++i)
    if (IsHeader(Items(i)->Name())) list.push_back(Items(i)->Name().substr(1));
}

// An empty category lists the variables before the first header. Otherwise it lists those after
// that header up to the next one, and an unknown category leaves the list empty.
void TqdrVariables::GetVariablesList(const std::string& category,
                                     std::vector<std::string>& list) const {
  list.clear();
  int i = 0;
  if (!category.empty()) {
    i = IndexOf(" " + category);
    if (i < 0) return;
    ++i;
  }
  for (; i < Count() && !IsHeader(Items(i)->Name()); ++i) list.push_back(Items(i)->Name());
}

// Inserting at the next header, or at the end, makes the variable the last of its category. An
// unknown category adds nothing, and names are not checked for duplicates.
void TqdrVariables::AddVariable(const std::string& category, const std::string& name,
                                const core::Variant& value) {
  int i = IndexOf(" " + category);
  if (i < 0) return;
  for (++i; i < Count() && !IsHeader(Items(i)->Name()); ++i) {
  }
  TqdrVariable* v = InsertItem(i);
  v->SetName(name);
  v->SetValue(value);
}

// The header goes first. Its variables are then deleted at the same index, because each Delete
// moves the next item into place i.
void TqdrVariables::DeleteCategory(const std::string& name) {
  int i = IndexOf(" " + name);
  if (i < 0) return;
  Delete(i);
  while (i < Count() && !IsHeader(Items(i)->Name())) Delete(i);
}

void TqdrVariables::DeleteVariable(const std::string& name) {
  Delete(IndexOf(name));
}

void TqdrVariables::SaveToStream(std::ostream& stream) const {
  core::TqdrXMLDocument doc;
  doc.AutoIndent = true;
  doc.Root()->Name = "variables";
  TqdrXMLSerializer serializer(nullptr);
  for (int i = 0; i < Count(); ++i) {
    core::TqdrXMLItem* item = doc.Root()->Add();
    item->Name = "item";
    // Each variable becomes one "item" element holding the serializer's property text, with that
    // text's first character dropped.
    item->Text = serializer.WriteProperties(Items(i), "").substr(1);
  }
  doc.SaveToStream(stream);
}

void TqdrVariables::LoadFromStream(std::istream& stream) {
  // Clearing comes first, so a root not named "variables" (compared case-insensitively) leaves the
  // list empty. Children not named "item" are skipped.
  Clear();
  core::TqdrXMLDocument doc;
  doc.LoadFromStream(stream);
  if (!core::EqualsNoCase(doc.Root()->Name, "variables")) return;
  TqdrXMLSerializer serializer(nullptr);
  for (int i = 0; i < doc.Root()->Count(); ++i) {
    core::TqdrXMLItem* item = doc.Root()->Items(i);
    if (core::EqualsNoCase(item->Name, "item")) serializer.ReadProperties(AddItem(), item->Text);
  }
}

void TqdrVariables::SaveToFile(const std::string& fileName) const {
  core::WriteFileAtomically(fileName, [this](std::ostream& out) { SaveToStream(out); });
}

void TqdrVariables::LoadFromFile(const std::string& fileName) {
  // The file is checked against kMaxTemplateFileBytes before it is opened. A failed open throws
  // core::Error naming the file.
  core::CheckInputFile(fileName, core::kMaxTemplateFileBytes, "File");
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw core::Error("Cannot open file \"" + fileName + "\"");
  LoadFromStream(in);
}

}  // namespace report
