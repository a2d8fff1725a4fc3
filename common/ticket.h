#pragma once
// One-time sign-on tickets for the programs that vrl starts.
//
// A child program started from vrl must not take "/U=" and "/A=" on trust:
// anybody could type them. vrl issues a ticket for the signed-on user just
// before it starts the child and hands the child the ticket's token (in the
// environment variable named below, which other users cannot read); the
// child redeems it. A ticket is good once, for one user id and level, for a
// short time. A child started by hand has no valid ticket and asks for the
// password instead.
//
// Tickets are files in a private directory (mode 0700) under the program
// directory, named by 32 random hexadecimal digits; a token that is not
// exactly that shape is refused before it comes near a path.

#include <string>
#include <string_view>

namespace common {

inline constexpr const char* kTicketVariable = "VRL_TICKET";
inline constexpr int kTicketSeconds = 120;

// Issues a ticket; returns its token, or "" when it could not be stored.
std::string issue_ticket(const std::string& program_dir, std::string_view user_id, int level);

// True when `token` names an unexpired ticket for exactly this user id and
// level. The ticket is used up whether or not it matched.
bool redeem_ticket(const std::string& program_dir, std::string_view token, std::string_view user_id, int level);

}  // namespace common
