// The command lines of vrlmigrate and vrlinit --database, the password rule
// of connection strings, and the switch of VRL.CFG.

#include <gtest/gtest.h>

#include "common/config.h"
#include "tools/vrlinit/options.h"
#include "tools/vrlmigrate/migrate.h"

namespace {

using vrlmigrate::Direction;

TEST(ConnInfo, APasswordIsRefusedInEveryForm) {
  struct {
    const char* conninfo;
    bool refused;
  } cases[] = {
      {"host=db1 dbname=vrl user=vrl", false},
      {"host=/tmp/sock dbname=vrl user=vrl passfile=/home/u/.pgpass", false},
      {"host=db1 password=secret", true},
      {"host=db1   password =  'se cret'", true},
      {"password='a\\'b' host=db1", true},
      {"host=db1 application_name='password=x'", false},  // a value, not a keyword
      {"postgresql://vrl@db1/vrl", false},
      {"postgresql://vrl:secret@db1/vrl", true},
      {"postgres://db1/vrl?user=vrl&password=secret", true},
      {"postgresql://db1/vrl?sslmode=require", false},
      {"   ", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!vrlmigrate::conninfo_problem(c.conninfo).empty(), c.refused) << c.conninfo;
}

TEST(VrlmigrateArgs, DirectionsAndMistakes) {
  auto to = vrlmigrate::parse_args({"--to-server", "host=db1 dbname=vrl", "prog"});
  EXPECT_EQ(to.error, "");
  EXPECT_EQ(to.options.direction, Direction::ToServer);
  EXPECT_EQ(to.options.conninfo, "host=db1 dbname=vrl");
  EXPECT_EQ(to.options.program_dir, "prog");
  auto back = vrlmigrate::parse_args({"--to-files", "prog"});
  EXPECT_EQ(back.error, "");
  EXPECT_EQ(back.options.direction, Direction::ToFiles);

  struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"prog"}, "choose one of"},
      {{"--to-files", "--to-server", "host=x", "prog"}, "choose one of"},
      {{"--to-server"}, "needs a connection string"},
      {{"--to-server", "host=x password=y", "prog"}, "password"},
      {{"--to-server", "", "prog"}, "blank"},
      {{"--to-files"}, "no program directory"},
      {{"--to-files", "a", "b"}, "too many"},
      {{"--to-files", "--bogus", "prog"}, "unknown option --bogus"},
  };
  for (const auto& c : cases) {
    auto r = vrlmigrate::parse_args(c.args);
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
}

TEST(VrlinitArgs, DatabaseTakesAConnectionStringWithoutAPassword) {
  auto a = vrlinit::parse_args({"--database", "host=db1 dbname=vrl user=vrl", "--demo", "prog"});
  EXPECT_EQ(a.error, "");
  EXPECT_EQ(a.options.database, "host=db1 dbname=vrl user=vrl");
  EXPECT_NE(vrlinit::parse_args({"--database", "host=db1 password=pw", "prog"}).error.find("password"),
            std::string::npos);
  EXPECT_NE(vrlinit::parse_args({"prog", "--database"}).error.find("needs a value"), std::string::npos);
}

TEST(VrlmigrateConfig, TheSettingIsReplacedAddedOrRemovedAndNothingElseChanges) {
  const std::string cfg = "# site settings\nRESCUE_SWITCH = KORMEX\n# DATABASE = host=example\n";
  const std::string on = vrlmigrate::with_database(cfg, "host=db1 dbname=vrl");
  auto parsed = common::Config::parse(on);
  EXPECT_EQ(parsed.get("DATABASE", ""), "host=db1 dbname=vrl");
  EXPECT_EQ(parsed.get("RESCUE_SWITCH", ""), "KORMEX");
  EXPECT_TRUE(on.starts_with(cfg)) << on;  // comments and settings kept as they were

  const std::string moved = vrlmigrate::with_database(on, "host=db2");
  EXPECT_EQ(common::Config::parse(moved).get("DATABASE", ""), "host=db2");
  EXPECT_EQ(moved.find("host=db1"), std::string::npos);

  const std::string off = vrlmigrate::with_database(" database =host=db1\nMAX_SHIFT_HOURS = 16\n", "");
  EXPECT_EQ(off, "MAX_SHIFT_HOURS = 16\n");
  EXPECT_FALSE(common::Config::parse(off).has("DATABASE"));
  EXPECT_NE(vrlmigrate::with_database("", "host=db1").find("DATABASE = host=db1\n"), std::string::npos);
  // There and back gives the file it started from.
  EXPECT_EQ(vrlmigrate::with_database(vrlmigrate::with_database(cfg, "host=db1"), ""), cfg);
}

}  // namespace
