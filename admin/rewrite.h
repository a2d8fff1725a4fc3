#pragma once
// The whole-file rewrites of the maintenance runs (purges, the employee
// cascades, the code replacement).
//
// A rewrite runs inside the file's lock, which is one write transaction:
// until the unlock commits it, nothing of it is in the file, so a run that
// is killed halfway leaves the file as it was, keys and all.
//
// Reads and writes never overlap: a whole-file scan reads a batch of
// records, stops reading, then writes what the batch asked for; a keyed
// scan collects the positions of its records first and rewrites them by
// position afterwards. So a rewrite that changes the very key being read
// (a new employee name in VTIME) meets every record exactly once.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "admin/context.h"
#include "common/startup.h"

namespace admin {

enum class Edit : std::uint8_t { Keep, Put, Delete };

// Reads the whole file in record order; edit(rec) decides for each record
// (changing rec for a Put); on_read() follows every read. Returns 0, or the
// error code of the first failed operation (the file's error() tells more),
// where the rewrite stops.
template <class T, class EditFn, class ReadFn>
int rewrite_all(File<T>& f, EditFn&& edit, ReadFn&& on_read) {
  constexpr std::size_t kBatch = 1024;
  std::vector<std::pair<svc::RecPos, std::optional<T>>> writes;  // no record: delete
  writes.reserve(kBatch);
  f.set_order();
  for (;;) {
    writes.clear();
    std::size_t read = 0;
    svc::RecPos last = 0;
    int rc = svc::kOk;
    while (read < kBatch && (rc = f.next()) == svc::kOk) {
      ++read;
      last = f.position();
      on_read();
      T rec = f.rec;
      Edit e = edit(rec);
      if (e == Edit::Put) writes.emplace_back(last, std::move(rec));
      else if (e == Edit::Delete) writes.emplace_back(last, std::nullopt);
    }
    if (rc != svc::kOk && rc != svc::kErrNoMore) return rc;
    const bool more = read == kBatch;
    f.set_order(last + 1);  // ends the read before the batch is written
    for (auto& [pos, rec] : writes) {
      if (rec) f.rec = *rec;
      rc = rec ? f.put_at(pos) : f.del_at(pos);
      if (rc != svc::kOk) return rc;
    }
    if (!more) return svc::kOk;
  }
}

// Positions of the records read along key k from the key values in `from`
// for as long as belongs(rec) holds; on_read() follows every record taken.
// Returns 0 or the error code of a failed read.
template <class T, class Pred, class ReadFn>
int collect(File<T>& f, svc::KeyId k, const T& from, Pred&& belongs, ReadFn&& on_read, std::vector<svc::RecPos>& out) {
  f.rec = from;
  f.set(k);
  int rc = svc::kOk;
  while ((rc = f.next()) == svc::kOk && belongs(f.rec)) {
    on_read();
    out.push_back(f.position());
  }
  f.set_order();  // ends the read
  return rc == svc::kOk || rc == svc::kErrNoMore ? svc::kOk : rc;
}

// Closes the file and opens it locked for this station (SHAREIT action 2).
// When that fails, a file the program keeps open is opened again for
// shared use and any other is closed; false then, and the caller skips it.
template <class T>
bool lock_for_rewrite(Context& ctx, File<T>& f, const std::string& path, std::string_view name, bool stays_open) {
  f.close();
  if (common::SHAREIT(ctx, f, path, name, common::kShareOpenLock, ctx.share_timing) == 1) return true;
  if (stays_open) common::SHAREIT(ctx, f, path, name, common::kShareOpen, ctx.share_timing);
  else f.close();
  return false;
}

// Commits the rewrite (the unlock); a commit that fails leaves the file as
// it was before the rewrite and ends the program with `prefix`.
template <class T>
void finish_rewrite(Context& ctx, File<T>& f, std::string_view prefix) {
  if (f.unlock() != svc::kOk) common::CHKERR(ctx, f, std::string(prefix) + f.error());
}

// The journal entry of a run that rewrites the time cards (a purge, a
// cascade, a code change), written inside the run's transaction just before
// its commit: the run is never committed without its entry. A failed write
// ends the program through CHKERR with `prefix`; the run then rolls back.
void journal_rewrite(Context& ctx, std::string_view kind, std::string_view detail, long count,
                     std::string_view prefix);

// The same for a rewrite of any file: only a rewrite of the time cards has
// an entry.
template <class T>
void journal_rewrite(Context& ctx, File<T>& f, std::string_view kind, std::string_view detail, long count,
                     std::string_view prefix) {
  if constexpr (std::is_same_v<T, data::VtiRec>) {
    if (&f == &ctx.VTI) journal_rewrite(ctx, kind, detail, count, prefix);
  }
}

}  // namespace admin
