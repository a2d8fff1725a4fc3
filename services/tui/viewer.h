#pragma once
// The text viewer (SHOWTEXT): shows a text file in an area of the screen,
// one command at a time, through one request record that the caller fills
// and the viewer updates after every command.
//
// The file is mapped into memory and its line index is built in one pass
// at open (a vectorised scan for line ends, tabs and printer tokens), so a
// file of a million lines opens and reaches its last page at once. Lines end
// in LF (a CR before it is not shown); a tab advances to the next multiple
// of 8 columns; a printer token (byte 7 and the byte after it) takes no
// column; other bytes show as code page 437 characters. After the last line
// comes the closing line: a rule of 196 with the end banner centred in it,
// or, when the index would pass its memory limit and stopped early, a rule
// of 205 with the truncation banner.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "services/tui/screen.h"

namespace svc {

// Viewer commands.
enum ViewCommand : int {
  kViewClose = -1,
  kViewOpen = 0,
  kViewFirstPage = 1,
  kViewLastPage = 2,
  kViewJump = 3,  // from the request's top line
  kViewLineUp = 4,
  kViewLineDown = 5,
  kViewPageUp = 6,
  kViewPageDown = 7,
  kViewFirstColumn = 11,
  kViewLastColumn = 12,
  kViewLeft = 14,  // 10 columns
  kViewRight = 15,
  kViewSearch = 21,      // forward, from the top line
  kViewSearchNext = 22,  // the next occurrence after the one marked
  kViewSearchPrev = 23,  // the previous one
};

// "┤ End of Report ├" and "╡ PREMATURE END -- Report too large to display ╞" in code page 437.
inline constexpr const char* kEndBanner = "\xB4 End of Report \xC3";
inline constexpr const char* kTruncBanner = "\xB5 PREMATURE END -- Report too large to display \xC6";

// The request record. Lines and columns count from 1.
struct ViewRequest {
  std::string FILE_NAME;  // cut at the first blank
  int TOP_ROW = 1;        // the area: 1..24, rows and columns at least 3,
  int LEFT_COL = 1;       // TOP_ROW + ROWS <= 25, LEFT_COL + COLS <= 81
  int ROWS = 24;
  int COLS = 80;
  int NORM_FG = color::kLightGray;
  int NORM_BG = color::kBlack;
  int MARK_FG = 7;
  int MARK_BG = 1;
  int RESERVED1 = 0;
  int COMMAND = kViewOpen;
  std::string SEARCH;  // up to 50 characters; trailing blanks are not searched for
  int CASE_FLAG = 0;   // 1: upper and lower case differ
  long MEM_RESERVE = 30720;
  int FF_OPTION = 0;
  long TOP_LINE = 1;  // in for command 3, out after every command
  int COLUMN = 1;     // out: first column shown
  long LAST_LINE = 0;   // out: number of the last line
  long WIDEST = 0;      // out: length of the longest line as shown
  long FIRST_LINE = 1;  // in: first line to index and show
  long LINE_COUNT = 0;  // out: lines indexed
  long WORK1 = 0;
  long WORK2 = 0;
  long RESERVED2 = 0;
  std::string END_BANNER = kEndBanner;
  std::string TRUNC_BANNER = kTruncBanner;
};

struct ViewerLimits {
  // The most memory the line index may take (8 bytes a line). A file with
  // more lines is shown up to the last line that fits, with the truncation
  // banner.
  std::size_t index_bytes = std::size_t{512} << 20;
};

class TextViewer {
 public:
  explicit TextViewer(Screen& screen, ViewerLimits limits = {});
  ~TextViewer();
  TextViewer(const TextViewer&) = delete;
  TextViewer& operator=(const TextViewer&) = delete;

  // SHOWTEXT: carries out req.COMMAND and returns the top line, column and
  // line data in req. Returns 0, or an error code with error() set: "bad
  // window parms", "bad normal colors", "bad mark colors", "missing
  // filename", "no memory for screen", "not enough memory", or the reason a
  // file did not open. After an error at open nothing stays open.
  int run(ViewRequest& req);

  bool is_open() const;
  int errcode() const { return err_; }
  const std::string& error() const { return error_; }

  // The marked text of the last successful search: line (from 1), first
  // column shown (from 1) and width; line 0 when nothing is marked.
  long mark_line() const;
  long mark_col() const;
  long mark_len() const;

 private:
  struct Impl;
  Screen& screen_;
  ViewerLimits limits_;
  std::unique_ptr<Impl> impl_;
  int err_ = 0;
  std::string error_;
};

}  // namespace svc
