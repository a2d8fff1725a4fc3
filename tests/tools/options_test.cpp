// The command line of vrlinit.

#include <gtest/gtest.h>

#include "tools/vrlinit/options.h"

namespace {

using vrlinit::parse_args;

// Reads the result struct straight after parsing, so nothing here touches the disk. The first case
// puts the options ahead of the two directories: what is no option and no option's value is taken
// by position, the program directory first and the data directory second.
TEST(Options, DirectoriesAndTheAdministrator) {
  auto a = parse_args({"--demo", "--admin-user", "boss", "--admin-password", "pw", "--admin-name", " Smith , John ",
                       "prog", "data"});
  EXPECT_EQ(a.error, "");
  EXPECT_TRUE(a.options.demo);
  EXPECT_EQ(a.options.program_dir, "prog");
  EXPECT_EQ(a.options.data_dir, "data");
  EXPECT_EQ(a.options.admin.user_id, "BOSS");  // command lines are upper-cased, so ids are too
  EXPECT_EQ(a.options.admin.password, "pw");   // a password keeps its case
  EXPECT_EQ(a.options.admin.last, "Smith");
  EXPECT_EQ(a.options.admin.first, "John");
  EXPECT_TRUE(a.have_user && a.have_password && a.have_name);

  // With one directory the data directory stays empty and the have_ flags stay false, although the
  // administrator already has the default last name. The flags, not the fields, tell whether a
  // value was given.
  auto b = parse_args({"prog"});
  EXPECT_EQ(b.error, "");
  EXPECT_EQ(b.options.data_dir, "");
  EXPECT_FALSE(b.have_user || b.have_password || b.have_name);
  EXPECT_EQ(b.options.admin.last, "Administrator");
  EXPECT_FALSE(b.options.force || b.options.demo || b.options.size);

  auto c = parse_args({"--size", "1000:1000000", "--force", "prog"});
  EXPECT_EQ(c.error, "");
  // The size is optional, so its presence is asserted before it is dereferenced.
  ASSERT_TRUE(c.options.size);
  EXPECT_EQ(c.options.size->employees, 1000);
  EXPECT_EQ(c.options.size->punches, 1000000);
  EXPECT_TRUE(c.options.force);

  EXPECT_TRUE(parse_args({"--help"}).help);
}

TEST(Options, MistakesAreNamed) {
  struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{}, "no program directory"},
      {{"a", "b", "c"}, "too many"},
      {{"--bogus", "prog"}, "unknown option --bogus"},
      {{"prog", "--admin-user"}, "--admin-user needs a value"},
      {{"--size", "1000", "prog"}, "--size takes"},
      {{"--size", "0:10", "prog"}, "--size takes"},
      {{"--size", "x:10", "prog"}, "--size takes"},
      {{"--size", "10:-5", "prog"}, "--size takes"},
      {{"--demo", "--size", "1:1", "prog"}, "one of --demo and --size"},
      {{"--admin-user", "", "prog"}, "may not be blank"},
      {{"--admin-user", "TOOLONGUSERID", "prog"}, "at most 10"},
      {{"--admin-user", "..BADGE", "prog"}, "may not contain"},
      {{"--admin-password", "", "prog"}, "may not be blank"},
      {{"--admin-password", "12345678901", "prog"}, "1 to 10"},
  };
  // Each case looks for a fragment of the message only. An empty error holds none of these
  // fragments, so a command line that is wrongly accepted fails here too.
  for (const auto& c : cases) {
    auto r = parse_args(c.args);
    EXPECT_NE(r.error.find(c.says), std::string::npos) << "error: '" << r.error << "', wanted '" << c.says << "'";
  }
}

}  // namespace
