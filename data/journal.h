#pragma once
// The punch journal: who changed which time card, when and why.
//
// Every time-card database (VTIME.DAT and each archive copy) carries its own
// journal, the table VJOURNAL inside the same file. A change and its entry
// are then written by one transaction of one database: there is never a
// punch without its entry nor an entry without its punch, whatever is
// killed when. (A separate journal file would need a transaction over two
// databases, which the engine does not make atomic in its WAL mode.)
// Archive copies carry the journal up to the copy; emptying or purging the
// time cards leaves the journal alone.
//
// Entries are only ever added: the engine refuses to change or delete one.
// Each entry holds the hash of the entry before it (PREV) and a hash over
// PREV and its own content (HASH), so an entry changed outside the programs
// breaks the chain at that entry (verify_chain). The link is made where the
// entry is written (svc::RecFile::add_chained), so writers side by side
// never hold the chain's end over a round trip to a program.
// The explicit journal purge
// (trim_journal) writes an entry of its own that carries the last purged
// hash as its PREV, so the chain goes on from a recorded value.

#include <cstdint>
#include <optional>
#include <string>

#include "data/records.h"
#include "services/recfile/guard.h"
#include "services/recfile/recfile.h"

namespace data {

struct JrnRec {
  Text<8> KIND;        // see JournalKind
  Date DATE = 0;       // the clock when the entry was written (never rounded)
  Time TIME = 0;
  Text<10> USERID;     // who: the signed-on user; at a station the employee
  Text<20> STATION;    // the terminal (station) or program
  Text<9> EMP;         // whose time card
  NameGroup EMPNAME;
  Date RAW_DATE = 0;   // a punch: the clock as read, to the second
  Time RAW_TIME = 0;
  Date REC_DATE = 0;   // a punch: the date and time recorded (cut and rounded)
  Time REC_TIME = 0;
  Text<1> PUNCH;       // "I" or "O"
  Text<5> ABS_CODE;
  Text<9> ACCOUNT;
  Text<60> BEFORE;     // a change or delete: the record before (journal_image)
  Text<60> AFTER;      // an add or change: the record after
  Text<60> REASON;     // why, when the site asks for one
  Text<80> DETAIL;     // maintenance: what range, which file
  Long COUNT = 0;      // maintenance: how many records
  Text<64> PREV;       // hash of the entry before, hex
  Text<64> HASH;       // hash of PREV and this entry's content, hex

  static constexpr KeyId EMP_NDX = 0;
  static const svc::FileDecl& decl();

  template <class V>
  void fields(V& v) {
    v("KIND", KIND);
    v("DATE", DATE, kDate);
    v("TIME", TIME, kTime);
    v("USERID", USERID);
    v("STATION", STATION);
    v("EMP", EMP);
    v("EMPNAME", EMPNAME);
    v("RAW_DATE", RAW_DATE, kDate);
    v("RAW_TIME", RAW_TIME, kTime);
    v("REC_DATE", REC_DATE, kDate);
    v("REC_TIME", REC_TIME, kTime);
    v("PUNCH", PUNCH);
    v("ABS_CODE", ABS_CODE);
    v("ACCOUNT", ACCOUNT);
    v("BEFORE", BEFORE);
    v("AFTER", AFTER);
    v("REASON", REASON);
    v("DETAIL", DETAIL);
    v("COUNT", COUNT);
    v("PREV", PREV);
    v("HASH", HASH);
  }
  friend bool operator==(const JrnRec&, const JrnRec&) = default;
};

namespace journal_kind {
inline constexpr std::string_view kPunch = "PUNCH";      // a station's punch
inline constexpr std::string_view kAdd = "ADD";          // vrl added a punch
inline constexpr std::string_view kChange = "CHANGE";    // vrl changed a punch
inline constexpr std::string_view kDelete = "DELETE";    // vrl deleted a punch
inline constexpr std::string_view kPurge = "PURGE";      // punches purged by date
inline constexpr std::string_view kPack = "PACK";
inline constexpr std::string_view kArchive = "ARCHIVE";  // copied to an archive and emptied
inline constexpr std::string_view kCascade = "CASCADE";  // renamed or deleted with an employee, code changed
inline constexpr std::string_view kOpenIn = "OPEN-IN";   // a punch-in left open past the site's limit
inline constexpr std::string_view kTrim = "JPURGE";      // journal entries purged
}  // namespace journal_kind

// The start of a journal purge entry's DETAIL; the last purged hash follows.
inline constexpr std::string_view kChainFrom = "chain from ";

// A time-card record in one line: "mm/dd/yy hh:mm I ABS ACCOUNT DEPT".
std::string journal_image(const VtiRec& r);

// The hash of an entry: svc::chain_link(PREV, journal_digest(entry)), made
// where the entry is written (append_journal). Entries written before that
// rule hold journal_hash() instead, which verify_chain accepts too.
//
// The digest of the content: every field but PREV and HASH.
std::string journal_digest(const JrnRec& e);
// The earlier rule: one hash over PREV and the content (everything but HASH).
std::string journal_hash(const JrnRec& e);
// Whether HASH fits PREV and the content by either rule.
bool hash_fits(const JrnRec& e);

// Opens the journal inside an open time-card file (made there when missing).
int open_journal(svc::RecFile<JrnRec>& j, svc::RecFile<VtiRec>& vtime);

// Appends `e` with its chain fields set. Call it inside the lock or hold of
// the time-card change it records, so both commit together. Returns 0 or
// the record layer's error (the journal handle holds its text).
int append_journal(svc::RecFile<JrnRec>& j, JrnRec e);

struct ChainCheck {
  bool ok = true;
  std::int64_t entries = 0;
  svc::RecPos broken_at = 0;  // position of the first entry that does not fit
  std::string why;
};
// Reads the journal in record order and checks every link.
ChainCheck verify_chain(svc::RecFile<JrnRec>& j);

// Deletes the entries written before `before_date` and adds the purge's own
// entry (who, count, the last purged hash as its PREV), in one transaction.
// Returns 0 and the count, or an error.
int trim_journal(svc::RecFile<JrnRec>& j, Date before_date, const JrnRec& who, std::int64_t& count);

// The name of this station's terminal, for the STATION field.
std::string station_name();

}  // namespace data

namespace data {

// Runs `change` (the time-card write) and appends `entry` inside one lock of
// the time-card file: both are written or neither. `change` returns true
// when it wrote something to journal, false when there is nothing to record
// (the lock then ends without an entry); its own failure shows in vtime's
// errcode. The journal is opened within vtime when it is not open yet.
// Returns 0, or the error of whichever part failed (vtime's or the
// journal's handle holds its text).
template <class Change, class Entry>
int journaled(svc::RecFile<VtiRec>& vtime, svc::RecFile<JrnRec>& j, int wait_seconds, Change&& change,
              Entry&& entry) {
  if (int e = open_journal(j, vtime); e != svc::kOk) return e;
  svc::Lock lock(vtime, wait_seconds);
  if (!lock) return lock.rc();
  bool write = change();
  int e = vtime.errcode();
  if (write && e == svc::kOk) e = append_journal(j, entry());
  if (e != svc::kOk) {
    int code = j.errcode() != svc::kOk ? j.errcode() : vtime.errcode();
    std::string text = j.errcode() != svc::kOk ? j.error() : vtime.error();
    lock.abandon();
    vtime.core().restore_error(code, text);
    return code;
  }
  return lock.commit();
}

}  // namespace data
