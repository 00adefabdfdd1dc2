// Writing the stored output lines to a text file.
#pragma once

#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

namespace app {

// One byte per character (ISO 8859-1), CR LF after every line, no byte-order
// mark. A character that one byte cannot hold (above U+00FF) becomes "?".
QByteArray encode_lines(const std::vector<std::u16string>& lines);

// Writes the lines to path through a temporary file beside it, which replaces
// the target only once everything is written; an existing file is never left
// half-written. On failure answers false and puts the reason in *error.
bool write_lines_file(const QString& path, const std::vector<std::u16string>& lines, QString* error);

// True when the file can be opened for reading (a file that exists but cannot
// be read counts as absent).
bool file_exists_for_reading(const QString& path);

}  // namespace app
