// Running a statement list.
#include "script/statement.h"

#include "script/script.h"

namespace sq {

void TsqStatementList::Add(std::unique_ptr<TsqStatement> s) {
  AddItem(std::move(s));
  // Moving the owning script's stamp marks code compiled from these statements as out of date; a
  // list with no script skips this.
  if (script_) script_->StatementsChanged();
}

void TsqStatementList::Clear() {
  TsqItemList::Clear();
  if (script_) script_->StatementsChanged();
}

void TsqStatementList::Execute() {
  for (const auto& item : items_) {
    // Checked before each statement, so a break, continue, exit or termination set by the previous
    // one skips the rest.
    if (script_->Interrupted()) return;
    static_cast<TsqStatement*>(item.get())->Execute();
  }
}

}  // namespace sq
