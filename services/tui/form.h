#pragma once
// Forms: a window, its fields in screen order, and the accept loop that
// every procedure of the system is written with:
//
//     Form f(con, 5, 10, 12, 60, {.title = " Punch Clock "});
//     auto fFirst = f.hidden();
//     auto fDate = f.entry(3, 20, rec.DATE, pic::date());
//     auto fSave = f.pause(10, 14, " Press ENTER to Save & Continue ");
//     f.returns({key::kAccept, key::kReject});
//     for (;;) {
//       auto [field, key] = f.accept();
//       if (key == key::kReject) return;
//       if (key == key::kAccept) { f.update(); f.select_all(); continue; }
//       if (field == fFirst) { if (key == key::kEsc) return; }
//       else if (field == fDate) { ... }
//       else if (field == fSave) { ...save...; return; }
//     }
//
// Fields are numbered 1, 2, ... in the order they are added, which is their
// screen order. Kinds:
//   hidden   the invisible first field: completes at once with key 0 when
//            the accept reaches it. Esc pressed anywhere in a form that has
//            one (and has not declared Esc as a returning key) moves to it
//            and completes it with key 256, so "Esc on the first field
//            leaves" holds on every form.
//   entry    a variable shown and typed through a picture (binding.h).
//   choice   fixed captions shown as buttons; the value is the first letter
//            of the chosen caption. Left/Right/Space move, typing a
//            caption's first letter chooses it.
//   pause    a button that waits for any key and returns it.
//   display  shown, never entered (captions that change, the message line,
//            the two help lines).
//
// accept() waits on the selected field and returns when it is completed:
//   - completion keys Enter, Tab, Down (on to the next field) and Up,
//     Shift+Tab (back to the previous one) copy the field's text into its
//     variable through its picture; text that does not fit (a bad date)
//     sounds the alert, says why on the message line ("INVALID DATE - USE
//     MM/DD/YY") and keeps the cursor in the field; a key typed past the
//     field's width sounds the alert and is refused;
//   - a returning key declared with returns() returns at once with the
//     field and the key, without copying the field; the next accept starts
//     on the same field;
//   - an entry with auto_next completes by itself (key 0) when it is full.
// The next accept starts on the field after (or before) the completed one,
// unless the completion rule select()s another.
//
// select_all() makes the following accepts complete every field in screen
// order from the first, one by one, with key 0 and without waiting. A rule
// that select()s the field just completed, or an earlier one, stops the
// pass there: the next accept waits on that field, the fields after it are
// not completed. A rule that select()s a later field makes the pass go on
// from that field (the fields between are skipped, by the pass as by the
// cursor). A field whose text does not fit its picture stops the pass too.
//
// Messages that refuse a field. A message shown by a completion rule that
// keeps the cursor on its field ("ENDING DATE MUST BE ...", then select()),
// like the form's own refusal of a value, belongs to that field: once the
// cursor leaves the field the message line shows again what it showed
// before. Any other message stands until the program changes it.
//
// F1 shows the form's help (help()) unless F1 is a returning key.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/core/picture.h"
#include "services/core/text.h"
#include "services/tui/binding.h"
#include "services/tui/console.h"
#include "services/tui/line_editor.h"
#include "services/tui/window.h"

namespace svc {

// The colour of key names in the legends of tables and forms ("ESC", "F9").
inline constexpr Attr kKeyAttr = make_attr(color::kYellow, color::kBlue);

struct FormStyle {
  Frame frame = Frame::Single;
  const char* title = nullptr;  // code page 437, centred in the top frame (copied when the window opens)
  Attr normal = kWindowAttr;                                  // window, captions, display fields
  Attr field = make_attr(color::kBlack, color::kLightGray);   // entry fields and chosen buttons
  Attr active = make_attr(color::kWhite, color::kCyan);       // the field being entered
};

struct EntryOptions {
  bool upper = false;      // letters typed become upper case
  bool password = false;   // shown as one "*" per character
  bool auto_next = false;  // completes by itself (key 0) when full
  int width = 0;           // columns shown when fewer than the value holds: it scrolls
};

class Form {
 public:
  using FieldId = int;
  struct Result {
    FieldId field;
    int key;
  };

