#include "save_file.h"

#include <QFile>

#include "platform/files.h"

namespace app {

QByteArray encode_lines(const std::vector<std::u16string>& lines) {
  std::size_t total = 0;
  for (const auto& line : lines) total += line.size() + 2;
  QByteArray out;
  out.reserve(static_cast<qsizetype>(total));
  for (const auto& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char16_t unit = line[i];
      if (unit <= 0xFF) {
        out.append(static_cast<char>(unit));
        continue;
      }
      // A surrogate pair is one character and gives one "?".
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < line.size() && line[i + 1] >= 0xDC00 && line[i + 1] <= 0xDFFF) ++i;
      out.append('?');
    }
    out.append("\r\n", 2);
  }
  return out;
}

bool write_lines_file(const QString& path, const std::vector<std::u16string>& lines, QString* error) {
  return save_bytes(path, encode_lines(lines), error);
}

bool save_bytes(const QString& path, std::string_view bytes, QString* error) {
  std::string why;
  if (platform::write_file(QFile::encodeName(path).toStdString(), bytes, why)) return true;
  if (error) *error = QString::fromLocal8Bit(why.data(), static_cast<qsizetype>(why.size()));
  return false;
}

bool save_bytes(const QString& path, const QByteArray& bytes, QString* error) {
  return save_bytes(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), error);
}

bool file_exists_for_reading(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly);
}

}  // namespace app
