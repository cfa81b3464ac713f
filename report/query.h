// TqdrQuery: a report dataset whose SQL is kept in the template. Its query
// runs on the database connection the program hands the report
// (TqdrReport::SetQueryConnection); the report library itself never links a
// database layer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "report/db_dataset.h"

namespace report {

// What a query dataset needs of the program's database. The program owns it
// and keeps it alive while reports that use it exist.
class TqdrQueryConnection {
 public:
  virtual ~TqdrQueryConnection() = default;
  // A source whose Open runs `sql`. Raises core::Error in words when the
  // statement is refused before it runs (for example, one that could write).
  virtual std::unique_ptr<TqdrDataSource> NewSource(const std::string& sql) = 0;
};

// Element `TqdrQuery`, a child of the report beside its pages:
//   Name, the TqdrDataSet properties (UserName ...), FieldAliases.Text,
//   SQL.Text  the statement, lines joined by CR LF
// The statement runs when the dataset is first opened in a run; its error
// goes to the report's error list in words ("dbQueryFailed").
class TqdrQuery : public TqdrDBDataset {
  CORE_DECLARE_CLASS()
 public:
  explicit TqdrQuery(TqdrComponent* owner = nullptr);
  ~TqdrQuery() override;

  TqdrStringList* SQL() const { return sql_.get(); }
  void SetSQL(TqdrStringList* v);
  // The statement as sent: the lines joined by line feeds.
  std::string SqlText() const;
  void SetSqlText(const std::string& text);

  // The connection the query runs on: the one set here, else its report's.
  TqdrQueryConnection* Connection() const;
  // For a query outside any report (the designer's check of a statement).
  void SetConnection(TqdrQueryConnection* c) { connection_ = c; }

  // Raises "dbQueryNoConn" when there is no connection, the connection's
  // refusal, or nothing when the source is ready.
  void Initialize() override;
  // Runs the statement; its failure is raised and listed in the served
  // report's errors, naming the dataset.
  void Open() override;
  std::string GetDescription() const override;

 private:
  void EnsureSource();

  std::unique_ptr<TqdrStringList> sql_;
  TqdrQueryConnection* connection_ = nullptr;
  std::unique_ptr<TqdrDataSource> source_;
  std::string sourceSql_;
  TqdrQueryConnection* sourceConnection_ = nullptr;
};

}  // namespace report
