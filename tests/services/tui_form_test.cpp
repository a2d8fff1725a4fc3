#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "services/core/datetime.h"
#include "services/recfile/decl.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/memo_editor.h"
#include "tests/harness/screen_driver.h"

namespace {

using namespace svc;
using testing_support::Keys;
using testing_support::ScreenDriver;
using Id = Form::FieldId;

// A form in the system's pattern: an invisible first field, five entries
// and a save button. The completion rule of field `rule_of` (an index into
// the fields, -1 for none) selects field `target` when the pass completes it.
struct PassForm {
  Text<8> a = "one", b = "two", c = "three", e = "four", g = "five";
  std::vector<Id> completed;
  bool saved = false;

  void run(ScreenDriver& d, int rule_of, int target) {
    Form f(d.con(), 3, 5, 12, 50);
    Id first = f.hidden();
    Id fa = f.entry(2, 2, a);
    Id fb = f.entry(3, 2, b);
    Id fc = f.entry(4, 2, c);
    Id fe = f.entry(5, 2, e);
    Id fg = f.entry(6, 2, g);
    Id save = f.pause(8, 2, " Press ENTER to Save & Continue ");
    const Id ids[] = {first, fa, fb, fc, fe, fg, save};
    f.returns({key::kAccept, key::kReject});
    for (;;) {
      auto [field, k] = f.accept();
      if (k == key::kReject) return;
      if (k == key::kAccept) {
        f.update();
        f.select_all();
        continue;
      }
      completed.push_back(field);
      if (rule_of >= 0 && k == 0 && field == ids[rule_of]) f.select(ids[target]);
      if (field == save) {
        saved = true;
        return;
      }
    }
  }
};

TEST(FormAcceptPass, TheAcceptKeyCompletesEveryFieldInOrderUnlessARuleKeepsTheCursor) {
  struct Case {
    const char* what;
    int rule_of, target;  // indexes: 0 first, 1 a, 2 b, 3 c, 4 e, 5 g, 6 save
    bool saved;
    std::vector<Id> completed;  // after the first accept of the hidden field
  };
  const std::vector<Case> cases = {
      {"no rule selects", -1, -1, true, {1, 1, 2, 3, 4, 5, 6, 7}},
      {"the third field selects itself", 3, 3, false, {1, 1, 2, 3, 4}},
      {"the third field selects the first", 3, 1, false, {1, 1, 2, 3, 4}},
      {"the first visible field skips to the fourth", 1, 4, true, {1, 1, 2, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    ScreenDriver d;
    d.keys({key::kAccept});
    PassForm form;
    bool returned = d.run([&] { form.run(d, c.rule_of, c.target); });
    EXPECT_EQ(form.saved, c.saved) << c.what;
    EXPECT_EQ(returned, c.saved) << c.what;
    EXPECT_EQ(form.completed, c.completed) << c.what;
  }
}

TEST(FormAcceptPass, AStoppedPassWaitsOnTheSelectedFieldAndCompletesNothingAfterIt) {
  ScreenDriver d;
  d.keys({key::kAccept});
  PassForm form;
  EXPECT_FALSE(d.run([&] { form.run(d, 3, 3); }));
  // The cursor is on the third field (row 4 of the window at row 3).
  EXPECT_TRUE(d.backend().shown().cursor_visible());
  EXPECT_EQ(d.backend().shown().cursor_row(), 3 + 4 - 1);
  EXPECT_EQ(d.backend().shown().cursor_col(), 5 + 2 - 1);
  EXPECT_FALSE(form.saved);
}

// Runs one accept of a single entry field and reports what came back.
template <class V>
Form::Result accept_entry(ScreenDriver& d, V& var, const Picture& pic, const std::vector<Keys>& keys) {
  d.keys(keys);
  Form f(d.con(), 1, 1, 10, 60);
  f.entry(2, 2, var, pic);
  return f.accept();
}

std::vector<Keys> backspaces(int n) { return std::vector<Keys>(static_cast<std::size_t>(n), Keys(key::kBackspace)); }

std::vector<Keys> operator+(std::vector<Keys> a, const std::vector<Keys>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(FormEntry, EditingKeysAndTheFirstKeyThatReplaces) {
  struct Case {
    const char* what;
    std::vector<Keys> keys;
    const char* result;
  };
  const std::vector<Case> cases = {
      {"the first printable key replaces the old value", {"J", key::kEnter}, "J"},
      {"an editing key first keeps it for editing", {key::kEnd, "S", key::kEnter}, "SMITHS"},
      {"Del at the start", {key::kDel, key::kEnter}, "MITH"},
      {"Backspace after moving right", {key::kRight, key::kRight, key::kBackspace, key::kEnter}, "SITH"},
      {"insert in the middle", {key::kRight, "X", key::kEnter}, "SXMITH"},
      {"Home and Left stay inside", {key::kEnd, key::kHome, key::kLeft, "A", key::kEnter}, "ASMITH"},
      {"typing stops at the capacity", {"ABCDEFGHIJKL", key::kEnter}, "ABCDEFGH"},
      {"Tab completes", {"Q", key::kTab}, "Q"},
      {"Down completes", {"Q", key::kDown}, "Q"},
  };
  for (const Case& c : cases) {
    ScreenDriver d;
    Text<8> v = "SMITH";
    Form::Result r = accept_entry(d, v, pic::text(8), c.keys);
    EXPECT_EQ(v.str(), c.result) << c.what;
    EXPECT_EQ(r.field, 1) << c.what;
  }
}

TEST(FormEntry, UpperCasePasswordAndAutomaticMoveOn) {
  ScreenDriver d;
  Text<10> user;
  std::string pw;
  d.keys({"smith", key::kEnter, "abc"});
  std::string pw_shown;
  EXPECT_FALSE(d.run([&] {
    Form f(d.con(), 1, 1, 10, 60);
    Id fu = f.entry(2, 2, user, pic::text(10), {.upper = true, .auto_next = true});
    Id fp = f.entry(3, 2, pw, pic::text(3), {.password = true, .auto_next = true});
    EXPECT_EQ(f.accept().field, fu);
    Form::Result r = f.accept();  // "abc" fills the field: it completes with key 0
    EXPECT_EQ(r.field, fp);
    EXPECT_EQ(r.key, 0);
    f.accept();
  }));
  EXPECT_EQ(user.str(), "SMITH");
  EXPECT_EQ(pw, "abc");
  EXPECT_FALSE(d.shows("abc"));
  EXPECT_EQ(d.find("SMITH"), (std::pair<int, int>{2, 2}));
  EXPECT_EQ(d.row(3).substr(0, 7), "\xe2\x94\x82*** ");  // one "*" per character
}

TEST(FormEntry, TextThatDoesNotFitThePictureBeepsAndKeepsTheCursor) {
  ScreenDriver d;
  Date date = date_of(3, 4, 2023);
  Form::Result r = accept_entry(d, date, pic::date(),
                                std::vector<Keys>{"13/45/24", key::kEnter, key::kUp} + backspaces(8) +
                                    std::vector<Keys>{"1/2/24", key::kEnter});
  EXPECT_EQ(d.beeps(), 2);  // Enter and Up both refused
  EXPECT_EQ(r.key, key::kEnter);
  EXPECT_EQ(date, date_of(1, 2, 2024));

  std::uint8_t level = 7;
  r = accept_entry(d, level, pic::number(3),
                   std::vector<Keys>{"300", key::kEnter} + backspaces(3) + std::vector<Keys>{"12", key::kEnter});
  EXPECT_EQ(d.beeps(), 3);  // 300 does not fit a byte
  EXPECT_EQ(level, 12);

  Decimal rate;
  accept_entry(d, rate, pic::number(8, 2), {"12.5", key::kEnter});
  EXPECT_EQ(rate.raw, 125000);
  Time t = 0;
  accept_entry(d, t, pic::time12(), {"8:05p", key::kEnter});
  EXPECT_EQ(t, time_of(20, 5));
}

TEST(FormEntry, TheFieldShowsThePartOfItsValueWhereTheCursorIs) {
  ScreenDriver d;
  Date date = 0;
  d.keys({"01/02/24"});
  EXPECT_FALSE(d.run([&] {
    Form f(d.con(), 1, 1, 10, 60);
    f.entry(2, 2, date, pic::date());
    f.accept();
  }));
  EXPECT_EQ(d.row(2).substr(3, 9), "01/02/24 ");  // full: the cursor stays on the last character
  EXPECT_EQ(d.backend().shown().cursor_col(), 2 + 7);

  Text<40> company;
  d.keys({"ABCDEFGHIJKLMNOP"});
  EXPECT_FALSE(d.run([&] {
    Form f(d.con(), 1, 1, 10, 60);
    f.entry(2, 2, company, pic::text(40), {.width = 10});
    f.accept();
  }));
  // A narrow field scrolls: the end of the text, the cursor after it.
  EXPECT_EQ(d.row(2).substr(3, 12), "HIJKLMNOP   ");
  EXPECT_EQ(d.backend().shown().cursor_col(), 2 + 9);

  d.keys({"ABCDEFGHIJKLMNOP", key::kEnter});
  EXPECT_TRUE(d.run([&] {
    Form f(d.con(), 1, 1, 10, 60);
    f.entry(2, 2, company, pic::text(40), {.width = 10});
    f.accept();
    EXPECT_EQ(d.con().screen().text(2).substr(1, 12), "ABCDEFGHIJ  ");  // left, it shows its start
  }));
  EXPECT_EQ(company.str(), "ABCDEFGHIJKLMNOP");
}

TEST(FormEntry, AReturningKeyLeavesTheVariableAloneUntilUpdate) {
  ScreenDriver d;
  Text<5> code = "OLD";
  d.keys({"NEW", key::kF(5)});
  EXPECT_TRUE(d.run([&] {
    Form f(d.con(), 1, 1, 10, 60);
    Id fc = f.entry(2, 2, code);
    f.returns({key::kF(5)});
    Form::Result r = f.accept();
    EXPECT_EQ(r.field, fc);
    EXPECT_EQ(r.key, key::kF(5));
    EXPECT_EQ(f.field(), fc);
    EXPECT_EQ(f.key(), key::kF(5));
    EXPECT_EQ(code.str(), "OLD");
    EXPECT_TRUE(f.update());
    EXPECT_EQ(code.str(), "NEW");
    code = "LOOKED";  // a look-up's choice, shown again
    f.display(fc);
    EXPECT_EQ(f.screen_text(fc), "LOOKE");
  }));
}

TEST(FormUpdate, ValuesThePictureShowsRoundedSurviveDisplayAndUpdate) {
  ScreenDriver d;
  Decimal rate{123456};  // 12.3456, shown as 12.35
  Time end = kTimeEndOfDay;  // shown as 12:00AM, like the midnight that starts the day
  Form f(d.con(), 1, 1, 10, 60);
  Id fr = f.entry(2, 2, rate, pic::number(8, 2));
  f.entry(3, 2, end, pic::time12());
  EXPECT_EQ(f.screen_text(fr), "   12.35");
  EXPECT_TRUE(f.update());
  EXPECT_EQ(rate.raw, 123456);
  EXPECT_EQ(end, kTimeEndOfDay);
}

TEST(FormMoves, UpGoesBackAndEscGoesToTheFirstField) {
  ScreenDriver d;
  Text<5> a, b;
  std::vector<std::pair<Id, int>> got;
  d.keys({"x", key::kEnter, "y", key::kUp, key::kEsc});
  EXPECT_FALSE(d.run([&] {
    Form f(d.con(), 1, 1, 10, 60);
    f.hidden();
    f.entry(2, 2, a);
    f.entry(3, 2, b);
    for (;;) {
      auto [field, k] = f.accept();
      got.emplace_back(field, k);
    }
  }));
  const std::vector<std::pair<Id, int>> expected = {
      {1, 0}, {2, key::kEnter}, {3, key::kUp},
      {1, key::kEsc},  // Up went back to field 2; Esc there completes the first field
  };
  EXPECT_EQ(got, expected);
  EXPECT_EQ(a.str(), "x");
  EXPECT_EQ(b.str(), "y");
}

TEST(FormChoice, ArrowsSpaceAndFirstLettersChooseAndTheFirstLetterIsStored) {
  struct Case {
    const char* what;
    std::vector<Keys> keys;
    const char* stored;
  };
  const std::vector<Case> cases = {
      {"Enter keeps the shown choice", {key::kEnter}, "T"},
      {"Right moves on", {key::kRight, key::kEnter}, "A"},
      {"Right wraps round", {key::kRight, key::kRight, key::kEnter}, "R"},
      {"Left wraps round", {key::kLeft, key::kLeft, key::kEnter}, "A"},
      {"Space moves on", {' ', key::kTab}, "A"},
      {"a first letter chooses", {"r", key::kDown}, "R"},
      {"other letters do nothing", {"x", key::kEnter}, "T"},
  };
  for (const Case& c : cases) {
    ScreenDriver d;
    Text<1> filter = "T";
    d.keys(c.keys);
    EXPECT_TRUE(d.run([&] {
      Form f(d.con(), 1, 1, 10, 60);
      f.choice(2, 18, filter, {"Regular", "Term", "All"});
      f.accept();
    }));
    EXPECT_EQ(filter.str(), c.stored) << c.what;
  }

  ScreenDriver d;
  std::uint8_t level = 2;
  Text<1> filter = "T";
  d.keys({key::kRight, key::kEnter, key::kRight, key::kF(9)});
  EXPECT_FALSE(d.run([&] {
    Form f(d.con(), 1, 1, 10, 60);
    f.choice(2, 2, level, {"1", "2", "3"});
    Id ff = f.choice(3, 2, filter, {"Regular", "Term", "All"});
    f.returns({key::kF(9)});
    f.accept();
    EXPECT_EQ(f.accept().key, key::kF(9));
    EXPECT_EQ(filter.str(), "T");  // a returning key does not copy the choice
    EXPECT_EQ(f.screen_text(ff), "All");
    f.accept();
  }));
  EXPECT_EQ(level, 3);
  EXPECT_TRUE(d.shows(" Regular   Term   All ")) << d.dump();
}

TEST(FormPause, WaitsForAnyKeyAndReturnsIt) {
  ScreenDriver d;
  std::vector<int> keys;
  d.keys({'x', key::kEnter, key::kF(9), key::kEsc});
  d.run([&] {
    Form f(d.con(), 1, 1, 10, 60);
    Id first = f.hidden();
    Id save = f.pause(4, 10, " Press ENTER to Save & Continue ");
    for (;;) {
      auto [field, k] = f.accept();
      if (field == first && k == key::kEsc) return;
      if (field == save) {
        keys.push_back(k);
        f.select(save);  // only Enter goes on to the save: the button keeps the cursor
      }
    }
  });
  EXPECT_EQ(keys, (std::vector<int>{'x', key::kEnter, key::kF(9)}));
}

TEST(FormMessage, TheMessageIsCentredAndTheHelpLinesShown) {
  ScreenDriver d;
  Form f(d.con(), 1, 1, 10, 40, {.frame = Frame::None});
  f.message_field(8, 1, 20);
  f.help_lines(9, 1, 30);
  f.message("Enter UserId");
  f.set_help_lines("first help line", "second help line");
  EXPECT_EQ(d.con().screen().text(8).substr(0, 20), "    Enter UserId    ");
  EXPECT_EQ(d.current_row(9), "first help line");
  EXPECT_EQ(d.current_row(10), "second help line");
}


// ---- refused input says why ----

// One entry field of each kind on a form with a message line; the typed
// text is confirmed with Enter. A refusal beeps, keeps the variable and the
// cursor, and says why; an accepted value is stored exactly as typed.
TEST(FormRefusal, AValueThatDoesNotFitIsRefusedWithItsReason) {
  struct Case {
    const char* what;
    Picture pic;
    int kind;  // 0 date, 1 time, 2 short, 3 decimal, 4 text (pattern)
    const char* typed;
    const char* refusal;  // nullptr: accepted
    std::int64_t stored;  // date, time, number (decimal: raw, scale 4)
  };
  const std::vector<Case> cases = {
      {"no such day", pic::date(), 0, "02/30/26", "INVALID DATE - USE MM/DD/YY", 0},
      {"a four-digit year is that year", pic::date(), 0, "01/02/2024", nullptr, date_of(1, 2, 2024)},
      {"a two-digit year", pic::date(), 0, "01/02/24", nullptr, date_of(1, 2, 2024)},
      {"no such time", pic::time12(), 1, "25:99", "INVALID TIME - USE HH:MMAM", 0},
      {"no such break", pic::time24(), 1, "99:99", "INVALID TIME - USE HH:MM", 0},
      {"letters in a number", pic::number(3), 2, "abc", "INVALID NUMBER", 0},
      {"a fraction in a whole number", pic::number(3), 2, "2.5", "WHOLE NUMBERS ONLY", 0},
      {"a whole number", pic::number(3), 2, "25", nullptr, 25},
      {"a comma that is no thousands separator", pic::number(11, 2, false, true), 3, "1,23", "COMMAS ONLY BETWEEN THOUSANDS", 0},
      {"thousands separated", pic::number(11, 2, false, true), 3, "1,234.5", nullptr, 12345000},
      {"more decimals than shown", pic::number(11, 2), 3, "1.239", "ONLY 2 DECIMALS ALLOWED", 0},
      {"trailing zeros change nothing", pic::number(11, 2), 3, "1.230", nullptr, 12300},
      {"more than a decimal 7.4 holds", pic::number(11, 2), 3, "99999999.99", "NUMBER TOO LARGE", 0},
      {"the most a decimal 7.4 holds", pic::number(11, 2), 3, "9999999.99", nullptr, 99999999900},
      {"a telephone number", pic::pattern("(###)###-####"), 4, "555-12", "INVALID NUMBER - USE (###)###-####", 0},
  };
  for (const Case& c : cases) {
    ScreenDriver d;
    Date date = 0;
    Time time = 0;
    std::int16_t number = 0;
    Decimal money{};
    Text<13> phone;
    const int beeps = d.beeps();
    d.keys({c.typed, key::kEnter});
    bool left = d.run([&] {
      Form f(d.con(), 1, 1, 10, 60);
      f.hidden();
      switch (c.kind) {
        case 0: f.entry(2, 2, date, c.pic); break;
        case 1: f.entry(2, 2, time, c.pic); break;
        case 2: f.entry(2, 2, number, c.pic); break;
        case 3: f.entry(2, 2, money, c.pic); break;
        default: f.entry(2, 2, phone, c.pic); break;
      }
      f.entry(3, 2, phone, pic::text(13));
      f.message_field(8, 1, 58);
      f.message("Standing Text");
      f.accept();
      f.accept();
      f.accept();  // reached only when the value was taken
    });
    EXPECT_FALSE(left) << c.what;
    const std::int64_t value = c.kind == 0 ? date : c.kind == 1 ? time : c.kind == 2 ? number : money.raw;
    if (c.refusal) {
      EXPECT_TRUE(d.shows(c.refusal)) << c.what << "\n" << d.dump();
      EXPECT_EQ(d.beeps(), beeps + 1) << c.what;
      if (c.kind != 4) {
        EXPECT_EQ(value, 0) << c.what;
      }
      EXPECT_EQ(d.backend().shown().cursor_row(), 2) << c.what;  // still in the field
    } else {
      EXPECT_TRUE(d.shows("Standing Text")) << c.what;
      EXPECT_EQ(d.beeps(), beeps) << c.what;
      EXPECT_EQ(value, c.stored) << c.what;
    }
  }
}

// Keys past a field's width beep and are refused; nothing is cut.
TEST(FormRefusal, KeysPastTheWidthAreRefused) {
  ScreenDriver d;
  std::int16_t count = 0;
  Date hired = 0;
  d.keys({"1234", key::kEnter, "01/02/20245", key::kEnter});
  EXPECT_FALSE(d.run([&] {
    Form f(d.con(), 1, 1, 10, 60);
    f.entry(2, 2, count, pic::number(3));
    f.entry(3, 2, hired, pic::date());
    f.accept();
    f.accept();
    f.accept();
  }));
  EXPECT_EQ(d.beeps(), 2);
  EXPECT_EQ(count, 123);
  EXPECT_EQ(hired, date_of(1, 2, 2024));  // the fifth year digit was refused, not the year cut to 20
  EXPECT_TRUE(d.shows("01/02/24"));
}

// A refusal goes once the cursor leaves its field, the form's own and a
// completion rule's alike; the message line shows again what it showed.
TEST(FormRefusal, TheReasonGoesWhenTheFieldIsLeft) {
  ScreenDriver d;
  Date start = date_of(1, 15, 2024), end = 0;
  Text<10> note;
  std::vector<std::string> seen;
  d.keys({"13/01/24", key::kEnter, "01/10/24", key::kEnter, "01/20/24", key::kEnter, "x"});
  EXPECT_FALSE(d.run([&] {
    Form f(d.con(), 1, 1, 10, 60);
    f.hidden();
    auto fEnd = f.entry(2, 2, end, pic::date());
    auto fNote = f.entry(3, 2, note);
    f.message_field(8, 1, 58);
    f.message("Schedule will be Added");
    for (;;) {
      auto [field, k] = f.accept();
      (void)k;
      seen.push_back(std::string(svc::trim(f.message_text())));
      if (field == fEnd && end != 0 && end <= start) {
        f.message("ENDING DATE MUST BE GREATER THAT START DATE!");
        f.select(fEnd);
      }
      if (field == fNote) break;
    }
  }));
  // The bad date is refused inside the wait, so the first completion is the
  // early end date (typed over the refused text); its rule refuses it; the
  // next one is taken.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], "Schedule will be Added");  // the form's refusal went with the next value
  EXPECT_EQ(seen[1], "Schedule will be Added");
  EXPECT_TRUE(d.shows("Schedule will be Added")) << d.dump();
  EXPECT_EQ(end, date_of(1, 20, 2024));
}


// ---- the memo editor ----

namespace memo {

// A 3-line memo of 10 columns after the keys, as its lines.
std::vector<std::string> after(std::string_view start, std::size_t row, std::size_t col, const std::vector<int>& keys,
                               MemoEditor* out = nullptr) {
  MemoEditor ed(3, 10);
  ed.load(start);
  for (std::size_t i = 0; i < row; ++i) ed.key(key::kDown);
  ed.key(key::kHome);
  for (std::size_t i = 0; i < col; ++i) ed.key(key::kRight);
  for (int k : keys) ed.key(k);
  if (out) *out = ed;
  return ed.lines();
}
std::vector<int> typed(std::string_view s) { return std::vector<int>(s.begin(), s.end()); }

}  // namespace memo

TEST(MemoEditor, WrapsJoinsAndRefusesWhatDoesNotFit) {
  using memo::after;
  using memo::typed;
  using L = std::vector<std::string>;
  struct Case {
    const char* what;
    const char* start;  // stored: lines of 10
    std::size_t row, col;
    std::vector<int> keys;
    L lines;
  };
  const std::vector<Case> cases = {
      {"a word past the end goes down", "", 0, 0, typed("one two three"), {"one two", "three", ""}},
      {"a word longer than a line is cut at the width", "", 0, 0, typed("abcdefghijkl"), {"abcdefghij", "kl", ""}},
      {"the carried word goes before the next line's", "one two   next", 0, 7, typed(" six"), {"one two", "six next", ""}},
      {"a blank at the end starts the next line", "abcdefghijnext", 0, 10, typed(" x"), {"abcdefghij", "x next", ""}},
      {"Backspace at a line's start joins it", "one       two", 1, 0, {key::kBackspace}, {"onetwo", "", ""}},
      {"a join too long wraps again", "one seven two three", 1, 0, {key::kBackspace}, {"one", "seventwo", "three"}},
      {"Del at a line's end joins the next", "one       two", 0, 3, {key::kDel}, {"onetwo", "", ""}},
      {"Enter goes to the next line's start", "", 0, 0, {'a', key::kEnter, 'b'}, {"a", "b", ""}},
      {"nothing past the last line", "", 0, 0, typed(std::string(31, 'z')),
       {std::string(10, 'z'), std::string(10, 'z'), std::string(10, 'z')}},
      {"an insert that would push text off the end is refused", "aaaaaaaaaabbbbbbbbbbcccccccccc", 0, 0, typed("x"),
       {"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc"}},
  };
  for (const Case& c : cases) EXPECT_EQ(after(c.start, c.row, c.col, c.keys), c.lines) << c.what;

  // The cursor follows the word it was typing into.
  MemoEditor ed(3, 10);
  after("", 0, 0, typed("one two three"), &ed);
  EXPECT_EQ(ed.row(), 1u);
  EXPECT_EQ(ed.col(), 5u);
  EXPECT_EQ(ed.stored(), "one two   three");
  EXPECT_EQ(ed.key('x'), MemoEditor::Result::Handled);
  EXPECT_EQ(ed.key(key::kUp), MemoEditor::Result::Handled);
  EXPECT_EQ(ed.key(key::kUp), MemoEditor::Result::LeftUp);
}

}  // namespace
