/*
 * Sets up what a report needs to run in a test and reads back what it wrote. The constructor ties
 * clock, console, host and context together, creates the record files and fills in user, company
 * and page settings. A test then adds records, sets the filter and host state, and calls a report
 * with ctx. The report gets its filter through a callback that copies it at that moment, so later
 * changes count only for the next request. report() reads the file the host names, and
 * page_lengths() counts its lines page by page.
 */
#pragma once
// A small site for the report tests: the report program's context on a
// headless console over real record files in a temporary directory, with a
// scripted report host and the filter answered directly.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/dos.h"
#include "common/qbe.h"
#include "data/records.h"
#include "reports/context.h"
#include "services/core/clock.h"
#include "services/core/datetime.h"
#include "services/tui/console.h"
#include "services/tui/headless.h"
#include "tests/harness/tempdir.h"
#include "tests/reports/scripted_host.h"

namespace testing_support {

class ReportSite {
 public:
  // Today is Wednesday, March 4, 2026, at 14:05.
  explicit ReportSite(svc::Date today = svc::date_of(3, 4, 2026), svc::Time now = svc::time_of(14, 5))
      : clock(today, now), con(make_backend(), clock), dos("", std::vector<std::string>{}), ctx(con, clock, dos),
        host(dir.file("VRL1234.TMP")) {
    ctx.set_host(&host);
    ctx.set_beeps_off(true);
    ctx.program_dir = dir.path();
    ctx.data_dir = dir.path();
    ctx.user.USERID = "DIANE";
    ctx.user.LEVEL = 1;
    ctx.user.EMP = "100";
    ctx.setup.COMPANY = "Lakeside Tool Works";
    ctx.setup.ADDRESS1 = "400 Harbor Road";
    ctx.setup.CITY_ST_ZIP = "Portland, OR 97201";
    ctx.setup.USER1_LABEL = "Shift";
    ctx.setup.USER2_LABEL = "Union";
    auto& n = ctx.names;
    n.EMPWIN = dir.file("EMPWIN.DAT");
    n.TIMETRX = dir.file("TIMETRX.DAT");
    n.VTIME = dir.file("VTIME.DAT");
    n.VCOMM = dir.file("VCOMM.DAT");
    n.VTODO = dir.file("VTODO.DAT");
    n.CODES = dir.file("CODES.DAT");
    n.CODES1 = dir.file("CODES1.DAT");
    n.CODES2 = dir.file("CODES2.DAT");
    make(ctx.EMP, n.EMPWIN);
    make(ctx.TRX, n.TIMETRX);
    make(ctx.COD, n.CODES);
    make(ctx.CM1, n.CODES1);
    make(ctx.CM2, n.CODES2);
    // Created here; the reports open them by file group.
    create_only<data::VtiRec>(n.VTIME);
    create_only<data::VrlRec>(n.VCOMM);
    create_only<data::VtoRec>(n.VTODO);
    host.state().LIB_PAGE_LEN = 60;
    host.state().TITLE = "Weekly Schedule";
    host.state().BOX_TITLE = "Y";
    filter.USE = "N";
    ctx.filter_answer = [this](int form, int kind) {
      // Form 3 with kind 2 is kept as 32. The request is noted before the cancel check, so
      // cancelled ones are listed too.
      forms.push_back(form * 10 + kind);
      if (cancel_filter) {
        ctx.filter.clear();
        return true;
      }
      ctx.filter = filter;
      return false;
    };
  }

  // ASSERT_EQ returns from the function it stands in, which must be void, so the checks sit here
  // and not in the constructor.
  template <class R>
  static void make(svc::RecFile<R>& f, const std::string& path) {
    ASSERT_EQ(f.create(path), svc::kOk) << f.error();
    ASSERT_EQ(f.open(path), svc::kOk) << f.error();
  }
  template <class R>
  static void create_only(const std::string& path) {
    svc::RecFile<R> f;
    ASSERT_EQ(f.create(path), svc::kOk) << f.error();
  }
  template <class R>
  static void add(svc::RecFile<R>& f, const R& r) {
    f.rec = r;
    ASSERT_EQ(f.add(), svc::kOk) << f.error();
  }

  // A shift of an employee.
  data::TrxRec shift(const char* last, const char* first, const char* emp, svc::Date d, svc::Time start, svc::Time end,
                     std::int32_t hours, const char* account = "", const char* work = "", const char* comment = "",
                     const char* dept = "SHOP") {
    data::TrxRec t;
    t.EMPNAME.LAST = last;
    t.EMPNAME.FIRST = first;
    t.EMP = emp;
    t.DEPT = dept;
    t.DATE = d;
    t.START = start;
    t.END = end;
    // Taken as given, not worked out from start and end.
    t.HOURS = hours;
    t.ACCOUNT = account;
    t.WORK_CODE = work;
    t.COMMENT = comment;
    return t;
  }
  void add_shift(const data::TrxRec& t) { add(ctx.TRX, t); }

  // The report file as written.
  std::string report() { return read_file(host.state().REPORT_FILE); }
  std::string report_visible() { return visible(report()); }

  TempDir dir;
  svc::FixedClock clock;
  // Must stay declared before con: building con calls make_backend(), which sets keys, and a later
  // initializer would put it back to null.
  svc::HeadlessBackend* keys = nullptr;
  svc::Console con;
  common::DosServices dos;
  reports::Context ctx;
  ScriptedHost host;
  common::QbeRec filter;
  bool cancel_filter = false;
  std::vector<int> forms;

 private:
  std::unique_ptr<svc::Backend> make_backend() {
    auto b = std::make_unique<svc::HeadlessBackend>(clock);
    // Kept before ownership passes to the console, so tests can still queue keys.
    keys = b.get();
    return b;
  }
};

// The number of lines of each page of a report (pages end with a form feed).
inline std::vector<int> page_lengths(const std::string& bytes) {
  // Starting with one page, two lines, a form feed and one more line give {2, 1}. A form feed at
  // the end adds a page of 0, and a last line without a newline is not counted.
  std::vector<int> pages(1, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') ++pages.back();
    if (bytes[i] == '\x0c') pages.push_back(0);
  }
  return pages;
}

}  // namespace testing_support
