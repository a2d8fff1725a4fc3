#pragma once
// The intent journal: the changes that span several files, written down
// before they start so that one stopped halfway (a kill, a power cut, a
// fatal stop) is finished at the next start of vrl instead of being left
// half done.
//
// The journal is the record file VRLJRNL.DAT in the data directory (made
// the first time it is needed). One record is one change in progress: its
// kind, what it changes (old and new keys, files), and one letter a step
// ("Y" when done). The files are separate databases, so no transaction
// spans two of them; instead:
//
//   - the intent is committed before the first write, and the resume tells
//     from the first file itself whether that write happened (the employee
//     saved under the new name, the employee record gone, ...); when it did
//     not, the intent is dropped and nothing was changed;
//   - each file's rewrite is one transaction and safe to repeat (it changes
//     what still holds the old key and nothing else), and the step is marked
//     done right after that transaction; a stop between the two repeats a
//     rewrite that finds nothing left to change;
//   - the intent is removed when every step is done.
//
// A program working on an intent holds a lock on the intent's byte in
// VRLJRNL.RUN; the lock goes with the process, so an intent whose byte can
// be locked belongs to a program that is no longer running and is taken
// over. An intent of a program still running is left alone.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/context.h"
#include "data/records.h"
#include "services/recfile/recfile.h"

namespace common {

struct IntentRec {
  svc::Text<8> KIND;  // kIntentName, ...
  svc::Text<8> DONE;  // one letter a step: "Y" done
  data::Long EMP_POS = 0;
  svc::Text<14> OLD_LAST;
  svc::Text<12> OLD_MID;
  svc::Text<12> OLD_FIRST;
  svc::Text<9> OLD_EMP;
  svc::Text<14> NEW_LAST;
  svc::Text<12> NEW_MID;
  svc::Text<12> NEW_FIRST;
  svc::Text<9> NEW_EMP;
  svc::Text<6> NEW_DEPT;
  data::Short CODE_KIND = 0;
  svc::Text<9> OLD_CODE;
  svc::Text<9> NEW_CODE;
  svc::Text<160> FROM_FILE;  // the archive copy: the active time-card file
  svc::Text<160> TO_FILE;    // the copy's own name
  svc::Text<160> TEMP_FILE;  // where the copy is written until complete
  svc::Text<1> EMPTY;        // "Y": the active file is emptied
  svc::Text<8> ENTRY_NAME;   // the library entry made for the copy
  svc::Text<40> ENTRY_PATH;
  svc::Text<3> ENTRY_KIND;

  static const svc::FileDecl& decl();
  template <class V>
  void fields(V& v) {
    v("KIND", KIND);
    v("DONE", DONE);
    v("EMP_POS", EMP_POS);
    v("OLD_LAST", OLD_LAST);
    v("OLD_MID", OLD_MID);
    v("OLD_FIRST", OLD_FIRST);
    v("OLD_EMP", OLD_EMP);
    v("NEW_LAST", NEW_LAST);
    v("NEW_MID", NEW_MID);
    v("NEW_FIRST", NEW_FIRST);
    v("NEW_EMP", NEW_EMP);
    v("NEW_DEPT", NEW_DEPT);
    v("CODE_KIND", CODE_KIND);
    v("OLD_CODE", OLD_CODE);
    v("NEW_CODE", NEW_CODE);
    v("FROM_FILE", FROM_FILE);
    v("TO_FILE", TO_FILE);
    v("TEMP_FILE", TEMP_FILE);
    v("EMPTY", EMPTY);
    v("ENTRY_NAME", ENTRY_NAME);
    v("ENTRY_PATH", ENTRY_PATH);
    v("ENTRY_KIND", ENTRY_KIND);
  }

  data::NameGroup old_name() const;
  data::NameGroup new_name() const;
  void set_old_name(const data::NameGroup& n);
  void set_new_name(const data::NameGroup& n);
};

inline constexpr std::string_view kIntentName = "CHG_NAME";
inline constexpr std::string_view kIntentDelete = "DEL_FILE";
inline constexpr std::string_view kIntentCode = "CHG_CODE";
inline constexpr std::string_view kIntentArchive = "ARCHIVE";

std::string journal_path(const std::string& data_dir);

// One change in progress, held by this program. Destroying it without
// finish() leaves the intent in the journal for the next start.
class Intent {
 public:
  Intent() = default;
  ~Intent();
  Intent(Intent&&) noexcept;
  Intent& operator=(Intent&&) noexcept;
  Intent(const Intent&) = delete;
  Intent& operator=(const Intent&) = delete;

  // Writes `rec` into the journal of `data_dir` (made when missing). A
  // journal that cannot be written ends the program through CHKERR: no
  // change starts unrecorded.
  static Intent begin(ProgramContext& ctx, const std::string& data_dir, IntentRec rec);

  bool active() const { return file_ != nullptr; }
  const IntentRec& rec() const { return rec_; }
  svc::RecPos position() const { return pos_; }
  bool done(int step) const;
  // Marks one step done (committed before it returns).
  void mark(ProgramContext& ctx, int step);
  // Keeps a value learnt during the change (the copy's temporary name).
  void update(ProgramContext& ctx, const IntentRec& rec);
  // Every step done: the intent leaves the journal.
  void finish(ProgramContext& ctx);

  // For the tests that stop a program at each step: called after the
  // intent is written (step -1), after each step is marked, and before the
  // intent leaves the journal (kFinishing). Never set in the programs.
  static constexpr int kFinishing = 99;
  using StepHook = void (*)(std::string_view kind, int step);
  static void set_step_hook(StepHook hook);

  // The unfinished intents of programs that are no longer running, oldest
  // first, each now held by this program.
  static std::vector<Intent> orphans(ProgramContext& ctx, const std::string& data_dir);

 private:
  void write(ProgramContext& ctx);
  void release();
  std::unique_ptr<svc::RecFile<IntentRec>> file_;
  IntentRec rec_{};
  svc::RecPos pos_ = 0;
  int run_fd_ = -1;
};

}  // namespace common
