#pragma once
// Finding a site's files at start-up, the same way in every program: the
// setup record in the program directory, the data directory it names (asked
// for when the employee file is not there) and the full name of each data
// file, including an employee file kept elsewhere and archive copies of the
// time-card and schedule files in use.

#include <string>
#include <string_view>

#include "common/context.h"
#include "common/startup.h"
#include "data/records.h"
#include "services/recfile/recfile.h"

namespace common {

// Full path of each data file, extension included.
struct FileNames {
  std::string VRLSET;
  std::string EMPWIN;
  std::string VTIME;
  std::string TIMETRX;
  std::string VCOMM;
  std::string VTODO;
  std::string MESYS;
  std::string CODES;
  std::string CODES1;
  std::string CODES2;
  std::string VRLLIB;
  std::string PRINTERS;
  std::string PRTCODE;
  std::string DBFILES;
};

// A base name a user typed or a setup field holds: 1 to 8 letters, digits
// or underscores, so that it can never reach outside its directory.
bool valid_base_name(std::string_view name);

// Opens the setup file (program directory & "VRLSET.DAT") with SHAREIT and
// reads its record into ctx.setup and ctx.setup_pos; an empty file gets a
// blank record. A setup file that cannot be opened ends the program through
// CHKERR with `missing_message` ("VRLSET FILE NOT FOUND").
void read_setup(ProgramContext& ctx, svc::RecFile<data::VtsRec>& vts, std::string_view missing_message,
                const ShareTiming& timing = {});

// Settles the data directory: VTS:DATA_PATH, or the current directory when
// it is blank (DATA_PATH then takes that value in memory). While the
// employee file is not there, asks for the directory with GET_PATH, stores
// the answer in the setup record and tries again; Esc ends the program with
// exit code 1. Then warns when the data files are open to all users
// (warn_open_files).
void settle_data_dir(ProgramContext& ctx, svc::RecFile<data::VtsRec>& vts);

// The data file names from the setup record and the data directory. A name
// that is not a valid base name gives an empty path, which no open finds.
FileNames file_names(const data::VtsRec& setup, const std::string& program_dir, const std::string& data_dir);

// Writes ctx.setup back over the setup record (start-up's own writes; the
// option forms guard theirs against other stations).
int write_setup(ProgramContext& ctx, svc::RecFile<data::VtsRec>& vts);

}  // namespace common
