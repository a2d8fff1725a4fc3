/*
 * Checks the message table and the message form, both on the screen and in the message file. Test
 * messages are written straight to the file through a separate file object, then the table or the
 * form is run with a list of keys, and the file is read back to see what was saved. The form can
 * also be called without the table, in which case the fixture opens the files, loads the record
 * and sets the action the table would have set. Changes by another station are played from the
 * console's idle hook, between the loading of a record and its saving.
 */
#include <gtest/gtest.h>

#include "services/core/strings.h"

#include <string>
#include <vector>

#include "admin/messages.h"
#include "admin/startup.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"

namespace {

using namespace admin_test;
namespace key = svc::key;

// Builds a message of January 2024 at 8:00, so the day alone decides the order in the table. The
// status stays blank, which means not yet viewed.
data::VrlRec message(const char* from_emp, const char* from, const char* to_emp, const char* type, int day,
                     const char* subject) {
  data::VrlRec m;
  m.FROM_EMP = from_emp;
  m.FROM = from;
  m.TO_EMP = to_emp;
  // The addressee's name follows from the number: a blank one gives the text for all, any other a
  // neutral name that no check on the screen can mistake for an employee.
  m.TO = *to_emp ? "Someone" : "*** ALL ***";
  m.TYPE = type;
  m.DATE = svc::date_of(1, day, 2024);
  m.TIME = svc::time_of(8, 0);
  m.SUBJECT = subject;
  m.MESSAGE = "Original text";
  return m;
}

// Boss (100) is the administrator; Carter (200) and Dunn (300) are staff.
class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    site.add_employee("200", "Carter", "Carl", "CARL", "carl1", 2);
    site.add_employee("300", "Dunn", "Dora", "DORA", "dora1", 2);
    p.open(site);
    p.sign_on(kBoss);
  }
  // False means that the keys ran out while the procedure still waited. For the table that is the
  // usual result, since its screen is wanted; the form is expected to return.
  bool run(const std::vector<Keys>& keys, const std::function<void()>& procedure) {
    p.d.keys(keys);
    bool returned = false;
    p.run(procedure, &returned);
    return returned;
  }
  bool table(const std::vector<Keys>& keys) {
    return run(keys, [&] { admin::MESG_TBL(p.ctx); });
  }
  // MESG_UPD on the message at `pos` (0: a new one) with `action`.
  bool form(int action, svc::RecPos pos, const std::vector<Keys>& keys) {
    // The form works on files that are already open and on the record in the buffer. An add starts
    // from the cleared buffer, a change from the record that get_pos() reads into it.
    admin::G_OPENFILES(p.ctx, 3, false);
    p.ctx.VRL.clear();
    if (pos != 0) {
      EXPECT_EQ(p.ctx.VRL.get_pos(pos), svc::kOk);
    }
    p.ctx.action = action;
    return run(keys, [&] { admin::MESG_UPD(p.ctx); });
  }
  // Writes through its own file object, so the program's buffer and position are not touched. The
  // position returned is what form() and meanwhile() take.
  svc::RecPos add(const data::VrlRec& m) {
    svc::RecFile<data::VrlRec> f;
    EXPECT_EQ(f.open(site.path_of<data::VrlRec>()), svc::kOk);
    f.rec = m;
    EXPECT_EQ(f.add(), svc::kOk) << f.error();
    return f.position();
  }
  // The records come in the order they were added: index 0 is the first add() of a test, back()
  // the latest message.
  std::vector<data::VrlRec> stored() const { return site.all<data::VrlRec>(); }
  // Another station's change to a message, made while the form waits.
  void meanwhile(svc::RecPos pos, std::function<void(svc::RecFile<data::VrlRec>&)> change) {
    // The hook runs at each idle poll, so `done` limits it to one change; it lives in the mutable
    // lambda and keeps its value between calls. `pos` and `change` are captured by copy because
    // the hook is called after this function has returned. The key list needs a Keys::idle()
    // before the saving key, or there is no poll to run it in.
    p.d.con().set_idle([this, pos, change, done = false]() mutable {
      if (done) return;
      done = true;
      svc::RecFile<data::VrlRec> other;
      ASSERT_EQ(other.open(site.path_of<data::VrlRec>()), svc::kOk);
      ASSERT_EQ(other.get_pos(pos), svc::kOk);
      change(other);
    });
  }

  TestSite site;
  Program p;
};

