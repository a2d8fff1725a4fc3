// The five "Report Query Options" forms.
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/calendar.h"
#include "common/lookup.h"
#include "common/name_list.h"
#include "common/qbe.h"
#include "common/site.h"
#include "common/startup.h"
#include "services/core/picture.h"
#include "services/core/strings.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/row_source.h"
#include "services/tui/table.h"
#include "services/tui/window.h"

namespace common {

namespace {

namespace key = svc::key;
using FieldId = svc::Form::FieldId;

// The window corner and width are common to the five forms; only the number of rows differs. A
// list field runs from column 24 for 45 characters, which leaves column 70 for its marker inside
// the 76 columns.
constexpr int kTop = 3;
constexpr int kLeft = 3;
constexpr int kCols = 76;
constexpr int kLabelCol = 5;
constexpr int kFieldCol = 24;
constexpr int kListWidth = 45;
constexpr char kMoreMark = '\xAF';  // », beside a list of more than one code
constexpr const char* kContinue = " Press ENTER to Continue or ^ESC to Cancel ";

// The year comes from the date passed in, so in a run early in January the range starts only days
// back.
svc::Date jan_first(svc::Date today) { return svc::date_of(1, 1, svc::ymd_of(today).year); }

// A code list field of a form, with its look-up kind and its limit.
struct ListField {
  FieldId id = 0;
  FieldId marker = 0;
  int kind = 0;           // LOOKUP kind; 0 none
  std::size_t limit = 0;  // longest list accepted
  // Size of the variable behind the field. `limit` is tested when the field is completed,
  // `capacity` when a look-up is about to append a code.
  std::size_t capacity = 0;
  // get and set hide the differing Text sizes, so one vector can hold all the lists. Both work on
  // a reference to the filter field, which must outlive the form.
  std::function<std::string()> get;
  std::function<void(std::string_view)> set;
};

// What every query form shares: the window, the prompt, the keys and the
// rules of the list, employee and date fields.
class QbeForm {
 public:
  QbeForm(ProgramContext& ctx, const QbeFiles& files, int rows, std::string prompt)
      : ctx_(ctx), files_(files), prompt_(std::move(prompt)),
        f_(ctx.con, kTop, kLeft, rows, kCols, {.title = kQbeTitle.data()}) {
    // The hidden field is made before the others so that it comes first. Esc pressed there cancels
    // the form; step lets other keys pass on to the real fields.
    first_ = f_.hidden();
    f_.returns({key::kAccept, key::kReject, key::kF(9), key::kF(4), key::kF(5)});
    f_.help("QBE");
  }

  svc::Form& form() { return f_; }
  FieldId first() const { return first_; }

  void label(int row, std::string_view text) { f_.text(row, kLabelCol, text); }

  template <std::size_t N>
  void list(int row, std::string_view caption, svc::Text<N>& var, int kind, std::size_t limit,
                  bool upper = true) {
    label(row, caption);
    ListField l;
    l.id = f_.entry(row, kFieldCol, var, {.upper = upper, .width = kListWidth});
    l.marker = f_.display(row, kFieldCol + kListWidth + 1, 1);
    l.kind = kind;
    // A limit of 0 allows the whole size of the variable, as for the job titles (130 characters).
    l.limit = limit == 0 ? N : limit;
    l.capacity = N;
    l.get = [&var] { return var.str(); };
    l.set = [&var](std::string_view s) { var = s; };
    lists_.push_back(std::move(l));
  }
  void employee(FieldId id, svc::Text<9>& var) {
    // The id and the variable are set together, so a non-zero emp_ means that emp_var_ can be
    // used.
    emp_ = id;
    emp_var_ = &var;
  }
  // A date registered here answers both F4 and F5 with the calendar, because look_up tests the
  // dates before it tests which key was pressed.
  void date(FieldId id, svc::Date& var) { dates_.push_back({id, &var}); }

  // The bottom: the continue button and the message line.
  FieldId finish(int row) {
    // Call finish after the fields are added: it draws the form and marks the lists with the
    // values they hold by then. The button text is 43 characters long, so it starts at column (76
    // - 43) / 2 + 1 = 17.
    cont_ = f_.pause(row, (kCols - static_cast<int>(std::string_view(kContinue).size())) / 2 + 1, kContinue);
    f_.message_field(row + 2, 2, kCols - 2);
    f_.message(prompt_);
    f_.display();
    for (auto& l : lists_) mark(l);
    return cont_;
  }

