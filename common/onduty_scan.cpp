/*
 * Walks the employee file once, passing on those whose latest punch is an In, and builds scratch
 * file paths. The result tells a finished walk from a cancelled or failed one.
 */
#include "common/onduty_scan.h"

#include <optional>

#include "common/punches.h"

namespace common {

OnDutyScan scan_on_duty(svc::RecFile<data::EmpRec>& emp, svc::RecFile<data::VtiRec>& vti,
                        const std::function<bool()>& step,
                        const std::function<bool(const data::EmpRec&, const data::VtiRec&)>& found) {
  // One view of the time cards for the whole search, not one per employee.
  if (vti.begin_read() != svc::kOk) return OnDutyScan::kPunchError;
  // Ends the read view on every way out below, including an exception from a callback; it is set
  // up only once begin_read has succeeded.
  struct EndRead {
    svc::RecFile<data::VtiRec>& vti;
    ~EndRead() { (void)vti.end_read(); }
  } end_read{vti};
  emp.set_order();
  for (;;) {
    int rc = emp.next();
    if (rc == svc::kErrNoMore) return OnDutyScan::kDone;
    if (rc != svc::kOk) return OnDutyScan::kEmpError;
    // Runs before the user id test, so employees without an id count in the progress too.
    if (!step()) return OnDutyScan::kCancelled;
    const data::EmpRec& e = emp.rec;
    if (e.USERID.blank()) continue;
    svc::Text<1> status;
    svc::RecPos at = 0;
    if (last_own_status(vti, e.EMPNAME, e.EMP, status, at) != svc::kOk) return OnDutyScan::kPunchError;
    if (!(status == "I")) continue;
    if (vti.get_pos(at) != svc::kOk) return OnDutyScan::kPunchError;
    // A false from `found` ends the scan with the same result as a failed punch read.
    if (!found(e, vti.rec)) return OnDutyScan::kPunchError;
  }
}

std::string onduty_scratch_path(const std::string& dir, std::string_view user_id, std::string_view suffix) {
  std::string base;
  std::string_view id = user_id;
  while (!id.empty() && id.back() == ' ') id.remove_suffix(1);
  // For example, "J.SMITH01" is cut to "J.SMITH" and gives "J_SMITH@.DAT" when the suffix is
  // empty.
  for (char c : id.substr(0, 7)) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    base += plain ? c : '_';
  }
  return dir + base + "@" + std::string(suffix) + ".DAT";
}

}  // namespace common
