#pragma once
// The station's own file for the time its server is away, VRLQUEUE.DAT in
// the program directory: the punches it kept (QUEUE) and the employees it
// has signed on (SEEN, a second table in the same file). It is a local
// record file even when the site's files are on a server.

#include "data/records.h"
#include "services/recfile/decl.h"

namespace station::offline {

using svc::Date;
using svc::KeyId;
using svc::Text;
using svc::Time;

inline constexpr const char* kQueueFile = "VRLQUEUE.DAT";

// One punch kept while the server was away, replayed in record order.
struct QueRec {
  Text<32> ID;          // the punch id (data/punch_id.h)
  Date RAW_DATE = 0;    // the clock as the station read it
  Time RAW_TIME = 0;
  Text<9> EMP;
  data::NameGroup EMPNAME;
  Text<6> DEPT;
  Text<10> USERID;
  Text<9> EMP_ACCOUNT;  // the employee's own account (policy E)
  Text<1> PUNCH;        // the direction the station showed
  Text<9> ACCOUNT;      // the account the station gave it
  Text<20> STATION;

  static constexpr KeyId ID_KEY = 0;
  static const svc::FileDecl& decl();

  template <class V>
  void fields(V& v) {
    v("ID", ID);
    v("RAW_DATE", RAW_DATE, data::kDate);
    v("RAW_TIME", RAW_TIME, data::kTime);
    v("EMP", EMP);
    v("EMPNAME", EMPNAME);
    v("DEPT", DEPT);
    v("USERID", USERID);
    v("EMP_ACCOUNT", EMP_ACCOUNT);
    v("PUNCH", PUNCH);
    v("ACCOUNT", ACCOUNT);
    v("STATION", STATION);
  }
  friend bool operator==(const QueRec&, const QueRec&) = default;
};

// An employee this station has signed on: what a sign-on needs (the
// password verifier as stored, never a password) and his last punch as
// this station knows it.
struct SeenRec {
  Text<10> USERID;
  Text<9> EMP;
  data::NameGroup EMPNAME;
  Text<6> DEPT;
  Text<9> ACCOUNT;
  svc::Verifier PASSWORD;
  Text<8> BADGE;
  std::uint8_t LEVEL = 0;
  Text<1> LAST_PUNCH;  // blank: none known
  Date LAST_DATE = 0;
  Time LAST_TIME = 0;
  Text<9> LAST_ACCOUNT;

  static constexpr KeyId USERID_KEY = 0;
  static const svc::FileDecl& decl();

  template <class V>
  void fields(V& v) {
    v("USERID", USERID);
    v("EMP", EMP);
    v("EMPNAME", EMPNAME);
    v("DEPT", DEPT);
    v("ACCOUNT", ACCOUNT);
    v("PASSWORD", PASSWORD);
    v("BADGE", BADGE);
    v("LEVEL", LEVEL);
    v("LAST_PUNCH", LAST_PUNCH);
    v("LAST_DATE", LAST_DATE, data::kDate);
    v("LAST_TIME", LAST_TIME, data::kTime);
    v("LAST_ACCOUNT", LAST_ACCOUNT);
  }
  friend bool operator==(const SeenRec&, const SeenRec&) = default;
};

}  // namespace station::offline
