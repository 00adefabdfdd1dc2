/*
 * Draws time series as lines with a legend, two axes and a read-out at the mouse position. draw()
 * does the work for both the screen and the saved image: it lays out the legend, finds the time
 * range, has each series reduced to pixel columns, derives the value range from those columns and
 * then strokes them. The reduced columns stay in cache_ between paints, one entry per line
 * position, under a key of what they were made from. Mouse events just store a position and ask
 * for a repaint. The series are read through the callers' pointers at each paint, so they must
 * still exist then.
 */
#include "plot_widget.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>

#include "watch/format.h"

namespace app {

namespace {

// Layout sizes in pixels; draw() takes them off the area to get the plot's rectangle.
constexpr int kMargin = 8;
constexpr int kValueAxisWidth = 64;
constexpr int kTimeAxisHeight = 22;
constexpr int kMostLegendRows = 3;

}  // namespace

// Folds the samples between t0 and t1 into one Column per pixel, so drawing costs by width and not
// by sample count. t1 must be greater than t0, which draw() sees to. With width 101 and a range of
// 0 to 10 s there are 10 pixels per second, so samples at 1.00 and 1.05 s both land in column 10.
PlotWidget::Decimated PlotWidget::decimate(const PlotLine& line, double t0, double t1, int width) {
  Decimated d;
  const watch::Series& s = *line.series;
  const double pixels_per_second = std::max(1, width - 1) / (t1 - t0);
  bool in_run = false;
  bool open = false;
  Column c{};
  for (std::size_t i = s.lower_bound(t0); i < s.size(); ++i) {
    const double t = s.time(i);
    if (t > t1) break;
    const double v = static_cast<double>(s.plotted(i)) * line.scale;
    // A value that is not finite is a gap: the open column is closed and the next sample starts a
    // new run, even if it falls on the same pixel.
    if (!std::isfinite(v)) {
      if (open) d.columns.push_back(c);
      open = false;
      in_run = false;
      continue;
    }
    const int x = std::clamp(static_cast<int>((t - t0) * pixels_per_second), 0, width - 1);
    if (open && x == c.x) {
      c.low = std::min(c.low, v);
      c.high = std::max(c.high, v);
      c.last = v;
    } else {
      if (open) d.columns.push_back(c);
      // The first sample of a column sets first, last, low and high alike; later ones on the same
      // pixel move last and widen low and high, while first stays.
      c = Column{x, v, v, v, v, !in_run};
      open = true;
    }
    in_run = true;
    d.low = std::min(d.low, v);
    d.high = std::max(d.high, v);
  }
  // The loop stores a column when the next one begins, so the last one is still open here.
  if (open) d.columns.push_back(c);
  return d;
}

namespace {

// A step of 1, 2 or 5 times a power of ten that gives about `count` steps over the range.
double nice_step(double range, int count) {
  // The range must be above zero for the logarithm. For a range of 37 and a count of 5, raw is 7.4
  // and power 1; 1, 2 and 5 are too small, so the step is 10.
  const double raw = range / std::max(1, count);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

// An axis number with an SI suffix: "1.5 M", "250 k", "12", "0.25".
QString axis_number(double v, double step) {
  if (v == 0) return QStringLiteral("0");
  static constexpr std::array<std::pair<double, const char*>, 4> kSuffixes{
      {{1e12, "T"}, {1e9, "G"}, {1e6, "M"}, {1e3, "k"}}};
  // The suffix is picked for each number, the decimals from the step, so that neighbouring labels
  // differ: with a step of 500000, 1500000 gives "1.5 M" and 500000 gives "500 k".
  const double size = std::max(std::fabs(v), std::fabs(step));
  for (const auto& [factor, suffix] : kSuffixes) {
    if (size >= factor) {
      const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step / factor))), 0, 3);
      return QString::number(v / factor, 'f', decimals) + QLatin1Char(' ') + QLatin1String(suffix);
    }
  }
  // A step of 0.2 has a logarithm of about -0.7, floored to -1, which gives one decimal.
  const int decimals = step >= 1 ? 0 : std::clamp(static_cast<int>(-std::floor(std::log10(step))), 0, 6);
  return QString::number(v, 'f', decimals);
}

