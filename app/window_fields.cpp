/*
 * Field reads go straight to window_, which must outlive this object.
 */
#include "window_fields.h"

#include "main_window.h"

namespace app {

std::u16string WindowFields::read_text(int control) { return window_->read_text(control); }

}  // namespace app
