// Query datasets kept in the template.
#include "report/query.h"

#include "core/error.h"
#include "core/text_util.h"
#include "report/persistent.h"
#include "report/report.h"
#include "report/resources.h"

namespace report {
namespace {

core::TObject* MakeQuery(core::TObject* owner) {
  // An owner that is not a TqdrComponent gives a query without an owner.
  return new TqdrQuery(dynamic_cast<TqdrComponent*>(owner));
}

// A resource text with its "%s" replaced by `name`.
std::string Named(const char* key, const std::string& name) {
  std::string text = Resources().Lookup(key);
  // Only the first "%s" is replaced; a text without one is returned as looked up.
  if (size_t p = text.find("%s"); p != std::string::npos) text.replace(p, 2, name);
  return text;
}

}  // namespace

const core::ClassInfo* TqdrQuery::StaticClass() {
  using S = TqdrQuery;
  static const core::ClassInfo* info =
      core::ClassBuilder<S>("TqdrQuery", TqdrDBDataset::StaticClass())
          .Factory(&MakeQuery)
          .Object<&S::SQL, &S::SetSQL>("SQL", TqdrStringList::StaticClass(), core::pfStringList)
          .Done();
  return info;
}

TqdrQuery::TqdrQuery(TqdrComponent* owner)
    : TqdrDBDataset(owner), sql_(std::make_unique<TqdrStringList>()) {}

TqdrQuery::~TqdrQuery() {
  // The base puts the source's handlers back: it must still exist then.
  SetDataSet(nullptr);
}

void TqdrQuery::SetSQL(TqdrStringList* v) {
  // Goes through Assign on the list the query owns, so SQL() keeps returning the same list.
  sql_->Assign(v);
}

std::string TqdrQuery::SqlText() const {
  // For example, the lines "select *" and "from t" give "select *\nfrom t"; an empty list gives an
  // empty string.
  std::string text;
  for (const std::string& line : sql_->Lines()) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

void TqdrQuery::SetSqlText(const std::string& text) {
  sql_->SetText(text);
}

TqdrQueryConnection* TqdrQuery::Connection() const {
  if (connection_) return connection_;
  TqdrReport* r = Report();
  return r ? r->QueryConnection() : nullptr;
}

void TqdrQuery::EnsureSource() {
  TqdrQueryConnection* connection = Connection();
  const std::string sql = SqlText();
  // The source is reused only while both the connection and the statement text are unchanged since
  // it was made.
  if (source_ && connection == sourceConnection_ && sql == sourceSql_) return;
  // The old source is detached and dropped before the checks, so any failure below leaves the
  // query with no source.
  SetDataSet(nullptr);
  source_.reset();
  if (core::TrimView(sql).empty()) throw core::Error(Named("dbQueryNoSql", UserName()));
  if (!connection) throw core::Error(Named("dbQueryNoConn", UserName()));
  // Connection errors are reworded to name the dataset, like the two checks above.
  try {
    source_ = connection->NewSource(sql);
  } catch (const std::exception& e) {
    throw core::Error(Named("dbQueryFailed", UserName()) + " " + core::MessageOf(e));
  }
  // Recorded only after NewSource succeeds, so a failed attempt is tried again on the next call.
  sourceSql_ = sql;
  sourceConnection_ = connection;
  SetDataSet(source_.get());
}

void TqdrQuery::Initialize() {
  EnsureSource();
  TqdrDBDataset::Initialize();
}

void TqdrQuery::Open() {
  std::string message;
  // The outer handler keeps EnsureSource's messages as they are; the inner one prefixes the
  // database's message with the dataset's name.
  try {
    EnsureSource();
    try {
      TqdrDBDataset::Open();
      return;
    } catch (const std::exception& e) {
      // The database's message does not say which dataset failed.
      message = Named("dbQueryFailed", UserName()) + " " + core::MessageOf(e);
    }
  } catch (const std::exception& e) {
    message = core::MessageOf(e);
  }
  // Either way the message is listed in the served report, when there is one, and then raised.
  if (servedReport_) servedReport_->AddError(message);
  throw core::Error(message);
}

std::string TqdrQuery::GetDescription() const {
  return Resources().Lookup("obQuery");
}

}  // namespace report
