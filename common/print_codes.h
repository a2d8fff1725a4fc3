#pragma once
// Printer codes in a report file: the token byte 7 followed by a code byte
// n names control sequence n of the chosen printer (GETCTLSTR). Delivery
// replaces every token by its sequence; all other bytes pass unchanged.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/records.h"

namespace common {

inline constexpr char kTokenByte = '\x07';

// The record's sequence number behind code n: codes 19 to 21 are the
// record's sequences 21 to 23 and codes 22, 23 its sequences 19, 20; every
// other code is its own number. 0 for n outside 1 to 35.
int sequence_for_code(int n);

// Control sequence n of a printer record, blanks at its end removed; empty
// for n outside 1 to 35.
std::string GETCTLSTR(const data::PriRec& printer, int n);

// The 35 sequences of a printer (index 0 unused), for translating.
using Sequences = std::array<std::string, 36>;
Sequences sequences_of(const data::PriRec& printer);

// Replaces tokens in a stream given in pieces of any size: a token byte at
// the end of one piece takes the first byte of the next as its code byte.
class TokenTranslator {
 public:
  explicit TokenTranslator(const Sequences* seqs) : seqs_(seqs) {}
  // Appends the translation of `in` to `out`.
  void feed(std::string_view in, std::string& out);
  void reset() { pending_ = false; }
  bool pending() const { return pending_; }

 private:
  const Sequences* seqs_;  // null: every token writes nothing
  bool pending_ = false;
};

}  // namespace common