  // One step of the accept loop. Returns 1 when the form is done (false to
  // the caller), -1 when cancelled, 0 to go on; `field` and `k` are the
  // field completed and its key for the form's own rules (0 when handled here).
  int step(FieldId& field, int& k) {
    auto r = f_.accept();
    field = r.field;
    k = r.key;
    // The keys that work on every field are dealt with first, before the rules of the single
    // fields.
    if (k == key::kReject) return -1;
    if (k == key::kAccept || k == key::kF(9)) {
      // Accepting all does not end the form here. The text being typed is stored, the fields are
      // selected and 0 is returned; the form is done only when a later step finds the continue
      // button confirmed.
      f_.update();
      f_.select_all();
      field = 0;
      return 0;
    }
    if (k == key::kF(4) || k == key::kF(5)) {
      // The field is selected again so that the operator is still on it after the look-up. `field`
      // becomes 0 because nothing was completed; a form with a look-up of its own asks f.field()
      // and f.key() instead.
      f_.select(field);
      look_up(field, k);
      field = 0;
      return 0;
    }
    if (field == first_) {
      if (k == key::kEsc) return -1;
      field = 0;
      return 0;
    }
    if (field == cont_) {
      // This is the one place that reports the form as done. A key that does not confirm beeps and
      // stays on the button.
      if (key::confirms(k)) return 1;
      ctx_.beep();
      f_.select(cont_);
      field = 0;
      return 0;
    }
    for (auto& l : lists_) {
      if (l.id != field) continue;
      mark(l);
      // The limit itself is still accepted: with kDeptListMax a list of 42 characters passes and
      // one of 43 is refused. `field` keeps its id, so the calling form can add its own rule.
      if (l.get().size() > l.limit) refuse(field, kTooLongList);
      else f_.message(prompt_);
      return 0;
    }
    if (field == emp_ && emp_ != 0) {
      // A blank number means all employees and is not looked up, and without an employee file the
      // check is left out.
      if (!emp_var_->blank() && files_.EMP != nullptr && !employee_on_file()) refuse(field, kEmployeeNotOnFile);
      else f_.message(prompt_);
    }
    return 0;
  }

  void refuse(FieldId field, std::string_view text) {
    // The message stays until a list or employee field passes its check, when step puts the prompt
    // back.
    f_.message(text);
    ctx_.beep();
    f_.select(field);
  }

 private:
  bool employee_on_file() {
    auto& emp = *files_.EMP;
    // The check borrows the caller's employee handle and its record buffer, so a record the caller
    // had there does not survive it.
    emp.clear();
    emp.rec.EMP = *emp_var_;
    return emp.get(data::EmpRec::EMP_KEY) == svc::kOk;
  }

  void mark(const ListField& l) {
    // A comma is taken as the sign of a second code: "10" shows a blank, "10,20" shows the mark.
    f_.set_text(l.marker, l.get().find(',') != std::string::npos ? std::string(1, kMoreMark) : std::string(" "));
  }

