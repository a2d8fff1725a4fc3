#pragma once
// The report program's answer to what a report run asks for: its own
// dialogs (ASK_ROUTE, CHK_OPTS, ASK_OK, NO_DATA) and the delivery of the
// finished report file (ROUTE_FILE).

#include <string>
#include <string_view>

#include "common/delivery.h"
#include "common/report_state.h"
#include "reports/context.h"

namespace reports {

class Host final : public common::ReportHost {
 public:
  explicit Host(Context& ctx);

  common::ReportRunState& state() override;
  int ASK_ROUTE() override;
  bool CHK_OPTS(std::string_view report_id) override;
  bool ASK_OK(std::string_view question) override;
  void NO_DATA() override;
  void ROUTE_FILE(const std::string& report_file, int route) override;

  common::Delivery& delivery() { return delivery_; }

 private:
  Context& ctx_;
  common::Delivery delivery_;
};

// The viewer for the screen route.
void show_report(Context& ctx, const std::string& file, int mode);

}  // namespace reports
