// Whose messages an employee sees, changes and deletes, how a new message
// is addressed, and the messages delivered after a keyboard punch.

#include <gtest/gtest.h>

#include "services/tui/keys.h"
#include "station/messages.h"
#include "station/punch.h"
#include "tests/station/station_fixture.h"

namespace {

using namespace station_test;
using testing_support::Keys;
namespace key = svc::key;

// Plays the message center and the punch form as different employees and checks both the screen
// and the stored messages. Each run opens the station afresh and signs on, so only what is on file
// passes from one run to the next. What a person sees follows from the message's type, its sender
// and its addressee's number; the name typed as addressee is only text. The delivery tests reuse
// the same people and add the messages shown when the punch form is left.
class MessageTest : public StationTest {
 protected:
  void SetUp() override {
    for (const Person* p : {&kDiane, &kErik, &kMaria, &kTom}) add_person(*p);
  }
  // True when the center was left by its own keys, false when the script ran out while it still
  // waited. A script without a closing Esc thus leaves the screen standing for d.shows.
  bool center(const Person& who, std::initializer_list<Keys> script) {
    open_station();
    sign_on(who);
    d.keys(script);
    return d.run([&] { station::MESG_TBL(ctx); });
  }
  // Reads through a new handle by position, so a change is seen only if it was really written.
  data::VrlRec message_at(svc::RecPos pos) {
    svc::RecFile<data::VrlRec> f;
    EXPECT_EQ(f.open(data_file("VCOMM")), svc::kOk);
    EXPECT_EQ(f.get_pos(pos), svc::kOk);
    return f.rec;
  }
};

TEST_F(MessageTest, WhoSeesWhichMessage) {
  open_station();
  struct Case {
    const char* type;
    const Person* from;
    const Person* to;
    bool erik, maria, tom;
  };
  const Case cases[] = {
      {"P", &kErik, &kMaria, true, true, false},
      {"R", &kErik, &kMaria, true, true, true},
      {"R", &kDiane, nullptr, true, true, true},
      {"S", &kDiane, nullptr, false, false, false},
      {"E", &kDiane, nullptr, false, false, false},
      {"P", &kTom, &kDiane, false, false, true},
  };
  for (const Case& c : cases) {
    data::VrlRec m;
    m.TYPE = c.type;
    m.FROM_EMP = c.from->emp;
    // Without an addressee TO_EMP stays blank, which is how a message to everybody is stored.
    if (c.to) m.TO_EMP = c.to->emp;
    const std::pair<const Person*, bool> viewers[] = {{&kErik, c.erik}, {&kMaria, c.maria}, {&kTom, c.tom}};
    for (auto [who, listed] : viewers) {
      // listed_for judges by whoever is signed on, so the user is changed before each question. A
      // private message is listed for its sender and its addressee, a regular one for all three
      // viewers, and types S and E for none of them.
      sign_on(*who);
      EXPECT_EQ(station::listed_for(ctx, m), listed) << c.type << " from " << c.from->user_id << " for " << who->user_id;
    }
  }
}

TEST_F(MessageTest, TheListLeavesOutOtherPeoplesPrivateMessages) {
  add_message(&kErik, &kMaria, "P", "For Maria");
  add_message(&kDiane, nullptr, "R", "For all");
  add_message(&kDiane, nullptr, "S", "Sign-on");
  EXPECT_FALSE(center(kTom, {}));
  EXPECT_TRUE(d.shows("Harper, Diane")) << d.dump();
  EXPECT_FALSE(d.shows("Lindqvist, Erik"));
  EXPECT_FALSE(center(kMaria, {}));
  EXPECT_TRUE(d.shows("Lindqvist, Erik")) << d.dump();
  EXPECT_TRUE(d.shows("N"));
}

TEST_F(MessageTest, TheAddresseeOnlyViewsAndTheStatusStays) {
  svc::RecPos pos = add_message(&kErik, &kMaria, "P", "For Maria");
  EXPECT_FALSE(center(kMaria, {key::kEnter}));
  EXPECT_TRUE(d.shows("This message is for viewing only.")) << d.dump();
  EXPECT_TRUE(d.shows("Text of For Maria"));
  EXPECT_TRUE(center(kMaria, {key::kEnter, 'x', key::kEsc}));
  // Reading in the center leaves the status blank; it is delivery after a punch that marks a
  // private message "V".
  EXPECT_TRUE(message_at(pos).STATUS.blank());
}

TEST_F(MessageTest, TheAddresseeMayDeleteButNobodyElse) {
  add_message(&kErik, &kMaria, "R", "For Maria");
  // The message is a regular one, so Tom finds it in his list and can try. The 'x' answers the
  // refusal and Esc leaves.
  EXPECT_TRUE(center(kTom, {key::kDel, 'x', key::kEsc}));
  EXPECT_EQ(all<data::VrlRec>("VCOMM").size(), 1u);
  EXPECT_FALSE(center(kTom, {key::kDel}));
  EXPECT_TRUE(d.shows("YOU MAY ONLY DELETE YOUR MESSAGES! - PRESS ANY KEY")) << d.dump();
  // Enter confirms the deletion. That empties the list, which then offers a first message, and 'N'
  // declines it.
  EXPECT_TRUE(center(kMaria, {key::kDel, key::kEnter, 'N'}));
  EXPECT_TRUE(all<data::VrlRec>("VCOMM").empty());
}

TEST_F(MessageTest, ABlankAddresseeIsEverybody) {
  // The empty list offers a first message; the accept key saves it.
  EXPECT_TRUE(center(kErik, {'Y', key::kAccept, key::kEsc}));
  auto msgs = all<data::VrlRec>("VCOMM");
  ASSERT_EQ(msgs.size(), 1u);
  const data::VrlRec& m = msgs[0];
  EXPECT_EQ(m.TO, "*** ALL ***");
  EXPECT_TRUE(m.TO_EMP.blank());
  EXPECT_EQ(m.TYPE, "R");
  EXPECT_EQ(m.SUBJECT, "Regular Message");
  EXPECT_EQ(m.FROM_EMP, kErik.emp);
  EXPECT_EQ(m.FROM, "Lindqvist, Erik");
  EXPECT_EQ(m.DATE, today());
  EXPECT_EQ(m.TIME, svc::time_of(9, 0));
  sign_on(kTom);
  EXPECT_TRUE(station::listed_for(ctx, m));
}

TEST_F(MessageTest, ANameTypedWithoutTheListGoesToEverybody) {
  EXPECT_TRUE(center(kErik, {'Y', "Baker, Tom", key::kAccept, key::kEsc}));
  auto msgs = all<data::VrlRec>("VCOMM");
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].TO, "Baker, Tom");
  // A typed name is not looked up, even when it matches an employee exactly. With no number the
  // message stays regular and is listed for everybody.
  EXPECT_TRUE(msgs[0].TO_EMP.blank());
  EXPECT_EQ(msgs[0].TYPE, "R");
}

