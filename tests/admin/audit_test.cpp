// SYSOP Audit: the journal's history and rounding in the viewer, the chain
// check, and the journal purge with its count and confirmation.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "admin/audit.h"
#include "common/report_file.h"
#include "data/journal.h"
#include "services/core/datetime.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"

namespace {

using namespace admin_test;
namespace key = svc::key;
using svc::time_of;

const svc::Date kMon = svc::date_of(1, 15, 2024);

class Audit : public ::testing::Test {
 protected:
  TestSite site;
  Program p;

  void SetUp() override {
    p.open(site);
    p.sign_on(kBoss);
    ASSERT_EQ(data::open_journal(p.ctx.JRN, p.ctx.VTI), svc::kOk);
    punch(kMon, "I", time_of(7, 56, 10), time_of(8, 0));
    punch(kMon, "O", time_of(17, 2, 0), time_of(17, 0));
    punch(kMon + 9, "I", time_of(8, 4, 0), time_of(8, 0));
  }

  void punch(svc::Date d, const char* io, svc::Time raw, svc::Time rec) {
    data::JrnRec e;
    e.KIND = data::journal_kind::kPunch;
    e.DATE = d;
    e.TIME = raw;
    e.EMP = "200";
    e.EMPNAME.LAST = "Smith";
    e.EMPNAME.FIRST = "John";
    e.PUNCH = io;
    e.RAW_DATE = e.REC_DATE = d;
    e.RAW_TIME = raw;
    e.REC_TIME = rec;
    ASSERT_EQ(data::append_journal(p.ctx.JRN, e), svc::kOk);
  }

  bool run(std::initializer_list<Keys> keys) {
    p.d.keys(keys);
    bool returned = false;
    p.run([&] { admin::AUDIT(p.ctx); }, &returned);
    return returned;
  }
};

TEST_F(Audit, TheRoundingSummaryAndTheHistoryOpenInTheViewer) {
  // Employee, from, to; "R" on the choice shows the rounding in the viewer.
  EXPECT_FALSE(run({key::kEnter, key::kEnter, key::kEnter, 'R', key::kEnter}));
  EXPECT_TRUE(p.d.shows("Rounding of punch times")) << p.d.dump();
  EXPECT_TRUE(p.d.shows("TOTAL"));
  // Week of 01/14: In +230 s, Out -120 s: paid -350 s = -5.83 minutes.
  EXPECT_TRUE(p.d.shows("-5.83")) << p.d.dump();

  EXPECT_TRUE(run({key::kEnter, "01/20/24", key::kEnter, key::kEnter, 'H', key::kEnter, Keys::later(), key::kEsc,
                   key::kEsc}));
  // The viewer closed again; no report file is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(site.program_dir))
    EXPECT_FALSE(common::is_report_file_name(entry.path().filename().string())) << entry.path();
}

TEST_F(Audit, TheChainCheckAndTheJournalPurgeWithItsConfirmation) {
  EXPECT_FALSE(run({key::kEnter, key::kEnter, key::kEnter, 'C', key::kEnter}));
  EXPECT_TRUE(p.d.shows("3 entries, the chain is intact")) << p.d.dump();

  // Purge before 01/20/24: two entries, Esc at the confirmation keeps them.
  EXPECT_FALSE(run({key::kEnter, key::kEnter, "01/20/24", key::kEnter, 'P', key::kEnter}));
  EXPECT_TRUE(p.d.shows("2 JOURNAL ENTRIES WILL BE PURGED - ENTER CONFIRMS, ESC CANCELS")) << p.d.dump();
  EXPECT_FALSE(run({key::kEnter, key::kEnter, "01/20/24", key::kEnter, 'P', key::kEnter, key::kEsc}));
  EXPECT_EQ(p.ctx.JRN.records(), 3);
  EXPECT_FALSE(run({key::kEnter, key::kEnter, "01/20/24", key::kEnter, 'P', key::kEnter, key::kEnter}));
  EXPECT_TRUE(p.d.shows("2 JOURNAL ENTRIES PURGED - PRESS ANY KEY")) << p.d.dump();
  // The purge's own entry carries the chain on.
  EXPECT_EQ(p.ctx.JRN.records(), 2);
  EXPECT_TRUE(data::verify_chain(p.ctx.JRN).ok);
}

}  // namespace
