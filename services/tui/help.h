#pragma once
// Help files: plain text in the program directory, in sections
//
//     [TC_UPD]
//     lines of text ...
//     ; a line starting with ';' is a comment
//
// A section runs to the next "[NAME]" line. Names match without regard to
// case or surrounding blanks. The file is UTF-8 (plain ASCII is fine);
// lines become code page 437 for the screen, tabs every 8 columns, and the
// blank lines at the end of a section are dropped.
//
// The console shows a section when F1 is pressed under a help name
// (Console::show_help): a framed window that scrolls with Up, Down, PgUp,
// PgDn, Home and End when the text is longer, closed with Esc or Enter;
// "No help is available for this screen." when the file or the section is
// missing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

inline constexpr std::string_view kNoHelpText = "No help is available for this screen.";

// The lines of section `name` of a help file's text; nullopt when absent.
std::optional<std::vector<std::string>> help_section(std::string_view file_text, std::string_view name);
// The same, read from a file; nullopt when the file cannot be read too.
std::optional<std::vector<std::string>> load_help(const std::string& path, std::string_view name);

}  // namespace svc
