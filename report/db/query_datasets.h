// Report datasets over SQL text: each NAME=SQL pair becomes a dataset of that
// name over the rows of its query on one database session (the command-line
// tools bind their --dataset arguments this way).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class DbQuery;
class DbSession;
}  // namespace platform

namespace report {

class TqdrDBDataset;
class TqdrQuerySource;

struct TqdrQueryDataset {
  TqdrQueryDataset();
  TqdrQueryDataset(TqdrQueryDataset&&) noexcept;
  ~TqdrQueryDataset();
  std::unique_ptr<platform::DbQuery> query;
  std::unique_ptr<TqdrQuerySource> source;
  std::unique_ptr<TqdrDBDataset> dataset;
};

// A dataset named `name` over the rows of `sql` on an open session; the SQL
// runs when the dataset is first opened.
TqdrQueryDataset QueryDataset(platform::DbSession& session, const std::string& name,
                              const std::string& sql);

// Opens `session` read-only on the SQLite file or the ODBC connection when
// one is given, then makes one dataset per pair; raises the session's error.
std::vector<TqdrQueryDataset> BindQueryDatasets(
    platform::DbSession& session, const std::string& sqlite, const std::string& odbc,
    const std::vector<std::pair<std::string, std::string>>& datasets);

}  // namespace report