  void look_up(FieldId field, int k) {
    // The order of the tests decides what a key means: a date takes the calendar for either key,
    // F4 elsewhere shows the calendar only, and what is left is F5 on the employee or on a list.
    for (auto& d : dates_) {
      if (d.first != field) continue;
      f_.update(field);
      // ctx_.action carries the request to the called screen and its answer back: kSelect asks for
      // a choice, kDone reports one. The previous value is put back so that the program around the
      // form does not notice the call.
      const int keep = ctx_.action;
      ctx_.action = kSelect;
      CAL(ctx_);
      if (ctx_.action == kDone) {
        *d.second = ctx_.cal_date;
        f_.display(field);
      }
      ctx_.action = keep;
      return;
    }
    if (k == key::kF(4)) {  // the calendar for reference
      // Here action is not set to kSelect and cal_date is not read, so no field changes.
      const int keep = ctx_.action;
      CAL(ctx_);
      ctx_.action = keep;
      return;
    }
    if (field == emp_ && emp_ != 0 && files_.EMP != nullptr) {
      const int keep = ctx_.action;
      ctx_.action = kSelect;
      // A list left without a choice blanks the field. What was typed is replaced in both cases,
      // so it is not stored first as in the other look-ups.
      NAME_LST1(ctx_, *files_.EMP);
      *emp_var_ = ctx_.action == kDone ? files_.EMP->rec.EMP.str() : std::string();
      ctx_.action = keep;
      f_.display(field);
      return;
    }
    for (auto& l : lists_) {
      // Kind 0, used for the job titles, has no look-up, and F5 does nothing there.
      if (l.id != field || l.kind == 0) continue;
      // Stores what is being typed, so that the chosen code is added to the text on the screen and
      // not to an older value.
      f_.update(field);
      const std::string list = l.get();
      std::string code;
      const bool known = with_code_list(files_.codes, l.kind, [&](const auto& cl) {
        cl.file->clear();
        cl.set_code(cl.file->rec, list);
        (void)cl.file->get(cl.key);  // positions the pick list at the list text
        // The read may have filled the buffer with a record, so the list text is put in again
        // before the pick list opens.
        cl.file->clear();
        cl.set_code(cl.file->rec, list);
        const int keep = ctx_.action;
        ctx_.action = kSelect;
        LOOKUP(ctx_, files_.codes, l.kind);
        // The code is taken only after a choice; otherwise it stays empty and the list is left as
        // it was.
        if (ctx_.action == kDone) code = svc::clip(cl.code(cl.file->rec));
        ctx_.action = keep;
      });
      if (!known || code.empty()) return;
      // The first code stands alone and later ones follow a comma: "10" with 20 chosen becomes
      // "10,20".
      const std::string grown = list.empty() ? code : list + "," + code;
      // A code that does not fit is refused whole rather than cut. For the 70-character department
      // list, 68 characters plus a comma and a 3-character code make 72, and the list stays
      // unchanged.
      if (grown.size() > l.capacity) {
        refuse(field, kTooLongList);
        return;
      }
      l.set(grown);
      f_.display(field);
      mark(l);
      return;
    }
  }

