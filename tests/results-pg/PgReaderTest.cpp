// The history page's reader on a PostgreSQL target: the queries written for SQLite run as they are.
#include "InputError.h"
#include "TempDir.h"
#include "PgConnection.h"
#include "PgTest.h"
#include "ResultsPostgres.h"

namespace edc_results_pg_test {
namespace {

using edc_host::InputError;
using edc_host::OpenPostgresReader;
using edc_host::ResultsRow;

// The reason OpenPostgresReader gives; empty when it opens.
std::string OpenError(const std::string& target) {
  try {
    OpenPostgresReader(target);
  } catch (const InputError& e) {
    return e.what();
  }
  return std::string();
}

TEST_F(PgTest, TheReaderRunsQueriesWithQuestionMarksReadOnly) {
  ASSERT_EQ(
      Run(RunArgs(Dir(), Sequence(Step("ExternalDeviceCustom1Command", "it's ?")), Target())).exitStatus, 0);
  const auto reader = OpenPostgresReader(Target());
  // A ? inside quotes is text; NULL is no value.
  const auto rows = reader->Query(
      "SELECT name, '?', \"pass_fail_state\", CAST(NULL AS TEXT) FROM steps WHERE step_index = ? AND name <> "
      "? "
      "ORDER BY id",
      {"2", "it''s"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (ResultsRow{"it's ?", "?", "1", std::nullopt}));
  EXPECT_THROW(reader->Query("SELECT ? FROM runs", {}), std::runtime_error);
  try {
    reader->Query("DELETE FROM steps WHERE run_id = ?", {"1"});
    ADD_FAILURE() << "the delete ran";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("read-only transaction"), std::string::npos) << e.what();
  }
  // The failed statement left the connection usable.
  EXPECT_EQ(reader->Query("SELECT count(*) FROM steps", {}), (std::vector<ResultsRow>{{"2"}}));
}

TEST_F(PgTest, TheReaderRefusesWhatIsNoResultsDatabaseOfItsVersion) {
  Server().CreateDatabase("empty");
  EXPECT_TRUE(edc_host::IsPostgresTarget(Target()));
  EXPECT_EQ(OpenError(Server().Target("empty")),
            Server().Target("empty") + ": not a results database (it has no schema_version table)");
  EXPECT_EQ(OpenError("host=" + Server().Dir() + " password=s3cr3t dbname=results"),
            "host=" + Server().Dir() +
                " dbname=results: the connection string carries a password; give it in a password file "
                "(PGPASSFILE) or a service file instead");
  ASSERT_EQ(Run(RunArgs(Dir(), Sequence(""), Target())).exitStatus, 0);
  EXPECT_EQ(OpenError(Target()), "");
  PgQuery(Target(), "UPDATE schema_version SET version = 99");
  EXPECT_EQ(OpenError(Target()), Target() + ": its schema version 99 is newer than this edc-host's (4)");
}

// The history page reads either store: the same runs give the same grid of step outcomes.
TEST_F(PgTest, TheHistoryPageOfAServerIsThatOfAFileWithTheSameRuns) {
  const std::string sqlite = Dir() + "/results.db";
  const std::string ok = Sequence(Step("ExternalDeviceCustom1Command", "version <b>1</b>"));
  const std::string fails = Write("fails.yaml",
                                  "rules:\n  - request: Dut_1.CustomizedCommand\n    session: edge1-telnet\n"
                                  "    Return: false\n    ErrorInfo: \"x\"\n");
  for (const std::string& db : {Target(), sqlite}) {
    for (const bool fail : {false, true, false}) {
      std::vector<std::string> args = RunArgs(Dir(), ok, db);
      if (fail) args.insert(args.end(), {"--scenario", fails});
      const edc_host_test::HostResult r = Run(args);
      ASSERT_NE(r.exitStatus, 2) << r.out << r.err;
    }
  }
  const auto grid = [&](const std::string& db) {
    const std::string page = Dir() + "/history.html";
    const edc_host_test::HostResult r = Run({"report", db, "--html", page}, false);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string html = edc_test_support::ReadFile(page);
    const auto from = html.find("<table id=\"grid\">");
    return from == std::string::npos ? std::string() : html.substr(from, html.find("</table>", from) - from);
  };
  const std::string fromServer = grid(Target());
  EXPECT_NE(fromServer.find("grid bad"), std::string::npos) << fromServer;
  EXPECT_EQ(fromServer, grid(sqlite));
}

TEST(PgTargets, WhichTargetsAreServersAndHowTheyAreShown) {
  const struct {
    const char* target;
    bool server;
    const char* shown;
  } kCases[] = {
      {"results.db", false, "results.db"},
      {"runs=1.db", false, "runs=1.db"},  // not a libpq keyword: a file
      {"service=lab", true, "service=lab"},
      {" host=db1 dbname=results", true, "host=db1 dbname=results"},
      {"postgres://db1/results", true, "postgres://db1/results"},
      {"postgresql://edc:pw@db1:5433/results?sslmode=require", true,
       "postgresql://edc@db1:5433/results?sslmode=require"},
      {"postgresql://db1/results?password=pw", true, "postgresql://db1/results"},
      {"host=db1 password='p w\\'x' dbname=r", true, "host=db1 dbname=r"},
      // A slash in the user info, not percent-encoded, ends the host part for libpq.
      {"postgresql://edc:pa/ss@db1/r", true, "postgresql://edc@db1/r"},
      // What libpq cannot read.
      {"postgresql://edc:pa%zz@db1/r", true, "postgresql://edc@db1/r"},
      {"host=db1 password='unterminated", true, "host=db1"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(edc_host::IsPostgresTarget(c.target), c.server) << c.target;
    if (c.server) {
      EXPECT_EQ(edc_host::ShownTarget(c.target), c.shown) << c.target;
    }
  }
}

}  // namespace
}  // namespace edc_results_pg_test
