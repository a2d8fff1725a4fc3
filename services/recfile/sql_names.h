#pragma once
// Pieces of statement text both engines share. Identifiers come only from
// file declarations, never from data; they are still quoted.

#include <string>
#include <string_view>

#include "services/recfile/decl.h"

namespace svc::detail {

// An identifier in double quotes, any quote inside doubled.
inline std::string quote(std::string_view id) {
  std::string r = "\"";
  for (char c : id) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + '"';
}

inline bool is_text(FieldType t) {
  return t == FieldType::Text || t == FieldType::Memo || t == FieldType::Password;
}

}  // namespace svc::detail