  ProgramContext& ctx_;
  // A reference to the caller's struct, which therefore has to live as long as the form.
  const QbeFiles& files_;
  std::string prompt_;
  svc::Form f_;
  FieldId first_ = 0;
  // An id of 0 stands for a field the form does not have.
  FieldId cont_ = 0;
  FieldId emp_ = 0;
  svc::Text<9>* emp_var_ = nullptr;
  std::vector<ListField> lists_;
  std::vector<std::pair<FieldId, svc::Date*>> dates_;
};

// The status word of the status choice's letter.
const char* status_word(char c) {
  // The choice field keeps one letter, which is enough because the four words start differently. N
  // and anything unexpected give "NONE", which ANL_QBE reads as no status test.
  switch (c) {
    case 'F': return "FTIME";
    case 'P': return "PTIME";
    case 'T': return "TERM";
    default: return "NONE";
  }
}

// A user-code caption in the width of the other labels.
std::string caption(const svc::Text<15>& label, const char* blank) {
  // The label is padded or cut to 12 characters before the colon, so a 15-character label loses
  // its last three.
  std::string s = label.blank() ? std::string(blank) : label.str();
  s.resize(12, ' ');
  return s + ":";
}

// The archive pick list (LOOKUP kind 8): the entries of DBFILES by name.
// True with the chosen entry in the buffer.
bool pick_archive(ProgramContext& ctx, svc::RecFile<data::DbfRec>& dbf, std::string_view typed) {
  using Row = svc::RecordRow<data::DbfRec>;
  // The table takes the nine rows 4 to 12, between the rules drawn on rows 3 and 13.
  svc::Form f(ctx.con, 5, 14, 17, 52, {.title = "\xC4\xCD TimeCard Archive Files \xCD\xC4"});
  f.text(2, 3, "FileName  Directory Location");
  f.text(3, 2, svc::repeat('\xC4', 50));
  f.text(13, 2, svc::repeat('\xC4', 50));
  f.text(14, 2, svc::center("Highlight & Press ENTER to Select", 50));
  f.message_field(16, 2, 50);
  f.returns({key::kEsc, key::kEnter, key::kAccept, key::kReject, key::kF(9)});
  f.help("LOOKUP");
  svc::RecordSource<data::DbfRec> src(dbf, data::DbfRec::NAME_KEY);
  svc::Table<Row> t(f, 4, 2, 9, 50, src, [](const Row& r) {
    // Names are padded to 8 characters so that the directories line up under their heading.
    std::string name = r.rec.FILENAME.str();
    name.resize(8, ' ');
    return " " + name + "  " + r.rec.PATH.str();
  });
  if (t.first_page() == 0) {
    f.message("No Archived Files Found! - Press any key");
    ctx.con.get_key();
    return false;
  }
  // Opens the list at the name already typed instead of at its top.
  if (!typed.empty()) {
    Row at;
    at.rec.FILENAME = typed;
    t.refill_at(at);
  }
  for (;;) {
    auto [k, row] = t.accept();
    if (k == key::kEsc || k == key::kReject || k == key::kF(9)) return false;
    if ((k == key::kEnter || k == key::kAccept) && row) {
      // The caller takes the entry from the file's buffer, so the highlighted row is read again by
      // its position. If that read fails, the operator hears a beep and gets a refilled list.
      if (dbf.get_pos(row->pos) == svc::kOk) return true;
      ctx.beep();
      t.refill_at(*row);
    }
  }
}

}  // namespace

bool QBE_EMP1(ProgramContext& ctx, QbeRec& q, const QbeFiles& files, int kind) {
  // Kinds 2 to 6 index kOrders with kind - 1, so the clamp also keeps that index within its six
  // entries.
  kind = std::clamp(kind, 1, 6);
  q.clear();
  q.USE = "Y";
  q.STATUS = "NONE";
  q.SORT = "1";
  // The form edits this letter; q.STATUS holds the word that ANL_QBE compares.
  svc::Text<1> status("N");

  // Kind 6 leaves out the title and the two user-code lists, hence three rows fewer. With the
  // lists starting at row 9 its message line falls on row 14; with all four lists it falls on row
  // 17.
  QbeForm qf(ctx, files, kind == 6 ? 14 : 17, std::string(kQbePrompt));
  auto& f = qf.form();
  qf.label(2, "Key File by :");
  static const char* const kOrders[] = {"", "1. Seniority", "1. Birth Date", "1. EEO Code", "1. Salary", "1. Name"};
  // Only kind 1 offers a choice of order. The others show a fixed text, and SORT keeps the "1" set
  // above.
  if (kind == 1) {
    f.choice(2, kFieldCol, q.SORT,
             {"1. Name", "2. EMP#", "3. Department", "4. " + ctx.setup.USER1_LABEL.str(),
              "5. " + ctx.setup.USER2_LABEL.str()});
  } else {
    f.text(2, kFieldCol, kOrders[kind - 1]);
  }
  qf.label(4, "Use Filters :");
  auto fUse = f.choice(4, kFieldCol, q.USE, {"Yes", "No"});
  qf.label(6, "Employee #  :");
  auto fEmp = f.entry(6, kFieldCol, q.EMP, {.upper = true});
  qf.employee(fEmp, q.EMP);
  qf.label(7, kind == 6 ? "Benefit Date:" : "Hire Date   :");
  qf.date(f.entry(7, kFieldCol, q.FROM_DATE, svc::pic::date()), q.FROM_DATE);
  int row = 9;
  qf.list(row++, "Department  :", q.DEPT, kDeptCode, kDeptListMax);
  if (kind != 6) {
    // Titles are not turned to upper case, because list_matches compares letters exactly.
    qf.list(row++, "Title       :", q.TITLE, 0, 0, false);
    qf.list(row++, caption(ctx.setup.USER1_LABEL, "User Code 1"), q.USER1, kUser1Code,
            kUserListMax);
    qf.list(row++, caption(ctx.setup.USER2_LABEL, "User Code 2"), q.USER2, kUser2Code,
            kUserListMax);
  }
  qf.label(row, "Status      :");
  auto fStatus = f.choice(row, kFieldCol, status, {"NONE", "FTIME", "PTIME", "TERM"});
  auto fCont = qf.finish(row + 2);

  for (;;) {
    FieldId field = 0;
    int k = 0;
    const int s = qf.step(field, k);
    if (s < 0) {
      q.clear();
      return true;
    }
    if (s > 0) {
      // Set again here because the status field may not have been completed, for instance when
      // "No" at Use Filters jumped to the button.
      q.STATUS = status_word(status[0]);
      return false;
    }
    // The filters are skipped but keep their values; USE is what tells the report not to apply
    // them.
    if (field == fUse && q.USE == "N") f.select(fCont);
    else if (field == fStatus) q.STATUS = status_word(status[0]);
  }
}

namespace {

// QBE_TM1 and QBE_TM2 share their fields; QBE_TM2 adds the file name.
bool schedule_or_card_form(ProgramContext& ctx, QbeRec& q, const QbeFiles& files, int kind, bool cards,
                           ArchiveLibrary* lib, TimeCardFile* tc) {
  const svc::Date today = ctx.clock.today();
  q.clear();
  q.USE = "Y";
  // For schedules the kind picks the range: 1 is January 1 to today, 2 is seven days counting
  // today (today + 6), 3 is one start day with no end. For time cards kind 2 starts today and
  // stays open, other kinds run from January 1.
  const bool weekly = !cards && kind == 2;
  const bool daily = !cards && kind == 3;
  if (cards) {
    q.FROM_DATE = kind == 2 ? today : jan_first(today);
    q.TO_DATE = kind == 2 ? 0 : today;
  } else if (weekly) {
    q.FROM_DATE = today;
    q.TO_DATE = today + 6;
  } else if (daily) {
    q.FROM_DATE = today;
  } else {
    q.FROM_DATE = jan_first(today);
    q.TO_DATE = today;
  }

  svc::Text<8> name;
  if (cards) name = tc->name.empty() ? TimeCardFile::active(ctx).name : tc->name;
  const std::string checked_name = name.str();
  // The last name that passed. The name field is checked only when it differs from this, so
  // passing through it unchanged costs no file access.
  std::string current = checked_name;

  QbeForm qf(ctx, files, 17, std::string(kQbePrompt));
  auto& f = qf.form();
  // Stays 0 in the schedule form. The loop therefore drops a `field` of 0 before it compares with
  // fName.
  FieldId fName = 0;
  if (cards) {
    qf.label(2, "Database Name   :");
    fName = f.entry(2, kFieldCol, name, {.upper = true});
    f.text(2, kFieldCol + 10, "- Time Cards");
  } else {
    f.text(2, kLabelCol, "Database File   : TIMETRX.DAT - Schedules");
  }
  qf.label(4, "Use Filters :");
  auto fUse = f.choice(4, kFieldCol, q.USE, {"Yes", "No"});
  qf.label(6, "Start Date  :");
  auto fStart = f.entry(6, kFieldCol, q.FROM_DATE, svc::pic::date());
  qf.date(fStart, q.FROM_DATE);
  qf.label(7, "End Date    :");
  FieldId fEnd = 0;
  // The daily form shows the end date without letting it be entered, so TO_DATE stays 0.
  if (daily) {
    f.display(7, kFieldCol, q.TO_DATE, svc::pic::date());
  } else {
    fEnd = f.entry(7, kFieldCol, q.TO_DATE, svc::pic::date());
    qf.date(fEnd, q.TO_DATE);
  }
  qf.label(9, "Employee  # :");
  auto fEmp = f.entry(9, kFieldCol, q.EMP, {.upper = true});
  qf.employee(fEmp, q.EMP);
  qf.list(11, "Department  :", q.DEPT, kDeptCode, kDeptListMax);
  qf.list(12, "ABS Code    :", q.CODE, kAbsCode, kCodeListMax);
  qf.list(13, "Account Code:", q.ACCOUNT, kAccountCode, kAccountListMax);
  auto fCont = qf.finish(15);

  // The archive chosen by name: checks it and switches the run's
  // time-card file. False when the form must stay on the name field; sets
  // `cancel` when the file could not be opened.
  auto choose = [&](bool& cancel) -> bool {
    const std::string typed = name.str();
    const TimeCardFile site = TimeCardFile::active(ctx);
    TimeCardFile next;
    if (typed == site.name) {
      next = site;  // the site's own active file needs no library entry
    } else {
      // The refresh puts the notice on the screen before the file reads below begin.
      f.message(kCheckingFile);
      ctx.con.refresh();
      auto& dbf = *lib->DBF;
      dbf.clear();
      dbf.rec.FILENAME = typed;
      // The name is tested before it is used as a key, and a library that is not open counts as an
      // invalid name.
      if (!valid_base_name(typed) || !dbf.is_open() || dbf.get(data::DbfRec::NAME_KEY) != svc::kOk) {
        qf.refuse(fName, kInvalidArchive);
        return false;
      }
      next.name = dbf.rec.FILENAME.str();
      // An entry with a blank PATH lies in the data directory. data_dir is joined as it stands, so
      // it must end with its separator.
      next.path = (dbf.rec.PATH.blank() ? ctx.data_dir : with_slash(dbf.rec.PATH.clipped())) + next.name + ".DAT";
    }
    f.message(kQbePrompt);
    current = typed;
    // The same file under the typed name needs neither a trial opening nor a switch.
    if (next.path == tc->path) return true;
    // The file is opened only as a trial and closed again. `tc` is assigned after that has worked,
    // so a failure leaves the previous file in place.
    svc::RecFile<data::VtiRec> probe;
    if (probe.open(next.path, svc::OpenMode::Shared) != svc::kOk) {
      svc::Window w(ctx.con, 11, 20, 3, 42, svc::Frame::Double, svc::make_attr(svc::color::kWhite, svc::color::kRed));
      w.center(2, kArchiveNotOpened);
      ctx.beep();
      ctx.con.get_key();
      cancel = true;
      return false;
    }
    probe.close();
    *tc = next;
    return true;
  };

  // Remembers whether this form opened the library; one that the caller had open already is left
  // open.
  bool opened_library = false;
  if (cards && lib != nullptr && lib->DBF != nullptr && !lib->DBF->is_open() && !lib->path.empty())
    opened_library = SHAREIT(ctx, *lib->DBF, lib->path, "DBFILES", kShareOpen) == 1;
  // The destructor closes the library on each way out of the loop. For schedules `lib` is null,
  // but `opened` is then false and it is not touched.
  struct CloseLibrary {
    ArchiveLibrary* lib;
    bool opened;
    ~CloseLibrary() {
      if (opened) lib->DBF->close();
    }
  } close_library{lib, opened_library};
  // Must be settled before the loop, since choose compares the new path with tc->path.
  if (cards && tc->path.empty()) *tc = TimeCardFile::active(ctx);

  for (;;) {
    // F5 on the file name is the archive list, not the code look-ups.
    FieldId field = 0;
    int k = 0;
    const int s = qf.step(field, k);
    if (s < 0) {
      q.clear();
      return true;
    }
    if (s > 0) return false;
    // step has already set `field` to 0 for F5, so the key is taken from the form itself, ahead of
    // the test that skips 0.
    if (cards && f.field() == fName && f.key() == key::kF(5) && lib != nullptr && lib->DBF != nullptr &&
        lib->DBF->is_open()) {
      f.update(fName);
      if (pick_archive(ctx, *lib->DBF, name.str())) {
        // The name is copied out before choose runs, because choose clears the same record buffer.
        name = lib->DBF->rec.FILENAME;
        f.display(fName);
        bool cancel = false;
        if (!choose(cancel) && cancel) {
          q.clear();
          return true;
        }
      }
      f.select(fName);
      continue;
    }
    if (field == 0) continue;
    if (field == fName) {
      // After a refusal the name field is selected again, so the loop just goes on; a file that
      // cannot be opened ends the form as cancelled.
      if (name.str() != current) {
        bool cancel = false;
        if (!choose(cancel)) {
          if (cancel) {
            q.clear();
            return true;
          }
          continue;
        }
      }
    } else if (field == fUse && q.USE == "N") {
      // Without filters the dates are opened, 0 meaning no bound, except where the report is laid
      // out from its first day.
      if (weekly || daily || (cards && kind == 2)) {
        if (q.FROM_DATE == 0) q.FROM_DATE = today;  // the grids and the daily chart need their first day
      } else {
        q.FROM_DATE = 0;
      }
      q.TO_DATE = 0;
      f.display();
      f.select(fCont);
    } else if (field == fStart && weekly) {
      // The end follows the start, so a start on the 10th gives the 16th. A blank start is
      // replaced first, as the end is counted from it.
      if (q.FROM_DATE == 0) q.FROM_DATE = today;
      q.TO_DATE = q.FROM_DATE + 6;
      f.display();
    }
    (void)fEnd;
  }
}

}  // namespace

bool QBE_TM1(ProgramContext& ctx, QbeRec& q, const QbeFiles& files, int kind) {
  // The null pointers are allowed because the library and the time-card file are used only when
  // `cards` is true.
  return schedule_or_card_form(ctx, q, files, std::clamp(kind, 1, 3), false, nullptr, nullptr);
}

bool QBE_TM2(ProgramContext& ctx, QbeRec& q, const QbeFiles& files, ArchiveLibrary lib, TimeCardFile& tc,
             int kind) {
  // `lib` is a copy, but its DBF still points to the caller's handle, and that handle is what gets
  // opened and closed.
  return schedule_or_card_form(ctx, q, files, kind, true, &lib, &tc);
}

bool QBE_UTL2(ProgramContext& ctx, QbeRec& q, const QbeFiles& files, int kind) {
  const svc::Date today = ctx.clock.today();
  q.clear();
  q.USE = "Y";
  q.FROM_DATE = jan_first(today);
  q.TO_DATE = today;
  const bool own_only = kind > 1 && ctx.user.LEVEL > 1;
  if (own_only) q.EMP = ctx.user.EMP;

  QbeForm qf(ctx, files, 10, std::string(kQbePrompt));
  auto& f = qf.form();
  qf.label(2, "Employee #   :");
  if (own_only) {
    // Shown only, and not registered with employee(), so neither typing nor F5 can put another
    // number in its place.
    f.display(2, kFieldCol, q.EMP, svc::pic::text(9));
  } else {
    qf.employee(f.entry(2, kFieldCol, q.EMP, {.upper = true}), q.EMP);
  }
  qf.label(4, "Start Date   :");
  qf.date(f.entry(4, kFieldCol, q.FROM_DATE, svc::pic::date()), q.FROM_DATE);
  qf.label(5, "End Date     :");
  qf.date(f.entry(5, kFieldCol, q.TO_DATE, svc::pic::date()), q.TO_DATE);
  qf.finish(7);
  for (;;) {
    FieldId field = 0;
    int k = 0;
    const int s = qf.step(field, k);
    if (s < 0) {
      q.clear();
      return true;
    }
    if (s > 0) return false;
  }
}

bool QBE_UTL3(ProgramContext& ctx, QbeRec& q, int kind) {
  const bool labels = kind == 2;
  q.clear();
  int count = labels ? 12 : 1;
  // Declared before the form, which keeps a reference to it. With no files given there are no
  // look-ups.
  const QbeFiles none;
  QbeForm qf(ctx, none, 8, labels ? "Enter the Number of Labels to Print" : "Enter the Number of Sheets to Print");
  auto& f = qf.form();
  qf.label(2, labels ? "How Many Labels?      :" : "How Many Sheets?      :");
  auto fCount = f.entry(2, kLabelCol + 24, count, svc::pic::number(3));
  qf.finish(5);
  for (;;) {
    FieldId field = 0;
    int k = 0;
    const int s = qf.step(field, k);
    if (s < 0) {
      q.clear();
      return true;
    }
    // `count` is an int so that this test sees the number as typed. Put straight into the 8-bit
    // COUNT, 300 would become 44.
    if (field == fCount && (count < 0 || count > 255)) {
      qf.refuse(fCount, "PLEASE ENTER A NUMBER FROM 0 TO 255");
      continue;
    }
    if (s > 0) {
      if (count == 0) {  // nothing to print: as if cancelled
        q.clear();
        return true;
      }
      q.COUNT = static_cast<std::uint8_t>(count);
      return false;
    }
  }
}

}  // namespace common
