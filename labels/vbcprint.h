#pragma once
// vbcprint: the bar-code badge program. Its procedures, in the order a run
// meets them.

#include <string>
#include <string_view>
#include <vector>

#include "labels/context.h"

namespace labels {

class RowsAhead;

// The program: switches, files, the caller check, the print cycle.
void VBCPRINT(Context& ctx);

// The switches of the (upper-cased) command line.
struct Switches {
  bool no_beep = false;  // "/B=NO"
  std::string user_id;   // "/U=": up to ten characters, cut before a "/"
  std::string level;     // "/A=": one character
  int lib_no = 0;        // "/P=": two characters as a number; 0 none
};
Switches parse_switches(std::string_view command_line);

// Opens VRLSET, EMPWIN, CODES, CODES1, CODES2, VRLLIB and PRINTERS and takes
// the setup values. A file that cannot be opened ends the program through
// CHKERR with "<NAME> FILE NOT FOUND" ("DEFPRINT FILE NOT FOUND").
void G_OPENFILES(Context& ctx);

// The print cycle: set-up form, labels, "more labels?".
void CALL_IT(Context& ctx);

// The "Bar Code Setup" form of the label program for one run; `stock` is 0
// (ask), 1 continuous or 2 sheets. 0 when the settings were accepted (the
// library is set up with them), 1 when the form was left or there is no
// label entry.
int BC_SETUP(Context& ctx, int stock);

// Counts the labels of the chosen employees and asks whether to print
// them: 0 print, 1 cancel.
// `rows`: a sheet run's rows are made ahead meanwhile.
int GET_LBLS(Context& ctx, RowsAhead* rows = nullptr);

// Continuous labels, one across; sheets of 30, three across.
void BC_LABEL(Context& ctx);
void BS_LABEL(Context& ctx);

// Reports the last operation's error ("Data File Access Error" for kind 1,
// "Bar Code Printing Error" for kind 0): 1 when there was one, else 0.
int STOP_ON_ERR(Context& ctx, int kind);

// ---- the pieces of a label ----

// The name line of an employee: first name, one blank, last name; at most
// 27 characters.
std::string label_name(const data::NameGroup& n);

// Reads the employees the run prints into ctx.chosen: in the order of the
// filter form (ctx.qbe), those that pass it and have a user id, each with
// what its label prints (the record is read for no more than that and what
// the filter tests). `encode_ahead`: their bar codes are encoded meanwhile, on
// the library's own thread, for the print that follows.
// `rows`, instead: the rows of a sheet run are made ahead (rows_ahead.h).
void choose_employees(Context& ctx, bool encode_ahead = false, RowsAhead* rows = nullptr);

// The lines of a sheet row (name line and bar-code line) for up to three
// labels, each given as name and bar-code data ("" for an empty place).
struct LabelText {
  std::string name;
  std::string data;
};
std::string sheet_name_line(const LabelText (&row)[3], bool print_name);
std::string sheet_code_line(const LabelText (&row)[3]);

}  // namespace labels
