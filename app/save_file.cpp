/*
 * Encodes all lines into one byte array first and then writes it in a single call, so a write that
 * comes up short shows in one comparison of sizes.
 */
#include "save_file.h"

#include <QFile>
#include <QSaveFile>

namespace app {

QByteArray encode_lines(const std::vector<std::u16string>& lines) {
  std::size_t total = 0;
  // Two more for CR LF. This is an upper bound, as a surrogate pair takes two units but gives one
  // byte.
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
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  const QByteArray bytes = encode_lines(lines);
  if (file.write(bytes) != bytes.size()) {
    if (error) *error = file.errorString();
    // Drops the temporary file, so the target keeps its former content.
    file.cancelWriting();
    return false;
  }
  // The target is replaced only here, so success cannot be reported before commit() has answered.
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

bool file_exists_for_reading(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly);
}

}  // namespace app