  Form(Console& con, int top, int left, int rows, int cols, FormStyle style = {});
  ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Console& console() { return con_; }
  Window& window() { return win_; }
  const FormStyle& style() const { return style_; }

  // ---- building ----
  // Fixed text (captions), window-relative.
  void text(int row, int col, std::string_view cp437) { win_.put(row, col, cp437, style_.normal); }
  void text(int row, int col, std::string_view cp437, Attr a) { win_.put(row, col, cp437, a); }
  // A legend entry: the key's name in the key colour, one blank, its word.
  void legend(int row, int col, std::string_view key_name, std::string_view word) {
    win_.put(row, col, key_name, kKeyAttr);
    win_.put(row, col + static_cast<int>(key_name.size()) + 1, word, style_.normal);
  }
  // "Use" and the arrows' legend "to Scan", the first entry of a table's legend.
  void scan_legend(int row, int col) {
    text(row, col, "Use");
    legend(row, col + 4, "\x18\x19", "to Scan");
  }
  // A legend on the frame line: each key as " KEY " in the key colour, then
  // its word and one blank, side by side.
  void frame_legend(int row, int col, std::initializer_list<std::pair<std::string_view, std::string_view>> keys) {
    for (const auto& [key_name, word] : keys) {
      const std::string shown = " " + std::string(key_name) + " ";
      win_.put(row, col, shown, kKeyAttr);
      col += static_cast<int>(shown.size());
      win_.put(row, col, std::string(word) + " ", style_.normal);
      col += static_cast<int>(word.size()) + 1;
    }
  }

  FieldId hidden();
  template <Bindable V>
  FieldId entry(int row, int col, V& var, const Picture& pic, EntryOptions opt = {}) {
    return add_entry(row, col, make_binding(var), pic, opt, false);
  }
  template <std::size_t N>
  FieldId entry(int row, int col, Text<N>& var, EntryOptions opt = {}) {
    return entry(row, col, var, pic::text(static_cast<int>(N)), opt);
  }
  // A multi-line text field of `lines` lines of `cols` columns (a message's
  // memo), edited with word wrap (memo_editor.h). Enter and Down on its last
  // line, Up on its first, Tab and Shift+Tab leave it.
  template <std::size_t N>
  FieldId memo(int row, int col, int lines, int cols, Text<N>& var) {
    return add_memo(row, col, lines, cols, make_binding(var));
  }
  template <Bindable V>
  FieldId choice(int row, int col, V& var, std::vector<std::string> captions) {
    return add_choice(row, col, make_binding(var), std::move(captions));
  }
  // A choice whose captions do not differ in their first letter ("10 CPI",
  // "12 CPI", "17 CPI"): `codes` holds the value of each caption, one
  // character apiece.
  template <Bindable V>
  FieldId choice(int row, int col, V& var, std::vector<std::string> captions, std::string codes) {
    FieldId id = add_choice(row, col, make_binding(var), std::move(captions));
    set_codes(id, std::move(codes));
    return id;
  }
  FieldId pause(int row, int col, std::string caption);
  template <Bindable V>
  FieldId display(int row, int col, V& var, const Picture& pic) {
    return add_entry(row, col, make_binding(var), pic, EntryOptions{}, true);
  }
  // A display field whose text the program sets with set_text().
  FieldId display(int row, int col, int width);
  // The message line: a display field that message() centres text into.
  FieldId message_field(int row, int col, int width);
  // The two help lines of an information window (72 columns each).
  std::pair<FieldId, FieldId> help_lines(int row, int col, int width = 72);

  // Keys that make accept() return at once.
  void returns(std::initializer_list<int> keys);
  bool is_returning(int k) const;
  void help(std::string name) { help_ = std::move(name); }
  const std::string& help_name() const { return help_; }

  // ---- running ----
  Result accept();
  FieldId field() const { return last_field_; }
  int key() const { return last_key_; }