TEST_F(Messages, PrivateMessagesAreListedOnlyForSenderAndAddressee) {
  // Boss is the user, and the administrator's level does not help: a private message between
  // Carter and Dunn stays hidden.
  add(message("200", "Carter To Dunn", "300", "P", 2, "not ours"));
  add(message("200", "Carter To Boss", "100", "P", 3, "to me"));
  add(message("100", "Boss To Carter", "200", "P", 4, "from me"));
  add(message("100", "Boss System", "", "S", 5, "sign-on"));
  add(message("100", "Boss Exit", "", "E", 6, "exit"));
  add(message("300", "Dunn Regular", "", "R", 7, "hello"));
  EXPECT_FALSE(table({}));
  EXPECT_FALSE(p.d.shows("Carter To Dunn")) << p.d.dump();
  for (const char* from : {"Carter To Boss", "Boss To Carter", "Boss System", "Boss Exit", "Dunn Regular"})
    EXPECT_TRUE(p.d.shows(from)) << from << "\n" << p.d.dump();
  // Oldest first, and scrolling skips the unlisted one too.
  EXPECT_EQ(p.d.find("Carter To Boss").first + 4, p.d.find("Dunn Regular").first);
  EXPECT_TRUE(p.d.shows("Highlight Message To View & Press ENTER"));
}

TEST_F(Messages, SavedByItsAddresseeAMessageIsViewedLeftWithEscItStaysNew) {
  add(message("200", "Carter", "100", "R", 2, "for the boss"));
  add(message("200", "Carter", "300", "R", 3, "for Dunn"));
  // Esc on the first: still new.
  EXPECT_FALSE(table({key::kEnter, key::kEsc}));
  EXPECT_EQ(stored()[0].STATUS, "");
  // Saved by the addressee: viewed, and the table shows it.
  EXPECT_FALSE(table({key::kEnter, key::kAccept}));
  EXPECT_EQ(stored()[0].STATUS, "V");
  // find() gives the first row with "Carter". The oldest message is on top, so that is the one of
  // the 2nd, addressed to the boss.
  EXPECT_NE(p.d.row(p.d.find("Carter").first).find("Viewed"), std::string::npos) << p.d.dump();
  // Saved by someone who is not the addressee: it stays new.
  EXPECT_FALSE(table({key::kDown, key::kEnter, key::kAccept}));
  EXPECT_EQ(stored()[1].STATUS, "");
}

TEST_F(Messages, ANewMessageIsAddressedTypedAndGivenItsDefaultSubject) {
  // Three fields are passed in order: To, Type and Subject. Private needs an employee number, so
  // "P" with a message to all falls back to "R". A name typed by hand leaves the number blank even
  // when it matches an employee. F5 opens the list on Boss, two Downs pass Carter to Dunn, and the
  // pick fills in 300 and makes the message private without a type being typed.
  struct Case {
    const char* what;
    std::vector<Keys> keys;  // from "To:" on
    const char* to;
    const char* to_emp;
    const char* type;
    const char* subject;
  } cases[] = {
      {"To: blank", {key::kEnter, key::kEnter, key::kEnter}, "*** ALL ***", "", "R", "Regular Message"},
      {"private to all", {key::kEnter, "P", key::kEnter, key::kEnter}, "*** ALL ***", "", "R", "Regular Message"},
      {"typed name", {"Dunn, Dora", key::kEnter, key::kEnter, key::kEnter}, "Dunn, Dora", "", "R",
       "Regular Message"},
      {"picked with F5",
       {key::kF(5), key::kDown, key::kDown, key::kEnter, key::kEnter, key::kEnter},
       "Dunn, Dora",
       "300",
       "P",
       "Private Message"},
      {"system", {key::kEnter, "S", key::kEnter, key::kEnter}, "*** ALL ***", "", "S", "System Message"},
      {"exit", {key::kEnter, "E", key::kEnter, key::kEnter}, "*** ALL ***", "", "E", "Exit Message"},
      {"own subject", {key::kEnter, key::kEnter, "Lunch"}, "*** ALL ***", "", "R", "Lunch"},
  };
  // The cases share one site, so the messages pile up; each case counts from `before` and looks at
  // the last record only.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Keys> keys = c.keys;
    keys.push_back(key::kAccept);
    const std::size_t before = stored().size();
    EXPECT_TRUE(form(common::kAdd, 0, keys)) << p.d.dump();
    EXPECT_EQ(p.ctx.action, common::kDone);
    auto all = stored();
    ASSERT_EQ(all.size(), before + 1);
    const data::VrlRec& m = all.back();
    EXPECT_EQ(m.TO, c.to);
    EXPECT_EQ(m.TO_EMP, c.to_emp);
    EXPECT_EQ(m.TYPE, c.type);
    EXPECT_EQ(m.SUBJECT, c.subject);
    EXPECT_EQ(m.FROM_EMP, kBossEmp);
    EXPECT_EQ(m.FROM, "Boss, Barbara");
    // Sender, date and time are not typed: they come from the signed-on user and from the driver's
    // clock, which stands at 9:00 on January 15, 2024.
    EXPECT_EQ(m.DATE, svc::date_of(1, 15, 2024));
    EXPECT_EQ(m.TIME, svc::time_of(9, 0));
    EXPECT_EQ(m.STATUS, "");
  }
}

