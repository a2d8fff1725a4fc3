#pragma once
// The contents delivered with every site: the report library, the printer
// models, the print-control token record and the information windows.

#include <array>
#include <string_view>

#include "data/records.h"
#include "services/recfile/recfile.h"

namespace vrlinit {

// Adds every report library entry to an empty VRLLIB, each with DEF:NUMBER
// equal to its record position (the printing programs read entries by
// position). Throws SiteError when a position does not come out as expected.
void add_report_library(svc::RecFile<data::DefRec>& lib);

// Adds the printer models with their control sequences.
void add_printers(svc::RecFile<data::PriRec>& pri);

// Adds the one PRTCODE record: token n is the byte 7 followed by the byte n,
// the form in which the reports write printer codes into the report file.
void add_tokens(svc::RecFile<data::TokRec>& tok);

// Adds the information windows 1 to 42 with their help lines.
void add_windows(svc::RecFile<data::MesRec>& mes);

// The printer models the setup record names as default printers 1 to 4
// (on LPT1 to LPT4). The models carry the names of the label printers of
// the bar-code set-up without their letters (its 150 and 300 dpi variants
// are one model here).
inline constexpr std::array<std::string_view, 4> kDefaultPrinters = {"Plain Text", "Epson 9 Pin", "LaserJet",
                                                                     "ProPrinter 9 Pin"};

// The label printers of the bar-code set-up, stored whole in DEF:PRINTER.
inline constexpr std::array<std::string_view, 12> kLabelPrinters = {
    "A. Epson 9 Pin",       "B. Epson 24 Pin",      "C. ProPrinter 9 Pin",          "D. ProPrinter 24 Pin",
    "E. Toshiba",           "F. Okidata MicroLine", "G. LaserJet 150 DPI",          "H. LaserJet 300 DPI",
    "I. LaserJet 150 DPI No Macro", "J. LaserJet 300 DPI No Macro", "K. DeskJet 150 DPI", "L. DeskJet 300 DPI"};

// The record slot (1 to 35, in record order) that holds
// the control sequence the reports ask for by printer code n. Codes 19 to 21
// live in the record's sequences 21 to 23 and codes 22 and 23 in its
// sequences 19 and 20; every other code is its own slot.
constexpr int record_slot(int code) {
  if (code >= 19 && code <= 21) return code + 2;
  if (code == 22 || code == 23) return code - 3;
  return code;
}

}  // namespace vrlinit
