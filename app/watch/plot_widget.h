// The watch window's plot: one line per watched object over time, drawn with
// QPainter, decimated to the pixels drawn so that a day of one-second
// samples stays smooth; a legend by name, axes with times and values, and
// the values under the mouse.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "watch/series.h"

namespace app {

// One line of the plot. The series belongs to the caller and must outlive
// its use by the plot.
struct PlotLine {
  const watch::Series* series = nullptr;
  QString name;
  QColor color;
  double scale = 1;     // what each plotted value is multiplied by (8: octets as bits)
  QString unit;         // of the plotted values: "octets/s", "bits/s", "°C", ""
};

class PlotWidget final : public QWidget {
  Q_OBJECT

 public:
  explicit PlotWidget(QWidget* parent = nullptr);

  void set_lines(std::vector<PlotLine> lines);
  const std::vector<PlotLine>& lines() const { return lines_; }
  // How much of the latest time the plot shows, in seconds; 0 for everything.
  void set_span(double seconds);
  double span() const { return span_; }

  // Draws the whole plot into `area` of any painter (the widget, an image).
  // `hover_x`: a position in the area whose values are shown, if any.
  void draw(QPainter& painter, const QRect& area, std::optional<int> hover_x = std::nullopt) const;
  // The plot as an image of the widget's size (at least 640 x 400).
  QImage image() const;

  // The value text shown for sample i of a line under the mouse: the value
  // with its unit; a counter's as read, then its rate ("123456 · 115.7 Mbit/s").
  static QString value_text(const PlotLine& line, std::size_t i);

  // What the read-out under the mouse shows at plot time t (wall clock
  // wall_seconds): the time, and a row for each line with its colour.
  struct ReadOut {
    QString time;
    QStringList rows;
    std::vector<QColor> colors;
  };
  static constexpr std::size_t kMostReadOutRows = 12;
  ReadOut read_out_at(double t, double wall_seconds) const;

  // The first line over the saved image (the device); the second is the
  // time the plot spans (span_text).
  void set_caption(QString caption);
  // "2026-12-16 10:00:01 – 10:05:01 (UTC+01:00)": from the first sample shown to the latest.
  QString span_text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // The samples of one line that fall on one pixel column: where the line
  // enters and leaves it, and how far it reaches.
  struct Column {
    int x;
    double first;
    double last;
    double low;
    double high;
    bool starts_run;  // a gap (or the start) lies before it
  };
  struct Decimated {
    std::vector<Column> columns;
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
  };
  static Decimated decimate(const PlotLine& line, double t0, double t1, int width);

  // A line's samples as pixel columns, and what they were made from.
  struct Cached {
    struct Key {
      const watch::Series* series = nullptr;
      std::size_t size = 0;
      std::uint64_t dropped = 0;
      double t0 = 0;
      double t1 = 0;
      int width = 0;
      double scale = 0;
      bool operator==(const Key&) const = default;
    };
    Key key;
    Decimated columns;
  };

  std::vector<PlotLine> lines_;
  QString caption_;
  double span_ = 0;
  std::optional<int> hover_x_;
  mutable std::vector<Cached> cache_;
};

}  // namespace app
