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

// Every field but HASH (and PREV, for the digest of a linked entry), each
// as its stored text and a unit separator, so that no two different entries
// give the same bytes.
struct ContentWriter {
  std::string out;
  bool with_prev = true;
  template <class M>
  void operator()(std::string_view name, M& m, svc::FieldType = svc::FieldType::Text) {
    if (name == "HASH" || (!with_prev && name == "PREV")) return;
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
  static const svc::FileDecl d{
      "VJOURNAL", "JRN", {{"EMP_NDX", X, false, {"EMP", "RAW_DATE", "RAW_TIME"}}}, true, "PREV", "HASH"};
  return d;
}

std::string journal_image(const VtiRec& r) {
  std::string s = svc::format_date(r.DATE) + " " + svc::format_time24(r.ATIME) + " " + r.PUNCH.str() + " " +
                  std::string(r.ABS_CODE.view()) + " " + std::string(r.ACCOUNT.view()) + " " + r.DEPT.str();
  return s;
}

namespace {
std::string content_hash(const JrnRec& e, bool with_prev) {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  JrnRec copy = e;
  ContentWriter w;
  w.with_prev = with_prev;
  copy.fields(w);
  unsigned char h[kHashBytes];
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(w.out.data()), w.out.size(), nullptr, 0);
  return to_hex(h, sizeof h);
}
}  // namespace

std::string journal_hash(const JrnRec& e) { return content_hash(e, true); }

std::string journal_digest(const JrnRec& e) { return content_hash(e, false); }

bool hash_fits(const JrnRec& e) {
  const std::string h = e.HASH.str();
  return svc::chain_link(e.PREV.view(), journal_digest(e)) == h || journal_hash(e) == h;
}

int open_journal(svc::RecFile<JrnRec>& j, svc::RecFile<VtiRec>& vtime) {
  if (j.is_open()) return svc::kOk;
  return j.open_within(vtime);
}


int append_journal(svc::RecFile<JrnRec>& j, JrnRec e) {
  // The link to the last entry is made where the entry is written, under
  // the tail lock: writers that run side by side (punches of different
  // employees on a server) take turns only for that write and its commit,
  // so each entry links to the one committed before it.
  e.PREV.clear();
  e.HASH.clear();
  j.rec = e;
  return j.add_chained(journal_digest(e));
}

ChainCheck verify_chain(svc::RecFile<JrnRec>& j) {
  ChainCheck c;
  std::string prev;
  std::string first_prev;
  svc::RecPos first_pos = 0;
  std::vector<std::string> chain_starts{std::string(svc::kChainStart)};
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
    if (why.empty() && !hash_fits(e)) why = "its content does not match its hash";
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
