/*
 * Takes the working copies of the options from the setup record, giving a blank user label the
 * caption "User 1" or "User 2".
 */
#include "common/context.h"

namespace common {

void ProgramContext::copy_setup_options() {
  op_mode = setup.OP_MODE;
  acct_method = setup.ACCT_METHOD;
  acct_codes = setup.ACCT_CODES;
  global_code = setup.GLOBAL_CODE;
  def_wcode = setup.DEF_WCODE;
  def_breaks = setup.DEF_BREAKS;
  user1_caption = setup.USER1_LABEL.blank() ? "User 1" : setup.USER1_LABEL.str();
  user2_caption = setup.USER2_LABEL.blank() ? "User 2" : setup.USER2_LABEL.str();
}

}  // namespace common
