#pragma once
// Starting the two printing programs from vrl (CALLPGM): the program file
// beside vrl, the free-space check, the child's command line, the one-time
// ticket that vouches for the signed-on user, the terminal lent to the child
// and the files reopened after it.

#include <string>
#include <string_view>
#include <vector>

#include "admin/context.h"

namespace admin {

inline constexpr std::int64_t kChildFreeBytes = 1'000'000;

// The arguments after the program name, in the order the children read
// them: "/B=NO" when vrl's command line has it or beeps are off; "/S",
// "/C", "/L", "/V", "/F" when vrl was given them; "/P=" and the library
// number (only for VRLPRINT and VBCPRINT); "/U=" and the user id in its
// full ten columns; "/A=" and the level.
std::vector<std::string> child_arguments(const Context& ctx, std::string_view program, int number);

// The file CALLPGM looks for: the program's name in lower case in
// ctx.child_dir, or beside the running vrl when that is empty.
std::string child_program_file(const Context& ctx, std::string_view program);

// Runs `program` ("VRLPRINT" or "VBCPRINT") for the library entry in
// ctx.DEF.rec and waits for it; `mode` 0 is the only one there is.
void CALLPGM(Context& ctx, std::string_view program, int mode);

}  // namespace admin
