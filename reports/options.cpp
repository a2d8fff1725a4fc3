/*
 * Loads one report's printing defaults, lets the user change them in a form and leaves the result
 * in ctx.rs. The library entry found by read_library_entry gives the defaults, and the first token
 * record gives the printer codes they select. Page length, quality, pitch and options_shown are
 * set only when the form is accepted, so a caller has to stop when CHK_OPTS returns true.
 */
#include "reports/options.h"

#include "services/core/strings.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"

namespace reports {
namespace {

namespace key = svc::key;

// "10 CPI", "12 CPI" or "17 CPI" from what was typed; "" for anything else.
std::string size_of(std::string_view typed) {
  // Letter case, outer blanks and the space before CPI do not matter: " 12cpi" gives "12 CPI",
  // while "11" gives the empty string.
  std::string t = svc::upper(svc::clip(typed));
  while (!t.empty() && t.front() == ' ') t.erase(0, 1);
  for (const char* s : {"10", "12", "17"})
    if (t == s || t == std::string(s) + " CPI" || t == std::string(s) + "CPI") return std::string(s) + " CPI";
  return {};
}

}  // namespace

int read_library_entry(Context& ctx, std::string_view report_id) {
  ctx.DEF.set_order();
  int rc;
  while ((rc = ctx.DEF.next()) == svc::kOk)
    if (ctx.DEF.rec.REPORT == report_id) {
      ctx.DEF.stop();
      return svc::kOk;
    }
  ctx.DEF.stop();
  // Running off the end means that no entry matched, so it is turned into the missing-record
  // error; other file errors pass through unchanged.
  return rc == svc::kErrNoMore ? svc::kErrNoRecord : rc;
}

bool CHK_OPTS(Context& ctx, std::string_view report_id) {
  auto& rs = ctx.rs;
  ctx.TOK.set_order();
  int rc = ctx.TOK.next();
  ctx.TOK.stop();
  if (rc != svc::kOk) {
    int err = rc == svc::kErrNoMore ? svc::kErrNoRecord : rc;
    // The file's own error text fits only the code the file returned; a translated code takes its
    // text from the general table.
    common::CHKERR(ctx, err, err == rc ? ctx.TOK.error() : std::string(svc::rec_error_text(err)), "CHK_OPTS/10");
  }
  const data::TokRec tok = ctx.TOK.rec;
  rc = read_library_entry(ctx, report_id);
  if (rc != svc::kOk) common::CHKERR(ctx, rc, std::string(svc::rec_error_text(rc)), "CHK_OPTS/26");
  const data::DefRec def = ctx.DEF.rec;

  svc::Text<1> quality(def.QUALITY == "DRAFT" ? "D" : "L");
  svc::Text<6> size(size_of(def.SIZE.view()).empty() ? std::string("10 CPI") : size_of(def.SIZE.view()));
  int page_len = def.PAGE_LEN;
  // These run settings are stored before the form opens, so they keep the library values even when
  // the user cancels. Bold is not offered on the form.
  rs.LIB_PAGE_LEN = def.PAGE_LEN;
  rs.BOX_TITLE = def.BOX == "Y" ? "Y" : "N";
  rs.BOLD_CODE = def.BOLD == "Y" ? tok.code(15).view() : std::string_view();
  svc::Text<1> italics(def.ITALIC == "Y" ? "Y" : "N");
  rs.ITALIC_CODE = def.ITALIC == "Y" ? tok.code(17).view() : std::string_view();
  svc::Text<1> box = rs.BOX_TITLE;

  svc::Form f(ctx.con, 6, 11, 14, 60, {.title = " Report Printing Options "});
  f.text(3, 4, "Print Quality:");
  f.text(4, 4, "Print Size   :");
  f.text(5, 4, "Display Box  :");
  f.text(6, 4, "Print Italics:");
  f.text(7, 4, "Page Length  :");
  f.text(4, 27, "(10, 12 or 17 CPI)");
  auto fFirst = f.hidden();
  auto fQuality = f.choice(3, 19, quality, {"DRAFT", "LETTER"});
  auto fSize = f.entry(4, 19, size);
  auto fBox = f.choice(5, 19, box, {"Yes", "No"});
  auto fItalics = f.choice(6, 19, italics, {"Yes", "No"});
  auto fLen = f.entry(7, 19, page_len, svc::pic::number(3));
  f.message_field(10, 2, 56);
  f.legend(12, 4, "F9", "Accept");
  f.legend(12, 18, "^ESC", "Cancel");
  f.returns({key::kF(9), key::kAccept, key::kReject});
  f.help("CHK_OPTS");
  f.message("Press F9 ENTER to Accept Defaults - Ctrl ESC to Cancel");
  ctx.beep();
  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) return true;
    // F9 does not return here: the loop goes on until the length field is accepted, so the range
    // test there still applies.
    if (k == key::kF(9) || k == key::kAccept) {
      f.update();
      f.select_all();
      continue;
    }
    if (field == fFirst) {
      if (k == key::kEsc) return true;
    } else if (field == fSize) {
      std::string s = size_of(size.view());
      if (s.empty()) {
        ctx.beep();
        f.select(fSize);
        continue;
      }
      // The normal form is written back because the pitch code below is chosen by comparing with
      // "10 CPI" and "12 CPI" exactly.
      size = s;
      f.display(fSize);
    } else if (field == fLen) {
      if (page_len < 0 || page_len > 255) {
        ctx.beep();
        f.select(fLen);
        continue;
      }
      // The last field: the options are accepted.
      rs.PAGE_LEN = page_len;
      rs.BOX_TITLE = box == "Y" ? "Y" : "N";
      rs.QUALITY_CODE = quality == "D" ? tok.code(21).view() : tok.code(20).view();
      const std::string s(size.clipped());
      // Whatever is neither 10 nor 12 is 17 CPI by now, since size_of lets no other size through.
      rs.PITCH_CODE = s == "10 CPI" ? tok.code(3).view() : s == "12 CPI" ? tok.code(4).view() : tok.code(5).view();
      rs.ITALIC_CODE = italics == "Y" ? tok.code(17).view() : std::string_view();
      rs.options_shown = true;
      return false;
    }
    (void)fQuality;
    (void)fBox;
    (void)fItalics;
  }
}

}  // namespace reports
