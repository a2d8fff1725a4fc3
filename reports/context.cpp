#include "reports/context.h"

#include "reports/host.h"

namespace reports {

Context::Context(svc::Console& console, const svc::Clock& clk, common::DosServices& dos_services)
    : common::ProgramContext(console, clk, dos_services) {
  own_host_ = std::make_unique<Host>(*this);
  host_ = own_host_.get();
}

Context::~Context() = default;

void Context::set_host(common::ReportHost* h) { host_ = h ? h : own_host_.get(); }

int Context::print_wait_ms() const {
  if (print_wait_override_ms >= 0) return print_wait_override_ms;
  // PRINT_WAIT is in tenths of a second; a site without a setting waits a second.
  return (rs.PRINT_WAIT > 0 ? rs.PRINT_WAIT : 10) * 100;
}

}  // namespace reports
