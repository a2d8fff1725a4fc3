// The filter tests of the reports (ANL_QBE) and the list rule they share.
#include "common/qbe.h"

#include <cstdint>
#include <cstring>

#include "common/site.h"
#include "common/startup.h"
#include "data/records.h"

namespace common {

namespace {

// Returns a view into the same characters, without a copy; a string of blanks gives an empty view.
// Only the blank character is removed, not tabs.
std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A list test that fails: the list is set and the code is not one of its items.
template <std::size_t N, std::size_t M>
bool list_fails(const svc::Text<N>& list, const svc::Text<M>& code) {
  return !list_matches(list.view(), code.view());
}

// Both bounds belong to the range and a bound of 0 is open. A record whose own date is 0 fails a
// start date but passes an end date.
bool before_from(const QbeRec& q, svc::Date d) { return q.FROM_DATE > 0 && d < q.FROM_DATE; }
bool after_to(const QbeRec& q, svc::Date d) { return q.TO_DATE > 0 && d > q.TO_DATE; }
template <std::size_t N>
bool other_employee(const QbeRec& q, const svc::Text<N>& emp) {
  // A blank filter number accepts each employee.
  return !q.EMP.blank() && !(q.EMP == emp);
}

// Most lists of a filter are left blank, and each record read meets them.
bool all_blank(std::string_view s) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    // Eight characters are compared at once. memcpy reads them from any address without an
    // alignment demand, and byte order is no matter because the eight bytes are equal. A
    // 70-character text takes 8 such steps and leaves 6 characters for the loop below.
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (w != kBlanks) return false;
  }
  for (; i < s.size(); ++i)
    if (s[i] != ' ') return false;
  return true;
}

}  // namespace

bool list_matches(std::string_view list, std::string_view code) {
  if (all_blank(list)) return true;
  list = trim(list);
  if (list.empty()) return true;
  code = trim(code);
  // Without this a blank code would match the empty item in a list such as "10,,20".
  if (code.empty()) return false;
  for (;;) {
    // On the last item `comma` is npos and substr takes all the rest, so that item is still tested
    // before the answer is false. For "10, 20" and code 20, "10" fails, the view moves past the
    // comma and " 20" matches once trimmed.
    const auto comma = list.find(',');
    if (trim(list.substr(0, comma)) == code) return true;
    if (comma == std::string_view::npos) return false;
    list.remove_prefix(comma + 1);
  }
}

TimeCardFile TimeCardFile::active(const ProgramContext& ctx) {
  TimeCardFile t;
  const std::string base(data::VtiRec::decl().base);
  // Both settings must be usable: a path with an invalid file name also falls back to the data
  // directory.
  if (ctx.setup.TC_PATH.blank() || !valid_base_name(ctx.setup.TC_FILE.clipped())) {
    t.name = base;
    t.path = ctx.data_dir + base + ".DAT";
  } else {
    t.name = ctx.setup.TC_FILE.clipped();
    t.path = with_slash(ctx.setup.TC_PATH.clipped()) + t.name + ".DAT";
  }
  return t;
}

int ANL_QBE(const QbeRec& q, int kind, const data::EmpRec& e) {
  if (kind != 1) return kQbeTake;
  // The order of the tests decides the answer: another employee hired too early gives kQbeSkip,
  // not kQbeOtherEmployee. USE is not looked at here, so the caller asks in_use() first.
  if (before_from(q, e.HIRED)) return kQbeSkip;
  if (other_employee(q, e.EMP)) return kQbeOtherEmployee;
  if (list_fails(q.DEPT, e.DEPT)) return kQbeSkip;
  if (list_fails(q.TITLE, e.TITLE)) return kQbeSkip;
  if (list_fails(q.USER1, e.USER1)) return kQbeSkip;
  if (list_fails(q.USER2, e.USER2)) return kQbeSkip;
  // "NONE" is the form's word for no status filter, so it must not be compared with the record.
  if (!q.STATUS.blank() && !(q.STATUS == "NONE") && list_fails(q.STATUS, e.STATUS)) return kQbeSkip;
  return kQbeTake;
}

// Keep in step with ANL_QBE kind 1 above.
std::vector<std::string_view> qbe_emp_fields(const QbeRec& q) {
  std::vector<std::string_view> f;
  // Each condition below is the one under which the matching test in ANL_QBE can reject a record.
  // A test added there without its field here would work on a field the reader did not fetch.
  if (!q.in_use()) return f;
  if (q.FROM_DATE > 0) f.push_back("HIRED");
  if (!q.EMP.blank()) f.push_back("EMP");
  if (!all_blank(q.DEPT.view())) f.push_back("DEPT");
  if (!all_blank(q.TITLE.view())) f.push_back("TITLE");
  if (!all_blank(q.USER1.view())) f.push_back("USER1");
  if (!all_blank(q.USER2.view())) f.push_back("USER2");
  if (!q.STATUS.blank() && !(q.STATUS == "NONE")) f.push_back("STATUS");
  return f;
}

int ANL_QBE(const QbeRec& q, int kind, const data::TrxRec& t) {
  switch (kind) {
    case 5:
      // Kind 5 is kind 9 with the dates tested first, hence the fall-through.
      if (before_from(q, t.DATE) || after_to(q, t.DATE)) return kQbeSkip;
      [[fallthrough]];
    case 9:
      if (other_employee(q, t.EMP)) return kQbeOtherEmployee;
      if (list_fails(q.DEPT, t.DEPT)) return kQbeSkip;
      if (list_fails(q.CODE, t.WORK_CODE)) return kQbeSkip;
      if (list_fails(q.ACCOUNT, t.ACCOUNT)) return kQbeSkip;
      return kQbeTake;
    case 10:
      // Kind 10 does not test the employee or the department, so it cannot answer
      // kQbeOtherEmployee.
      if (list_fails(q.CODE, t.WORK_CODE)) return kQbeSkip;
      if (list_fails(q.ACCOUNT, t.ACCOUNT)) return kQbeSkip;
      if (before_from(q, t.DATE) || after_to(q, t.DATE)) return kQbeSkip;
      return kQbeTake;
    default:
      return kQbeTake;
  }
}

int ANL_QBE(const QbeRec& q, int kind, const data::VtiRec& v) {
  // Dates come before the employee, so a card outside the range is a plain skip whoever it belongs
  // to.
  if (kind != 7) return kQbeTake;
  if (before_from(q, v.DATE) || after_to(q, v.DATE)) return kQbeSkip;
  if (other_employee(q, v.EMP)) return kQbeOtherEmployee;
  if (list_fails(q.DEPT, v.DEPT)) return kQbeSkip;
  if (list_fails(q.ACCOUNT, v.ACCOUNT)) return kQbeSkip;
  if (list_fails(q.CODE, v.ABS_CODE)) return kQbeSkip;
  return kQbeTake;
}

}  // namespace common
