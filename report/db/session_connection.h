// The database a template's query datasets run on: one session of the
// program, with each statement checked to be a single statement that reads.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "report/query.h"

namespace platform {
class DbSession;
}

namespace report {

// Empty when `sql` is one statement that only reads (SELECT, or WITH ...
// SELECT, with no word that writes); otherwise the reason, in words. Checked
// before anything is sent; the session being read-only is the real guard.
std::string ReadingStatementProblem(const std::string& sql);

class TqdrSessionConnection : public TqdrQueryConnection {
 public:
  // `session` gives the session to run on, opening it when it is not open
  // yet (it may raise the database's message). It outlives the sources.
  explicit TqdrSessionConnection(std::function<platform::DbSession&()> session);
  explicit TqdrSessionConnection(platform::DbSession& session);
  std::unique_ptr<TqdrDataSource> NewSource(const std::string& sql) override;

  // Captions of fields by name, given to every source (see TqdrQuerySource).
  std::function<std::string(const std::string& field)> FieldLabel;

 private:
  std::function<platform::DbSession&()> session_;
};

}  // namespace report