// Time steps a clock face is read in, seconds.
double time_step(double range, int most) {
  // The first step that cuts the range into at most `most` parts wins: 3600 s with at most 10
  // parts skips 300 (12 parts) and takes 600 (6 parts).
  static constexpr std::array<double, 17> kSteps{1,    2,    5,    10,   15,    30,    60,    120,  300,
                                                 600,  900,  1800, 3600, 7200,  10800, 21600, 43200};
  for (const double step : kSteps) {
    if (range / step <= most) return step;
  }
  // Past half-day steps, whole days: 20 days with at most 10 parts gives a step of 2 days.
  return 86400 * std::ceil(range / 86400 / most);
}

}  // namespace

PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("watchPlot"));
  // Without tracking, Qt sends move events only while a button is held, and the read-out would not
  // follow the mouse.
  setMouseTracking(true);
  setMinimumSize(320, 200);
  // Qt then skips erasing the background, so draw() has to fill its whole area, which it does
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlotWidget::set_lines(std::vector<PlotLine> lines) {
  lines_ = std::move(lines);
  update();
}

void PlotWidget::set_span(double seconds) {
  // A negative span counts as 0, which shows everything.
  span_ = std::max(0.0, seconds);
  update();
}

// The index must be that of an existing sample. line.scale goes into a counter's rate only; other
// kinds show the sample's own text, with the unit added for numbers.
QString PlotWidget::value_text(const PlotLine& line, std::size_t i) {
  const watch::Sample s = line.series->at(i);
  const QString unit = line.unit.isEmpty() ? QString() : QLatin1Char(' ') + line.unit;
  if (s.kind == watch::ValueKind::none) return QStringLiteral("gap: ") + QString::fromStdString(s.text);
  if (watch::is_counter(s.kind)) {
    // The counter as read, then its rate with unit and scale.
    const QString value = QString::fromStdString(s.text) + QStringLiteral(" \u00b7 ");
    // A counter sample can lack a rate; the note's text then stands in its place.
    if (!s.rate) return value + QStringLiteral("rate - (") + QString::fromStdString(std::string(watch::note_text(s.note))) + ')';
    return value + QString::fromStdString(watch::format_rate_in(*s.rate * line.scale, line.unit.toStdString()));
  }
  return QString::fromStdString(s.text) + (watch::is_number(s.kind) ? unit : QString());
}

// No repaint is asked for, because the caption is drawn by image() and not on the widget.
void PlotWidget::set_caption(QString caption) { caption_ = std::move(caption); }

QString PlotWidget::span_text() const {
  // From the first sample shown to the latest, local time with its zone.
  std::optional<std::int64_t> first;
  std::optional<std::int64_t> last;
  for (const PlotLine& line : lines_) {
    if (!line.series || line.series->empty()) continue;
    const std::int64_t latest = line.series->at(line.series->size() - 1).wall_ms;
    if (!last || latest > *last) last = latest;
  }
  // Both passes skip the same empty lines, so once `last` is set, the second pass sets `first` as
  // well.
  if (!last) return {};
  for (const PlotLine& line : lines_) {
    if (!line.series || line.series->empty()) continue;
    const double t_end = line.series->time(line.series->size() - 1);
    const std::size_t i = span_ > 0 ? std::min(line.series->lower_bound(t_end - span_), line.series->size() - 1) : 0;
    const std::int64_t earliest = line.series->at(i).wall_ms;
    if (!first || earliest < *first) first = earliest;
  }
  const QDateTime from = QDateTime::fromMSecsSinceEpoch(*first);
  const QDateTime to = QDateTime::fromMSecsSinceEpoch(*last);
  const QString day = QStringLiteral("yyyy-MM-dd HH:mm:ss");
  // Minutes east of UTC at the latest sample; the sign is written apart from the digits, so -210
  // minutes reads "UTC-03:30".
  const int offset = to.offsetFromUtc() / 60;
  const QString zone = QStringLiteral("UTC%1%2:%3")
                           .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                           .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                           .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
  return from.toString(day) + QStringLiteral(" \u2013 ") +
         to.toString(from.date() == to.date() ? QStringLiteral("HH:mm:ss") : day) + QStringLiteral(" (") + zone +
         QLatin1Char(')');
}

