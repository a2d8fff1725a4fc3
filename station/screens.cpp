/*
 * Draws the station's fixed screen parts: the full-screen backdrop with its clock panel, and the
 * two-line strip at the bottom. Each object owns its window as a member, so the two share a
 * lifetime. The strip's text comes from the caller or through mesys_lines, which overwrites the
 * shared ctx.MES buffer.
 */
#include "station/screens.h"

#include "common/xims.h"

#include "services/core/strings.h"

namespace station {
namespace {
constexpr svc::Attr kStripAttr = svc::make_attr(svc::color::kBlack, svc::color::kCyan);
}

std::pair<std::string, std::string> mesys_lines(Context& ctx, int window) {
  // A window that is not on file shows nothing rather than the one read before.
  ctx.MES.clear();
  if (!ctx.MES.is_open()) return {};
  return common::XIMS(ctx.MES, window);
}

Background::Background(Context& ctx)
    : win_(ctx.con, 1, 1, svc::Screen::kRows, svc::Screen::kCols, svc::Frame::None, kStationAttr) {
  win_.clear();
  win_.put(1, 1, svc::center(ctx.setup.COMPANY.clipped(), svc::Screen::kCols), kBannerAttr);
  // The clock panel on the left: a double frame from row 2 to 21, columns 2 to 19.
  const int top = 2, bottom = 21, left = 2, right = 19;
  // Sixteen line characters (19 - 2 - 1) plus two corners span columns 2 to 19 exactly.
  win_.put(top, left, "\xC9" + svc::repeat('\xCD', right - left - 1) + "\xBB");
  win_.put(bottom, left, "\xC8" + svc::repeat('\xCD', right - left - 1) + "\xBC");
  for (int r = top + 1; r < bottom; ++r) {
    win_.put(r, left, "\xBA");
    win_.put(r, right, "\xBA");
  }
  auto centred = [&](int row, std::string_view text, svc::Attr a) {
    win_.put(row, left + 1, svc::center(text, right - left - 1), a);
  };
  centred(4, "Vorlane!", kBannerAttr);
  centred(6, "Employee", kStationAttr);
  centred(7, "Time Clock", kStationAttr);
  win_.put(15, left + 1, svc::repeat('\xC4', right - left - 1));
  // The window starts at screen row 1, column 1, so these screen coordinates serve unchanged as
  // window coordinates.
  win_.put(kWorkDate.row, kWorkDate.label_col, kDateLabel);
  win_.put(kWorkTime.row, kWorkTime.label_col, kTimeLabel);
}

// Delegating opens and clears the strip with empty lines first; the lines looked up afterwards are
// then written over them.
HelpStrip::HelpStrip(Context& ctx, int window) : HelpStrip(ctx, "", "") {
  auto [l1, l2] = mesys_lines(ctx, window);
  win_.put(1, 5, svc::sub(l1, 1, 72));
  win_.put(2, 5, svc::sub(l2, 1, 72));
}

HelpStrip::HelpStrip(Context& ctx, std::string_view line1, std::string_view line2)
    : win_(ctx.con, 23, 1, 2, svc::Screen::kCols, svc::Frame::None, kStripAttr) {
  win_.clear();
  win_.put(1, 5, svc::sub(line1, 1, 72));
  win_.put(2, 5, svc::sub(line2, 1, 72));
}

}  // namespace station