TEST_F(Messages, TypeWordsAndDefaultSubjects) {
  struct Case {
    // 'X' and the blank are outside the four types. They get the same words as 'E', so a record
    // with an odd type still has something to show.
    char type;
    const char* word;
    const char* subject;
  } cases[] = {{'R', "Regular", "Regular Message"}, {'P', "Private", "Private Message"},
               {'S', "System", "System Message"},   {'E', "Exit", "Exit Message"},
               {'X', "Exit", "Exit Message"},       {' ', "Exit", "Exit Message"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(admin::type_word(c.type), c.word) << c.type;
    EXPECT_STREQ(admin::default_subject(c.type), c.subject) << c.type;
  }
}

TEST_F(Messages, TheTextTypedIsSavedInSevenLinesOf48) {
  EXPECT_TRUE(form(common::kAdd, 0, {key::kEnter, key::kEnter, "Note", key::kEnter, "First line", key::kEnter,
                                     "Second line", key::kAccept}));
  auto all = stored();
  ASSERT_EQ(all.size(), 1u);
  std::string text(all[0].MESSAGE.view());
  EXPECT_EQ(text.substr(0, 10), "First line");
  // Each line takes 48 characters in the field whatever its length, so the second starts at offset
  // 48, not right after the 10 characters of the first.
  EXPECT_EQ(text.substr(48, 11), "Second line");
}

// Typing past a line's end wraps the word onto the next line; pasted text
// (a stream of keys) fills the lines in order up to the 336 characters,
// and what would not fit is refused, not cut.
TEST_F(Messages, TheTextWrapsAtTheLineEndsUpToItsLength) {
  // Each word carries the offset at which it starts (word0, word6, word12, word19), so a lost or
  // swapped word shows up. The loop ends at 303 characters, which leaves room below 336 for the
  // blanks that wrapping adds.
  std::string words;
  while (words.size() < 300) words += "word" + std::to_string(words.size()) + " ";
  EXPECT_TRUE(form(common::kAdd, 0, {key::kEnter, key::kEnter, "Note", key::kEnter, Keys(std::string_view(words)),
                                     key::kAccept}));
  auto all = stored();
  ASSERT_EQ(all.size(), 1u);
  const std::string text(all[0].MESSAGE.view());
  std::string joined;  // the lines read back in order, a blank where they wrapped
  // The first line ends with word40 at 46 characters. The next word, word47, would run past 48 and
  // so opens the second line; the padding between them is clipped here and one blank put back.
  for (std::size_t at = 0; at < text.size(); at += 48) {
    const std::string line(svc::clip_view(std::string_view(text).substr(at, 48)));
    EXPECT_NE(line.back(), ' ');
    joined += (joined.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(joined, std::string(svc::clip_view(words)));
  EXPECT_TRUE(p.d.shows(std::string(svc::clip_view(std::string_view(text).substr(0, 48))))) << p.d.dump();

  // A text longer than the lines: typing stops at the end of the last one, with a beep each.
  const int beeps = p.d.beeps();
  EXPECT_TRUE(form(common::kAdd, 0, {key::kEnter, key::kEnter, "Full", key::kEnter, Keys(std::string(400, 'x')),
                                     key::kAccept}));
  all = stored();
  EXPECT_EQ(all.back().MESSAGE.view(), std::string(336, 'x'));
  // 400 keys for 336 places leave 64 refused. The comparison allows for other beeps, such as the
  // one on opening the form.
  EXPECT_GE(p.d.beeps() - beeps, 64);
}

TEST_F(Messages, TheChangeCheckComparesTheText) {
  const svc::RecPos pos = add(message("200", "Carter", "100", "R", 2, "Subject"));
  // Another station changes only the text while the form is open; the
  // first save is refused and shows the text as it is now, the second
  // writes over that.
  meanwhile(pos, [](svc::RecFile<data::VrlRec>& other) {
    other.rec.MESSAGE = "Text from the other station";
    ASSERT_EQ(other.put(), svc::kOk);
  });
  // The idle poll lets the other station write after the form has loaded its record, so the first
  // save meets a changed text and only the second goes through.
  EXPECT_TRUE(form(common::kChange, pos, {Keys::idle(1), key::kAccept, key::kAccept}));
  EXPECT_TRUE(p.d.shows("CHANGED BY ANOTHER STATION")) << p.d.dump();
  EXPECT_TRUE(p.d.shows("Text from the other station")) << p.d.dump();
  EXPECT_GE(p.d.beeps(), 2);  // the opening beep and the refusal
  auto all = stored();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].MESSAGE, "Text from the other station");
  // Boss is the addressee, so "V" proves that the second save was written; the other station
  // changed nothing but the text.
  EXPECT_EQ(all[0].STATUS, "V");
}

TEST_F(Messages, AMessageDeletedElsewhereIsAddedAgainOnAChange) {
  const svc::RecPos pos = add(message("200", "Carter", "300", "R", 2, "Subject"));
  meanwhile(pos, [](svc::RecFile<data::VrlRec>& other) { ASSERT_EQ(other.del(), svc::kOk); });
  // The two Enters pass To and Type, then the subject is typed over. At the save the record is
  // gone, and the form writes its contents as a new one instead of losing them.
  EXPECT_TRUE(form(common::kChange, pos, {Keys::idle(1), key::kEnter, key::kEnter, "New subject", key::kAccept}));
  auto all = stored();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].SUBJECT, "New subject");
}