  // Variables to screen: every field, or one.
  void display();
  void display(FieldId f);
  // Screen to variables: every field, or one. False when a field's text
  // does not fit its picture (that variable keeps its value).
  bool update();
  bool update(FieldId f);
  void select(FieldId f);
  void select_all();
  // The accept key's convention: when `k` is one of `keys` (the accept key,
  // and F9 where it saves), what the screen shows goes into the variables
  // and the following accepts complete every field in order. True then.
  bool accepts_all(int k, std::initializer_list<int> keys) {
    for (int one : keys) {
      if (k != one) continue;
      update();
      select_all();
      return true;
    }
    return false;
  }
  bool passing() const { return pass_; }

  void message(std::string_view text);
  // What the message line shows (as set, not centred).
  const std::string& message_text() const { return msg_text_; }
  void set_text(FieldId f, std::string_view text);
  void set_help_lines(std::string_view line1, std::string_view line2);
  // What the field shows now (code page 437, unpadded for text).
  std::string screen_text(FieldId f) const;
  std::size_t count() const { return fields_.size(); }

 private:
  enum class Kind : std::uint8_t { Hidden, Entry, Choice, Pause, Display, Memo };
  struct Field {
    Kind kind = Kind::Display;
    int row = 0;
    int col = 0;
    int width = 0;
    std::size_t cap = 0;
    Picture pic;
    EntryOptions opt;
    std::unique_ptr<Binding> bind;
    std::string buf;  // the screen value
    std::vector<std::string> captions;
    std::string codes;  // choice: a value per caption; empty: first letters
    std::size_t sel = 0;
    int lines = 1;  // Memo
  };

  FieldId add(Field f);
  FieldId add_entry(int row, int col, std::unique_ptr<Binding> b, const Picture& pic, EntryOptions opt, bool display_only);
  FieldId add_memo(int row, int col, int lines, int cols, std::unique_ptr<Binding> b);
  FieldId add_choice(int row, int col, std::unique_ptr<Binding> b, std::vector<std::string> captions);
  void set_codes(FieldId id, std::string codes);
  static std::string code_of(const Field& f, std::size_t i);
  Field& at(FieldId f);
  const Field& at(FieldId f) const;

  static bool enterable(const Field& f) { return f.kind != Kind::Display; }
  std::size_t next_enterable(std::size_t from) const;  // at or after, wrapping
  std::size_t forward_from(std::size_t i) const;       // the one after i, wrapping
  std::size_t back_from(std::size_t i) const;          // the one before i, or i
  std::size_t choice_of(const Field& f) const;

  void draw(std::size_t i, bool active);
  void draw_entry(Field& f, bool active, LineEditor* ed);
  bool commit(Field& f, std::string_view text);
  bool complete_silently(Field& f);
  Result finish(std::size_t i, int k, std::size_t next);
  Result escape(std::size_t i);

  void show_message(std::string_view text);
  void refuse(std::size_t i, std::string text);
  void settle_message(std::size_t target);

  Result wait_entry(std::size_t i);
  Result wait_choice(std::size_t i);
  Result wait_pause(std::size_t i);
  Result wait_memo(std::size_t i);

  Console& con_;
  FormStyle style_;
  Window win_;
  std::vector<Field> fields_;
  std::vector<int> returning_;
  std::string help_;
  std::ptrdiff_t hidden_ = -1;
  std::ptrdiff_t message_ = -1;
  std::pair<FieldId, FieldId> help_lines_{0, 0};

  // The message line: its text, the field a refusal belongs to (-1 none)
  // and what it showed before; whether a rule set it since the last accept.
  std::string msg_text_;
  std::ptrdiff_t msg_owner_ = -1;
  std::string msg_before_;
  bool rule_msg_ = false;
  std::string rule_before_;
  bool accepted_ = false;

  std::size_t next_ = 0;
  bool pass_ = false;
  std::size_t pass_next_ = 0;
  std::ptrdiff_t completed_ = -1;
  FieldId last_field_ = 0;
  int last_key_ = 0;
};

}  // namespace svc
