/*
 * Connects screens to the shared pick lists. A code travels through the record buffer of its code
 * file: code_into_buffer sets the starting value, LOOKUP runs over it and picked_code takes the
 * result out. Reads by key use the same buffer, so checking a code replaces the record held there.
 * Dates come back in ctx.cal_date and employees in ctx.EMP.
 */
#include "admin/picks.h"

#include <string>

#include "admin/codes.h"
#include "common/calendar.h"
#include "common/lookup.h"
#include "common/name_list.h"
#include "common/startup.h"
#include "services/core/strings.h"

namespace admin {

bool pick_code(Context& ctx, int kind) {
  return pick(ctx, [&] { common::LOOKUP(ctx, code_files(ctx), kind); });
}

void code_into_buffer(Context& ctx, int kind, std::string_view code) {
  common::with_code_list(code_files(ctx), kind, [&](const auto& list) {
    list.file->clear();
    list.set_code(list.file->rec, code);
  });
}

std::string picked_code(Context& ctx, int kind) {
  std::string code;
  common::with_code_list(code_files(ctx), kind, [&](const auto& list) { code = list.code(list.file->rec); });
  return code;
}

svc::Date pick_date(Context& ctx) {
  return pick(ctx, [&] { common::CAL(ctx); }) ? ctx.cal_date : 0;
}

void show_calendar(Context& ctx) {
  KeepAction keep(ctx);
  common::CAL(ctx);
}

bool pick_employee(Context& ctx) {
  return pick(ctx, [&] { common::NAME_LST1(ctx, ctx.EMP); });
}

int read_code(Context& ctx, int kind, std::string_view code, std::string* error) {
  // A blank code returns before the buffer is touched, so kOk does not prove that the buffer holds
  // a matching record.
  if (svc::clip_view(code).empty()) return svc::kOk;
  int rc = svc::kOk;
  code_into_buffer(ctx, kind, code);
  common::with_code_list(code_files(ctx), kind, [&](const auto& list) {
    rc = list.file->get(list.key);
    if (rc != svc::kOk && error) *error = list.file->error();
  });
  return rc;
}

bool code_on_file(Context& ctx, int kind, std::string_view code, std::string_view tag) {
  const int rc = read_code(ctx, kind, code);
  if (rc == svc::kOk) return true;
  // Not found is a normal answer for a typed code; other errors go to CHKERR.
  if (rc != svc::kErrNoRecord) {
    common::with_code_list(code_files(ctx), kind,
                           [&](const auto& list) { common::CHKERR(ctx, *list.file, std::string(tag)); });
  }
  return false;
}

}  // namespace admin
