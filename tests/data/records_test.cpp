/*
 * Pins the total width of each record layout listed here, so a column added, dropped or resized
 * fails its expectation if the total changes. The widths come from the column list of a RecFile
 * that is never opened, so no data file is needed.
 */
#include <gtest/gtest.h>

#include "data/records.h"
#include "services/recfile/recfile.h"

namespace {

template <class T>
int record_size() {
  svc::RecFile<T> f;
  int n = 0;
  // A Password column counts as 10 whatever its declared width.
  for (const auto& c : f.core().columns()) n += c.type == svc::FieldType::Password ? 10 : c.width;
  return n;
}

TEST(Records, SizesMatchTheirLayouts) {
  EXPECT_EQ(record_size<data::VtiRec>(), 78);
  EXPECT_EQ(record_size<data::TrxRec>(), 111);
  EXPECT_EQ(record_size<data::VtsRec>(), 1096);
  EXPECT_EQ(record_size<data::VrlRec>(), 134 + 336);
  EXPECT_EQ(record_size<data::VtoRec>(), 54);
  EXPECT_EQ(record_size<data::MesRec>(), 170);
  EXPECT_EQ(record_size<data::DbfRec>(), 92);
  EXPECT_EQ(record_size<data::CodRec>(), 88);
  EXPECT_EQ(record_size<data::Cm1Rec>(), 62);
  EXPECT_EQ(record_size<data::Cm2Rec>(), 69);
  EXPECT_EQ(record_size<data::EmpRec>(), 365);
  EXPECT_EQ(record_size<data::DefRec>(), 124);
  EXPECT_EQ(record_size<data::PriRec>(), 730);
  EXPECT_EQ(record_size<data::TokRec>(), 70);
  EXPECT_EQ(record_size<data::SplRec>(), 16);
  EXPECT_EQ(record_size<data::TemRec>(), 61);
  EXPECT_EQ(record_size<data::TemRptRec>(), 75);
}

}  // namespace
