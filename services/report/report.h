#pragma once
// The report writer: prints sections (services/report/section.h) into a
// report file and keeps the report's line and page counters.
//
//   open(path)   creates the file empty; line counter 1, page counter 1
//   print(s, v)  writes the section's lines with the values in place and
//                adds its number of lines to the line counter. For the page
//                footer the page ends there: a form-feed byte (12) follows
//                the footer, the page counter goes up by one and the line
//                counter starts again at 1.
//   close()      writes what is left and closes the file
//
// The writer never breaks a page by itself: the report procedures compare
// the line counter with their page length (page_full) and print the blank
// filler, the footer and the next page's header themselves.
//
// Line ends are CR LF: printers need the carriage return, and the report
// viewer reads a line up to its LF and leaves out a CR before it, so one
// file serves the screen, a text file and a printer alike.
//
// Printer codes go into the file as the two-byte tokens 7, n (n 1..35) —
// through the code fields of sections or write_code() — and are replaced by
// the chosen printer's control sequences when the file is delivered.
//
// Errors: every call returns 0 or an error number (services/sys/errors.h:
// 39 disk full, 5 access denied, 37 not open, ...), kept with its text in
// errcode()/error(). After the first failure nothing more is written, every
// later call returns that error again, and close() reports it, so a report
// that ran out of disk cannot look complete. The destructor closes an open
// report quietly; call close() to learn whether everything was written.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "services/report/section.h"
#include "services/sys/bytefile.h"

namespace svc {

inline constexpr std::string_view kReportLineEnd = "\r\n";
inline constexpr char kFormFeed = '\x0c';

class Report {
 public:
  Report() = default;
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  [[nodiscard]] int open(const std::string& path);
  [[nodiscard]] int close();
  bool is_open() const { return file_.is_open(); }
  const std::string& path() const { return file_.name(); }

  [[nodiscard]] int print(const Section& s, std::initializer_list<rpt::Value> values = {}) {
    return print(s, std::span<const rpt::Value>(values.begin(), values.size()));
  }
  [[nodiscard]] int print(const Section& s, std::span<const rpt::Value> values);
  // One line of text and its line end; the line counter goes up by one.
  [[nodiscard]] int print_line(std::string_view text);
  // A plain string, written as it is: no line end, no count.
  [[nodiscard]] int write_text(std::string_view bytes);
  // The printer-code token 7, n (n outside 1..35 throws std::out_of_range).
  [[nodiscard]] int write_code(int n);

  int line_no() const { return line_no_; }
  void set_line_no(int n) { line_no_ = n; }
  int page_no() const { return page_no_; }
  void set_page_no(int n) { page_no_ = n; }
  // True when a section needing `reserve` lines must go to the next page:
  // line counter >= page length - reserve.
  bool page_full(int page_len, int reserve) const { return line_no_ >= page_len - reserve; }

  // The codes that fixed printer-code fields print; tokens 7, n by default.
  PrinterCodes& codes() { return codes_; }
  const PrinterCodes& codes() const { return codes_; }

  int errcode() const;
  const std::string& error() const;

 private:
  [[nodiscard]] int put(std::string_view bytes);
  [[nodiscard]] int flush();

  ByteFile file_;
  std::string buf_;
  PrinterCodes codes_;
  int line_no_ = 1;
  int page_no_ = 1;
  ErrorState err_;
};

}  // namespace svc
