/*
 * Shows the VCOMM messages the signed-on user may see as a table and runs the form in which one is
 * written, changed or deleted. The table gets its pages from a row source that reads the file
 * along its date key and passes over other people's private messages. The form takes its task from
 * ctx.action and its record from the buffer and position of ctx.VRL, so the file must be open and
 * the record read before it starts. It edits one copy and keeps another as last read, which lets
 * the save notice a change made at another station.
 */
#include "admin/messages.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "admin/form_rules.h"
#include "admin/picks.h"
#include "admin/record_list.h"
#include "admin/startup.h"
#include "common/name_list.h"
#include "common/names.h"
#include "common/notices.h"
#include "common/signon.h"
#include "common/startup.h"
#include "common/xims.h"
#include "services/core/picture.h"
#include "services/core/strings.h"
#include "services/recfile/checked_write.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/row_source.h"
#include "services/tui/table.h"

namespace admin {
namespace {

using Row = svc::RecordRow<data::VrlRec>;
namespace key = svc::key;

constexpr int kMemoLines = 7;
constexpr int kMemoWidth = 48;

// Cuts as well as fills, so the columns stay in line: a 40-letter name loses its last two letters
// in a 38-wide column.
std::string pad(std::string_view s, std::size_t width) {
  std::string r(s.substr(0, std::min(s.size(), width)));
  r.resize(width, ' ');
  return r;
}

// A private message is listed only for its sender and its addressee.
bool listed(const data::VrlRec& m, const svc::Text<9>& user) {
  // A user without an employee id sees no private messages. Without the blank test, a blank id
  // would match a message whose sender or addressee id is blank too.
  if (!(m.TYPE == "P")) return true;
  return !user.blank() && (m.FROM_EMP == user || m.TO_EMP == user);
}

// VCOMM along its date key, leaving out the messages not listed for the
// user; reading goes on past them.
class ListedMessages final : public svc::RowSource<Row> {
 public:
  ListedMessages(svc::RecFile<data::VrlRec>& file, svc::Text<9> user) : file_(file), user_(user) {}

  std::vector<Row> first(std::size_t n) override {
    // The lowest possible key puts the start before the oldest message, so the first next()
    // returns it.
    file_.clear(svc::Fill::Low);
    file_.set(data::VrlRec::DATE_KEY);
    return read(true, n, 0);
  }
  std::vector<Row> last(std::size_t n) override {
    file_.clear(svc::Fill::High);
    file_.set(data::VrlRec::DATE_KEY);
    // previous() delivers the newest message first; the page is turned round because the table
    // expects its rows in ascending order.
    return reversed(read(false, n, 0));
  }
  std::vector<Row> after(const Row& r, std::size_t n) override {
    at(r);
    // Reading from a set position returns the row itself first. Its position is passed on to be
    // skipped, or the row would appear again on the new page.
    return read(true, n, r.pos);
  }
  std::vector<Row> before(const Row& r, std::size_t n) override {
    at(r);
    return reversed(read(false, n, r.pos));
  }
  std::vector<Row> from(const Row& r, std::size_t n) override {
    at(r);
    // Nothing is skipped here, so the given row may itself lead the page.
    return read(true, n, 0);
  }

 private:
  // Overwrites the file's shared record buffer. The position goes along with the key to tell apart
  // messages whose keys are equal.
  void at(const Row& r) {
    file_.rec = r.rec;
    file_.set(data::VrlRec::DATE_KEY, r.pos);
  }
  // Gathers up to n listed rows; fewer than n means that the end of the file was reached. Messages
  // passed over do not count, so a page may take many more reads than it has rows. A skip of 0
  // stands for no row.
  std::vector<Row> read(bool forward, std::size_t n, svc::RecPos skip) {
    std::vector<Row> rows;
    while (rows.size() < n) {
      int rc = forward ? file_.next() : file_.previous();
      // Both codes are the normal end of the file and leave the page short. A real read error is
      // thrown, so that it cannot pass for the end of the list.
      if (rc == svc::kErrNoMore || rc == svc::kErrNoRecord) break;
      if (rc != svc::kOk) throw std::runtime_error("VCOMM Error: " + file_.error());
      if (skip != 0 && file_.position() == skip) continue;
      if (!listed(file_.rec, user_)) continue;
      rows.push_back(Row{file_.rec, file_.position()});
    }
    return rows;
  }
  static std::vector<Row> reversed(std::vector<Row> v) { return {v.rbegin(), v.rend()}; }

