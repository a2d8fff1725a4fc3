#include "common/punches.h"

namespace common {

using data::VtiRec;

int last_own_punch(svc::RecFile<VtiRec>& vti, const data::NameGroup& name, const svc::Text<9>& emp,
                   std::optional<VtiRec>& found) {
  found.reset();
  vti.clear(svc::Fill::High);
  vti.rec.EMPNAME = name;
  vti.rec.EMP = emp;
  vti.set(VtiRec::EMP_KEY);
  int rc = vti.previous();
  if (rc == svc::kErrNoMore || rc == svc::kErrNoRecord) return svc::kOk;
  if (rc != svc::kOk) return rc;
  if (vti.rec.EMPNAME == name && vti.rec.EMP == emp) found = vti.rec;
  return svc::kOk;
}

int latest_punch(svc::RecFile<VtiRec>& vti, const data::NameGroup& name, const svc::Text<9>& emp,
                 std::optional<VtiRec>& found) {
  found.reset();
  vti.clear(svc::Fill::High);
  vti.rec.EMPNAME = name;
  vti.rec.EMP = emp;
  vti.set(VtiRec::EMP_KEY);
  for (;;) {
    int rc = vti.previous();
    if (rc == svc::kErrNoMore || rc == svc::kErrNoRecord) return svc::kOk;
    if (rc != svc::kOk) return rc;
    if (vti.rec.EMP == emp) {
      found = vti.rec;
      return svc::kOk;
    }
    // Every record of this name group and id has the same id: one look at
    // each group gives what reading all of them would, so go on from just
    // before the group's first record.
    const data::NameGroup group = vti.rec.EMPNAME;
    const svc::Text<9> id = vti.rec.EMP;
    vti.clear(svc::Fill::Low);
    vti.rec.EMPNAME = group;
    vti.rec.EMP = id;
    vti.set(VtiRec::EMP_KEY);
  }
}

}  // namespace common
