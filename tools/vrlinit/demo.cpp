// The demo company: its people, a month of punches, schedules, messages and
// to-do notes. Everything is dated from the clock, and the random variation
// comes from a fixed seed, so two demo sites made on one day are alike.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tools/vrlinit/company.h"

#include "common/hours.h"
#include "common/names.h"

namespace vrlinit {
namespace {

// Turns a fixed table of people into a populated site: employee records first, then punches,
// schedules, messages and to-do notes built from those records. The position in the table ties it
// all together, since the record list is filled in table order and the later steps look up row and
// record by the same index. So the employee records must be complete before the other steps run.
// Only the punches draw random numbers; the rest follows from the table, the literals and today's
// date.
struct Person {
  const char* last;
  const char* mid;
  const char* first;
  const char* user_id;
  const char* password;
  int level;
  const char* dept;
  const char* title;
  const char* status;  // FTIME, PTIME, TERM
  const char* account;
  data::Short eeo;
  const char* shift;
  const char* union_code;
  long salary_cents;  // yearly for full-timers, hourly for part-timers
  int years;          // years of service
  int birth_month, birth_day, birth_year;
  int start_h, start_m;  // usual start of the working day
  bool lunch;            // punches out and in for lunch
  const char* street;
  const char* emergency;
};

// Two level-1 office managers, four level-2 supervisors, the rest level 3.
constexpr Person kPeople[] = {
    {"Harper", "J", "Diane", "DIANE", "diane1", 1, "ADMIN", "Office Mgr", "FTIME", "1000-ADM", 1, "DAY", "NONE",
     6200000, 12, 3, 14, 1971, 8, 0, false, "418 Alder Street", "Tom Harper"},
    {"Okafor", "", "Samuel", "SAM", "sam1", 1, "ADMIN", "Operations", "FTIME", "1000-ADM", 1, "DAY", "NONE",
     7400000, 9, 11, 2, 1968, 7, 30, false, "77 Hawthorne Blvd", "Grace Okafor"},
    {"Lindqvist", "", "Erik", "ERIK", "erik1", 2, "SHOP", "Shop Super", "FTIME", "2000-PRD", 1, "DAY", "L101",
     5800000, 15, 7, 30, 1975, 6, 30, true, "902 Division St", "Anna Lindqvist"},
    {"Moreno", "Ines", "Lucia", "LUCIA", "lucia1", 2, "SHIP", "Ship Lead", "FTIME", "3000-SHP", 1, "DAY", "L220",
     5100000, 7, 5, 9, 1983, 7, 0, true, "15 Belmont Ave", "Carlos Moreno"},
    {"Chen", "", "Wei", "WEI", "wei1", 2, "SALES", "Sales Mgr", "FTIME", "4000-SLS", 4, "DAY", "NONE",
     6600000, 6, 9, 21, 1980, 8, 30, false, "3100 Burnside Rd", "Mei Chen"},
    {"Brennan", "", "Patrick", "PAT", "pat1", 2, "MAINT", "Maint Lead", "FTIME", "5000-MNT", 6, "DAY", "L101",
     5400000, 11, 1, 17, 1972, 6, 0, true, "64 Sandy Blvd", "Nora Brennan"},
    {"Anderson", "Lee", "Maria", "MARIA", "maria1", 3, "SHOP", "Machinist", "FTIME", "2000-PRD", 6, "DAY", "L101",
     4700000, 8, 4, 3, 1986, 6, 30, true, "1227 Ankeny St", "Paul Anderson"},
    {"Baker", "", "Tom", "TOM", "tom1", 3, "SHOP", "Machinist", "FTIME", "2000-PRD", 6, "DAY", "L101",
     4500000, 5, 12, 28, 1990, 6, 30, true, "88 Clinton St", "Amy Baker"},
    {"Castillo", "", "Rosa", "ROSA", "rosa1", 3, "SHIP", "Shipping Clk", "FTIME", "3000-SHP", 5, "DAY", "L220",
     3900000, 4, 8, 11, 1992, 7, 0, true, "510 Powell Blvd", "Jorge Castillo"},
    {"Dubois", "", "Claire", "CLAIRE", "claire1", 3, "ADMIN", "Office Clerk", "PTIME", "1000-ADM", 5, "DAY", "NONE",
     1850, 2, 2, 25, 1998, 9, 0, false, "2 Market Street", "Luc Dubois"},
    {"Evans", "", "Gareth", "GARETH", "gareth1", 3, "SHOP", "Welder", "FTIME", "2000-PRD", 6, "SWING", "L101",
     4600000, 6, 6, 6, 1984, 14, 0, true, "741 Foster Rd", "Sian Evans"},
    {"Fischer", "", "Hannah", "HANNAH", "hannah1", 3, "SALES", "Sales Rep", "FTIME", "4000-SLS", 4, "DAY", "NONE",
     4800000, 3, 10, 19, 1991, 8, 30, false, "39 Fremont St", "Jonas Fischer"},
    {"Gupta", "", "Ravi", "RAVI", "ravi1", 3, "SHOP", "Machinist", "FTIME", "2100-JOB", 6, "DAY", "L101",
     4650000, 7, 3, 2, 1987, 6, 30, true, "1400 Broadway", "Priya Gupta"},
    {"Hughes", "", "Megan", "MEGAN", "megan1", 3, "SHIP", "Packer", "PTIME", "3000-SHP", 8, "DAY", "L220",
     1725, 1, 7, 4, 2001, 12, 0, false, "620 Lombard St", "Owen Hughes"},
    {"Ito", "", "Kenji", "KENJI", "kenji1", 3, "MAINT", "Electrician", "FTIME", "5000-MNT", 3, "DAY", "L101",
     5200000, 10, 11, 23, 1979, 6, 0, true, "18 Killingsworth", "Yumi Ito"},
    {"Jackson", "", "Andre", "ANDRE", "andre1", 3, "SHOP", "Machinist", "FTIME", "2000-PRD", 6, "SWING", "L101",
     4400000, 3, 9, 9, 1993, 14, 0, true, "455 Prescott St", "Tanya Jackson"},
    {"Kowalski", "", "Piotr", "PIOTR", "piotr1", 3, "SHIP", "Driver", "FTIME", "3000-SHP", 7, "DAY", "L220",
     4300000, 9, 5, 27, 1981, 7, 0, true, "3 Rosa Parks Way", "Ewa Kowalski"},
    {"Lopez", "", "Daniel", "DANIEL", "daniel1", 3, "SHOP", "Apprentice", "FTIME", "2000-PRD", 8, "DAY", "L101",
     3600000, 1, 1, 30, 2002, 6, 30, true, "97 Going Street", "Marta Lopez"},
    {"Murphy", "", "Siobhan", "SIOBHAN", "siobhan1", 3, "SALES", "Sales Rep", "FTIME", "4000-SLS", 4, "DAY", "NONE",
     4750000, 5, 3, 17, 1988, 8, 30, false, "210 Halsey St", "Liam Murphy"},
    {"Nguyen", "", "Linh", "LINH", "linh1", 3, "SHOP", "Inspector", "FTIME", "2000-PRD", 3, "DAY", "L101",
     4900000, 6, 12, 12, 1985, 7, 0, true, "56 Glisan Street", "Bao Nguyen"},
    {"O'Brien", "", "Kevin", "KEVIN", "kevin1", 3, "MAINT", "Mechanic", "FTIME", "5000-MNT", 6, "SWING", "L101",
     4800000, 4, 8, 1, 1989, 14, 0, true, "801 Tillamook St", "Maeve O'Brien"},
    {"Patel", "", "Anita", "ANITA", "anita1", 3, "ADMIN", "Bookkeeper", "PTIME", "1000-ADM", 5, "DAY", "NONE",
     2400, 2, 6, 15, 1995, 9, 0, false, "17 Stark Street", "Raj Patel"},
    {"Quinn", "", "Brian", "BRIAN", "brian1", 3, "SHIP", "Packer", "TERM", "3000-SHP", 8, "DAY", "L220",
     3500000, 2, 10, 5, 1994, 7, 0, true, "930 Knott Street", "Ciara Quinn"},
    {"Rossi", "", "Marco", "MARCO", "marco1", 3, "SHOP", "Machinist", "FTIME", "2100-JOB", 6, "DAY", "L101",
     4550000, 4, 4, 22, 1990, 6, 30, true, "61 Couch Street", "Giulia Rossi"},
    {"Svensson", "", "Ingrid", "INGRID", "ingrid1", 3, "SALES", "Sales Rep", "PTIME", "4000-SLS", 4, "DAY", "NONE",
     2650, 1, 2, 8, 1999, 10, 0, false, "14 Everett St", "Nils Svensson"},
};
// The row index acts as a key: employee numbers, extensions and phone numbers are computed from
// it, and add_punches, add_messages and add_notes name people by literal index. Index 7 is Tom
// Baker, for example, and the overtime message to 7 greets him by name. New rows belong at the
// end; one inserted higher up shifts these references to other people.
constexpr int kPeopleCount = static_cast<int>(std::size(kPeople));

// Copies the sign-on columns out of kPeople at compile time, so the public list and the employee
// records come from the same rows and cannot drift apart.
constexpr std::array<DemoUser, kPeopleCount> demo_user_table() {
  std::array<DemoUser, kPeopleCount> u{};
  for (int i = 0; i < kPeopleCount; ++i)
    u[static_cast<std::size_t>(i)] = {kPeople[i].user_id, kPeople[i].password, kPeople[i].level, kPeople[i].last,
                                      kPeople[i].first};
  return u;
}
constexpr auto kDemoUsers = demo_user_table();

// Index 0 becomes "1001" and the last row, index 24, "1025".
std::string emp_number(int i) { return std::to_string(1001 + i); }

// "(503)555-0123"
std::string phone(int n) {
  // The remainder keeps the last part at four digits, padded with zeros: 100 gives
  // "(503)555-0100". The callers here stay below 10000, so no two of their numbers meet by
  // wrapping round.
  char b[32];
  std::snprintf(b, sizeof b, "(503)555-%04d", n % 10000);
  return b;
}

// Weekdays count from 0 for Sunday, so 1 to 5 is Monday to Friday. Punches and schedules share
// this test, which keeps both on the same days; holidays are not considered.
bool working_day(svc::Date d) { return svc::weekday_of(d) >= 1 && svc::weekday_of(d) <= 5; }

svc::Time at(int h, int m) { return svc::time_of(h, m); }
// Does not wrap at midnight. The latest result in the demo is a swing shift that starts at 14:00,
// comes in 9 minutes late and stays 20 minutes over its 8:30, which ends at 22:59, still on the
// same date.
svc::Time plus_minutes(svc::Time t, int minutes) { return t + minutes * svc::kMinute; }

// "Last, First" as messages show a name.

data::EmpRec employee(int i, const svc::Verifier& verifier, svc::Date today) {
  // The row supplies what is personal; the remaining values are computed from the index, so they
  // differ between people yet come out the same on each run.
  const Person& p = kPeople[i];
  data::EmpRec e;
  e.EMPNAME.LAST = p.last;
  e.EMPNAME.MID = p.mid;
  e.EMPNAME.FIRST = p.first;
  e.STREET = p.street;
  e.CITY = "Portland";
  e.STATE = "OR";
  // Steps of 7 within 30 codes: index 5 gives 35 % 30 = 5, so 97206. As 7 and 30 share no factor,
  // the codes repeat only after 30 people.
  e.ZIP = std::to_string(97201 + (i * 7) % 30);
  e.HOME_PHONE = phone(2100 + i * 37);
  // One number for the whole company; the extension tells people apart. Index 0 gets extension
  // 101, which the sign-on text quotes as Diane's.
  e.WORK_PHONE = phone(100);
  e.EXT = std::to_string(101 + i);
  if (p.level <= 2) {
    e.VMAIL_PHONE = phone(199);
    e.VMAIL_BOX = std::to_string(201 + i);
  }
  e.EMP = emp_number(i);
  e.DEPT = p.dept;
  // One field holds two kinds of pay: 6200000 cents is a yearly 62,000.00, while 1850 cents is a
  // part-timer's 18.50 an hour. STATUS tells which applies.
  e.SALARY = svc::Decimal::from_cents(p.salary_cents);
  e.EXEMPT = p.level <= 2 ? "Y" : "N";
  e.STATUS = p.status;
  e.ACCOUNT = p.account;
  e.BIRTH.BIRTH_MONTH = static_cast<data::Short>(p.birth_month);
  e.BIRTH.BIRTH_DAY = static_cast<data::Short>(p.birth_day);
  e.BIRTH.BIRTH_YEAR = static_cast<data::Short>(p.birth_year);
  char ssn[32];
  // Social Security numbers are not issued in the 900 range, so none of these can belong to a real
  // person. The index keeps them distinct and within the field widths: 900-10-1234 for the first
  // row up to 900-34-3898 for the last.
  std::snprintf(ssn, sizeof ssn, "900-%02d-%04d", 10 + i, 1234 + i * 111);
  e.SSN = ssn;
  e.EMER_CONTACT = p.emergency;
  e.EMER_PHONE1 = phone(3300 + i * 13);
  e.EMER_PHONE2 = i % 3 == 0 ? phone(4400 + i * 17) : "";
  e.EMER_STREET = p.street;
  e.EMER_CITY = "Portland, OR";
  // Years count as 365 days, and the second term spreads the dates over the year. The seniority
  // rule below adds 400 days for indexes 3, 10, 17 and 24, so those people need a hire date more
  // than 400 days back. Index 17 has 1 year and an offset of 391 % 300 = 91: hired 456 days ago,
  // seniority from 56 days ago.
  e.HIRED = today - p.years * 365 - (i * 23) % 300;
  // A few were rehired; their seniority counts from the return.
  e.SENIORITY = i % 7 == 3 ? e.HIRED + 400 : e.HIRED;
  e.EEO = p.eeo;
  e.TITLE = p.title;
  e.USER1 = p.shift;
  e.USER2 = p.union_code;
  e.USERID = p.user_id;
  e.PASSWORD = verifier;
  e.LEVEL = static_cast<data::Byte>(p.level);
  return e;
}

// One In or Out before it becomes a record. The account and code point at string literals, so
// copies of a punch can be kept freely.
struct Punch {
  svc::Date date;
  svc::Time time;
  bool in;
  const char* account;
  const char* code;
};

// The punches of one working day of one person.
std::vector<Punch> day_punches(const Person& p, svc::Date d, std::mt19937& rng) {
  // Both ends are included. Each call advances the generator shared by the whole run, so adding,
  // removing or reordering a call changes the punches of that day and of the days and people after
  // it. The mapping to a range is left to the standard library, so another library may produce
  // other times from the same seed.
  auto jitter = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<Punch> out;
  const char* account = p.account;
  // Shop staff book about three days in ten to the job account. The choice is made once per day,
  // so that In and Out carry the same account. For other departments the && stops before the draw
  // and no random number is used.
  if (std::string_view(p.dept) == "SHOP" && jitter(0, 9) < 3) account = "2100-JOB";
  // One chance in 41, as 0 to 40 are all possible; the code then holds for the whole day.
  const char* code = jitter(0, 40) == 0 ? "TRAIN" : "W";
  bool part_time = std::string_view(p.status) == "PTIME";
  svc::Time in = plus_minutes(at(p.start_h, p.start_m), jitter(-7, 9));
  out.push_back({d, in, true, account, code});
  // The full-time span of 8:30 leaves eight hours after a half-hour lunch.
  int shift_minutes = part_time ? 4 * 60 : 8 * 60 + 30;
  if (p.lunch && !part_time) {
    // Lunch is counted from the usual start, not from the actual In. A 6:30 starter arrives
    // between 6:23 and 6:39 and goes to lunch between 11:25 and 11:35, so the punches come out in
    // time order without sorting.
    svc::Time lunch = plus_minutes(at(p.start_h, p.start_m), 5 * 60 + jitter(-5, 5));
    out.push_back({d, lunch, false, account, code});
    out.push_back({d, plus_minutes(lunch, 30 + jitter(-2, 6)), true, account, code});
  }
  // Counted from the actual In, so a late arrival also leaves later. The earliest this can fall is
  // 8:18 after the usual start, well after the latest return from lunch at 5:41.
  out.push_back({d, plus_minutes(in, shift_minutes + jitter(-5, 20)), false, account, code});
  return out;
}

// Walks person by person and day by day with a single generator, so a change to one row's
// department or lunch flag also alters the random times of the people after it.
void add_punches(DataFiles& f, const std::vector<data::EmpRec>& staff, svc::Date today, std::ostream& log) {
  std::mt19937 rng(20261222);
  int count = 0;
  // Steps back over the weekend: on a Monday it starts at Sunday and ends at Friday.
  svc::Date last_working = today - 1;
  while (!working_day(last_working)) --last_working;
  // At least three days back and again a working day. From a Tuesday it starts at Saturday and
  // ends at Friday; on a Monday it is the same Friday as last_working.
  svc::Date forgot = today - 3;
  while (!working_day(forgot)) --forgot;
  must(f.vti, f.vti.lock(30), "lock");
  for (int i = 0; i < kPeopleCount; ++i) {
    const Person& p = kPeople[i];
    const data::EmpRec& e = staff[static_cast<std::size_t>(i)];
    // The employee who left stops punching 15 days ago. The others run up to yesterday, and nobody
    // has a punch for today.
    svc::Date last_day = std::string_view(p.status) == "TERM" ? today - 15 : today - 1;
    for (svc::Date d = today - 30; d <= last_day; ++d) {
      if (!working_day(d)) continue;
      // A few forgotten punches for the timekeeper to mend: Outs missed on
      // the way home (one on the last working day, so that employee still shows
      // on duty) and an In missed after lunch.
      bool forgot_out = ((i == 7 || i == 16) && d == forgot) || (i == 19 && d == last_working);
      bool forgot_in = i == 12 && d == forgot;
      // The forgotten-punch tests come first so that a random day off, one chance in 25, can never
      // swallow a planned mistake.
      if (!forgot_out && !forgot_in && std::uniform_int_distribution<int>(0, 24)(rng) == 0) continue;  // a day off
      auto punches = day_punches(p, d, rng);
      // The last punch is the Out for home. The three people concerned take lunch, so In, Out, In
      // remains and the day ends on an open In.
      if (forgot_out) punches.pop_back();
      // Element 2 is the In after lunch, which leaves In, Out, Out. The size test makes sure the
      // day has a lunch, as a day without one has just two punches.
      if (forgot_in && punches.size() == 4) punches.erase(punches.begin() + 2);
      for (const auto& pu : punches) {
        data::VtiRec v;
        v.EMP = e.EMP;
        v.EMPNAME = e.EMPNAME;
        v.DEPT = e.DEPT;
        v.DATE = pu.date;
        v.ATIME = svc::cut_to_minute(pu.time);
        v.PUNCH = pu.in ? "I" : "O";
        v.ABS_CODE = pu.code;
        // Taken from the punch, not the employee record, so that a day on the job account
        // overrides the person's usual one.
        v.ACCOUNT = pu.account;
        add(f.vti, v);
        ++count;
      }
    }
  }
  must(f.vti, f.vti.unlock(), "commit");
  log << "  " << count << " punches\n";
}

// Uses no random numbers: the schedule holds the usual hours, against which the varied punches
// show early, late and missing times.
void add_schedules(DataFiles& f, const std::vector<data::EmpRec>& staff, svc::Date today, std::ostream& log) {
  int count = 0;
  must(f.trx, f.trx.lock(30), "lock");
  for (int i = 0; i < kPeopleCount; ++i) {
    const Person& p = kPeople[i];
    // Skipped altogether, so the employee who left has punches in the past month but no schedules
    // beside them.
    if (std::string_view(p.status) == "TERM") continue;
    const data::EmpRec& e = staff[static_cast<std::size_t>(i)];
    bool part_time = std::string_view(p.status) == "PTIME";
    // Unlike the punches, this includes today and the seven days after it.
    for (svc::Date d = today - 30; d <= today + 7; ++d) {
      if (!working_day(d)) continue;
      data::TrxRec t;
      t.EMPNAME = e.EMPNAME;
      t.EMP = e.EMP;
      t.DEPT = e.DEPT;
      t.DATE = d;
      t.START = at(p.start_h, p.start_m);
      t.END = plus_minutes(t.START, part_time ? 4 * 60 : 8 * 60 + 30);
      // Full-timers are given a half-hour break within 8:30 whether or not they punch for lunch;
      // part-timers have none within their four hours.
      t.HOURS = common::net_hours(t.START, t.END, part_time ? 0 : svc::time_of(0, 30));
      t.WORK_CODE = "W";
      t.ACCOUNT = e.ACCOUNT;
      if (svc::weekday_of(d) == 5 && std::string_view(p.dept) == "SHIP") t.COMMENT = "Weekly inventory count";
      if (svc::weekday_of(d) == 1 && std::string_view(p.dept) == "SALES") t.COMMENT = "Sales meeting 9:00";
      add(f.trx, t);
      ++count;
    }
  }
  must(f.trx, f.trx.unlock(), "commit");
  log << "  " << count << " schedules\n";
}

// A message text of up to 7 lines of 48 characters, as the forms show it.
std::string memo(std::initializer_list<std::string_view> lines) {
  std::string m;
  for (auto l : lines) {
    // Lines are joined without a separator, so the position alone marks where one starts: line k
    // begins at character 48 * k. Longer text is cut, shorter text and empty lines are filled with
    // blanks, and three lines make 144 characters. The number of lines is not checked.
    std::string line(l.substr(0, 48));
    line.resize(48, ' ');
    m += line;
  }
  return m;
}

struct Mail {
  int from;  // index into staff, -1 for the administrator
  int to;    // index into staff, -1 for the administrator, -2 for everybody
  const char* type;
  int days_ago;
  int hour, minute;
  const char* subject;
  bool viewed;
  std::string text;
};

void add_messages(DataFiles& f, const data::EmpRec& admin, const std::vector<data::EmpRec>& staff,
                  svc::Date today) {
  constexpr int kAdmin = -1, kAll = -2;
  // Written in this order, which is not date order. A reply needs a later time than its message:
  // Tom's answer at 15:40 follows Erik's question at 13:05, both four days ago.
  const std::vector<Mail> mails = {
      {kAdmin, kAll, "S", 20, 8, 5, "Sign-on Text", false,
       memo({"     Welcome to Bluewater Tool & Supply!", "",
             " Punch in when you arrive and out when you go.", " Shop staff also punch out and in for lunch.",
             "", " Questions about your time card? Ask Diane in", " the office, extension 101."})},
      {kAdmin, kAll, "E", 20, 8, 10, "Exit Message", false,
       memo({"Thank you for today's work!", "", "Please return borrowed tools to the tool crib",
             "and switch off your machine before you leave.", "", "Drive home safely."})},
      {kAdmin, kAll, "R", 10, 9, 0, "New Time Clock", false,
       memo({"From today we punch in and out at the new", "stations by the shop door and in the office.",
             "Sign on with your user id and password, or", "scan your badge. Ask Diane for a badge."})},
      {0, kAll, "R", 3, 10, 15, "Holiday Schedule", false,
       memo({"The plant is closed on the coming holiday.", "Holiday pay is booked with the code HOL.",
             "Please check your schedule for the week."})},
      {1, kAll, "R", 1, 7, 45, "Safety Meeting Friday", false,
       memo({"All shop and shipping staff: safety meeting", "Friday at 7:15 in the break room.",
             "Coffee and donuts provided."})},
      {0, 6, "P", 2, 11, 20, "Your Annual Review", false,
       memo({"Maria, your annual review is due next week.", "Please pick a time that suits you and let",
             "me know. Thanks, Diane"})},
      {2, 7, "P", 4, 13, 5, "Overtime Saturday?", true,
       memo({"Tom, can you work Saturday morning to finish", "the Harbor Marine order? Erik"})},
      {7, 2, "P", 4, 15, 40, "RE: Overtime Saturday?", false,
       memo({"Yes, I can be in at 7:00 on Saturday. Tom"})},
      {1, 2, "R", 5, 9, 30, "Machine 4 Maintenance", true,
       memo({"Erik, Patrick will service machine 4 on", "Thursday afternoon. Plan the jobs around it."})},
      {0, kAdmin, "P", 1, 16, 10, "Payroll Cut-off", false,
       memo({"Time cards must be approved by noon tomorrow", "for this payroll. Diane"})},
      {11, 4, "P", 6, 14, 0, "Customer Visit", true,
       memo({"Wei, Harbor Marine wants a visit next Tuesday.", "Can you join me? Hannah"})},
  };
  // Serves both ends of a message, despite its name. It knows only the administrator and staff
  // indexes, so kAll has to be handled before the call, as -2 would index outside the list.
  auto sender = [&](int who) -> const data::EmpRec& { return who == kAdmin ? admin : staff[static_cast<std::size_t>(who)]; };
  for (const auto& m : mails) {
    data::VrlRec r;
    const data::EmpRec& from = sender(m.from);
    r.FROM_EMP = from.EMP;
    r.FROM = common::last_first(from.EMPNAME);
    if (m.to == kAll) {
      r.TO = "*** ALL ***";
    } else {
      const data::EmpRec& to = sender(m.to);
      r.TO_EMP = to.EMP;
      r.TO = common::last_first(to.EMPNAME);
    }
    r.TYPE = m.type;
    r.DATE = today - m.days_ago;
    r.TIME = svc::time_of(m.hour, m.minute, 17);
    r.SUBJECT = m.subject;
    r.STATUS = m.viewed ? "V" : "";
    r.MESSAGE = m.text;
    add(f.vrl, r);
  }
}

void add_notes(DataFiles& f, const data::EmpRec& admin, const std::vector<data::EmpRec>& staff, svc::Date today) {
  struct Note {
    int who;  // -1 the administrator
    // Counted from today, negative for the past: -5 is a note already five days overdue. Weekends
    // are not skipped.
    int in_days;
    const char* text;
  };
  const Note notes[] = {
      {-1, -5, "Call the printer service about LPT2"},
      {-1, 0, "Approve time cards for payroll"},
      {-1, 1, "Order badge label stock"},
      {-1, 7, "Purge last year's messages"},
      {0, 0, "Send the holiday schedule to all"},
      {0, 3, "Review part-time hours"},
      {2, 0, "Check the Saturday overtime list"},
      {2, 2, "Plan jobs around machine 4 service"},
      {3, 1, "Count the packing stock"},
  };
  for (const auto& n : notes) {
    data::VtoRec r;
    r.EMP = n.who < 0 ? admin.EMP : staff[static_cast<std::size_t>(n.who)].EMP;
    r.DATE = today + n.in_days;
    r.NOTE = n.text;
    add(f.vto, r);
  }
}

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const DemoUser> demo_users() { return kDemoUsers; }

void add_demo_company(DataFiles& f, const data::EmpRec& admin, const svc::Clock& clock, std::ostream& log) {
  svc::Date today = clock.today();
  log << "Adding the demo company:\n";
  std::vector<std::string> passwords;
  // Table order matters here: make_verifiers returns its results in the order of the input, so
  // verifier i belongs to row i.
  for (const auto& p : kPeople) passwords.emplace_back(p.password);
  auto verifiers = make_verifiers(passwords);

  std::vector<data::EmpRec> staff;
  for (int i = 0; i < kPeopleCount; ++i) {
    staff.push_back(employee(i, verifiers[static_cast<std::size_t>(i)], today));
    add(f.emp, staff.back());
  }
  // The extra one is the administrator, whose record was on file before this call and is not in
  // staff.
  log << "  " << staff.size() + 1 << " employees\n";
  add_punches(f, staff, today, log);
  add_schedules(f, staff, today, log);
  add_messages(f, admin, staff, today);
  add_notes(f, admin, staff, today);
}

}  // namespace vrlinit
