#pragma once
// The printer models delivered with the system, as records (the PRINTERS
// file holds exactly these). The names of kDefaultPrinters are among them.

#include <vector>

#include "data/records.h"

namespace vrlinit {

std::vector<data::PriRec> printer_models();

}  // namespace vrlinit
