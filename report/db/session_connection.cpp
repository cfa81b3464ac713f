// Query datasets on a session of the program.
#include "report/db/session_connection.h"

#include <cctype>

#include "core/error.h"
#include "core/text_util.h"
#include "platform/db/db_query.h"
#include "platform/db/db_session.h"
#include "report/db/query_source.h"

namespace report {
namespace {

// Words that make a statement write, lock or run something else.
const char* const kWritingWords[] = {
    "INSERT", "UPDATE",   "DELETE", "MERGE",   "UPSERT", "INTO",    "CREATE", "DROP",
    "ALTER",  "TRUNCATE", "GRANT",  "REVOKE",  "EXEC",   "EXECUTE", "CALL",   "ATTACH",
    "DETACH", "PRAGMA",   "VACUUM", "REINDEX", "COPY",   "LOCK",    "SET",    "DECLARE"};

// Letters, digits, '_' and '$' count, and so does every byte at or above 0x80. Non-ASCII text
// therefore stays inside one word.
bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The source runs on a query it owns.
struct QueryHolder {
  std::unique_ptr<platform::DbQuery> query;
};

// QueryHolder is a base listed before TqdrQuerySource. The query is therefore built before the
// source takes a reference to it, and destroyed after the source.
class OwnedQuerySource : private QueryHolder, public TqdrQuerySource {
 public:
  OwnedQuerySource(platform::DbSession& session, const std::string& sql)
      : QueryHolder{std::make_unique<platform::DbQuery>(session)}, TqdrQuerySource(*query) {
    query->AddSql(sql);
  }
};

}  // namespace

// A single scan skips comments, blanks and quoted text and collects every other word upper-cased.
// The first word must then be SELECT, WITH or VALUES, and no word may appear in kWritingWords.
// Words inside quotes or comments are never seen: a column written as "update" passes, while an
// unquoted SET anywhere fails.
std::string ReadingStatementProblem(const std::string& sql) {
  std::vector<std::string> words;
  bool ended = false;  // a ";" was seen: only blanks and comments may follow
  for (size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    // A line comment runs to the next newline; without a newline it runs to the end of the text.
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      i = sql.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      if (end == std::string::npos) return "SQL 的注释没有结束 (*/)";
      i = end + 2;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // Anything but blanks or comments after a ';' counts as a second statement. "SELECT 1; SELECT
    // 2" fails at the second S, while "SELECT 1;" passes.
    if (ended) return "报表数据集只能运行一条语句 (“;”之后还有语句)";
    if (c == ';') {
      ended = true;
      ++i;
      continue;
    }
    // Quoted text and [..] names are skipped whole. A doubled closing character, as in 'it''s',
    // stays inside the quote.
    if (c == '\'' || c == '"' || c == '[' || c == '`') {
      const char close = c == '[' ? ']' : c;
      size_t j = i + 1;
      for (;; ++j) {
        if (j >= sql.size()) return "SQL 的引号没有结束";
        if (sql[j] != close) continue;
        if (j + 1 < sql.size() && sql[j + 1] == close) {  // a doubled quote stays inside
          ++j;
          continue;
        }
        break;
      }
      i = j + 1;
      continue;
    }
    if (IsWordChar(c)) {
      size_t j = i;
      while (j < sql.size() && IsWordChar(sql[j])) ++j;
      words.push_back(core::UpperCase(sql.substr(i, j - i)));
      i = j;
      continue;
    }
    ++i;  // operators, brackets, commas
  }
  if (words.empty()) return "没有 SQL 语句";
  if (words.front() != "SELECT" && words.front() != "WITH" && words.front() != "VALUES")
    return "报表数据集只能运行读取数据的 SELECT 语句，不能运行 " + words.front();
  for (const std::string& w : words)
    for (const char* writing : kWritingWords)
      if (w == writing) return "报表数据集的 SQL 只能读取数据，不能含有 " + w;
  return {};
}

TqdrSessionConnection::TqdrSessionConnection(std::function<platform::DbSession&()> session)
    : session_(std::move(session)) {}

TqdrSessionConnection::TqdrSessionConnection(platform::DbSession& session)
    : session_([&session]() -> platform::DbSession& { return session; }) {}

// The check runs before the session is fetched, so a rejected statement never opens it. The source
// gets a copy of FieldLabel as it is now; later changes to FieldLabel do not reach it.
std::unique_ptr<TqdrDataSource> TqdrSessionConnection::NewSource(const std::string& sql) {
  if (std::string problem = ReadingStatementProblem(sql); !problem.empty())
    throw core::Error(problem);
  auto source = std::make_unique<OwnedQuerySource>(session_(), sql);
  source->FieldLabel = FieldLabel;
  return source;
}

}  // namespace report
