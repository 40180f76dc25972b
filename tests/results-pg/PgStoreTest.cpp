// A run written to PostgreSQL holds what the SQLite store holds; targets with passwords are refused and
// no error shows one; an older schema is migrated, a newer one refused.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "OutputsTest.h"
#include "PgTest.h"

namespace edc_results_pg_test {
namespace {

using edc_host_test::HostResult;

// Every row of a query on a SQLite file, as PgQuery gives them.
PgRows SqliteQuery(const std::string& path, const std::string& sql) {
  return edc_host_test::Query(path, sql).Rows();
}

// The stores print a double each their own way ("1.0", "1").
PgRows NumbersAsDoubles(PgRows rows, std::size_t column) {
  for (auto& row : rows)
    if (row[column] != "NULL") {
      char text[32];
      std::snprintf(text, sizeof text, "%.17g", std::strtod(row[column].c_str(), nullptr));
      row[column] = text;
    }
  return rows;
}

const char kSqlName[] = "it's \\\"x\\\"'); DROP TABLE steps; --";  // YAML escapes: it's "x"'); DROP ...

TEST_F(PgTest, ARunHoldsWhatTheSqliteStoreHolds) {
  // A name made to break quoting, a step that fails (the router maps no CUSTOM3) and results twice.
  const std::string sequence = Sequence(Step("ExternalDeviceCustom1Command", kSqlName) +
                                        Step("ExternalDeviceCustom3Command", "unmapped") +
                                        Step("ExternalDeviceCustom1Command", "again"));
  // Values that read as numbers each their own way, and one that is none.
  const std::string scenario =
      Write("scenario.yaml",
            "rules:\n  - request: Dut_1.CustomizedCommand\n    ColumnCount: 6\n"
            "    Result: [\"nan\", \"inf\", \"-1.5e300\", \"0.1\", \"0x10\", \"up\"]\n");
  const std::string sqlite = Dir() + "/results.db";
  for (const std::string& db : {sqlite, Target()}) {
    std::vector<std::string> args = RunArgs(Dir(), sequence, db);
    args.insert(args.end(), {"--scenario", scenario});
    const HostResult r = Run(args);
    ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;
    EXPECT_EQ(r.err.find("--results-db"), std::string::npos) << r.err;
  }

  for (const char* table : {"runs", "steps", "result_objects", "result_rows"}) {
    const PgRows sqliteColumns =
        SqliteQuery(sqlite, std::string("SELECT name FROM pragma_table_info('") + table + "')");
    const PgRows pgColumns =
        PgQuery(Target(),
                "SELECT column_name FROM information_schema.columns WHERE table_name = $1 "
                "ORDER BY ordinal_position",
                {table});
    EXPECT_EQ(pgColumns, sqliteColumns) << table;
  }
  // Ids aside; both stores answer the same queries.
  const struct {
    const char* sql;
    int numberColumn;
  } kContent[] = {
      {"SELECT project, sequence, data_dir, exit_status, outcome, CASE WHEN ended_ms >= started_ms THEN 1 "
       "END "
       "FROM runs",
       -1},
      {"SELECT step_index, command, name, outcome, expected, as_expected, pass_fail_state, status, "
       "error_text, "
       "handle, teardown, CASE WHEN ended_ms >= started_ms THEN 1 END FROM steps ORDER BY step_index",
       -1},
      {"SELECT class, owner, name, handle FROM result_objects ORDER BY class, owner, name", -1},
      {"SELECT s.step_index, o.class, o.owner, o.name, r.view, r.series, r.property, r.value, r.number "
       "FROM result_rows r JOIN result_objects o ON o.id = r.object_id LEFT JOIN steps s ON s.id = r.step_id "
       "ORDER BY s.step_index, o.name, r.property",
       8},
  };
  for (const auto& q : kContent) {
    PgRows fromSqlite = SqliteQuery(sqlite, q.sql);
    PgRows fromPg = PgQuery(Target(), q.sql);
    if (q.numberColumn >= 0) {
      fromSqlite = NumbersAsDoubles(fromSqlite, q.numberColumn);
      fromPg = NumbersAsDoubles(fromPg, q.numberColumn);
    }
    EXPECT_FALSE(fromPg.empty()) << q.sql;
    EXPECT_EQ(fromPg, fromSqlite) << q.sql;
  }
  EXPECT_EQ(PgOne(Target(), "SELECT name FROM steps WHERE step_index = 2"),
            "it's \"x\"'); DROP TABLE steps; --");
}

TEST_F(PgTest, AServiceNameAndAUriReachTheDatabase) {
  const std::string sequence = Sequence(Step("ExternalDeviceCustom1Command", "one"));
  const std::string services =
      Write("pg_service.conf", "[lab]\nhost=" + Server().Dir() + "\nport=5432\nuser=edc\ndbname=results\n");
  SetShellPrefix("PGSERVICEFILE=" + edc_host_test::ShellQuote(services) + " ");
  for (const std::string& target :
       {std::string("service=lab"), "postgresql://edc@/results?host=" + Server().Dir()}) {
    const HostResult r = Run(RunArgs(Dir(), sequence, target));
    EXPECT_EQ(r.exitStatus, 0) << target << ": " << r.err;
  }
  EXPECT_EQ(PgOne(Target(), "SELECT count(*) FROM steps"), "4");
}

TEST_F(PgTest, APasswordInTheTargetIsRefusedAndShownNowhere) {
  const std::string sequence = Sequence(Step("ExternalDeviceCustom1Command", "one"));
  const std::string dir = Server().Dir();
  const struct {
    std::string target;
    std::string shown;
  } kTargets[] = {
      {"postgresql://edc:s3cr3t-pw@/results?host=" + dir, "postgresql://edc@/results?host=" + dir},
      {"postgres://edc@/results?password=s3cr3t-pw&host=" + dir, "postgres://edc@/results?host=" + dir},
      {"host=" + dir + " password=s3cr3t-pw dbname=results", "host=" + dir + " dbname=results"},
      {"host=" + dir + " password = 's3cr3t-pw \\' x' dbname=results", "host=" + dir + " dbname=results"},
  };
  for (const auto& t : kTargets) {
    const HostResult r = Run(RunArgs(Dir(), sequence, t.target));
    EXPECT_EQ(r.exitStatus, 2) << t.target << r.err;
    EXPECT_NE(r.err.find(t.shown + ": the connection string carries a password; give it in a password file "
                                   "(PGPASSFILE) or a service file instead"),
              std::string::npos)
        << r.err;
    for (const std::string& text : {r.out, r.err, r.reportText, r.recordingText})
      EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << t.target << ": " << text;
  }
  EXPECT_EQ(PgOne(Server().Target(), "SELECT count(*) FROM pg_tables WHERE tablename = 'runs'"), "0");
}

TEST_F(PgTest, AFailedLoginCarriesNoPassword) {
  const std::string sequence = Sequence(Step("ExternalDeviceCustom1Command", "one"));
  const std::string wrongFile = Write("wrong-pgpass", Server().Dir() + ":5432:*:edc:wr0ng-pw\n");
  std::filesystem::permissions(wrongFile,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The wrong password from a password file, then from libpq's variable.
  for (const std::string& env : {"PGPASSFILE=" + edc_host_test::ShellQuote(wrongFile) + " ",
                                 std::string("PGPASSFILE=/nonexistent PGPASSWORD=wr0ng-pw ")}) {
    SetShellPrefix(env);
    const HostResult r = Run(RunArgs(Dir(), sequence, Target()));
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_NE(r.err.find(Target() + ": cannot open the results database: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("password authentication failed for user \"edc\""), std::string::npos) << r.err;
    for (const std::string& text : {r.out, r.err, r.reportText, r.recordingText}) {
      EXPECT_EQ(text.find("wr0ng-pw"), std::string::npos) << text;
      EXPECT_EQ(text.find(Server().Password()), std::string::npos) << text;
    }
  }
}

TEST_F(PgTest, AnOlderSchemaIsMigratedAndANewerOneRefused) {
  const std::string sequence = Sequence(Step("ExternalDeviceCustom1Command", "one"));
  ASSERT_EQ(Run(RunArgs(Dir(), sequence, Target())).exitStatus, 0);
  // Back to the first schema: no teardown or outcome columns, the series index by property; the run
  // failed.
  PgQuery(Target(),
          "BEGIN; ALTER TABLE steps DROP COLUMN teardown; ALTER TABLE runs DROP COLUMN outcome; "
          "UPDATE runs SET exit_status = 1; DROP INDEX result_rows_series; "
          "CREATE INDEX result_rows_series ON result_rows (object_id, property, time_ms); "
          "UPDATE schema_version SET version = 1; COMMIT");
  ASSERT_EQ(PgOne(Target(), "SELECT version FROM schema_version"), "1");
  const HostResult r = Run(RunArgs(Dir(), sequence, Target()));
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(PgOne(Target(), "SELECT string_agg(version::text, ',') FROM schema_version"), "4");
  EXPECT_EQ(PgOne(Target(), "SELECT string_agg(outcome, ',' ORDER BY id) FROM runs"), "failed,passed");
  EXPECT_EQ(PgOne(Target(), "SELECT count(*) FROM steps WHERE teardown = 0"), "4");
  EXPECT_EQ(PgOne(Target(), "SELECT indexdef FROM pg_indexes WHERE indexname = 'result_rows_series'"),
            "CREATE INDEX result_rows_series ON public.result_rows USING btree (object_id, time_ms)");

  PgQuery(Target(), "UPDATE schema_version SET version = 99");
  const HostResult refused = Run(RunArgs(Dir(), sequence, Target()));
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.err.find(Target() + ": cannot open the results database: its schema version 99 is newer "
                                        "than this edc-host's (4)"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(PgOne(Target(), "SELECT count(*) FROM runs"), "2");
}

}  // namespace
}  // namespace edc_results_pg_test
