// The program's icon, at the sizes a desktop asks for.
#pragma once

#include <QIcon>

namespace app {

QIcon app_icon();

}  // namespace app
