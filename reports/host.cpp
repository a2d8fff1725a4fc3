/*
 * Passes each question of a report run on to the shared dialogs and the option check, together
 * with the program's context. The finished file goes to a delivery object, which calls back for
 * the viewer and the file name.
 */
#include "reports/host.h"

#include "common/report_dialogs.h"
#include "common/show_file.h"
#include "reports/options.h"

namespace reports {

void show_report(Context& ctx, const std::string& file, int mode) { common::SHOW_FILE(ctx, file, mode); }

// The callbacks hold a reference to ctx, so the context must outlive this object.
Host::Host(Context& ctx)
    : ctx_(ctx),
      delivery_(ctx, ctx.rs, ctx.PRI,
                {.show_file = [&ctx](const std::string& f, int mode) { show_report(ctx, f, mode); },
                 .get_filename = [&ctx] { return common::GET_FILENAME(ctx, ctx.rs, ctx.names); }}) {}

common::ReportRunState& Host::state() { return ctx_.rs; }

int Host::ASK_ROUTE() { return common::ASK_ROUTE(ctx_, ctx_.rs, ctx_.names); }

bool Host::CHK_OPTS(std::string_view report_id) { return reports::CHK_OPTS(ctx_, report_id); }

bool Host::ASK_OK(std::string_view question) { return common::ASK_OK(ctx_, question); }

void Host::NO_DATA() { common::NO_DATA(ctx_); }

void Host::ROUTE_FILE(const std::string& report_file, int route) {
  // Copied on each call, so a setting changed since construction still counts for this file.
  delivery_.cups = ctx_.cups;
  delivery_.random = &ctx_.random;
  delivery_.wait_ms = ctx_.print_wait_ms();
  delivery_.ROUTE_FILE(report_file, route);
}

}  // namespace reports
