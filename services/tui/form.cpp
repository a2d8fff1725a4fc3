/*
 * Keeps a list of fields in a window and lets the operator fill them in, one completed field per
 * accept(). Each field holds its screen text in a buffer, or a selected caption, apart from the
 * variable behind its binding; display() reads the variables and update() or completing a field
 * writes them. accept() picks the field to enter, waits in the loop for its kind and leaves
 * through finish(), which records where the next accept() starts. The caller may move that place
 * with select() in between. Messages are tied to the refused field, so that the earlier text comes
 * back once the cursor is elsewhere.
 */
#include "services/tui/form.h"

#include "services/core/strings.h"
#include <algorithm>
#include <stdexcept>

#include "services/tui/keys.h"
#include "services/tui/memo_editor.h"

namespace svc {
namespace {

// Cuts or pads to exactly `width` characters, so that a shorter text wipes out the longer one
// drawn before it. A negative width counts as zero.
std::string fit(std::string_view s, int width) {
  std::string r(s.substr(0, static_cast<std::size_t>(std::max(width, 0))));
  r.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return r;
}

bool forward_key(int k) { return k == key::kEnter || k == key::kTab || k == key::kDown; }
bool backward_key(int k) { return k == key::kUp || k == key::kShiftTab; }

std::uint8_t fold(int c) { return cp437_upper(static_cast<std::uint8_t>(c)); }

}  // namespace

Form::Form(Console& con, int top, int left, int rows, int cols, FormStyle style)
    : con_(con),
      style_(style),
      win_(con, top, left, rows, cols, style_.frame, style_.normal, style_.title ? style_.title : "") {
  style_.title = nullptr;  // the window keeps its own copy
}

Form::~Form() = default;

// ---- building ----

Form::FieldId Form::add(Field f) {
  // Ids are the index plus one, which leaves 0 free to mean no field. The field is drawn at once,
  // so its buffer or selection must be set before it gets here.
  fields_.push_back(std::move(f));
  std::size_t i = fields_.size() - 1;
  draw(i, false);
  return static_cast<FieldId>(i + 1);
}

Form::FieldId Form::hidden() {
  Field f;
  f.kind = Kind::Hidden;
  // Only the first hidden field is remembered as the place where Esc ends up. The index is taken
  // before add() appends the field.
  if (hidden_ < 0) hidden_ = static_cast<std::ptrdiff_t>(fields_.size());
  return add(std::move(f));
}

Form::FieldId Form::add_entry(int row, int col, std::unique_ptr<Binding> b, const Picture& pic, EntryOptions opt,
                              bool display_only) {
  Field f;
  f.kind = display_only ? Kind::Display : Kind::Entry;
  f.row = row;
  f.col = col;
  f.pic = pic;
  f.opt = opt;
  // The most characters the field takes: the picture's width, and never
  // more than a text variable holds.
  std::size_t cap = pic.width > 0 ? static_cast<std::size_t>(pic.width) : b->capacity();
  if (pic.kind == Picture::Kind::Text && b->is_text() && b->capacity() > 0) cap = std::min(cap, b->capacity());
  if (cap == 0 && opt.width > 0) cap = static_cast<std::size_t>(opt.width);
  if (cap == 0) throw std::invalid_argument("a field needs a picture with a width");
  // A date shows mm/dd/yy and also takes a four-digit year, mm/dd/yyyy:
  // the field scrolls by the two columns.
  const int shown = static_cast<int>(cap);
  if (pic.kind == Picture::Kind::DateMdy && !display_only) cap = 10;
  f.cap = cap;
  // The width on the screen may be smaller than the capacity, and the editor then scrolls; a wider
  // option is cut back to what the field can show.
  f.width = opt.width > 0 ? std::min(opt.width, shown) : shown;
  f.buf = b->text(pic);
  f.bind = std::move(b);
  return add(std::move(f));
}

Form::FieldId Form::add_memo(int row, int col, int lines, int cols, std::unique_ptr<Binding> b) {
  if (lines < 1 || cols < 1) throw std::invalid_argument("a memo needs lines and columns");
  Field f;
  f.kind = Kind::Memo;
  f.row = row;
  f.col = col;
  f.lines = lines;
  f.width = cols;
  f.pic = pic::text(0);
  f.cap = static_cast<std::size_t>(lines) * static_cast<std::size_t>(cols);
  // The lines never hold more than the variable: nothing typed is cut.
  if (b->capacity() > 0 && b->capacity() < f.cap) throw std::invalid_argument("a memo's lines exceed its variable");
  f.buf = b->text(f.pic);
  f.bind = std::move(b);
  return add(std::move(f));
}

Form::FieldId Form::add_choice(int row, int col, std::unique_ptr<Binding> b, std::vector<std::string> captions) {
  if (captions.empty()) throw std::invalid_argument("a choice needs captions");
  Field f;
  f.kind = Kind::Choice;
  f.row = row;
  f.col = col;
  f.pic = b->is_text() ? pic::text(0) : pic::number(6);
  f.captions = std::move(captions);
  // Each caption is drawn with a blank on both sides and a gap of one column after it; the gap
  // after the last is taken off below. "Yes" and "No" give 6 + 5 - 1 = 10 columns.
  for (const auto& c : f.captions) f.width += static_cast<int>(c.size()) + 3;
  f.width = std::max(f.width - 1, 0);
  f.bind = std::move(b);
  f.sel = choice_of(f);
  return add(std::move(f));
}

void Form::set_codes(FieldId id, std::string codes) {
  Field& f = at(id);
  if (codes.size() != f.captions.size()) throw std::invalid_argument("a choice needs one code per caption");
  f.codes = std::move(codes);
  // The codes decide which caption the variable stands for, so the selection is worked out again
  // from its value.
  f.sel = choice_of(f);
}

// The value a caption stores: its character in the code string, or without codes its own first
// character. An empty caption without a code gives an empty string, which choice_of() skips.
std::string Form::code_of(const Field& f, std::size_t i) {
  return f.codes.empty() ? f.captions[i].substr(0, 1) : f.codes.substr(i, 1);
}

Form::FieldId Form::pause(int row, int col, std::string caption) {
  Field f;
  f.kind = Kind::Pause;
  f.row = row;
  f.col = col;
  f.width = static_cast<int>(caption.size());
  f.captions.push_back(std::move(caption));
  return add(std::move(f));
}

Form::FieldId Form::display(int row, int col, int width) {
  Field f;
  f.kind = Kind::Display;
  f.row = row;
  f.col = col;
  f.width = width;
  return add(std::move(f));
}

Form::FieldId Form::message_field(int row, int col, int width) {
  FieldId id = display(row, col, width);
  // Kept as an index, not an id; a negative value means the form has no message field.
  message_ = id - 1;
  return id;
}

std::pair<Form::FieldId, Form::FieldId> Form::help_lines(int row, int col, int width) {
  help_lines_ = {display(row, col, width), display(row + 1, col, width)};
  return help_lines_;
}

void Form::returns(std::initializer_list<int> keys) {
  for (int k : keys)
    if (!is_returning(k)) returning_.push_back(k);
}

bool Form::is_returning(int k) const { return std::find(returning_.begin(), returning_.end(), k) != returning_.end(); }

Form::Field& Form::at(FieldId f) {
  if (f < 1 || static_cast<std::size_t>(f) > fields_.size()) throw std::out_of_range("form has no field " + std::to_string(f));
  return fields_[static_cast<std::size_t>(f - 1)];
}
const Form::Field& Form::at(FieldId f) const { return const_cast<Form*>(this)->at(f); }

// ---- showing ----

std::size_t Form::choice_of(const Field& f) const {
  std::string v(trim(f.bind->text(f.pic)));
  if (v.empty()) return 0;
  // Only the first character of the trimmed value counts. An exact match is tried over all
  // captions before case is ignored, so with codes "Aa" the value "a" selects the second caption.
  // An empty or unmatched value selects the first.
  for (std::size_t i = 0; i < f.captions.size(); ++i)
    if (!code_of(f, i).empty() && code_of(f, i)[0] == v[0]) return i;
  for (std::size_t i = 0; i < f.captions.size(); ++i)
    if (!code_of(f, i).empty() && fold(static_cast<unsigned char>(code_of(f, i)[0])) == fold(static_cast<unsigned char>(v[0])))
      return i;
  return 0;
}

void Form::draw_entry(Field& f, bool active, LineEditor* ed) {
  const std::string& text = ed ? ed->text() : f.buf;
  // The editor's offset is the first character in view. It is taken off the text and off the
  // cursor column alike, so that the cursor stays on its character while the field scrolls.
  std::size_t off = ed ? ed->offset(f.width) : 0;
  // Masked only in the drawn copy; the buffer and the editor keep the real text.
  std::string shown = f.opt.password ? std::string(text.size(), '*') : text;
  shown = off < shown.size() ? shown.substr(off) : std::string();
  Attr a = f.kind == Kind::Display ? style_.normal : active ? style_.active : style_.field;
  win_.put(f.row, f.col, fit(shown, f.width), a);
  if (ed) win_.cursor(f.row, f.col + static_cast<int>(ed->cursor_at() - off), true);
}

void Form::draw(std::size_t i, bool active) {
  Field& f = fields_[i];
  switch (f.kind) {
    case Kind::Hidden: break;
    case Kind::Entry:
    case Kind::Display:
      if (f.kind == Kind::Display && !f.bind) {
        win_.put(f.row, f.col, fit(f.buf, f.width), style_.normal);
      } else {
        draw_entry(f, active, nullptr);
      }
      break;
    case Kind::Choice: {
      int col = f.col;
      for (std::size_t c = 0; c < f.captions.size(); ++c) {
        Attr a = c == f.sel ? (active ? style_.active : style_.field) : style_.normal;
        std::string b = " " + f.captions[c] + " ";
        win_.put(f.row, col, b, a);
        if (c == f.sel && active) win_.cursor(f.row, col + 1, true);
        col += static_cast<int>(b.size()) + 1;
      }
      break;
    }
    case Kind::Pause: win_.put(f.row, f.col, f.captions[0], active ? style_.active : style_.field); break;
    case Kind::Memo: {
      const auto w = static_cast<std::size_t>(f.width);
      for (int r = 0; r < f.lines; ++r) {
        // The memo is one flat string without line ends: with 40 columns, row 2 starts at
        // character 80. Rows past the end of the text are drawn blank.
        const std::size_t at = static_cast<std::size_t>(r) * w;
        win_.put(f.row + r, f.col, fit(at < f.buf.size() ? std::string_view(f.buf).substr(at, w) : std::string_view(), f.width),
                 active ? style_.active : style_.field);
      }
      break;
    }
  }
}

void Form::display() {
  for (std::size_t i = 0; i < fields_.size(); ++i) display(static_cast<FieldId>(i + 1));
}

void Form::display(FieldId id) {
  Field& f = at(id);
  if (f.bind) {
    if (f.kind == Kind::Choice)
      f.sel = choice_of(f);
    else
      f.buf = f.bind->text(f.pic);
  }
  draw(static_cast<std::size_t>(id - 1), false);
}

bool Form::update() {
  bool ok = true;
  // update() stands before `&& ok` so that each field is still written after an earlier one has
  // failed; the other way round the first refusal would skip the rest.
  for (std::size_t i = 0; i < fields_.size(); ++i) ok = update(static_cast<FieldId>(i + 1)) && ok;
  return ok;
}

bool Form::update(FieldId id) {
  Field& f = at(id);
  if (f.kind == Kind::Entry || f.kind == Kind::Memo) return f.bind->assign(f.pic, f.buf, con_.reference_year());
  if (f.kind == Kind::Choice) return f.bind->assign(f.pic, code_of(f, f.sel), con_.reference_year());
  return true;
}

void Form::show_message(std::string_view text) {
  // Remembered even when the form has no message field, because refuse() and message() save this
  // text to put it back later.
  msg_text_ = std::string(text);
  if (message_ < 0) return;
  Field& f = fields_[static_cast<std::size_t>(message_)];
  f.buf = center(text, f.width);
  draw(static_cast<std::size_t>(message_), false);
}

void Form::message(std::string_view text) {
  // Set by a completion rule: whether it refuses the field shows at the
  // next accept, by where the cursor goes.
  if (accepted_ && !rule_msg_) {
    rule_msg_ = true;
    // Only the first message after an accept saves the text to return to. If a refusal is showing,
    // that is the text from before the refusal, not the refusal itself.
    rule_before_ = msg_owner_ >= 0 ? msg_before_ : msg_text_;
  }
  show_message(text);
}

void Form::refuse(std::size_t i, std::string text) {
  con_.alert();
  // A second refusal in a row must not save the first one as the earlier text, so this is saved
  // only while no field owns the message. It has to happen before show_message() overwrites
  // msg_text_.
  if (msg_owner_ < 0) msg_before_ = msg_text_;
  msg_owner_ = static_cast<std::ptrdiff_t>(i);
  show_message(text);
}

// Decides what becomes of the message once the next field to enter, `target`, is known. After a
// rule's message, going back to the field just completed means the rule refused it: the field then
// owns the message. Going anywhere else makes the message a lasting one without an owner. With no
// rule message, a refusal is replaced by the earlier text as soon as another field is entered.
void Form::settle_message(std::size_t target) {
  const auto t = static_cast<std::ptrdiff_t>(target);
  if (rule_msg_) {
    rule_msg_ = false;
    const auto completed = static_cast<std::ptrdiff_t>(last_field_) - 1;
    if (t == completed) {
      if (msg_owner_ != t) msg_before_ = rule_before_;
      msg_owner_ = t;
    } else {
      msg_owner_ = -1;
    }
    return;
  }
  if (msg_owner_ >= 0 && t != msg_owner_) {
    msg_owner_ = -1;
    show_message(msg_before_);
  }
}

void Form::set_text(FieldId id, std::string_view text) {
  Field& f = at(id);
  if (f.kind != Kind::Display || f.bind) throw std::logic_error("set_text needs a display field without a variable");
  f.buf = std::string(text);
  draw(static_cast<std::size_t>(id - 1), false);
}

void Form::set_help_lines(std::string_view line1, std::string_view line2) {
  if (help_lines_.first == 0) return;
  set_text(help_lines_.first, line1);
  set_text(help_lines_.second, line2);
}

std::string Form::screen_text(FieldId id) const {
  const Field& f = at(id);
  if (f.kind == Kind::Choice) return f.captions[f.sel];
  if (f.kind == Kind::Pause) return f.captions[0];
  return f.buf;
}

// ---- moving ----

std::size_t Form::next_enterable(std::size_t from) const {
  // Looks at each field once, starting at `from` and wrapping past the end, so the last field
  // leads on to the first. A form with nothing to enter throws instead of looping.
  for (std::size_t n = 0; n < fields_.size(); ++n) {
    std::size_t i = (from + n) % fields_.size();
    if (enterable(fields_[i])) return i;
  }
  throw std::logic_error("form has no field to enter");
}

std::size_t Form::forward_from(std::size_t i) const { return next_enterable(i + 1); }

std::size_t Form::back_from(std::size_t i) const {
  // Unlike forward_from() this does not wrap: on the first enterable field it stays where it is.
  for (std::size_t j = i; j-- > 0;)
    if (enterable(fields_[j])) return j;
  return i;
}

void Form::select(FieldId id) {
  at(id);
  auto i = static_cast<std::size_t>(id - 1);
  if (pass_) {
    // During a pass, a field beyond the last completed one only moves the pass ahead to it. With
    // completed_ at 2, select(5) goes on with index 4, while select(3) names index 2, ends the
    // pass and makes the next accept() wait there.
    if (static_cast<std::ptrdiff_t>(i) > completed_) {
      pass_next_ = i;
      return;
    }
    pass_ = false;
  }
  next_ = i;
}

// Starts a pass: each following accept() completes one field from its present contents without
// waiting for a key, until a field refuses, select() goes back or the fields run out.
void Form::select_all() {
  pass_ = true;
  pass_next_ = 0;
  completed_ = -1;
}

// ---- accepting ----

Form::Result Form::finish(std::size_t i, int k, std::size_t next) {
  // A field completed with a value: its refusal is over (its rule may refuse again).
  if (msg_owner_ == static_cast<std::ptrdiff_t>(i) && !is_returning(k) && k != key::kEsc) {
    msg_owner_ = -1;
    show_message(msg_before_);
  }
  draw(i, false);
  con_.screen().show_cursor(false);
  next_ = next;
  last_field_ = static_cast<FieldId>(i + 1);
  last_key_ = k;
  return Result{last_field_, k};
}

Form::Result Form::escape(std::size_t i) {
  // Without a hidden field Esc is reported on the current field, which is entered again next. With
  // one, the result names the hidden field and the next accept() starts after it. finish() then
  // redraws only the hidden field, so the field being left is drawn inactive here.
  if (hidden_ < 0) return finish(i, key::kEsc, i);
  draw(i, false);
  auto h = static_cast<std::size_t>(hidden_);
  return finish(h, key::kEsc, forward_from(h));
}

bool Form::commit(Field& f, std::string_view text) {
  if (!f.bind->assign(f.pic, text, con_.reference_year())) return false;
  // Read back through the picture, so the field shows the value in its formatted form and not as
  // typed. On refusal both the buffer and the variable stay as they were.
  f.buf = f.bind->text(f.pic);
  return true;
}

bool Form::complete_silently(Field& f) {
  switch (f.kind) {
    case Kind::Entry:
    case Kind::Memo: return commit(f, f.buf);
    case Kind::Choice: return f.bind->assign(f.pic, code_of(f, f.sel), con_.reference_year());
    default: return true;
  }
}

Form::Result Form::accept() {
  if (fields_.empty()) throw std::logic_error("accept on a form without fields");
  // When the form takes F1 itself the name is emptied, so that get_key() hands the key over
  // instead of showing help. A form without its own help keeps the name already in force.
  HelpScope scope(con_, is_returning(key::kHelp) ? std::string() : help_.empty() ? con_.help_name() : help_);

  accepted_ = true;
  if (pass_) {
    std::size_t i = pass_next_;
    while (i < fields_.size() && !enterable(fields_[i])) ++i;
    // The pass has run past the last field: normal waiting begins at the first field that can be
    // entered.
    if (i >= fields_.size()) {
      pass_ = false;
      next_ = next_enterable(0);
    } else if (!complete_silently(fields_[i])) {
      // A refusal ends the pass and falls through to the wait below, on this same field.
      // settle_message() comes first so that it deals with the older message; the call below then
      // finds this field as the owner and leaves the refusal standing.
      pass_ = false;
      next_ = i;
      settle_message(i);
      refuse(i, fields_[i].bind->refusal(fields_[i].pic, fields_[i].buf));
    } else {
      settle_message(i);
      completed_ = static_cast<std::ptrdiff_t>(i);
      pass_next_ = i + 1;
      return finish(i, key::kNone, forward_from(i));
    }
  }

  std::size_t i = next_enterable(std::min(next_, fields_.size() - 1));
  settle_message(i);
  switch (fields_[i].kind) {
    case Kind::Hidden: return finish(i, key::kNone, forward_from(i));
    case Kind::Entry: return wait_entry(i);
    case Kind::Choice: return wait_choice(i);
    case Kind::Pause: return wait_pause(i);
    case Kind::Memo: return wait_memo(i);
    case Kind::Display: break;
  }
  throw std::logic_error("display field entered");
}

Form::Result Form::wait_entry(std::size_t i) {
  Field& f = fields_[i];
  LineEditor ed(f.cap, f.opt.upper);
  // Numbers and dates come padded to their picture's width; the padding is trimmed so that it does
  // not take up room in the editor.
  ed.begin(std::string(f.bind->is_text() ? clip_view(f.buf) : trim(f.buf)));
  for (;;) {
    draw_entry(f, true, &ed);
    int k = con_.get_key();
    if (is_returning(k)) {
      // The typed text is kept in the buffer but not assigned, so the next accept() on this field
      // goes on with it while the variable still has its old value.
      f.buf = ed.text();
      return finish(i, k, i);
    }
    if (k == key::kEsc) {
      f.buf = ed.text();
      return escape(i);
    }
    if (forward_key(k) || backward_key(k)) {
      if (commit(f, ed.text())) return finish(i, k, backward_key(k) ? back_from(i) : forward_from(i));
      refuse(i, f.bind->refusal(f.pic, ed.text()));
      ed.again();  // kept for editing; typing replaces it
      continue;
    }
    LineEditor::Result r = ed.key(k);
    if (r == LineEditor::Result::Ignored || r == LineEditor::Result::Refused) {
      con_.alert();  // a key that means nothing here, or past the width, is refused, not swallowed
    } else if (r == LineEditor::Result::Filled && f.opt.auto_next) {
      // Filling the last column completes the field like a forward key, but reports kNone because
      // no such key was pressed. The same check applies, and a refused text stays in the editor.
      if (commit(f, ed.text())) return finish(i, key::kNone, forward_from(i));
      refuse(i, f.bind->refusal(f.pic, ed.text()));
      ed.again();
    }
  }
}

Form::Result Form::wait_choice(std::size_t i) {
  Field& f = fields_[i];
  const std::size_t n = f.captions.size();
  for (;;) {
    draw(i, true);
    int k = con_.get_key();
    if (is_returning(k)) return finish(i, k, i);
    if (k == key::kEsc) return escape(i);
    if (forward_key(k) || backward_key(k)) {
      // Moving through the captions changes only the selection; the variable is written here, on
      // leaving. Esc and the returning keys above leave it alone.
      f.bind->assign(f.pic, code_of(f, f.sel), con_.reference_year());
      return finish(i, k, backward_key(k) ? back_from(i) : forward_from(i));
    }
    if (k == key::kLeft) {
      // Adding n - 1 steps back without going below zero in the unsigned index: with three
      // captions, 0 becomes (0 + 2) % 3 = 2.
      f.sel = (f.sel + n - 1) % n;
    } else if (k == key::kRight || k == ' ') {
      f.sel = (f.sel + 1) % n;
    } else {
      bool chosen = false;
      // Letters are matched against the captions, not the codes, and from the first caption each
      // time, so of two captions with the same initial the earlier one is chosen.
      for (std::size_t c = 0; key::is_printable(k) && c < n && !chosen; ++c)
        if (!f.captions[c].empty() && fold(static_cast<unsigned char>(f.captions[c][0])) == fold(k)) {
          f.sel = c;
          chosen = true;
        }
      if (!chosen) con_.alert();
    }
  }
}

Form::Result Form::wait_pause(std::size_t i) {
  draw(i, true);
  int k = con_.get_key();
  if (is_returning(k)) return finish(i, k, i);
  if (k == key::kEsc) return escape(i);
  // Whatever other key comes completes the pause; only the backward keys lead back.
  return finish(i, k, backward_key(k) ? back_from(i) : forward_from(i));
}

Form::Result Form::wait_memo(std::size_t i) {
  Field& f = fields_[i];
  MemoEditor ed(static_cast<std::size_t>(f.lines), static_cast<std::size_t>(f.width));
  ed.load(f.buf);
  for (;;) {
    // Copied from the editor before each key is read, so drawing, leaving and storing all use the
    // text as the last key left it.
    f.buf = ed.stored();
    draw(i, true);
    const int c = std::min(static_cast<int>(ed.col()), f.width - 1);  // after a full line: on its last character
    win_.cursor(f.row + static_cast<int>(ed.row()), f.col + c, true);
    int k = con_.get_key();
    if (is_returning(k)) return finish(i, k, i);
    if (k == key::kEsc) return escape(i);
    if (k == key::kTab || k == key::kShiftTab) {
      commit(f, f.buf);
      return finish(i, k, k == key::kShiftTab ? back_from(i) : forward_from(i));
    }
    // Enter and the arrows belong to the editor here, unlike in other fields. The memo is left by
    // them only when the editor reports LeftUp or LeftDown; Tab and Shift-Tab leave from anywhere.
    switch (ed.key(k)) {
      case MemoEditor::Result::LeftUp: commit(f, f.buf); return finish(i, k, back_from(i));
      case MemoEditor::Result::LeftDown: commit(f, f.buf); return finish(i, k, forward_from(i));
      case MemoEditor::Result::Ignored:
      case MemoEditor::Result::Refused: con_.alert(); break;
      case MemoEditor::Result::Handled: break;
    }
  }
}

}  // namespace svc
