/*
 * Reads the site's setup record, settles where the data files are and builds their full names. A
 * program calls read_setup first, since it fills ctx.setup and ctx.setup_pos; settle_data_dir then
 * works on that setup and may write it back through write_setup, and file_names combines the
 * record with the resulting directory.
 */
#include "common/site.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "services/sys/program.h"

namespace common {
namespace {

std::string in_dir(const std::string& dir, std::string_view base) {
  if (!valid_base_name(base)) return {};
  return with_slash(dir) + std::string(base) + ".DAT";
}

// The employee file can be reached as a plain file: false only when the
// file or its directory does not exist.
bool employee_file_there(const std::string& data_dir) {
  std::string p = data_dir + "EMPWIN.DAT";
  // On a server site the files are tables: the record layer knows.
  if (!svc::site_server().empty()) return svc::file_exists(p);
  struct stat st {};
  if (::stat(p.c_str(), &st) == 0) return S_ISREG(st.st_mode);
  // Other failures, such as a directory that may not be searched, count as "there". The user is
  // then not asked for a new path when the path is not what is wrong.
  return !(errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

bool valid_base_name(std::string_view name) {
  name = svc::clip_view(name);
  if (name.empty() || name.size() > 8) return false;
  // The cast is needed because isalnum is undefined for negative values, which a plain char above
  // 127 can have.
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

void read_setup(ProgramContext& ctx, svc::RecFile<data::VtsRec>& vts, std::string_view missing_message,
                const ShareTiming& timing) {
  std::string path = ctx.program_dir + "VRLSET.DAT";
  if (SHAREIT(ctx, vts, path, "VRLSET", kShareOpen, timing) == 0) CHKERR(ctx, vts, missing_message);
  vts.set_order();
  if (vts.next() != svc::kOk) {
    vts.clear();
    if (vts.add() != svc::kOk) CHKERR(ctx, vts, missing_message);
    // Reading starts over after the add, so that the buffer and the position taken below belong to
    // the new record.
    vts.set_order();
    if (vts.next() != svc::kOk) CHKERR(ctx, vts, missing_message);
  }
  ctx.setup = vts.rec;
  ctx.setup_pos = vts.position();
  ctx.set_beeps_off(!(ctx.setup.BEEPS == "Y"));
  ctx.copy_setup_options();
}

int write_setup(ProgramContext& ctx, svc::RecFile<data::VtsRec>& vts) {
  vts.rec = ctx.setup;
  // The position comes from read_setup, which must have run before.
  return vts.put_at(ctx.setup_pos);
}

void settle_data_dir(ProgramContext& ctx, svc::RecFile<data::VtsRec>& vts) {
  if (ctx.setup.DATA_PATH.blank()) {
    ctx.data_dir = with_slash(svc::current_directory());
    ctx.setup.DATA_PATH = ctx.data_dir;
  } else {
    ctx.data_dir = with_slash(ctx.setup.DATA_PATH.clipped());
  }
  // Each answer is written to the setup record before the new directory is tested, so a wrong one
  // is stored too until the next answer replaces it.
  while (!employee_file_there(ctx.data_dir)) {
    std::string answer = GET_PATH(ctx, ctx.program_dir);
    if (answer.empty()) end_program(ctx, 1);
    ctx.data_dir = answer;
    ctx.setup.DATA_PATH = answer;
    if (write_setup(ctx, vts) != svc::kOk) CHKERR(ctx, vts, "VRLSET Error: " + vts.error());
  }
  warn_open_files(ctx);
}

FileNames file_names(const data::VtsRec& s, const std::string& program_dir, const std::string& data_dir) {
  FileNames n;
  n.VRLSET = with_slash(program_dir) + "VRLSET.DAT";
  n.EMPWIN = in_dir(s.EMP_PATH.blank() ? data_dir : std::string(s.EMP_PATH.clipped()), "EMPWIN");
  // The setup's file name counts only together with its path: with TC_PATH blank, TC_FILE is
  // ignored and the standard VTIME in the data directory is used. The schedule file follows the
  // same rule.
  n.VTIME = s.TC_PATH.blank() ? in_dir(data_dir, "VTIME") : in_dir(std::string(s.TC_PATH.clipped()), s.TC_FILE.clipped());
  n.TIMETRX = s.SCH_PATH.blank() ? in_dir(data_dir, "TIMETRX")
                                 : in_dir(std::string(s.SCH_PATH.clipped()), s.SCH_FILE.clipped());
  n.VCOMM = in_dir(data_dir, "VCOMM");
  n.VTODO = in_dir(data_dir, "VTODO");
  n.MESYS = in_dir(data_dir, "MESYS");
  n.CODES = in_dir(data_dir, "CODES");
  n.CODES1 = in_dir(data_dir, "CODES1");
  n.CODES2 = in_dir(data_dir, "CODES2");
  n.VRLLIB = in_dir(data_dir, "VRLLIB");
  n.PRINTERS = in_dir(data_dir, "PRINTERS");
  n.PRTCODE = in_dir(data_dir, "PRTCODE");
  n.DBFILES = in_dir(data_dir, "DBFILES");
  return n;
}

}  // namespace common
