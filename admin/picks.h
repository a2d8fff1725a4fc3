#pragma once
// The pick lists a screen calls (code lists, the calendar, the employee
// list, any list driven by ctx.action) and the rule of a code field. A
// pick list answers through the global action: called with 4, it leaves 0
// when something was picked. The caller's action is its own again after
// the list, however the list ends: a pick, Esc, or an error stop unwinding.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "admin/context.h"
#include "common/context.h"
#include "services/core/datetime.h"
#include "services/core/text.h"

namespace admin {

// Puts ctx.action back as it was when the guard was made.
class KeepAction {
 public:
  explicit KeepAction(common::ProgramContext& ctx) : ctx_(ctx), action_(ctx.action) {}
  ~KeepAction() { ctx_.action = action_; }
  KeepAction(const KeepAction&) = delete;
  KeepAction& operator=(const KeepAction&) = delete;

 private:
  common::ProgramContext& ctx_;
  int action_;
};

// Runs `list` with ctx.action 4; true when it picked something. The action
// is the caller's again afterwards.
template <class List>
bool pick(common::ProgramContext& ctx, List&& list) {
  KeepAction keep(ctx);
  ctx.action = common::kSelect;
  std::forward<List>(list)();
  return ctx.action == common::kDone;
}

// The code pick list of one kind over the code files (LOOKUP), starting at
// the code in its file's buffer. True when a code was picked; the file's
// buffer then holds it.
bool pick_code(Context& ctx, int kind);

// The buffer of the code file of `kind` cleared and holding `code`: where
// its pick list starts.
void code_into_buffer(Context& ctx, int kind, std::string_view code);

// The code in the buffer of the code file of `kind` (the one just picked).
std::string picked_code(Context& ctx, int kind);

// The pick list of `kind` started at `code`; a code picked replaces it.
// True when one was picked.
template <std::size_t N>
bool pick_code_into(Context& ctx, int kind, svc::Text<N>& code) {
  code_into_buffer(ctx, kind, code.view());
  if (!pick_code(ctx, kind)) return false;
  code = picked_code(ctx, kind);
  return true;
}

// The calendar to pick a date: the date picked, or 0 when none was.
svc::Date pick_date(Context& ctx);

// The calendar for reference: nothing is taken from it.
void show_calendar(Context& ctx);

// The employee pick list (NAME_LST1) into ctx.EMP; true when one was picked.
bool pick_employee(Context& ctx);

// The rule of a code field: a blank code may stay; a code typed must be on
// file. Reads `code` of `kind` along its list's key: true when it is there
// (the file's buffer then holds its record). A read that fails otherwise
// than "not found" stops with `tag` and the file's error text.
bool code_on_file(Context& ctx, int kind, std::string_view code, std::string_view tag);

// The read under that rule: the file's result (0 when on file or blank)
// and, when it failed, the file's error text.
int read_code(Context& ctx, int kind, std::string_view code, std::string* error = nullptr);

}  // namespace admin
