#include <gtest/gtest.h>

#include <stdexcept>

#include "services/core/datetime.h"
#include "services/core/picture.h"
#include "services/report/report.h"
#include "tests/harness/tempdir.h"

namespace {

using namespace svc::rpt;
using svc::pic::date;
using svc::pic::number;
using svc::Report;
using svc::Section;
using svc::SectionKind;

// A small report in the shape of the real ones: a printer set-up line and a
// page header at the top of every page, details, and a page footer with the
// page number.
const Section kSetup{{"AA BB ZZ"}, {code('A', 1), code('B'), code('Z', 19)}};
const Section kHeader{{"Run Date: dddddddd", "##Employee      Hours@@"},
                      {field('d', date()), code('#', 22), code('@', 23)},
                      SectionKind::PageHeader};
const Section kDetail{{"  nnnnnnnnnn hhhhhh"}, {text('n'), field('h', number(0, 2, false, true))}};
const Section kFooter{{"", "Page Number ppp ##"}, {field('p', number(0)), code('#', 2)}, SectionKind::PageFooter};

TEST(Report, GoldenBytesOfASmallReport) {
  testing_support::TempDir dir;
  const std::string path = dir.file("VRL1234.TMP");
  const std::string pitch = "\x07\x03";
  const svc::Date run = svc::date_of(3, 5, 2024);
  const int page_len = 7;

  Report r;
  ASSERT_EQ(r.open(path), 0);
  EXPECT_EQ(r.line_no(), 1);
  EXPECT_EQ(r.page_no(), 1);
  EXPECT_EQ(r.print(kSetup, {pitch}), 0);
  EXPECT_EQ(r.print(kHeader, {run}), 0);
  EXPECT_EQ(r.line_no(), 4);

  struct Row {
    Value name, hours;
  } rows[] = {
      {"SMITH, JOHN Q", 8.5},                   // clipped to the field
      {"DOE\x0c" "JANE", decimal(12345, 2)},    // a form feed in the data prints as a blank
      {"X", 123456.0},                          // too wide for its picture
  };
  for (const auto& row : rows) {
    if (r.page_full(page_len, 1)) {
      ASSERT_EQ(r.print(kFooter, {r.page_no()}), 0);
      EXPECT_EQ(r.page_no(), 2);
      EXPECT_EQ(r.line_no(), 1);
      EXPECT_EQ(r.print(kSetup, {pitch}), 0);
      EXPECT_EQ(r.print(kHeader, {run}), 0);
    }
    ASSERT_EQ(r.print(kDetail, {row.name, row.hours}), 0);
  }
  EXPECT_EQ(r.write_code(35), 0);
  EXPECT_EQ(r.write_text("END"), 0);
  ASSERT_EQ(r.close(), 0);

  const std::string setup = "\x07\x01 \x07\x03 \x07\x13\r\n";
  const std::string header = "Run Date: 03/05/24\r\n\x07\x16" "Employee      Hours\x07\x17\r\n";
  const std::string want = setup + header +
                           "  SMITH, JOH   8.50\r\n"
                           "  DOE JANE   123.45\r\n"
                           "\r\nPage Number   1 \x07\x02\r\n\x0c" +
                           setup + header +
                           "  X          ######\r\n"
                           "\x07\x23" "END";
  EXPECT_EQ(testing_support::read_file(path), want);
}

TEST(Report, OpeningEmptiesTheFileAndPrintsPlainLines) {
  testing_support::TempDir dir;
  testing_support::write_file(dir.file("R.TMP"), "old report");
  Report r;
  ASSERT_EQ(r.open(dir.file("R.TMP")), 0);
  EXPECT_EQ(r.print_line("USER GUIDE LINE"), 0);
  EXPECT_EQ(r.line_no(), 2);
  svc::PrinterCodes codes;
  codes.set(13, "*");  // a code of one character is padded with a blank
  r.codes() = codes;
  EXPECT_EQ(r.print(Section({"cc"}, {code('c', 13)})), 0);
  EXPECT_EQ(r.close(), 0);
  EXPECT_EQ(testing_support::read_file(dir.file("R.TMP")), "USER GUIDE LINE\r\n* \r\n");
}

TEST(Report, WriteErrorsAreNeverLost) {
  Report r;
  EXPECT_EQ(r.print(kDetail, {"A", 1}), svc::kSysNotOpen);

  testing_support::TempDir dir;
  EXPECT_EQ(r.open(dir.file("NODIR/R.TMP")), svc::kSysPathNotFound);

  // A full disk: the failure shows on a print once the writer's buffer
  // goes out, stays for every later call, and close() reports it.
  ASSERT_EQ(r.open("/dev/full"), 0);
  int rc = 0;
  for (int i = 0; i < 10000 && rc == 0; ++i) rc = r.print(kDetail, {"NAME", i});
  EXPECT_EQ(rc, svc::kSysDiskFull);
  EXPECT_EQ(r.print(kDetail, {"NAME", 1}), svc::kSysDiskFull);
  EXPECT_EQ(r.close(), svc::kSysDiskFull);
  EXPECT_NE(r.error().find("Disk Full"), std::string::npos);

  // A small report whose only write is at close.
  ASSERT_EQ(r.open("/dev/full"), 0);
  ASSERT_EQ(r.print(kDetail, {"NAME", 1}), 0);
  EXPECT_EQ(r.close(), svc::kSysDiskFull);
}

TEST(Section, RefusesLayoutsThatDisagreeWithTheirLegend) {
  // 'D' is also in the literal text "Date".
  EXPECT_THROW(Section({"Date: DDDDDDDD"}, {field('D', date())}), std::invalid_argument);
  EXPECT_THROW(Section({"xxxx"}, {text('y')}), std::invalid_argument);           // mark missing
  EXPECT_THROW(Section({"xx yy"}, {text('x'), text('x')}), std::invalid_argument);  // declared twice
  EXPECT_THROW(Section({"ccc"}, {code('c', 1)}), std::invalid_argument);        // code not 2 wide
  EXPECT_THROW(Section({"cc"}, {code('c', 36)}), std::invalid_argument);        // no such code
  std::string out;
  EXPECT_THROW(kDetail.render(out, {}, svc::PrinterCodes(), "\r\n"), std::invalid_argument);
}

TEST(Section, ImagesAreWrittenInUnicodeAndPrintInCodePage437) {
  const Section box{{"┌──┐", "│tt│", "└──┘"}, {text('t')}};
  std::string out;
  Value v[] = {"OK"};
  box.render(out, v, svc::PrinterCodes(), "\n");
  EXPECT_EQ(out, "\xDA\xC4\xC4\xBF\n\xB3OK\xB3\n\xC0\xC4\xC4\xD9\n");
  EXPECT_EQ(box.lines(), 3);
}

TEST(Section, DatesAndTimesPrintAsTheirPicturesFormatThem) {
  // Both pictures, and a field narrower than the form, over plain values and
  // the edges: no date, no time, midnight, the end of the day, a time past
  // 99 hours, a negative one and a date past the range.
  const Section line{{"dddddddd ttttt DDDD TT"},
                     {field('d', date()), field('t', svc::pic::time24()), field('D', date()),
                      field('T', svc::pic::time24())}};
  const std::int64_t dates[] = {0, -5, 1, svc::date_of(3, 5, 2024), svc::date_of(12, 31, 1999),
                                svc::date_of(1, 1, 2100), 99999999, 1LL << 40};
  const std::int64_t times[] = {0,           1,           svc::time_of(8, 5), svc::time_of(23, 59), svc::kTimeEndOfDay,
                                -361000,     100LL * svc::kHour + 1, 250LL * svc::kHour, 1LL << 40};
  for (std::int64_t d : dates)
    for (std::int64_t t : times) {
      std::string out;
      Value v[] = {decimal(d, 0), decimal(t, 0), decimal(d, 0), decimal(t, 0)};
      line.render(out, v, svc::PrinterCodes(), "");
      auto fit = [](std::string s, std::size_t w) {
        s.resize(w, ' ');
        return s;
      };
      std::string ds = svc::format_date(static_cast<svc::Date>(d));
      std::string ts = svc::format_time24(static_cast<svc::Time>(t));
      EXPECT_EQ(out, fit(ds, 8) + " " + fit(ts, 5) + " " + fit(ds, 4) + " " + fit(ts, 2)) << d << " " << t;
    }
}

}  // namespace
