#pragma once
// The report file of one run of a printing program and the checks on the
// text files a user asks the output to be saved in.
//
// A report file is "VRL" & four digits & ".TMP" in the program directory,
// made with exclusive creation: a name another run holds (alive or dead) is
// never opened, emptied or deleted; a new number is drawn instead. The file
// is private to the user running the program.

#include <string>
#include <string_view>

#include "common/site.h"
#include "services/sys/program.h"

namespace common {

// Makes a new, empty report file in `dir` (ending in "/") and returns its
// path; "" when none could be made (the directory is not writable, or every
// try met an existing name).
std::string claim_report_file(const std::string& dir, svc::Random& random);

// Whether `name` has the form of a report file name ("VRL1234.TMP", any case).
bool is_report_file_name(std::string_view name);

// Deletes the report file (when it is one of ours by name) and forgets it.
void release_report_file(std::string& path);

// Deletes a run's report file when it goes out of scope, however the run
// ends (a fatal error included).
class ReportFileGuard {
 public:
  explicit ReportFileGuard(std::string& path) : path_(path) {}
  ~ReportFileGuard() { release_report_file(path_); }
  ReportFileGuard(const ReportFileGuard&) = delete;
  ReportFileGuard& operator=(const ReportFileGuard&) = delete;

 private:
  std::string& path_;
};

// ---- text files named by the user ----

enum class OutFileCheck {
  WillCreate,     // "File will be created"
  WillOverwrite,  // "File will be overwritten"
  Bad,            // "Bad filename; Please re-enter!"
};

struct OutFileAnswer {
  OutFileCheck check = OutFileCheck::Bad;
  std::string path;  // the full path that will be written
};

// Checks a file name typed for a text file: relative names are taken from
// the program directory. Refused (Bad): a ".." part, a directory, a path
// whose directory is missing or not writable, a file that cannot be
// written, and the site's own files: data files and their companions, the
// setup and settings files, help files, the user guide, report and spool
// files (`report_file` is this run's).
OutFileAnswer check_out_file(std::string_view typed, const std::string& program_dir, const FileNames& names,
                             const std::string& report_file);

}  // namespace common
