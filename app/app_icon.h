// The program's icon, at the sizes a desktop asks for.
#pragma once

#include <functional>

#include <QIcon>

class QPainter;
class QWidget;

namespace app {

QIcon app_icon();

// A 16 x 16 icon for a button inside a field (at the field's pixel ratio),
// drawn by `draw` with antialiasing in `ink`, the field's text colour.
QIcon field_icon(const QWidget& field, const std::function<void(QPainter& painter, const QColor& ink)>& draw);

}  // namespace app
