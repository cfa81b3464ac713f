// Datasets over SQL text on one session.
#include "report/db/query_datasets.h"

#include "platform/db/db_query.h"
#include "platform/db/db_session.h"
#include "report/db/query_source.h"
#include "report/db_dataset.h"

namespace report {

TqdrQueryDataset::TqdrQueryDataset() = default;
TqdrQueryDataset::TqdrQueryDataset(TqdrQueryDataset&&) noexcept = default;
TqdrQueryDataset::~TqdrQueryDataset() = default;

// Builds the parts in order: a query holding the SQL, a source over that query, then a dataset
// bound to the source. Name and UserName both get `name`, so a template finds the dataset either
// way. The source and the dataset keep plain pointers to the query and the source. Those pointers
// stay valid only while the returned struct keeps all three parts together.
TqdrQueryDataset QueryDataset(platform::DbSession& session, const std::string& name,
                              const std::string& sql) {
  TqdrQueryDataset b;
  b.query = std::make_unique<platform::DbQuery>(session);
  b.query->AddSql(sql);
  b.source = std::make_unique<TqdrQuerySource>(*b.query);
  b.dataset = std::make_unique<TqdrDBDataset>();
  b.dataset->SetName(name);
  b.dataset->SetUserName(name);
  b.dataset->SetDataSet(b.source.get());
  return b;
}

std::vector<TqdrQueryDataset> BindQueryDatasets(
    platform::DbSession& session, const std::string& sqlite, const std::string& odbc,
    const std::vector<std::pair<std::string, std::string>>& datasets) {
  std::vector<TqdrQueryDataset> bound;
  // With neither a SQLite file nor an ODBC name, the session is left untouched and no datasets are
  // made, even when pairs were given.
  if (sqlite.empty() && odbc.empty()) return bound;
  session.SetParam("DATABASE NAME", sqlite);
  session.SetParam("SERVER NAME", odbc);
  // What a template or a command line asks of the database is read, never written.
  session.SetParam("OPEN MODE", "READ ONLY");
  session.Open();
  // Pairs become datasets in the order given, and names that appear twice are not checked here.
  for (const auto& [name, sql] : datasets) bound.push_back(QueryDataset(session, name, sql));
  return bound;
}

}  // namespace report
