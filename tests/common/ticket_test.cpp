/*
 * Checks single-use tickets through issue_ticket and redeem_ticket, each test working in its own
 * temporary directory. A ticket is a 32-character token that also names a file under .vrltickets,
 * and the expiry tests rewrite that file to control what redeeming sees. Redeeming succeeds once,
 * for the matching user and level, and a failed match spends the ticket as well.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "common/ticket.h"
#include "tests/harness/tempdir.h"

namespace {

using testing_support::TempDir;

TEST(Tickets, AreGoodOnceForTheirUserAndLevel) {
  TempDir dir;
  std::string t = common::issue_ticket(dir.path(), "boss", 1);
  ASSERT_EQ(t.size(), 32u);
  EXPECT_TRUE(common::redeem_ticket(dir.path(), t, "BOSS      ", 1));  // case and padding do not matter
  EXPECT_FALSE(common::redeem_ticket(dir.path(), t, "BOSS", 1));       // used up

  struct stat st {};
  ASSERT_EQ(::stat((dir.path() + ".vrltickets").c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions: full access for the owner, none
  // for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Tickets, TheWrongUserOrLevelUsesTheTicketUpToo) {
  TempDir dir;
  std::string t = common::issue_ticket(dir.path(), "BOSS", 1);
  EXPECT_FALSE(common::redeem_ticket(dir.path(), t, "ERIK", 1));
  EXPECT_FALSE(common::redeem_ticket(dir.path(), t, "BOSS", 1));
  // The failed try as ERIK has already spent t, so the level check needs a fresh ticket.
  std::string u = common::issue_ticket(dir.path(), "BOSS", 1);
  EXPECT_FALSE(common::redeem_ticket(dir.path(), u, "BOSS", 2));
  EXPECT_FALSE(common::redeem_ticket(dir.path(), u, "BOSS", 1));
  EXPECT_NE(t, u);
}

TEST(Tickets, MalformedTokensAreRefusedBeforeTheyReachAPath) {
  TempDir dir;
  std::string good = common::issue_ticket(dir.path(), "BOSS", 1);
  std::string upper = good;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A token without letters is unchanged by upper-casing, so the loop skips a value equal to good;
  // redeeming it would succeed and spend the ticket the last check needs.
  for (const std::string& bad : {std::string(), std::string("abc"), good + "0", good.substr(1), upper,
                                 std::string("../../../../../../etc/passwd"), std::string(32, '.'),
                                 good.substr(0, 31) + "/", std::string(32, 'g')})
    if (bad != good) {
      EXPECT_FALSE(common::redeem_ticket(dir.path(), bad, "BOSS", 1)) << bad;
    }
  EXPECT_TRUE(common::redeem_ticket(dir.path(), good, "BOSS", 1));  // untouched by the bad ones
}

TEST(Tickets, AnExpiredTicketIsRefused) {
  TempDir dir;
  std::string t = common::issue_ticket(dir.path(), "BOSS", 1);
  std::string path = dir.path() + ".vrltickets/" + t;
  // The file holds user, level and expiry in Unix seconds, one per line; this expiry passed a
  // second ago.
  testing_support::write_file(path, "BOSS\n1\n" + std::to_string(static_cast<long long>(std::time(nullptr)) - 1) + "\n");
  EXPECT_FALSE(common::redeem_ticket(dir.path(), t, "BOSS", 1));
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The expiry field is believed only up to two minutes after the ticket's
// file was written.
TEST(Tickets, TheExpiryIsCappedAtTwoMinutesFromIssue) {
  TempDir dir;
  const long long now = static_cast<long long>(std::time(nullptr));
  struct Case {
    long long expires;
    long long written_ago;  // seconds before now; negative: in the future
    bool good;
  };
  const Case cases[] = {
      {now + 60, 0, true},
      {99999999999999999LL, 0, true},     // huge, but just written
      {99999999999999999LL, 121, false},  // huge, written over two minutes ago
      {now + 3600, 200, false},
      {now + 3600, -600, false},          // a file dated in the future
  };
  for (const Case& c : cases) {
    std::string t = common::issue_ticket(dir.path(), "BOSS", 1);
    std::string path = dir.path() + ".vrltickets/" + t;
    testing_support::write_file(path, "BOSS\n1\n" + std::to_string(c.expires) + "\n");
    // Shifts the time only after write_file, which sets it to now. With 121 the cap falls at now -
    // 121 + 120, one second ago, so even the huge expiry is refused; -600 moves the time ten
    // minutes ahead.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) -
                                               std::chrono::seconds(c.written_ago));
    EXPECT_EQ(common::redeem_ticket(dir.path(), t, "BOSS", 1), c.good) << c.expires << " " << c.written_ago;
  }
}

}  // namespace
