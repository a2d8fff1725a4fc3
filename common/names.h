#pragma once
// The forms an employee's name is shown and stored in, from the name group
// of a record (each part clipped).

#include <string>

#include "data/records.h"

namespace common {

// "Last, First": the sender and addressee of a message, list rows.
std::string last_first(const data::NameGroup& n);

// "First Last": titles and messages that speak of the employee.
std::string first_last(const data::NameGroup& n);

// "Last, First Mid": headings and the name lists; no blank is left after
// the first name when there is no middle name.
std::string full_name(const data::NameGroup& n);

}  // namespace common
