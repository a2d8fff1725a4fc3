#pragma once
// Declaring a record file: its fields in order and its keys.
//
// A record is a plain struct whose members are the file's fields. It lists
// them once, in file order, in a member template
//
//     template <class V> void fields(V& v) {
//       v("EMP", EMP);
//       v("EMPNAME", EMPNAME);            // a group: its own fields() follow
//       v("DATE", DATE, FieldType::Date); // int32 members default to Long
//       ...
//     }
//
// and a static `decl()` naming the file and its keys. Every piece of the
// record layer (columns, binding, reading, clearing, comparing) is driven by
// that one list, so a field is never described twice.

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "services/core/text.h"

namespace svc {

enum class FieldType : std::uint8_t { Text, Byte, Short, Long, StdDate, StdTime, Decimal, Memo, Password };

// A signed packed decimal with 7 integer and 4 fraction digits, kept as a
// whole number of ten-thousandths so that money adds up exactly.
struct Decimal {
  static constexpr int kScale = 4;
  std::int64_t raw = 0;
  static Decimal from_cents(std::int64_t cents) { return Decimal{cents * 100}; }
  std::int64_t cents() const { return (raw >= 0 ? raw + 50 : raw - 50) / 100; }
  friend bool operator==(Decimal, Decimal) = default;
  friend auto operator<=>(Decimal, Decimal) = default;
};

// Free text kept with the record (a message body). Same behaviour as Text.
template <std::size_t N>
struct Memo : Text<N> {
  using Text<N>::Text;
  using Text<N>::operator=;
};

// The stored password verifier of an employee: a salted one-way hash, never
// the password itself. Wide enough for an Argon2id encoded string.
struct Verifier : Text<128> {
  using Text<128>::Text;
  using Text<128>::operator=;
};

enum class KeyKind : std::uint8_t {
  Maintained,  // kept up to date on every add, change and delete
  Index,       // an ordering built on demand before a read through it
};

struct KeyDecl {
  std::string_view name;  // "EMP_KEY"
  KeyKind kind = KeyKind::Maintained;
  bool unique = false;
  // Field or group names in order; a group stands for its members.
  std::vector<std::string_view> components;
  // Fields the index carries after the record position, so that a search
  // that needs only them never reads the record (RecFile::last_entry).
  std::vector<std::string_view> covers{};
  // A key added after sites had files: made by the first open that misses
  // it, instead of asking for the file's keys to be built.
  bool made_on_open = false;
};

struct FileDecl {
  std::string_view base;    // "VTIME": the file is BASE.DAT
  std::string_view prefix;  // "VTI"
  std::vector<KeyDecl> keys;
  // Records are only ever added: the engine refuses every change and delete
  // (a journal). Only trim_through() takes old records away.
  bool append_only = false;
  // A chained file: the two Text<64> fields named here link each record to
  // the one before it (RecFile::add_chained). Empty: not chained.
  std::string_view chain_prev{};
  std::string_view chain_hash{};
};

// Key numbers are positions in FileDecl::keys; records name them as
// constants (VtiRec::EMP_KEY) so calls read like `vti.set(VtiRec::EMP_KEY)`.
using KeyId = int;
// The record position: stable for the life of the record, never reused for
// another record while the file lives.
using RecPos = std::int64_t;

// ---- visiting helpers shared by the record layer ----

template <class T>
concept FieldGroup = requires(T& t) { t.group_tag(); };

template <class T>
struct is_memo : std::false_type {};
template <std::size_t N>
struct is_memo<Memo<N>> : std::true_type {};

template <class T>
constexpr FieldType default_type() {
  if constexpr (std::is_same_v<T, std::uint8_t>) return FieldType::Byte;
  else if constexpr (std::is_same_v<T, std::int16_t>) return FieldType::Short;
  else if constexpr (std::is_same_v<T, std::int32_t>) return FieldType::Long;
  else if constexpr (std::is_same_v<T, Decimal>) return FieldType::Decimal;
  else if constexpr (std::is_same_v<T, Verifier>) return FieldType::Password;
  else if constexpr (is_memo<T>::value) return FieldType::Memo;
  else return FieldType::Text;
}

}  // namespace svc
