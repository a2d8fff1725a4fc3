/*
 * Makes punch ids and keeps them in a table opened through the time-card handle; the table must be
 * open before an id is added or looked up, and the file layer's return codes are passed on.
 */
#include "data/punch_id.h"

#include <sodium.h>

namespace data {

const svc::FileDecl& PidRec::decl() {
  static const svc::FileDecl d{"VPUNCHID", "PID", {{"ID_KEY", svc::KeyKind::Maintained, true, {"ID"}}}};
  return d;
}

std::string new_punch_id() {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  unsigned char raw[16];
  randombytes_buf(raw, sizeof raw);
  // Two digits for each of the 16 bytes plus the closing zero: 33.
  char hex[33];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return std::string(hex);
}

int open_punch_ids(svc::RecFile<PidRec>& ids, svc::RecFile<VtiRec>& vtime) {
  if (ids.is_open()) return svc::kOk;
  return ids.open_within(vtime);
}

int add_punch_id(svc::RecFile<PidRec>& ids, const PidRec& id) {
  ids.rec = id;
  return ids.add();
}

int punch_id_on_file(svc::RecFile<PidRec>& ids, std::string_view id, bool& found) {
  found = false;
  ids.clear();
  ids.rec.ID = id;
  int rc = ids.get(PidRec::ID_KEY);
  // A missing record is an answer here, not an error.
  if (rc == svc::kErrNoRecord) return svc::kOk;
  if (rc != svc::kOk) return rc;
  found = true;
  return svc::kOk;
}

}  // namespace data
