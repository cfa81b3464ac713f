// The data tree's SQL datasets: added, their statements edited and checked,
// renamed with the references to them, deleted; each one undoable step.
#include <cctype>
#include <map>
#include <memory>
#include <utility>

#include "core/error.h"
#include "core/text_util.h"
#include "designer/data_tree.h"
#include "designer/design_document.h"
#include "designer/designer_texts.h"
#include "designer/query_editor.h"
#include "report/band.h"
#include "report/collections.h"
#include "report/frame.h"
#include "report/query.h"
#include "report/report.h"
#include "report/view.h"

namespace designer {

namespace {

// Searches every report object and returns the first query whose user name matches without regard
// to case; null when none does.
report::TqdrQuery* FindQuery(report::TqdrReport& rep, const std::string& name) {
  for (report::TqdrComponent* c : rep.AllObjects())
    if (auto* q = dynamic_cast<report::TqdrQuery*>(c); q && core::EqualsNoCase(q->UserName(), name))
      return q;
  return nullptr;
}

// Bytes from 0x80 up count as name characters, so a multibyte name before the match is not taken
// as a boundary.
bool IsNameChar(unsigned char c) {
  return std::isalnum(c) || c == '_' || c >= 0x80;
}

// `text` with every reference `from."` (any case, not the end of a longer
// name) turned into `to."`.
std::string RenameReferences(const std::string& text, const std::string& from,
                             const std::string& to) {
  // Matches are found in upper-cased copies of the text and the key, and the positions are then
  // applied to the original text.
  const std::string upperText = core::UpperCase(text);
  const std::string key = core::UpperCase(from) + ".\"";
  std::string out;
  size_t done = 0;
  for (size_t at = upperText.find(key); at != std::string::npos;
       at = upperText.find(key, at + key.size())) {
    // A match preceded by a name character is the tail of a longer name and is skipped. Example:
    // renaming Orders to Sales turns [orders."X"] into [Sales."X"] but leaves [MyOrders."X"]
    // alone.
    if (at > 0 && IsNameChar(static_cast<unsigned char>(text[at - 1]))) continue;
    out.append(text, done, at - done);
    out += to;
    // Only the name is replaced; the `."` after it is copied from the original text.
    done = at + from.size();
  }
  out.append(text, done, std::string::npos);
  return out;
}

}  // namespace

std::string TqdrDataTree::DataSetNameProblem(const std::string& name,
                                             const std::string& except) const {
  // These characters would break the [NAME."FIELD"] form that memos use.
  if (name.empty() || name.find_first_of(" \t\r\n.\"'[]<>") != std::string::npos)
    return Text("dsDataSetName") + " '" + name + "'";
  // The dataset's own name, in any case, passes, so a rename may change only the case.
  if (core::EqualsNoCase(name, except)) return {};
  report::TqdrReport& rep = doc_.Report();
  // A name is taken if a report object has it, if the report's dataset list has it, or if a bound
  // dataset has it.
  bool taken = rep.FindObject(name) != nullptr || rep.Datasets()->Find(name) != nullptr;
  for (report::TqdrDataSet* ds : bound_) taken = taken || core::EqualsNoCase(ds->UserName(), name);
  return taken ? Text("dsDataSetExists") + " " + name : std::string();
}

std::string TqdrDataTree::CheckQuery(const std::string& sql,
                                     std::vector<std::string>& fields) const {
  fields.clear();
  report::TqdrQueryConnection* connection = doc_.Report().QueryConnection();
  if (!connection) return Text("dsQueryNoConnection");
  // A temporary query on the stack, run once on the report's connection and destroyed on return. A
  // success is remembered, so the tree's next Refresh does not run the statement again.
  report::TqdrQuery query;
  query.SetName("SQL");
  query.SetConnection(connection);
  query.SetSqlText(sql);
  try {
    query.Open();
    query.GetFieldList(fields);
    query.Close();
  } catch (const std::exception& e) {
    fields.clear();
    return core::MessageOf(e);
  }
  RememberFields(connection, sql, fields);
  return {};
}

bool TqdrDataTree::QueryRuns(const std::string& sql) {
  if (!doc_.Report().QueryConnection()) return true;  // kept unchecked
  std::vector<std::string> fields;
  const std::string error = CheckQuery(sql, fields);
  // Refused returns false, so a failing statement gives false with its message sent to OnError.
  return error.empty() || Refused(error);
}

bool TqdrDataTree::AddQuery(const std::string& name, const std::string& sql) {
  if (const std::string problem = DataSetNameProblem(name, {}); !problem.empty())
    return Refused(problem);
  if (!QueryRuns(sql)) return false;
  return EditVariables(Text("dsAddQuery") + " " + name, [&] {
    report::TqdrReport& rep = doc_.Report();
    // The new query is added to the report's dataset list inside the undoable step.
    auto* query = new report::TqdrQuery(&rep);  // owned by the report
    query->SetName(name);
    query->SetSqlText(sql);
    rep.Datasets()->AddDataSet(query);
  });
}

bool TqdrDataTree::SetQuerySql(const std::string& name, const std::string& sql) {
  if (!FindQuery(doc_.Report(), name)) return Refused(Text("dsNotQuery") + " " + name);
  if (!QueryRuns(sql)) return false;
  return EditVariables(Text("dsEditQuery") + " " + name, [&] {
    // The query is looked up by name again inside the step instead of using a pointer taken before
    // it.
    if (report::TqdrQuery* q = FindQuery(doc_.Report(), name)) q->SetSqlText(sql);
  });
}

bool TqdrDataTree::RenameQuery(const std::string& name, const std::string& newName) {
  report::TqdrQuery* query = FindQuery(doc_.Report(), name);
  if (!query) return Refused(Text("dsNotQuery") + " " + name);
  // The query's own Name is the allowed exception, so keeping the name or changing only its case
  // is accepted.
  if (const std::string problem = DataSetNameProblem(newName, query->Name()); !problem.empty())
    return Refused(problem);
  // The old user name is copied before the step, because the step renames the query and finds it
  // by that old name.
  const std::string from = query->UserName();
  return EditVariables(Text("dsRenameQuery") + " " + name, [&] {
    report::TqdrReport& rep = doc_.Report();
    report::TqdrQuery* q = FindQuery(rep, from);
    if (!q) return;
    q->SetName(newName);
    q->SetUserName(newName);
    // Memo texts, memo highlight conditions and band conditions are rewritten with
    // RenameReferences.
    for (report::TqdrComponent* c : rep.AllObjects()) {
      if (report::TqdrCustomMemoView* memo = c->AsMemo()) {
        memo->SetText(RenameReferences(memo->Text(), from, newName));
        if (memo->Highlight())
          memo->Highlight()->SetCondition(
              RenameReferences(memo->Highlight()->Condition(), from, newName));
      }
      if (report::TqdrBand* band = c->AsBand())
        band->SetCondition(RenameReferences(band->Condition(), from, newName));
    }
    report::TqdrVariables* vars = rep.Variables();
    for (int i = 0; i < vars->Count(); ++i) {
      report::TqdrVariable* v = vars->Items(i);
      // Only string-valued variables are rewritten.
      if (v->Value().IsString())
        v->SetValue(core::Variant(RenameReferences(v->Value().ToString(), from, newName)));
    }
  });
}

bool TqdrDataTree::DeleteQuery(const std::string& name) {
  if (!FindQuery(doc_.Report(), name)) return Refused(Text("dsNotQuery") + " " + name);
  return EditVariables(Text("dsDeleteQuery") + " " + name, [&] {
    report::TqdrReport& rep = doc_.Report();
    // Its list entry goes with it; bands keep the name, which the check lists.
    std::unique_ptr<report::TqdrComponent> doomed(FindQuery(rep, name));
  });
}

void TqdrDataTree::AskAddQuery() {
  if (!AskQuery) return;
  // Proposes the first free name among Query1, Query2 and so on, trying no further than Query9999.
  std::string name = "Query1";
  for (int i = 2; !DataSetNameProblem(name, {}).empty() && i < 10000; ++i)
    name = "Query" + std::to_string(i);
  std::string sql;
  auto check = [this](const std::string& text, std::vector<std::string>& fields) {
    return CheckQuery(text, fields);
  };
  for (;;) {
    TqdrQueryEditor editor(name, sql,
                           doc_.Report().QueryConnection() ? TqdrQueryCheck(check) : nullptr, this);
    if (!AskQuery(editor)) return;
    name = editor.Name();
    sql = editor.Sql();
    // On a refusal the dialog opens again with the name and SQL that were typed.
    if (AddQuery(name, sql)) return;
  }
}

void TqdrDataTree::AskEditQuery(const std::string& name) {
  report::TqdrQuery* query = FindQuery(doc_.Report(), name);
  if (!query || !AskQuery) return;
  // As in AskEditVariable, current follows a rename that succeeded, so a statement that is then
  // refused does not cause the rename to be repeated.
  std::string current = query->UserName(), typed = current, sql = query->SqlText();
  auto check = [this](const std::string& text, std::vector<std::string>& fields) {
    return CheckQuery(text, fields);
  };
  for (;;) {
    TqdrQueryEditor editor(typed, sql,
                           doc_.Report().QueryConnection() ? TqdrQueryCheck(check) : nullptr, this);
    if (!AskQuery(editor)) return;
    typed = editor.Name();
    sql = editor.Sql();
    if (typed != current) {
      if (!RenameQuery(current, typed)) continue;
      current = typed;
    }
    if (SetQuerySql(current, sql)) return;
  }
}

}  // namespace designer
