#pragma once
// Two handles on one record file, acting as two stations of a site.

#include <gtest/gtest.h>

#include <string>

#include "services/recfile/recfile.h"
#include "tests/harness/tempdir.h"

namespace testing_support {

// Creates BASE.DAT in a temporary directory and opens it for station a and b.
template <class T>
struct TwoStations {
  TempDir dir;
  std::string path = dir.file(std::string(T::decl().base) + ".DAT");
  svc::RecFile<T> a;
  svc::RecFile<T> b;

  TwoStations() {
    EXPECT_EQ(a.create(path), svc::kOk) << a.error();
    EXPECT_EQ(a.open(path), svc::kOk) << a.error();
    EXPECT_EQ(b.open(path), svc::kOk) << b.error();
  }
};

}  // namespace testing_support