TEST_F(MessageTest, TheListAddressesAPrivateMessage) {
  // F5 opens the lookup, "Ba" moves to Baker, Enter picks him and the accept key saves. Picking
  // fills in TO_EMP, and that makes the message private.
  EXPECT_TRUE(center(kErik, {'Y', key::kF(5), "Ba", key::kEnter, key::kAccept, key::kEsc}));
  auto msgs = all<data::VrlRec>("VCOMM");
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].TO, "Baker, Tom");
  EXPECT_EQ(msgs[0].TO_EMP, kTom.emp);
  EXPECT_EQ(msgs[0].TYPE, "P");
  EXPECT_EQ(msgs[0].SUBJECT, "Private Message");
}

TEST_F(MessageTest, TheListStartsAtTheLastNameTyped) {
  EXPECT_FALSE(center(kErik, {'Y', "Harper, D", key::kF(5)}));
  EXPECT_TRUE(d.shows("Employee Lookup Table")) << d.dump();
  EXPECT_TRUE(d.shows("Search: Harper")) << d.dump();
}

TEST_F(MessageTest, TheSenderChangesHisOwn) {
  svc::RecPos pos = add_message(&kErik, &kMaria, "P", "Old subject");
  // Two Downs reach the subject, and typing there replaces the old text instead of adding to it.
  EXPECT_TRUE(center(kErik, {key::kEnter, key::kDown, key::kDown, "New subject", key::kAccept, key::kEsc}));
  data::VrlRec m = message_at(pos);
  EXPECT_EQ(m.SUBJECT, "New subject");
  EXPECT_TRUE(m.STATUS.blank());  // he is not its addressee
}

