#pragma once
// The user guide file USERGIDE.DOC of the program directory. The report
// program reads it in records of 80 bytes, line ends included, and starts a
// new page at every record holding a form feed.

#include <string>
#include <string_view>

namespace vrlinit {

inline constexpr std::size_t kGuideRecord = 80;

// The guide file for a source text: each line becomes one record of 78
// characters (padded with blanks, cut when longer) and CR LF; a line that
// holds a form feed becomes a page-break record.
std::string user_guide_doc(std::string_view text);

}  // namespace vrlinit
