/*
 * Encodes lines to bytes and hands bytes to the platform's writers. Whole files end up in the
 * string_view form of save_bytes, while pieces go to a writer of their own with the same way of
 * reporting errors.
 */
#include "save_file.h"

#include <QFile>

#include "platform/files.h"

namespace app {

void append_encoded(std::u16string_view line, std::string& out) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char16_t unit = line[i];
    // The first 256 Unicode characters are those of ISO 8859-1, so the unit is the byte: U+00E9
    // gives E9.
    if (unit <= 0xFF) {
      out.push_back(static_cast<char>(unit));
      continue;
    }
    // A surrogate pair is one character and gives one "?".
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < line.size() && line[i + 1] >= 0xDC00 && line[i + 1] <= 0xDFFF) ++i;
    // U+1F600, two units, gives one "?"; a surrogate without its partner gives one too.
    out.push_back('?');
  }
  out.append("\r\n", 2);
}

QByteArray encode_lines(const std::vector<std::u16string>& lines) {
  std::string out;
  for (const auto& line : lines) append_encoded(line, out);
  return QByteArray::fromStdString(out);
}

bool write_lines_in_pieces(const QString& path, const std::function<bool(std::string& piece)>& next,
                           const std::function<bool()>& stopped, QString* error) {
  std::string why;
  if (platform::write_file_in_pieces(QFile::encodeName(path).toStdString(), next, stopped, why)) return true;
  // The caller may pass null when it does not want the reason.
  if (error) *error = QString::fromLocal8Bit(why.data(), static_cast<qsizetype>(why.size()));
  return false;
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
  // Opening is itself the test, so permissions count; the file closes when it goes out of scope.
  QFile file(path);
  return file.open(QIODevice::ReadOnly);
}

}  // namespace app
