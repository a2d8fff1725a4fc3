// vbcprint's start: switches, files and the caller.

#include "common/badge.h"
#include "common/child_start.h"
#include "common/config.h"
#include "common/site.h"
#include "common/startup.h"
#include "labels/vbcprint.h"

namespace labels {

// The braces fill Switches by position, so this order must follow its members: entry_no lands in
// lib_no.
Switches parse_switches(std::string_view line) {
  common::ChildSwitches c = common::parse_child_switches(line, false);
  return {c.no_beep, c.user_id, c.level, c.entry_no};
}

void G_OPENFILES(Context& ctx) {
  common::SharingNotice notice(ctx);
  common::read_setup(ctx, ctx.VTS, "VRLSET FILE NOT FOUND", ctx.share_timing);
  const data::VtsRec& s = ctx.setup;
  if (s.BEEPS == "N") ctx.set_beeps_off(true);
  // A setting of 3 gives a PRINT_WAIT of 30; zero or less leaves the value the context already
  // has.
  if (s.TIMEOUTS > 0) ctx.PRINT_WAIT = s.TIMEOUTS * 10;
  ctx.user1_caption = s.USER1_LABEL.str();
  ctx.user2_caption = s.USER2_LABEL.str();
  common::settle_data_dir(ctx, ctx.VTS);
  // The names depend on the setup record and on data_dir, so the files open only after the setup
  // is read and the directory settled.
  ctx.names = common::file_names(ctx.setup, ctx.program_dir, ctx.data_dir);
  const common::ShareTiming& t = ctx.share_timing;
  common::open_or_halt(ctx, ctx.EMP, ctx.names.EMPWIN, "EMPWIN", "EMPWIN", t);
  common::open_or_halt(ctx, ctx.COD, ctx.names.CODES, "CODES", "CODES", t);
  common::open_or_halt(ctx, ctx.CM1, ctx.names.CODES1, "CODES1", "CODES1", t);
  common::open_or_halt(ctx, ctx.CM2, ctx.names.CODES2, "CODES2", "CODES2", t);
  common::open_or_halt(ctx, ctx.DEF, ctx.names.VRLLIB, "VRLLIB", "DEFPRINT", t);
  common::open_or_halt(ctx, ctx.PRI, ctx.names.PRINTERS, "PRINTERS", "PRINTERS", t);
}

void VBCPRINT(Context& ctx) {
  // The library starts on default settings; BC_SETUP replaces them once its form is accepted.
  ctx.settings = bc::Settings{};
  ctx.lib.setup(ctx.settings);
  ctx.DEVICE = "DEVICE.PRN";
  const common::ChildSwitches sw = common::begin_child(ctx, ctx.ticket, false);
  ctx.LIB_NO = sw.entry_no;
  ctx.revocable = common::revocable_badges(common::Config::load(ctx.program_dir));

  common::clear_screen(ctx);
  G_OPENFILES(ctx);
  if (sw.no_beep) ctx.set_beeps_off(true);  // the switch holds whatever the setting says
  common::take_child_help(ctx);

  ctx.user.clear();
  // The check is handed EMPWIN, so it comes after G_OPENFILES. A caller it refuses leaves here,
  // and neither the print cycle nor end_child runs.
  if (!common::admit_child(ctx, ctx.EMP, sw, ctx.ticket)) return;
  CALL_IT(ctx);
  common::end_child(ctx);
}

}  // namespace labels
