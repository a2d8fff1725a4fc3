// The help files and the user guide that vrlinit carries.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "services/tui/help.h"
#include "tools/vrlinit/embedded.h"
#include "tools/vrlinit/guide.h"

namespace {

// Returns views into the text without copying, so the text must outlive them. A final newline adds
// no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", "" and "b". A carriage
// return stays at the end of its line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    lines.push_back(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
  }
  return lines;
}

// The help names the screens of each program register.
const std::map<std::string, std::vector<std::string>> kScreens = {
    {"VRL.HLP",
     {"MAIN_MENU", "TIME_MENU", "EMP_MENU",  "UTIL_MENU", "SYS_MENU",  "PRT_MENU",  "SIGNON",   "UPDPSWD",
      "SHOUSER",   "UPDUSER",   "GET_PATH",  "RUN_OPTS",  "SET_OPTS",  "MAIN_OPTS", "PGE_DATES", "FILE_TBL",
      "FILE_UPD",  "TC_TBL",    "TC_UPD",    "ONDUTY",    "SDAY_TBL",  "SDAY_UPD",  "DO_LTS",   "SCH_TBL",
      "SPEED_UPD", "EMP_TBL",   "EME_TBL",   "EMP_UPD",   "EMP_UPD2",  "EMER_UPD",  "NAME_LST1", "CD_MENU",
      "CODE_TBL",  "ABS_UPD",   "DEPT_UPD",  "ACCT_UPD",  "MISC_UPD",  "CHG_CODE",  "LOOKUP",   "MESG_TB2",
      "MESG_UP2",  "MEMO_KEY",  "TODO_TBL",  "TODO_UPD",  "REMINDER",  "SMW_TBL",   "SMW_UPD",  "ECAL",
      "REPORT_LST", "RPT_TBL",  "RPT_UPD",   "PRT_SET",   "PRT_LST",   "BCSET",     "DO_RECS"}},
    {"VRLCARD.HLP",
     {"SIGNON", "MAIN_2", "TC_TBL", "TC_UPD", "BC_UPD", "ACCTUS_TBL", "SCH_TBL", "TO_DO_TBL", "TO_DO_UPD",
      "MESG_TBL", "MESG_UPD", "SYSMESS", "REMINDER", "UPDPSWD", "NAME_LST1", "DO_RECS", "GET_PATH"}},
    {"VRLPRINT.HLP",
     {"REPORT_LST", "ASK_ROUTE", "GET_FILENAME", "CHK_OPTS", "GET_CPY", "PRINTR_READY", "ASK_OK", "NO_DATA",
      "QBE_EMP1", "QBE_TM1", "QBE_TM2", "QBE_UTL2", "QBE_UTL3", "CD_MENU", "LOOKUP", "NAME_LST1", "INCLCAL",
      "SHOWFIL", "GET_JUMP", "GET_SEARCH", "BC_SETUP", "BC_TYPE", "BC_LIST", "BC_LPT", "GET_LBLS"}},
};

TEST(HelpFiles, EveryScreenHasItsSectionAndTheLinesFitTheHelpWindow) {
  for (const auto& [file, names] : kScreens) {
    SCOPED_TRACE(file);
    std::string_view text = vrlinit::embedded(file);
    ASSERT_FALSE(text.empty());
    std::set<std::string> sections;
    int n = 0;
    for (auto line : lines_of(text)) {
      ++n;
      // The size is in bytes, so a character outside ASCII takes up more than one of the 76.
      EXPECT_LE(line.size(), 76u) << "line " << n << ": " << line;
      EXPECT_EQ(line.find('\t'), std::string_view::npos) << "line " << n;
      if (!line.empty() && line.front() == '[') {
        // The whole heading line is compared, brackets included; insert reports false for one
        // already seen.
        EXPECT_TRUE(sections.insert(std::string(line)).second) << "section twice: " << line;
      }
    }
    // Checks one way only: a screen listed in kScreens must have a section, but a section for a
    // name not listed there passes unnoticed. A new screen has to be added to the list to be
    // checked.
    for (const auto& name : names) {
      auto section = svc::help_section(text, name);
      ASSERT_TRUE(section.has_value()) << "no section " << name;
      EXPECT_GE(section->size(), 2u) << name << " says too little";
    }
  }
}

TEST(UserGuide, IsMadeOfEightyByteRecordsWithPageBreaks) {
  // Three source lines give three records of 80 bytes: 78 of text, padded with blanks, and a CR
  // LF. The records start at 0, 80 and 160, which is where the offsets below come from.
  std::string doc = vrlinit::user_guide_doc("abc\r\n\f\n" + std::string(90, 'x') + "\n");
  ASSERT_EQ(doc.size(), 3 * vrlinit::kGuideRecord);
  // Blanks right after "abc" show that the source line's own carriage return was dropped before
  // padding.
  EXPECT_EQ(doc.substr(0, 5), "abc  ");
  EXPECT_EQ(doc.substr(78, 2), "\r\n");
  // A form feed on a line of its own takes a whole record.
  EXPECT_EQ(doc[80], '\f');
  EXPECT_EQ(doc.substr(160, 78), std::string(78, 'x'));  // cut to the record

  std::string guide = vrlinit::user_guide_doc(vrlinit::embedded("USERGIDE.TXT"));
  ASSERT_GT(guide.size(), 20 * vrlinit::kGuideRecord);
  ASSERT_EQ(guide.size() % vrlinit::kGuideRecord, 0u);
  // Starts at 1 because a form feed separates two pages; five pages need four records with one. A
  // record counts once, however many form feeds it holds.
  int pages = 1;
  for (std::size_t at = 0; at < guide.size(); at += vrlinit::kGuideRecord) {
    EXPECT_EQ(guide.substr(at + 78, 2), "\r\n") << "record at " << at;
    pages += guide.substr(at, 78).find('\f') != std::string::npos;
  }
  EXPECT_GE(pages, 5);
  // No source line was cut.
  for (auto line : lines_of(vrlinit::embedded("USERGIDE.TXT"))) EXPECT_LE(line.size(), 78u) << line;
}

}  // namespace