TEST_F(Messages, DeleteFromTheTable) {
  add(message("200", "Carter", "300", "R", 2, "first"));
  add(message("300", "Dunn", "", "R", 3, "second"));
  // Del opens the form on the second message and Enter confirms the deletion; the table then stays
  // up without that row.
  EXPECT_FALSE(table({key::kDown, key::kDel, key::kEnter}));
  auto all = stored();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].SUBJECT, "first");
  EXPECT_FALSE(p.d.shows("Dunn")) << p.d.dump();
}

TEST_F(Messages, AnEmptyFileOffersAFirstMessageAndNoClosesTheFile) {
  // "N" declines and leaves the table. "Y" below goes through the form instead and comes back to a
  // table with one row, which waits for keys; hence true here and false there.
  EXPECT_TRUE(table({"N"}));
  EXPECT_TRUE(p.d.shows("There are no messages on file!")) << p.d.dump();
  EXPECT_FALSE(p.ctx.VRL.is_open());

  EXPECT_FALSE(table({"Y", key::kEnter, key::kEnter, key::kEnter, key::kAccept}));
  EXPECT_EQ(stored().size(), 1u);
  EXPECT_TRUE(p.d.shows("Boss, Barbara")) << p.d.dump();
}

TEST(MessagesWithoutEmployees, TheFormIsRefused) {
  // The site is made without employees, so nobody can sign on and the level is set by hand. Level
  // 1 keeps the refusal from being one of authorization.
  TestSite site(false);
  Program p;
  p.open(site);
  p.ctx.user.LEVEL = 1;
  admin::G_OPENFILES(p.ctx, 3, false);
  p.ctx.action = common::kAdd;
  p.d.keys({key::kEnter});
  bool returned = false;
  p.run([&] { admin::MESG_UPD(p.ctx); }, &returned);
  EXPECT_TRUE(returned);
  EXPECT_TRUE(p.d.shows("YOU MUST ADD EMPLOYEES FIRST!, PRESS ANY KEY")) << p.d.dump();
  // The action is still the add asked for, not kDone, so a caller can tell that nothing was saved.
  EXPECT_EQ(p.ctx.action, common::kAdd);
  EXPECT_TRUE(site.all<data::VrlRec>().empty());
}

}  // namespace
