#include "common/punches.h"

namespace common {

using data::VtiRec;

namespace {

// The name group and id as the buffer's key values.
void key_of(svc::RecFile<VtiRec>& vti, const data::NameGroup& name, const svc::Text<9>& emp) {
  vti.clear();
  vti.rec.EMPNAME = name;
  vti.rec.EMP = emp;
}

// The last record of exactly (name, emp) from the key: 0, kErrNoRecord or an
// error; `whole` reads every field, else the key's own.
int last_own_entry(svc::RecFile<VtiRec>& vti, const data::NameGroup& name, const svc::Text<9>& emp,
                   bool whole = false) {
  key_of(vti, name, emp);
  // The name's three fields and the id.
  return whole ? vti.last_record(VtiRec::EMP_KEY, 4) : vti.last_entry(VtiRec::EMP_KEY, 4);
}

// Reading back group by group from (name, emp): the first record of this id.
int search_earlier_groups(svc::RecFile<VtiRec>& vti, const data::NameGroup& name, const svc::Text<9>& emp,
                          std::optional<VtiRec>& found) {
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

}  // namespace

int last_own_status(svc::RecFile<VtiRec>& vti, const data::NameGroup& name, const svc::Text<9>& emp,
                    svc::Text<1>& status, svc::RecPos& pos) {
  status = svc::Text<1>{};
  pos = 0;
  int rc = last_own_entry(vti, name, emp);
  if (rc == svc::kErrNoRecord) return svc::kOk;
  if (rc != svc::kOk) return rc;
  status = vti.rec.PUNCH;
  pos = vti.position();
  return svc::kOk;
}

int last_own_punch(svc::RecFile<VtiRec>& vti, const data::NameGroup& name, const svc::Text<9>& emp,
                   std::optional<VtiRec>& found) {
  found.reset();
  int rc = last_own_entry(vti, name, emp, true);
  if (rc == svc::kErrNoRecord) return svc::kOk;
  if (rc != svc::kOk) return rc;
  found = vti.rec;
  return svc::kOk;
}

namespace {

// The latest punch from the first look (last_own_entry, read whole) and
// its outcome `rc`, as latest_punch gives it.
int latest_after(svc::RecFile<VtiRec>& vti, int rc, const data::NameGroup& name, const svc::Text<9>& emp,
                 std::optional<VtiRec>& found, svc::RecPos* pos) {
  found.reset();
  if (pos) *pos = 0;
  if (rc == svc::kErrNoRecord) {
    rc = svc::kOk;
  } else if (rc == svc::kOk) {
    found = vti.rec;
  }
  if (rc == svc::kOk && !found) {
    // None under this name: is the id on file at all?
    vti.clear();
    vti.rec.EMP = emp;
    rc = vti.last_entry(VtiRec::EMP_NDX, 1);
    if (rc == svc::kErrNoRecord) return svc::kOk;
    if (rc == svc::kOk) {
      rc = search_earlier_groups(vti, name, emp, found);
      vti.stop();
    }
  }
  if (rc != svc::kOk) return rc;
  if (found && pos) *pos = vti.position();
  return svc::kOk;
}

}  // namespace

int latest_punch(svc::RecFile<VtiRec>& vti, const data::NameGroup& name, const svc::Text<9>& emp,
                 std::optional<VtiRec>& found, svc::RecPos* pos) {
  return latest_after(vti, last_own_entry(vti, name, emp, true), name, emp, found, pos);
}

int lock_and_latest_punch(svc::RecFile<VtiRec>& vti, const data::NameGroup& name, const svc::Text<9>& emp,
                          std::optional<VtiRec>& found, bool& locked, svc::RecPos* pos) {
  found.reset();
  if (pos) *pos = 0;
  key_of(vti, name, emp);
  // The name's three fields and the id, read with the lock.
  const int rc = vti.lock_key_and_last_record(emp.str(), kPunchWaitSeconds, VtiRec::EMP_KEY, 4, locked);
  if (!locked) return rc;
  return latest_after(vti, rc, name, emp, found, pos);
}

PunchAdd add_decided(svc::RecFile<VtiRec>& vti, const VtiRec& punch, svc::RecPos opened_with,
                     const std::optional<VtiRec>& latest, svc::RecPos at, std::optional<VtiRec>& on_file) {
  on_file.reset();
  if (at != opened_with && latest && latest->PUNCH == punch.PUNCH) {
    on_file = latest;
    return PunchAdd::OnFile;
  }
  vti.rec = punch;
  // Sent with the commit on a server: its position is known from there on.
  return vti.add_kept() == svc::kOk ? PunchAdd::Added : PunchAdd::Failed;
}

PunchAdd add_punch_locked(svc::RecFile<VtiRec>& vti, const VtiRec& punch, svc::RecPos opened_with,
                          std::optional<VtiRec>& on_file) {
  on_file.reset();
  std::optional<VtiRec> latest;
  svc::RecPos at = 0;
  if (latest_punch(vti, punch.EMPNAME, punch.EMP, latest, &at) != svc::kOk) return PunchAdd::Failed;
  return add_decided(vti, punch, opened_with, latest, at, on_file);
}

}  // namespace common