// Works in steps that build on each other: legend, plot rectangle, time range, columns, value
// range, axes, lines, read-out. It is const but refills cache_; since the plot width is part of
// the key, drawing an image of another width replaces the widget's columns, and its next paint
// makes them again.
void PlotWidget::draw(QPainter& painter, const QRect& area, std::optional<int> hover_x) const {
  painter.save();
  painter.fillRect(area, palette().color(QPalette::Base));
  const QFontMetrics fm = painter.fontMetrics();
  const QColor text_color = palette().color(QPalette::Text);
  QColor grid_color = palette().color(QPalette::Mid);
  grid_color.setAlpha(90);

  // The legend along the top, in as many rows as it needs (at most a few).
  int legend_rows = 0;
  std::vector<std::pair<QPoint, std::size_t>> legend;
  {
    int x = area.left() + kMargin + kValueAxisWidth;
    int row = 0;
    for (std::size_t k = 0; k < lines_.size(); ++k) {
      const int width = 14 + fm.horizontalAdvance(lines_[k].name) + 16;
      // A row wraps only when it already holds an entry, so a name wider than the area still gets
      // a row and leaves no blank one before it.
      if (x + width > area.right() - kMargin && x > area.left() + kMargin + kValueAxisWidth) {
        ++row;
        x = area.left() + kMargin + kValueAxisWidth;
      }
      if (row >= kMostLegendRows) break;
      legend.emplace_back(QPoint(x, area.top() + kMargin + row * fm.height()), k);
      x += width;
      legend_rows = row + 1;
    }
  }
  // What is left after the margins, the value axis, the legend and the time axis. An area of 640 x
  // 400 with one legend row of 16 pixels gives a plot of 560 x 340 at (72, 30).
  const QRect plot(area.left() + kMargin + kValueAxisWidth, area.top() + kMargin + legend_rows * fm.height() + 6,
                   area.width() - 2 * kMargin - kValueAxisWidth,
                   area.height() - 2 * kMargin - legend_rows * fm.height() - 6 - kTimeAxisHeight);
  for (const auto& [at, k] : legend) {
    painter.fillRect(QRect(at.x(), at.y() + fm.height() / 2 - 4, 10, 8), lines_[k].color);
    painter.setPen(text_color);
    painter.drawText(at.x() + 14, at.y() + fm.ascent(), lines_[k].name);
  }
  if (legend.size() < lines_.size()) {
    painter.drawText(area.right() - kMargin - fm.horizontalAdvance(QStringLiteral("+999 more")),
                     area.top() + kMargin + (legend_rows - 1) * fm.height() + fm.ascent(),
                     QStringLiteral("+%1 more").arg(lines_.size() - legend.size()));
  }
  painter.setPen(grid_color);
  painter.drawRect(plot.adjusted(0, 0, -1, -1));
  // Too little room for axes and lines. Each early return restores the painter to match the save()
  // at the top.
  if (plot.width() < 20 || plot.height() < 20) {
    painter.restore();
    return;
  }

  // The time range: up to the latest sample, over the span or everything.
  double t0 = std::numeric_limits<double>::infinity();
  double t1 = -std::numeric_limits<double>::infinity();
  const PlotLine* reference = nullptr;
  for (const PlotLine& line : lines_) {
    if (!line.series || line.series->empty()) continue;
    t0 = std::min(t0, line.series->time(0));
    if (line.series->time(line.series->size() - 1) > t1) {
      t1 = line.series->time(line.series->size() - 1);
      // The line with the latest sample ends the time range, and its wall clock anchors the time
      // axis below.
      reference = &line;
    }
  }
  // Past this check lines_ is not empty, which lines_.front() below relies on.
  if (!reference) {
    painter.setPen(text_color);
    painter.drawText(plot, Qt::AlignCenter, QStringLiteral("Waiting for the first answer\u2026"));
    painter.restore();
    return;
  }
  if (span_ > 0) t0 = t1 - span_;
  // A single sample would make t0 equal t1 and the scaling divide by zero, so the range is at
  // least one second: a sample at 42 s is shown over 41 to 42.
  if (t1 - t0 < 1) t0 = t1 - 1;

  // Decimated anew only when the samples, the range or the size changed:
  // moving the mouse over a day of samples costs no pass over them.
  cache_.resize(lines_.size());
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < lines_.size(); ++k) {
    const PlotLine& line = lines_[k];
    Cached& cached = cache_[k];
    // The size alone does not tell whether samples changed when old ones go as new ones come, so
    // dropped() is compared too. Name and colour are left out, as the columns do not depend on
    // them.
    const Cached::Key key{line.series, line.series ? line.series->size() : 0, line.series ? line.series->dropped() : 0,
                          t0, t1, plot.width(), line.scale};
    if (!(cached.key == key)) {
      cached.key = key;
      cached.columns = line.series ? decimate(line, t0, t1, plot.width()) : Decimated{};
    }
    low = std::min(low, cached.columns.low);
    high = std::max(high, cached.columns.high);
  }
  // No finite sample lies in the range, only gaps or nothing, so the axis gets a plain 0 to 1.
  if (!std::isfinite(low)) {
    low = 0;
    high = 1;
  }
  // A flat line has no height to scale by, and nice_step() needs a range above zero. It is padded
  // by a tenth of its value, at least 1: 50 is shown over 45 to 55, and 3 over 2 to 4.
  if (high - low < 1e-12) {
    const double pad = std::max(1.0, std::fabs(high) * 0.1);
    low -= pad;
    high += pad;
  }
  const double value_step = nice_step(high - low, std::max(2, plot.height() / 50));
  // Both ends move out to multiples of the step, so the outer grid lines lie on the frame: 45 to
  // 55 with a step of 2 becomes 44 to 56.
  low = std::floor(low / value_step) * value_step;
  high = std::ceil(high / value_step) * value_step;
  // Pixel rows grow downwards, so low maps to the bottom row and high to the top one.
  const auto y_of = [&](double v) { return plot.bottom() - (v - low) / (high - low) * (plot.height() - 1); };
  const auto x_of = [&](double t) { return plot.left() + (t - t0) / (t1 - t0) * (plot.width() - 1); };

  // Value axis: grid lines and numbers, the unit above them when the lines share one.
  painter.setPen(grid_color);
  // The half step of slack keeps the topmost grid line when repeated adding has carried v slightly
  // past high.
  for (double v = low; v <= high + value_step / 2; v += value_step) {
    const int y = static_cast<int>(std::lround(y_of(v)));
    painter.setPen(grid_color);
    painter.drawLine(plot.left(), y, plot.right(), y);
    painter.setPen(text_color);
    // Rounding can leave a tiny remainder where zero is meant; it is labelled as 0.
    painter.drawText(QRect(area.left() + kMargin, y - fm.height() / 2, kValueAxisWidth - 6, fm.height()),
                     Qt::AlignRight | Qt::AlignVCenter, axis_number(std::fabs(v) < value_step / 2 ? 0.0 : v, value_step));
  }
  QString unit = lines_.front().unit;
  // Once cleared, the unit stays empty, as a line with another unit just clears it again.
  for (const PlotLine& line : lines_) {
    if (line.unit != unit) unit.clear();
  }
  if (!unit.isEmpty()) {
    painter.setPen(text_color);
    painter.drawText(QRect(area.left() + kMargin, plot.top() - fm.height() - 4, kValueAxisWidth + 200, fm.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, unit);
  }

  // Time axis: wall-clock times, from the latest sample's arrival.
  const watch::Sample latest = reference->series->at(reference->series->size() - 1);
  const auto wall_of = [&](double t) { return static_cast<double>(latest.wall_ms) / 1000.0 + (t - t1); };
  const double step = time_step(t1 - t0, std::max(1, plot.width() / 90));
  const QString format = step < 60 ? QStringLiteral("HH:mm:ss") : (t1 - t0 > 86400 ? QStringLiteral("d MMM HH:mm") : QStringLiteral("HH:mm"));
  // Ticks sit on multiples of the step in wall-clock time, not at fixed pixels, so they travel
  // with the samples: with a step of 60, a left edge at 1000 s has its first tick at 1020.
  const double first_tick = std::ceil(wall_of(t0) / step) * step;
  for (double w = first_tick; w <= wall_of(t1); w += step) {
    const double t = t1 + (w - wall_of(t1));
    const int x = static_cast<int>(std::lround(x_of(t)));
    painter.setPen(grid_color);
    painter.drawLine(x, plot.top(), x, plot.bottom());
    painter.setPen(text_color);
    const QString label = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(w * 1000)).toString(format);
    const int width = fm.horizontalAdvance(label);
    painter.drawText(std::clamp(x - width / 2, area.left(), area.right() - width), plot.bottom() + fm.ascent() + 4, label);
  }

  // The lines: within a pixel column a vertical stroke from the lowest to
  // the highest sample, between columns a segment from where one leaves to
  // where the next enters; a gap breaks the line, a lone sample is a dot.
  // Antialiased while the samples are sparser than the pixels.
  painter.setClipRect(plot);
  std::vector<QLineF> segments;
  std::vector<QPointF> dots;
  for (std::size_t k = 0; k < lines_.size(); ++k) {
    const std::vector<Column>& columns = cache_[k].columns.columns;
    segments.clear();
    dots.clear();
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const Column& col = columns[c];
      const double x = plot.left() + col.x;
      if (!col.starts_run) {
        // decimate() marks the first column as starting a run, so a column that does not start one
        // has a column before it.
        const Column& before = columns[c - 1];
        segments.emplace_back(plot.left() + before.x, y_of(before.last), x, y_of(col.first));
      } else if (col.low == col.high && (c + 1 == columns.size() || columns[c + 1].starts_run)) {
        // A column alone in its run with a single value yields no segment and would not be seen
        // without the dot.
        dots.emplace_back(x, y_of(col.first));
      }
      if (col.low != col.high) segments.emplace_back(x, y_of(col.low), x, y_of(col.high));
    }
    painter.setRenderHint(QPainter::Antialiasing, columns.size() * 2 < static_cast<std::size_t>(plot.width()));
    QPen pen(lines_[k].color, 1.5);
    // A cosmetic pen keeps its width whatever transform the painter has.
    pen.setCosmetic(true);
    if (!painter.testRenderHint(QPainter::Antialiasing)) pen.setWidth(1);
    painter.setPen(pen);
    painter.drawLines(segments.data(), static_cast<int>(segments.size()));
    painter.setBrush(lines_[k].color);
    for (const QPointF& dot : dots) painter.drawEllipse(dot, 2.0, 2.0);
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setClipping(false);
  painter.setBrush(Qt::NoBrush);  // the dots' brush would fill every rectangle drawn after them

  // The values under the mouse: the sample of each line nearest to it.
  if (hover_x && *hover_x >= plot.left() && *hover_x <= plot.right()) {
    // The inverse of x_of: with the plot's left at 72, width 101 and a range of 0 to 10 s, a mouse
    // at 122 is 5 s.
    const double t = t0 + (*hover_x - plot.left()) * (t1 - t0) / std::max(1, plot.width() - 1);
    painter.setPen(QPen(text_color, 1, Qt::DashLine));
    painter.drawLine(*hover_x, plot.top(), *hover_x, plot.bottom());
    const ReadOut read_out = read_out_at(t, wall_of(t));
    // In the plot's own colours (Base and Text: legible in a light palette
    // and a dark one); each line's colour marks its row, never its text.
    const int swatch = fm.height() / 2 + 2;
    int width = fm.horizontalAdvance(read_out.time);
    for (const QString& row : read_out.rows) width = std::max(width, swatch + 6 + fm.horizontalAdvance(row));
    const int rows = 1 + static_cast<int>(read_out.rows.size());
    QRect box(*hover_x + 10, plot.top() + 6, width + 14, rows * fm.height() + 8);
    // A box that would pass the right edge goes to the left of the mouse; the next line then keeps
    // it from leaving the area on that side.
    if (box.right() > plot.right()) box.moveRight(*hover_x - 10);
    if (box.left() < area.left()) box.moveLeft(area.left());
    QColor background = palette().color(QPalette::Base);
    background.setAlpha(240);
    painter.fillRect(box, background);
    painter.setPen(text_color);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.drawText(box.left() + 7, box.top() + 4 + fm.ascent(), read_out.time);
    for (int r = 0; r < static_cast<int>(read_out.rows.size()); ++r) {
      const int top = box.top() + 4 + (r + 1) * fm.height();
      painter.fillRect(QRect(box.left() + 7, top + (fm.height() - swatch) / 2, swatch, swatch),
                       read_out.colors[static_cast<std::size_t>(r)]);
      painter.setPen(text_color);
      painter.drawText(box.left() + 7 + swatch + 6, top + fm.ascent(), read_out.rows[static_cast<std::size_t>(r)]);
    }
  }
  painter.restore();
}

