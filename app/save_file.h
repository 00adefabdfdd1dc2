// Writing the stored output lines to a text file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QString>

namespace app {

// One byte per character (ISO 8859-1), CR LF after every line, no byte-order
// mark. A character that one byte cannot hold (above U+00FF) becomes "?".
QByteArray encode_lines(const std::vector<std::u16string>& lines);
// One line so encoded, appended to out.
void append_encoded(std::u16string_view line, std::string& out);

// Writes the pieces `next` makes to path as save_bytes does, a piece at a
// time (platform::write_file_in_pieces); `stopped` ends it early, the file
// left as it was.
bool write_lines_in_pieces(const QString& path, const std::function<bool(std::string& piece)>& next,
                           const std::function<bool()>& stopped, QString* error);

// Writes the lines to path as save_bytes does.
bool write_lines_file(const QString& path, const std::vector<std::u16string>& lines, QString* error);

// Writes bytes to path, the one way every file of the window is written: a
// file through a temporary file beside it, which replaces it only once
// everything is written (an existing file is never left half-written); a link
// writes the file it names; a device or a FIFO is written in place, never
// replaced; a folder is refused. On failure answers false and puts the reason
// in *error ("No space left on device").
bool save_bytes(const QString& path, std::string_view bytes, QString* error);
bool save_bytes(const QString& path, const QByteArray& bytes, QString* error);

// True when the file can be opened for reading (a file that exists but cannot
// be read counts as absent).
bool file_exists_for_reading(const QString& path);

}  // namespace app
