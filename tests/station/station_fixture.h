#pragma once
// A small station site in a temporary directory (the setup record in the
// program directory, every data file of the station in DATA/) and a
// station context on the headless console, for the station's tests.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos.h"
#include "data/records.h"
#include "services/recfile/recfile.h"
#include "station/context.h"
#include "tests/harness/screen_driver.h"
#include "tests/harness/tempdir.h"

namespace station_test {

// An employee of the fixture.
struct Person {
  const char* last;
  const char* first;
  const char* emp;
  const char* user_id;
  const char* password;
  int level;
  const char* dept = "SHOP";
  const char* account = "2000-PRD";
};

inline constexpr Person kErik{"Lindqvist", "Erik", "1003", "ERIK", "erik1", 2, "SHOP", "2000-PRD"};
inline constexpr Person kMaria{"Anderson", "Maria", "1007", "MARIA", "maria1", 3, "SHOP", "2000-PRD"};
inline constexpr Person kTom{"Baker", "Tom", "1008", "TOM", "tom1", 3, "SHIP", "3000-SHP"};
inline constexpr Person kDiane{"Harper", "Diane", "1001", "DIANE", "diane1", 1, "ADMIN", "1000-ADM"};

class StationTest : public ::testing::Test {
 protected:
  StationTest();

  // Makes every file of the site with the setup record (the constructor
  // does, in the temporary directory; again after a test selects a server).
  void make_site();

  // Files, written directly (the station opens them itself).
  void setup(const std::function<void(data::VtsRec&)>& change);
  void add_person(const Person& p);
  void add_account(const char* code, const char* desc);
  svc::RecPos add_punch(const Person& p, svc::Date d, svc::Time t, const char* punch, const char* account = "");
  svc::RecPos add_message(const Person* from, const Person* to, const char* type, const char* subject,
                          const char* status = "", svc::Date d = 0);
  svc::RecPos add_note(const Person& p, svc::Date d, const char* note);
  void add_schedule(const Person& p, svc::Date d, svc::Time start, svc::Time end);

  // Opens the station's files (group 1) and signs `p` on without a screen.
  void open_station();
  void sign_on(const Person& p);

  // Reads a whole data file.
  template <class T>
  std::vector<T> all(const std::string& base) {
    svc::RecFile<T> f;
    std::vector<T> out;
    EXPECT_EQ(f.open(data_file(base)), svc::kOk) << f.error();
    f.set_order();
    while (f.next() == svc::kOk) out.push_back(f.rec);
    return out;
  }
  std::string data_file(const std::string& base) const { return data_dir + base + ".DAT"; }

  testing_support::ScreenDriver d;  // 01/15/2024 9:00, a Monday
  testing_support::TempDir dir;
  std::string program_dir;
  std::string data_dir;
  common::DosServices dos{""};
  station::Context ctx{d.con(), d.clock(), dos};
  svc::Date today() const { return svc::date_of(1, 15, 2024); }
};

}  // namespace station_test
