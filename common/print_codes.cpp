/*
 * Turns token pairs in report bytes into the control sequences of one printer. sequences_of builds
 * the whole table through GETCTLSTR, and a TokenTranslator then looks up each code in it. One flag
 * lives on between calls of feed, so pieces must come in stream order, with a reset before an
 * unrelated stream.
 */
#include "common/print_codes.h"

#include <cstring>

namespace common {

int sequence_for_code(int n) {
  if (n < 1 || n > 35) return 0;
  switch (n) {
    case 19: return 21;
    case 20: return 22;
    case 21: return 23;
    case 22: return 19;
    case 23: return 20;
    default: return n;
  }
}

std::string GETCTLSTR(const data::PriRec& printer, int n) {
  int rec = sequence_for_code(n);
  if (rec == 0) return {};
  std::string s(printer.sequence(rec));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

Sequences sequences_of(const data::PriRec& printer) {
  Sequences s;
  for (int n = 1; n <= 35; ++n) s[static_cast<std::size_t>(n)] = GETCTLSTR(printer, n);
  return s;
}

void TokenTranslator::feed(std::string_view in, std::string& out) {
  std::size_t i = 0;
  if (pending_ && !in.empty()) {
    auto n = static_cast<unsigned char>(in[0]);
    if (seqs_ && n >= 1 && n <= 35) out += (*seqs_)[n];
    pending_ = false;
    i = 1;
  }
  while (i < in.size()) {
    const void* hit = std::memchr(in.data() + i, kTokenByte, in.size() - i);
    if (hit == nullptr) {
      out.append(in.data() + i, in.size() - i);
      return;
    }
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - in.data());
    out.append(in.data() + i, at - i);
    // The token's code byte is not here yet. If the next piece starts with 19, its first byte
    // writes record sequence 21 and is consumed.
    if (at + 1 >= in.size()) {
      pending_ = true;
      return;
    }
    auto n = static_cast<unsigned char>(in[at + 1]);
    if (seqs_ && n >= 1 && n <= 35) out += (*seqs_)[n];
    // Both bytes are consumed even when the code is out of range. A code byte that is itself 7
    // names sequence 7 and starts no new token.
    i = at + 2;
  }
}

}  // namespace common
