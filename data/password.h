#pragma once
// Password verifiers. A password is 1 to 10 characters and letter case does
// not matter: the verifier is an Argon2id salted hash of the upper-cased
// password, so the stored field never holds the password or anything it can
// be read back from. No screen or log ever shows a verifier.

#include <string>
#include <string_view>

#include "services/recfile/decl.h"

namespace data {

// The verifier to store for a password (trailing blanks are not part of it).
// Throws std::runtime_error when the machine cannot spare the memory.
svc::Verifier make_verifier(std::string_view password);

// Whether an entered password matches a stored verifier. A blank verifier
// means no password has been set: only an empty entry matches it.
bool check_password(const svc::Verifier& stored, std::string_view entry);

// The passwords of this run are hashed at the minimum cost. Only test
// programs call this; the product always hashes at the interactive cost.
void use_minimum_cost_for_tests();

}  // namespace data