  svc::RecFile<data::VrlRec>& file_;
  svc::Text<9> user_;
};

// Columns of a row: date, time, sender, type, status.
std::string row_text(const Row& r) {
  const data::VrlRec& m = r.rec;
  // Only status "V" shows as Viewed; a blank status, as a new message has, shows as New.
  return " " + svc::format_date(m.DATE) + "  " + svc::format_time12(m.TIME) + "  " + pad(m.FROM.str(), 38) + "  " +
         pad(m.TYPE.str(), 1) + "    " + (m.STATUS == "V" ? "Viewed" : "New");
}
std::string headings() {
  // The widths repeat those of row_text and must change with them. The type letter and the four
  // blanks after it fill the same five columns as "Type " here.
  return " " + pad("Date", 8) + "  " + pad("Time", 7) + "  " + pad("Sent From", 38) + "  Type Status";
}

// The closing of VCOMM on every way out of the table.
struct OpenMessages {
  Context& ctx;
  explicit OpenMessages(Context& c) : ctx(c) { G_OPENFILES(ctx, 3, true); }
  ~OpenMessages() { close_files(ctx, 3); }
  // A copy would close VCOMM a second time when it is destroyed.
  OpenMessages(const OpenMessages&) = delete;
  OpenMessages& operator=(const OpenMessages&) = delete;
};

// Built afresh for each wait, so the text follows the type while the operator changes it.
std::string action_message(int action, const data::VrlRec& m) {
  std::string word = type_word(m.TYPE[0]);
  if (action == common::kDelete) return "Press Enter to Delete Message or ESC to Cancel";
  if (action == common::kAdd) return "This " + word + " Message Record will be Added";
  return "This " + word + " Message Record will be Changed";
}

}  // namespace

const char* type_word(char type) {
  switch (type) {
    case 'R': return "Regular";
    case 'P': return "Private";
    case 'S': return "System";
    default: return "Exit";
  }
}

const char* default_subject(char type) {
  switch (type) {
    case 'R': return "Regular Message";
    case 'P': return "Private Message";
    case 'S': return "System Message";
    default: return "Exit Message";
  }
}

void MESG_TBL(Context& ctx) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;

  svc::Form f(ctx.con, 1, 1, 25, 80, {.frame = svc::Frame::Double, .title = " Time Card E-Mail Message Table "});
  // Declared before the source and the table that read VCOMM, so it is destroyed after them and
  // the file stays open as long as they exist.
  OpenMessages open(ctx);
  f.text(3, 2, headings());
  list_foot(f, "to View");
  f.help("MESG_TB2");

  ListedMessages source(ctx.VRL, ctx.user.EMP);
  svc::Table<Row> table(f, 4, 2, 14, 78, source, row_text);
  run_record_list(ctx, f, table, ctx.VRL,
                  {.question = 4,
                   .window = 25,
                   .message = [] { return std::string("Highlight Message To View & Press ENTER"); },
                   .form = [&] { MESG_UPD(ctx); }});
}

