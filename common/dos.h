#pragma once
// The DOS utility procedures every program calls: the command-line tail,
// the environment, leaving with an exit code, directory search, making and
// removing directories, free space, and handing a file to the print spooler.
//
// They keep the arguments, results and error numbers their callers test.
// Each procedure sets the error number to 0 on entry and to the DOS error
// number when it fails; the caller reads errcode() (and error(), a text)
// right after the call. No procedure shows anything.
//
// Text arguments are taken without their trailing blanks; one longer than
// 128 characters is an error (3 for paths and patterns, 2 for the spooler's
// file name). Error numbers: 2 file not found, 3 path not found, 5 access
// denied (also: exists already, not empty, spooler absent or refusing),
// 15 invalid drive, 16 the current directory, 18 no more files.
//
// Linux forms:
//   - a "drive" is the file system holding a path: GET_FREE takes a path;
//   - the print spooler is the system spooler (CUPS): SPOOL runs
//     `lp -o raw FILE` for the default destination; "not installed" means
//     that no scheduler answers `lpstat -r`;
//   - GODOS throws svc::ProgramExit, which the program's main turns into its
//     exit code (svc::run_main), unless an exit handler is set.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/sys/cups.h"
#include "services/sys/errors.h"

namespace common {

// DOS file attributes in the search record.
inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

// DOS packed time (hours << 11 | minutes << 5 | seconds / 2) and date
// ((year - 1980) << 9 | month << 5 | day). Dates before 1980 pack as
// January 1, 1980, after 2107 as December 31, 2107.
std::uint16_t dos_pack_time(int hour, int minute, int second);
std::uint16_t dos_pack_date(int year, int month, int day);

// The 43-byte record a directory search fills:
//   bytes  0-20 reserved (zeros), 21 attribute, 22-23 time, 24-25 date,
//   26-29 size (little-endian; larger files show 4,294,967,295),
//   30-42 the name, blank-padded to 13 characters.
struct DosSearchRecord {
  static constexpr std::size_t kSize = 43;
  std::array<char, kSize> bytes{};

  std::uint8_t attribute() const { return static_cast<std::uint8_t>(bytes[21]); }
  std::uint16_t time() const { return u16(22); }
  std::uint16_t date() const { return u16(24); }
  std::uint32_t size() const;
  std::string_view name() const { return {bytes.data() + 30, 13}; }

  void fill(std::uint8_t attr, std::uint16_t time, std::uint16_t date, std::uint32_t size, std::string_view name);

 private:
  std::uint16_t u16(std::size_t at) const;
};

class DosServices {
 public:
  // `command_tail` as svc::command_tail(argc, argv) makes it. Without an
  // environment list the procedures read the program's live environment.
  explicit DosServices(std::string command_tail,
                       std::optional<std::vector<std::string>> environment = std::nullopt);

  int errcode() const { return err_.errcode(); }
  const std::string& error() const { return err_.error(); }

  // The tail without trailing blanks; the blank before the first argument
  // stays. A tail longer than 128 characters gives an empty text.
  std::string COMMAND_LINE();

  // The value of an environment variable (at most 128 characters), empty
  // when it is not set. The name is found in any case, with or without a
  // trailing "="; a name longer than 255 characters finds nothing.
  std::string ENVIRONMENT(std::string_view name);

  // Ends the program with the code: the exit handler when one is set, then
  // (or else) throws svc::ProgramExit(code).
  [[noreturn]] void GODOS(int code);
  void set_exit_handler(std::function<void(int)> handler) { exit_ = std::move(handler); }

  // Directory search, one at a time per object. SETDIR starts a search for a
  // pattern such as "/site/DATA/*.DAT" (no directory: the current one;
  // wildcards * and ?, letters in any case, "*.*" every entry) and puts the
  // first entry in `rec`; the first NEXTDIR after it delivers that entry
  // (leaving `rec` as it is), later ones the next entries in name order,
  // then 18. Directories and hidden entries are included; "." and "..", and
  // names longer than the 12 characters a search record holds, are not.
  // A SETDIR that fails (3 pattern too long or directory missing, 5 not
  // readable, 18 nothing matches) reports its error, and the first NEXTDIR
  // after it reports the same error again.
  void SETDIR(std::string_view pattern, DosSearchRecord& rec);
  void NEXTDIR(DosSearchRecord& rec);

  // One directory level; an existing one gives 5, a missing parent 3.
  void MAKEDIR(std::string_view path);
  // An empty directory; missing 3, not empty 5, the current directory 16.
  void REMOVEDIR(std::string_view path);

  // Free bytes for this user on the file system holding `path` (empty: the
  // current directory); -1 (and error 15) when the path does not exist.
  // Callers compare it with 1,000,000; the full 64-bit count is returned.
  std::int64_t GET_FREE(std::string_view path);

  // Submits the file to the print spooler: 5 when no scheduler answers (the
  // file is not submitted) or the spooler refuses the job (the text says
  // why), 2 when the name is too long or the file is not there.
  void SPOOL(std::string_view file_name);
  void set_cups_commands(svc::CupsCommands c) { cups_ = std::move(c); }

 private:
  std::string tail_;
  std::optional<std::vector<std::string>> env_;
  std::function<void(int)> exit_;
  svc::CupsCommands cups_;
  svc::ErrorState err_;

  // the pending search
  std::vector<DosSearchRecord> found_;
  std::size_t next_ = 0;
  bool pending_ = false;
  int start_error_ = 0;
  std::string start_text_;
};

}  // namespace common
