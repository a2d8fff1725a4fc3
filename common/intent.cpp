#include "common/intent.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/startup.h"
#include "services/recfile/checked_write.h"

namespace common {
namespace {

constexpr int kSteps = 8;
Intent::StepHook step_hook = nullptr;

void reached(const IntentRec& r, int step) {
  if (step_hook) step_hook(r.KIND.clipped(), step);
}

std::string run_path(const std::string& data_dir) { return with_slash(data_dir) + "VRLJRNL.RUN"; }

// Takes the lock on the intent's byte of VRLJRNL.RUN: -1 when another
// running program holds it (or the file cannot be opened), else the file
// descriptor that keeps it. Open-file-description locks belong to this
// descriptor alone, so no other close in the program lets go of them.
int take_run_lock(const std::string& data_dir, svc::RecPos pos) {
  int fd = ::open(run_path(data_dir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
  if (fd < 0) return -1;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(pos);
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The journal, open for shared use; made when it is missing.
std::unique_ptr<svc::RecFile<IntentRec>> open_journal(ProgramContext& ctx, const std::string& data_dir,
                                                      bool make) {
  auto f = std::make_unique<svc::RecFile<IntentRec>>();
  const std::string path = journal_path(data_dir);
  int rc = f->open(path);
  if (rc == svc::kErrFileNotFound) {
    if (!make) return nullptr;
    // Two programs may make it at once: the loser opens the winner's.
    if (f->create(path) != svc::kOk && f->errcode() != svc::kErrAccessDenied)
      CHKERR(ctx, *f, "VRLJRNL Error: " + f->error());
    rc = f->open(path);
  }
  if (rc != svc::kOk) CHKERR(ctx, *f, "VRLJRNL Error: " + f->error());
  return f;
}

}  // namespace

const svc::FileDecl& IntentRec::decl() {
  static const svc::FileDecl d{"VRLJRNL", "JRN", {}};
  return d;
}

data::NameGroup IntentRec::old_name() const {
  data::NameGroup n;
  n.LAST = OLD_LAST;
  n.MID = OLD_MID;
  n.FIRST = OLD_FIRST;
  return n;
}
data::NameGroup IntentRec::new_name() const {
  data::NameGroup n;
  n.LAST = NEW_LAST;
  n.MID = NEW_MID;
  n.FIRST = NEW_FIRST;
  return n;
}
void IntentRec::set_old_name(const data::NameGroup& n) {
  OLD_LAST = n.LAST;
  OLD_MID = n.MID;
  OLD_FIRST = n.FIRST;
}
void IntentRec::set_new_name(const data::NameGroup& n) {
  NEW_LAST = n.LAST;
  NEW_MID = n.MID;
  NEW_FIRST = n.FIRST;
}

std::string journal_path(const std::string& data_dir) { return with_slash(data_dir) + "VRLJRNL.DAT"; }

Intent::~Intent() { release(); }

Intent::Intent(Intent&& o) noexcept
    : file_(std::move(o.file_)), rec_(o.rec_), pos_(o.pos_), run_fd_(o.run_fd_) {
  o.run_fd_ = -1;
}

Intent& Intent::operator=(Intent&& o) noexcept {
  if (this != &o) {
    release();
    file_ = std::move(o.file_);
    rec_ = o.rec_;
    pos_ = o.pos_;
    run_fd_ = o.run_fd_;
    o.run_fd_ = -1;
  }
  return *this;
}

void Intent::release() {
  if (file_) file_->close();
  file_.reset();
  if (run_fd_ >= 0) ::close(run_fd_);
  run_fd_ = -1;
}

Intent Intent::begin(ProgramContext& ctx, const std::string& data_dir, IntentRec rec) {
  Intent in;
  in.file_ = open_journal(ctx, data_dir, true);
  if (rec.DONE.blank()) rec.DONE = std::string(kSteps, 'N');
  // The byte is locked before the record is committed, so that no other
  // program ever sees the intent without its owner's lock.
  auto& f = *in.file_;
  svc::Hold hold(f, svc::kHoldSeconds);
  if (!hold) CHKERR(ctx, f, "VRLJRNL Error: " + f.error());
  f.rec = rec;
  int rc = f.add();
  if (rc == svc::kOk) {
    in.pos_ = f.position();
    in.run_fd_ = take_run_lock(data_dir, in.pos_);
    rc = hold.commit();
  }
  if (rc != svc::kOk) {
    hold.abandon();
    CHKERR(ctx, f, "VRLJRNL Error: " + f.error());
  }
  in.rec_ = rec;
  reached(rec, -1);
  return in;
}

bool Intent::done(int step) const {
  return step >= 0 && step < kSteps && rec_.DONE[static_cast<std::size_t>(step)] == 'Y';
}

void Intent::write(ProgramContext& ctx) {
  file_->rec = rec_;
  if (file_->put_at(pos_) != svc::kOk) CHKERR(ctx, *file_, "VRLJRNL Error: " + file_->error());
}

void Intent::mark(ProgramContext& ctx, int step) {
  if (!active() || done(step) || step < 0 || step >= kSteps) return;
  std::string d = rec_.DONE.str();
  d.resize(kSteps, 'N');
  d[static_cast<std::size_t>(step)] = 'Y';
  rec_.DONE = d;
  write(ctx);
  reached(rec_, step);
}

void Intent::update(ProgramContext& ctx, const IntentRec& rec) {
  if (!active()) return;
  rec_ = rec;
  write(ctx);
}

void Intent::set_step_hook(StepHook hook) { step_hook = hook; }

void Intent::finish(ProgramContext& ctx) {
  if (!active()) return;
  reached(rec_, kFinishing);
  if (file_->del_at(pos_) != svc::kOk && file_->errcode() != svc::kErrNoRecord)
    CHKERR(ctx, *file_, "VRLJRNL Error: " + file_->error());
  release();
}

std::vector<Intent> Intent::orphans(ProgramContext& ctx, const std::string& data_dir) {
  std::vector<Intent> out;
  auto f = open_journal(ctx, data_dir, false);
  if (!f) return out;
  std::vector<std::pair<svc::RecPos, IntentRec>> all;
  f->set_order();
  while (f->next() == svc::kOk) all.emplace_back(f->position(), f->rec);
  f->set_order();
  f->close();
  for (auto& [pos, rec] : all) {
    int fd = take_run_lock(data_dir, pos);
    if (fd < 0) continue;  // its program is still at work
    Intent in;
    in.file_ = open_journal(ctx, data_dir, false);
    if (!in.file_) {
      ::close(fd);
      break;
    }
    // Read again under the lock: the program may have finished meanwhile.
    if (in.file_->get_pos(pos) != svc::kOk) {
      ::close(fd);
      continue;
    }
    in.rec_ = in.file_->rec;
    in.pos_ = pos;
    in.run_fd_ = fd;
    out.push_back(std::move(in));
  }
  return out;
}

}  // namespace common
