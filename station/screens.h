#pragma once
// The station's screen furniture shared by its procedures: where the idle
// clock goes on each kind of screen, the work background behind the menu,
// the punch form and the tables, the strip along the bottom that shows an
// information window's two lines, and reading those lines from MESYS.

#include <string>
#include <string_view>
#include <utility>

#include "services/tui/window.h"
#include "station/context.h"

namespace station {

// The clock of the sign-on screen (screen kind 1) and of every other
// screen (kind 2): label and value places, 1-based screen coordinates.
struct ClockPlace {
  int row;
  int label_col;
  int value_col;
};
inline constexpr ClockPlace kSignOnDate{12, 17, 23};
inline constexpr ClockPlace kSignOnTime{12, 52, 58};
inline constexpr ClockPlace kWorkDate{17, 5, 11};
inline constexpr ClockPlace kWorkTime{19, 5, 11};
inline constexpr const char* kDateLabel = "Date:";
inline constexpr const char* kTimeLabel = "Time:";

// The work area right of the clock panel, where the station's windows open
// so that they never cover the clock.
inline constexpr int kWorkTop = 2;
inline constexpr int kWorkLeft = 20;
inline constexpr int kWorkRows = 20;
inline constexpr int kWorkCols = 61;

inline constexpr svc::Attr kStationAttr = svc::make_attr(svc::color::kWhite, svc::color::kBlue);
inline constexpr svc::Attr kBannerAttr = svc::make_attr(svc::color::kYellow, svc::color::kBlue);
inline constexpr svc::Attr kNoticeAttr = svc::make_attr(svc::color::kWhite, svc::color::kRed);

// The two lines of information window `window` (blank when it is not on
// file). Uses the MESYS buffer.
std::pair<std::string, std::string> mesys_lines(Context& ctx, int window);

// The background of the menu and the punch: product name, company, the
// clock panel with "Date:" and "Time:". Covers the whole screen while it
// lives.
class Background {
 public:
  explicit Background(Context& ctx);

 private:
  svc::Window win_;
};

// The two lines of an information window along the bottom of the screen,
// over whatever strip was there, until it goes away.
class HelpStrip {
 public:
  HelpStrip(Context& ctx, int window);
  HelpStrip(Context& ctx, std::string_view line1, std::string_view line2);

 private:
  svc::Window win_;
};

}  // namespace station
