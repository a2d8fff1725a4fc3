#pragma once
// The data files of a new site, created and open together, and the small
// helpers vrlinit uses to write them.

#include <string>
#include <string_view>

#include "data/records.h"
#include "services/recfile/recfile.h"
#include "tools/vrlinit/site.h"

namespace vrlinit {

// Throws SiteError naming the file when a record-file operation failed.
template <class T>
void must(svc::RecFile<T>& f, int rc, std::string_view what) {
  if (rc != svc::kOk) throw SiteError(std::string(f.base()) + ".DAT: " + std::string(what) + ": " + f.error());
}

// Adds `rec` to the file through its record buffer.
template <class T>
void add(svc::RecFile<T>& f, const T& rec) {
  f.rec = rec;
  must(f, f.add(), "add");
}

// Every shared data file of the data directory except the scratch table and
// the spool list, which the programs make themselves.
struct DataFiles {
  svc::RecFile<data::VtiRec> vti;
  svc::RecFile<data::TrxRec> trx;
  svc::RecFile<data::VrlRec> vrl;
  svc::RecFile<data::VtoRec> vto;
  svc::RecFile<data::MesRec> mes;
  svc::RecFile<data::DbfRec> dbf;
  svc::RecFile<data::CodRec> cod;
  svc::RecFile<data::Cm1Rec> cm1;
  svc::RecFile<data::Cm2Rec> cm2;
  svc::RecFile<data::EmpRec> emp;
  svc::RecFile<data::DefRec> def;
  svc::RecFile<data::PriRec> pri;
  svc::RecFile<data::TokRec> tok;

  // Creates each BASE.DAT in `dir` (ending in "/") and opens it.
  void create_all(const std::string& dir);
  void close_all();

  // Calls f(file) for every file above.
  template <class F>
  void each(F&& f) {
    f(vti), f(trx), f(vrl), f(vto), f(mes), f(dbf), f(cod), f(cm1), f(cm2), f(emp), f(def), f(pri), f(tok);
  }
};

// The base names of those files, in the order above.
inline constexpr std::string_view kDataFiles[] = {"VTIME",  "TIMETRX", "VCOMM",  "VTODO",    "MESYS",
                                                  "DBFILES", "CODES",  "CODES1", "CODES2",   "EMPWIN",
                                                  "VRLLIB", "PRINTERS", "PRTCODE"};

}  // namespace vrlinit
