#include "common/onduty_scan.h"

#include <optional>

#include "common/punches.h"

namespace common {

OnDutyScan scan_on_duty(svc::RecFile<data::EmpRec>& emp, svc::RecFile<data::VtiRec>& vti,
                        const std::function<bool()>& step,
                        const std::function<bool(const data::EmpRec&, const data::VtiRec&)>& found) {
  emp.set_order();
  for (;;) {
    int rc = emp.next();
    if (rc == svc::kErrNoMore) return OnDutyScan::kDone;
    if (rc != svc::kOk) return OnDutyScan::kEmpError;
    if (!step()) return OnDutyScan::kCancelled;
    const data::EmpRec& e = emp.rec;
    if (e.USERID.blank()) continue;
    std::optional<data::VtiRec> last;
    if (last_own_punch(vti, e.EMPNAME, e.EMP, last) != svc::kOk) return OnDutyScan::kPunchError;
    if (!last || !(last->PUNCH == "I")) continue;
    if (!found(e, *last)) return OnDutyScan::kPunchError;
  }
}

std::string onduty_scratch_path(const std::string& dir, std::string_view user_id, std::string_view suffix) {
  std::string base;
  std::string_view id = user_id;
  while (!id.empty() && id.back() == ' ') id.remove_suffix(1);
  for (char c : id.substr(0, 7)) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    base += plain ? c : '_';
  }
  return dir + base + "@" + std::string(suffix) + ".DAT";
}

}  // namespace common
