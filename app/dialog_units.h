// Dialog units to pixels for a font: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>

namespace app {

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    char_width_ = metrics.averageCharWidth();
    char_height_ = metrics.height();
  }
  // Rounded to the nearest pixel.
  int x(int units) const { return (units * char_width_ + 2) / 4; }
  int y(int units) const { return (units * char_height_ + 4) / 8; }
  QRect rect(int x_units, int y_units, int width_units, int height_units) const {
    return {x(x_units), y(y_units), x(width_units), y(height_units)};
  }

 private:
  int char_width_ = 6;
  int char_height_ = 13;
};

}  // namespace app