TEST(Greeting, ByTheTimeOfDay) {
  data::NameGroup n;
  n.FIRST = "Erik";
  EXPECT_EQ(station::greeting(svc::time_of(11, 59), n), "Good Morning Erik");
  // Noon already counts as afternoon, and 18:00 as evening; the minute before each still has the
  // earlier greeting.
  EXPECT_EQ(station::greeting(svc::time_of(12, 0), n), "Good Afternoon Erik");
  EXPECT_EQ(station::greeting(svc::time_of(17, 59), n), "Good Afternoon Erik");
  EXPECT_EQ(station::greeting(svc::time_of(18, 0), n), "Good Evening Erik");
}

class DeliveryTest : public MessageTest {
 protected:
  // Leaves the punch form with Esc and answers every message shown.
  bool punch_form(std::initializer_list<Keys> script) {
    open_station();
    sign_on(kMaria);
    // Set anew for each run, as the form reads it and may change it.
    ctx.action = common::kAdd;
    d.keys(script);
    return d.run([&] { station::TC_UPD(ctx, 1); });
  }
};

TEST_F(DeliveryTest, EscOnThePunchFormStillShowsPersonalMessages) {
  svc::RecPos reg = add_message(&kErik, &kMaria, "R", "Regular for Maria");
  svc::RecPos priv = add_message(&kDiane, &kMaria, "P", "Private for Maria");
  add_message(&kDiane, &kMaria, "P", "Seen already", "V");
  add_message(&kDiane, &kTom, "P", "For Tom");
  add_message(&kDiane, nullptr, "E", "Good night");
  // Exit messages are switched on, so it is the direction of the punch that keeps "Good night"
  // away here.
  ctx.broadcast = true;
  // An In punch: the two personal messages, no exit message.
  EXPECT_TRUE(punch_form({key::kEsc, 'a', 'b'}));
  // Both answers were used, so exactly two messages asked for a key: not the one already marked
  // "V", nor Tom's.
  EXPECT_EQ(d.keys_left(), 0u);
  EXPECT_TRUE(d.shows("Private for Maria")) << d.dump();
  EXPECT_EQ(ctx.action, common::kAdd);  // nothing punched
  EXPECT_TRUE(message_at(reg).STATUS.blank());
  EXPECT_EQ(message_at(priv).STATUS, "V");
  // Shown once: the private one is not delivered again.
  EXPECT_TRUE(punch_form({key::kEsc, 'a'}));
  EXPECT_TRUE(d.shows("Regular for Maria")) << d.dump();
}

TEST_F(DeliveryTest, ExitMessagesFollowAnOutPunch) {
  // The In at 7:00 makes the next punch an Out, which is what lets the exit message follow.
  add_punch(kMaria, today(), svc::time_of(7, 0), "I", "2000-PRD");
  add_message(&kErik, &kMaria, "R", "Regular for Maria");
  add_message(&kDiane, nullptr, "E", "Good night");
  open_station();
  // Start-up found the "E" message on file and set the flag by itself.
  EXPECT_TRUE(ctx.broadcast);
  EXPECT_TRUE(punch_form({key::kEsc, 'a', 'b'}));
  EXPECT_EQ(d.keys_left(), 0u);
  EXPECT_TRUE(d.shows("Good night")) << d.dump();
  // A station that found no exit message at start-up shows none.
  ctx.broadcast = false;
  d.backend().clear_script();
  d.keys({key::kEsc, 'a'});
  // Runs the form directly, because punch_form would open the station again and set the flag back
  // to true.
  EXPECT_TRUE(d.run([&] {
    ctx.action = common::kAdd;
    station::TC_UPD(ctx, 1);
  }));
  EXPECT_TRUE(d.shows("Regular for Maria"));
}

}  // namespace
