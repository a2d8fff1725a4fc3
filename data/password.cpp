/*
 * Turns passwords into Argon2id verifier strings and checks entries against them. Both ways go
 * through normalized(), so a change there would stop stored verifiers from matching. The string
 * carries its own salt and cost, so check_password needs no cost setting.
 */
#include "data/password.h"

#include <sodium.h>

#include <cctype>
#include <stdexcept>

namespace data {
namespace {

bool g_minimum_cost = false;

// Only the first ten characters count, and case does not: "Secret" and "SECRET" give the same
// text.
std::string normalized(std::string_view p) {
  std::string s(svc::clip_view(p.substr(0, 10)));
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void init() {
  static const bool ok = sodium_init() >= 0;
  if (!ok) throw std::runtime_error("password hashing is not available");
}

}  // namespace

void use_minimum_cost_for_tests() { g_minimum_cost = true; }

svc::Verifier make_verifier(std::string_view password) {
  init();
  std::string p = normalized(password);
  char out[crypto_pwhash_STRBYTES];
  unsigned long long ops = g_minimum_cost ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  std::size_t mem = g_minimum_cost ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  if (crypto_pwhash_str_alg(out, p.data(), p.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("out of memory while hashing a password");
  sodium_memzero(p.data(), p.size());
  return svc::Verifier(std::string_view(out));
}

bool check_password(const svc::Verifier& stored, std::string_view entry) {
  init();
  std::string p = normalized(entry);
  // A blank verifier stands for no password, so only an entry that normalizes to nothing passes.
  if (stored.blank()) return p.empty();
  std::string v(stored.clipped());
  bool ok = crypto_pwhash_str_verify(v.c_str(), p.data(), p.size()) == 0;
  sodium_memzero(p.data(), p.size());
  return ok;
}

}  // namespace data