PlotWidget::ReadOut PlotWidget::read_out_at(double t, double wall_seconds) const {
  ReadOut out;
  out.time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(wall_seconds * 1000)).toString(QStringLiteral("HH:mm:ss"));
  for (const PlotLine& line : lines_) {
    if (static_cast<std::size_t>(out.rows.size()) >= kMostReadOutRows) break;
    if (!line.series || line.series->empty()) continue;
    const watch::Series& s = *line.series;
    // lower_bound() may point past the end when t lies after the last sample; the last sample is
    // taken then.
    std::size_t i = std::min(s.lower_bound(t), s.size() - 1);
    // The sample before t wins only if it is strictly closer. With samples at 10 and 20, t = 14
    // shows the one at 10, and t = 15 the one at 20.
    if (i > 0 && std::fabs(s.time(i - 1) - t) < std::fabs(s.time(i) - t)) --i;
    out.rows.push_back(line.name + QStringLiteral(": ") + value_text(line, i));
    out.colors.push_back(line.color);
  }
  return out;
}

QImage PlotWidget::image() const {
  const QSize size(std::max(width(), 640), std::max(height(), 400));
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  // A painter on an image does not start with the widget's font.
  painter.setFont(font());
  // Above the plot: the device, and the time the plot spans; the legend
  // names the objects.
  const QFontMetrics fm(font());
  const QStringList caption = {caption_, span_text()};
  int top = 0;
  // A new QImage holds undefined pixels, and draw() fills just its own part below the caption.
  painter.fillRect(QRect(QPoint(0, 0), size), palette().color(QPalette::Base));
  painter.setPen(palette().color(QPalette::Text));
  for (const QString& line : caption) {
    if (line.isEmpty()) continue;
    painter.drawText(QRect(kMargin, top + kMargin / 2, size.width() - 2 * kMargin, fm.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(line, Qt::ElideRight, size.width() - 2 * kMargin));
    // An empty caption line takes no height, so the plot moves up.
    top += fm.height();
  }
  draw(painter, QRect(QPoint(0, top), QSize(size.width(), size.height() - top)));
  painter.end();
  return image;
}

void PlotWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  draw(painter, rect(), hover_x_);
}

void PlotWidget::mouseMoveEvent(QMouseEvent* event) {
  // The position is in widget coordinates, which paintEvent() can pass on as they are because it
  // draws into rect().
  hover_x_ = static_cast<int>(event->position().x());
  update();
}

void PlotWidget::leaveEvent(QEvent*) {
  hover_x_.reset();
  update();
}

}  // namespace app
