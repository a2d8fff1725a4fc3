#pragma once
// The ids of station punches, so that a punch kept by a station away from
// its server is filed once however often it is replayed.
//
// Each id names one punch for good: 128 random bits in hex, made when the
// punch is taken. The table VPUNCHID lives inside the time-card file, like
// the journal (a guest of the time-card handle), and its key on ID is
// unique, so the id and the punch commit in one transaction and a second
// replay of the same id is refused by the key (40) with nothing written.

#include <string>

#include "data/records.h"
#include "services/recfile/recfile.h"

namespace data {

struct PidRec {
  Text<32> ID;       // 128 bits, hex
  Date DATE = 0;     // the clock as the station read it
  Time TIME = 0;
  Text<9> EMP;
  Text<20> STATION;  // the terminal that took the punch

  static constexpr KeyId ID_KEY = 0;
  static const svc::FileDecl& decl();

  template <class V>
  void fields(V& v) {
    v("ID", ID);
    v("DATE", DATE, kDate);
    v("TIME", TIME, kTime);
    v("EMP", EMP);
    v("STATION", STATION);
  }
  friend bool operator==(const PidRec&, const PidRec&) = default;
};

// A new punch id: 32 hex digits from the system's random source.
std::string new_punch_id();

// Opens the id table inside an open time-card file (made there when missing).
int open_punch_ids(svc::RecFile<PidRec>& ids, svc::RecFile<VtiRec>& vtime);

// Adds the id; call it inside the punch's lock so both commit together.
// 40 when the id is on file already.
int add_punch_id(svc::RecFile<PidRec>& ids, const PidRec& id);

// Whether the id is on file: 0 with `found` set, or the read's error.
int punch_id_on_file(svc::RecFile<PidRec>& ids, std::string_view id, bool& found);

}  // namespace data
