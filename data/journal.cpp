#include "data/journal.h"

#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "services/core/picture.h"

namespace data {
namespace {
constexpr auto X = svc::KeyKind::Index;
constexpr std::size_t kHashBytes = 32;

std::string to_hex(const unsigned char* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// Every field but HASH, each as its stored text and a unit separator, so
// that no two different entries give the same bytes.
struct ContentWriter {
  std::string out;
  template <class M>
  void operator()(std::string_view name, M& m, svc::FieldType = svc::FieldType::Text) {
    if (name == "HASH") return;
    if constexpr (svc::FieldGroup<M>) {
      m.fields(*this);
    } else if constexpr (requires { m.view(); }) {
      out += m.view();
      out += '\x1f';
    } else {
      out += std::to_string(static_cast<std::int64_t>(m));
      out += '\x1f';
    }
  }
};

}  // namespace

const svc::FileDecl& JrnRec::decl() {
  static const svc::FileDecl d{"VJOURNAL", "JRN", {{"EMP_NDX", X, false, {"EMP", "RAW_DATE", "RAW_TIME"}}}, true};
  return d;
}

std::string journal_image(const VtiRec& r) {
  std::string s = svc::format_date(r.DATE) + " " + svc::format_time24(r.ATIME) + " " + r.PUNCH.str() + " " +
                  std::string(r.ABS_CODE.view()) + " " + std::string(r.ACCOUNT.view()) + " " + r.DEPT.str();
  return s;
}

std::string journal_hash(const JrnRec& e) {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  JrnRec copy = e;
  ContentWriter w;
  copy.fields(w);
  unsigned char h[kHashBytes];
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(w.out.data()), w.out.size(), nullptr, 0);
  return to_hex(h, sizeof h);
}

int open_journal(svc::RecFile<JrnRec>& j, svc::RecFile<VtiRec>& vtime) {
  if (j.is_open()) return svc::kOk;
  return j.open_within(vtime);
}

namespace {
// The hash of the newest entry, or 64 zeros for an empty journal; "" on error.
bool last_hash(svc::RecFile<JrnRec>& j, std::string& out) {
  j.set_order(0);
  int rc = j.previous();
  j.stop();
  if (rc == svc::kErrNoMore || rc == svc::kErrNoRecord) {
    out = std::string(64, '0');
    return true;
  }
  if (rc != svc::kOk) return false;
  out = j.rec.HASH.str();
  return true;
}
}  // namespace

int append_journal(svc::RecFile<JrnRec>& j, JrnRec e) {
  // Writers that may run side by side (punches of different employees on a
  // server) take turns from reading the last entry to their commit, so each
  // entry links to the one committed before it.
  if (int rc = j.core().lock_tail(); rc != svc::kOk) return rc;
  std::string prev;
  if (!last_hash(j, prev)) return j.errcode();
  e.PREV = prev;
  e.HASH = journal_hash(e);
  j.rec = e;
  return j.add();
}

ChainCheck verify_chain(svc::RecFile<JrnRec>& j) {
  ChainCheck c;
  std::string prev;
  std::string first_prev;
  svc::RecPos first_pos = 0;
  std::vector<std::string> chain_starts{std::string(64, '0')};
  j.set_order(0);
  int rc;
  while ((rc = j.next()) == svc::kOk) {
    ++c.entries;
    const JrnRec& e = j.rec;
    std::string why;
    if (c.entries == 1) {
      first_prev = e.PREV.str();
      first_pos = j.core().current();
    } else if (e.PREV.str() != prev) {
      why = "its link to the entry before does not match";
    }
    if (why.empty() && journal_hash(e) != e.HASH.str()) why = "its content does not match its hash";
    if (!why.empty()) {
      c.ok = false;
      c.broken_at = j.core().current();
      c.why = why;
      break;
    }
    if (e.KIND == journal_kind::kTrim && e.DETAIL.clipped().rfind(kChainFrom, 0) == 0)
      chain_starts.push_back(std::string(e.DETAIL.clipped().substr(kChainFrom.size())));
    prev = e.HASH.str();
  }
  j.stop();
  if (c.ok && rc != svc::kErrNoMore) {
    c.ok = false;
    c.why = j.error();
    return c;
  }
  // The first entry starts the chain: from nothing, or from the hash a
  // journal purge recorded.
  if (c.ok && c.entries > 0 &&
      std::find(chain_starts.begin(), chain_starts.end(), first_prev) == chain_starts.end()) {
    c.ok = false;
    c.broken_at = first_pos;
    c.why = "entries before it were removed without a journal purge";
  }
  return c;
}

int trim_journal(svc::RecFile<JrnRec>& j, Date before_date, const JrnRec& who, std::int64_t& count) {
  count = 0;
  svc::RecPos last = 0;
  std::string last_hash_text;
  j.set_order(0);
  int rc;
  while ((rc = j.next()) == svc::kOk) {
    if (j.rec.DATE >= before_date) break;
    last = j.core().current();
    last_hash_text = j.rec.HASH.str();
    ++count;
  }
  j.stop();
  if (rc != svc::kOk && rc != svc::kErrNoMore) return rc;
  if (count == 0) return svc::kOk;
  svc::Lock lock(j, 10);
  if (!lock) return lock.rc();
  int e = j.trim_through(last);
  if (e == svc::kOk) {
    JrnRec entry = who;
    entry.KIND = journal_kind::kTrim;
    entry.COUNT = static_cast<Long>(count);
    // The first entry left links to the last one purged: its hash is kept here.
    std::string detail(kChainFrom);
    detail += last_hash_text;
    entry.DETAIL.assign(detail);
    e = append_journal(j, entry);
  }
  if (e != svc::kOk) {
    int keep = j.errcode();
    std::string text = j.error();
    lock.abandon();
    j.core().restore_error(keep, text);
    return keep;
  }
  return lock.commit();
}

std::string station_name() {
  // Asked once: the terminal is the program's for its whole run, and the
  // question costs several calls into the system on every punch.
  static const std::string name = [] {
    const char* t = ::ttyname(STDIN_FILENO);
    std::string s = t ? t : "";
    if (s.rfind("/dev/", 0) == 0) s = s.substr(5);
    if (s.empty()) s = "console";
    return s;
  }();
  return name;
}

}  // namespace data