void MESG_UPD(Context& ctx) {
  if (ctx.EMP.records() == 0) {
    svc::Window w(ctx.con, 21, 2, 1, 78, svc::Frame::None, svc::make_attr(svc::color::kWhite, svc::color::kRed));
    w.center(1, "YOU MUST ADD EMPLOYEES FIRST!, PRESS ANY KEY");
    ctx.beep();
    ctx.con.get_key();
    return;
  }
  const int action = ctx.action;
  // A new message has no record yet, hence position 0; otherwise the position is taken now, before
  // anything else can move the file.
  const svc::RecPos pos = action == common::kAdd ? 0 : ctx.VRL.position();
  data::VrlRec rec = ctx.VRL.rec;
  // The form edits rec, while saved stays as the record was read, for the save to compare with the
  // file.
  data::VrlRec saved = rec;
  // Saving a message its addressee opened marks it viewed; leaving without
  // saving keeps it new.
  auto mark_viewed = [&] {
    // A message to everybody has a blank TO_EMP, so it is not marked by any reader, and the blank
    // test keeps a user without an employee id from counting as its addressee.
    if (action == common::kChange && !ctx.user.EMP.blank() && rec.TO_EMP == ctx.user.EMP) rec.STATUS = "V";
  };
  if (action == common::kAdd) {
    rec = data::VrlRec{};
    rec.TYPE = "P";
    rec.DATE = ctx.clock.today();
    rec.TIME = ctx.clock.now();
    rec.FROM_EMP = ctx.user.EMP;
    rec.FROM = common::last_first(ctx.user.EMPNAME);
    // Copied again after the presets, so that both copies of a new message start out equal.
    saved = rec;
  }
  // Has to follow the copy to saved: with "V" in saved as well, the save would find the stored
  // status different and take it for another station's change.
  mark_viewed();

  svc::Form f(ctx.con, 2, 3, 22, 76, {.frame = svc::Frame::Double, .title = " E-Mail Message Update "});
  f.text(2, 3, "From:");
  f.text(3, 3, "To:");
  f.text(4, 3, "Type:");
  f.text(5, 3, "Subject:");
  auto fFirst = f.hidden();
  f.display(2, 13, rec.FROM, svc::pic::text(38));
  f.display(2, 55, rec.DATE, svc::pic::date());
  f.display(2, 65, rec.TIME, svc::pic::time12());
  auto fTo = f.entry(3, 13, rec.TO);
  auto fType = f.choice(4, 13, rec.TYPE, {"P", "R", "S", "E"});
  auto fWord = f.display(4, 30, 10);
  auto fSubject = f.entry(5, 13, rec.SUBJECT);
  // The "Message" box: seven lines of 48 characters.
  f.text(7, 13, "\xDA\xC4 Message " + std::string(kMemoWidth - 10, '\xC4') + "\xBF");
  // The sides stand in columns 13 and 62, the ends of the 50-character top and bottom lines: 48
  // for the text and one for each border. The memo fills columns 14 to 61.
  for (int i = 0; i < kMemoLines; ++i) {
    f.text(8 + i, 13, "\xB3");
    f.text(8 + i, 14 + kMemoWidth, "\xB3");
  }
  auto fMemo = f.memo(8, 14, kMemoLines, kMemoWidth, rec.MESSAGE);
  f.text(15, 13, "\xC0" + std::string(kMemoWidth, '\xC4') + "\xD9");
  f.legend(16, 22, "^ESC", "Abort");
  f.legend(16, 40, "F9", "to Save");
  auto fSave = f.pause(17, 28, " Press ENTER to Save ");
  f.message_field(19, 2, 74);
  f.help_lines(20, 3);
  f.help("MESG_UP2");
  f.returns({key::kAccept, key::kReject, key::kF(5), key::kF(9), key::kHelp});
  auto [l1, l2] = common::XIMS(ctx.MES, 26);
  f.set_help_lines(l1, l2);

  auto is_memo = [&](svc::Form::FieldId id) { return id == fMemo; };
  auto show_type = [&] {
    f.display(fType);
    f.set_text(fWord, type_word(rec.TYPE[0]));
  };
  // "To:" blank sends the message to everybody, which no private message is.
  auto to_rule = [&] {
    // Clearing the id drops an addressee chosen earlier. A new message starts as type "P", so
    // leaving "To:" blank turns it into "R".
    if (rec.TO.blank()) {
      rec.TO = "*** ALL ***";
      rec.TO_EMP.clear();
      if (rec.TYPE == "P") rec.TYPE = "R";
      f.display(fTo);
    }
    show_type();
  };
  show_type();
  f.display();

  std::string note;  // a message that stands for one wait instead of the action's
  for (;;) {
    f.message(note.empty() ? action_message(action, rec) : note);
    note.clear();
    auto [field, k] = f.accept();
    if (k == key::kReject) return;
    if (k == key::kHelp) {
      ctx.con.show_help(is_memo(field) ? "MEMO_KEY" : "MESG_UP2");
      continue;
    }
    if (f.accepts_all(k, {key::kAccept, key::kF(9)})) continue;
    if (k == key::kF(5)) {
      if (field != fTo) continue;
      if (!pick_employee(ctx)) {
        f.select(fTo);
        continue;
      }
      // Name and id are set together: the name is for the screen, while the listing and the viewed
      // mark compare the id.
      rec.TO = common::last_first(ctx.EMP.rec.EMPNAME);
      rec.TO_EMP = ctx.EMP.rec.EMP;
      f.display(fTo);
      to_rule();
      f.select(fType);
      continue;
    }
    if (field == fFirst) {
      if (leaves_at_first(ctx, f, k, action == common::kDelete ? fSave : 0)) return;
      continue;
    }
    if (field == fTo) {
      to_rule();
      continue;
    }
    if (field == fType) {
      // The rule of to_rule seen from the other field: "P" chosen without an addressee goes back
      // to "R", in whichever order the two fields are filled.
      if (rec.TO_EMP.blank() && rec.TYPE == "P") rec.TYPE = "R";
      show_type();
      continue;
    }
    if (field == fSubject) {
      // The default follows the type at this moment. A subject filled in as "Regular Message" is
      // no longer blank and stays when the type is later changed to "S".
      if (rec.SUBJECT.blank()) {
        rec.SUBJECT = default_subject(rec.TYPE[0]);
        f.display(fSubject);
      }
      continue;
    }
    if (field != fSave) continue;
    if (!confirmed(ctx, f, fSave, k)) continue;

    // False means that rec now holds the message as another station left it. Its stored status
    // comes with it, which is why the viewed mark is set again before the next wait.
    if (save_form(ctx, ctx.VRL, rec, saved, pos, action, "VCOMM Error: ")) return;
    // Show the message as it is now; the next save compares with it.
    mark_viewed();
    show_type();
    f.display();
    note = "CHANGED BY ANOTHER STATION";
    ctx.beep();
    f.select(fTo);
  }
}

}  // namespace admin
