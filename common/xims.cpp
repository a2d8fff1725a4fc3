/*
 * Fetches a window's two help lines through the record buffer; numbers outside 0 to 255 skip the
 * read, as the cast would wrap them.
 */
#include "common/xims.h"

namespace common {

std::pair<std::string, std::string> XIMS(svc::RecFile<data::MesRec>& mes, int window) {
  if (mes.is_open() && window >= 0 && window <= 255) {
    data::MesLines before = mes.rec.LINES;
    mes.rec.WINDOW = static_cast<data::Byte>(window);
    if (mes.get(data::MesRec::WINDOW_KEY) != svc::kOk) mes.rec.LINES = before;
  }
  return {mes.rec.LINES.LINE1.str(), mes.rec.LINES.LINE2.str()};
}

}  // namespace common
