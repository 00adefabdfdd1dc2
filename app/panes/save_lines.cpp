/*
 * Streams the kept lines of a run to a file from inside run_long_task. The writer asks next for
 * one encoded slice after another, while the progress object carries the count out and the stop
 * request in.
 */
#include "panes/save_lines.h"

#include <algorithm>
#include <string>

#include "panes/long_task.h"
#include "run/run_control.h"
#include "save_file.h"

namespace app {

SavedLines save_kept_lines(QWidget* owner, const run::RunControl& control, const PaneForm& form, const QString& path,
                           QString* reason) {
  const bool named = form.names != nullptr;
  // With names on, positions count rows rather than kept lines, so the total is converted to
  // match.
  const std::size_t total = named ? control.kept_rows(control.kept_count()) : control.kept_count();
  bool written = false;
  const bool finished = run_long_task(owner, QStringLiteral("Saving the lines..."), total, [&](TaskProgress& progress) {
    std::size_t at = 0;
    const auto next = [&](std::string& piece) {
      constexpr std::size_t kSlice = 16384;
      if (at >= total) return false;
      // A total of 40000 gives slices of 16384, 16384 and 7232; the call after them answers false.
      const std::size_t count = std::min(kSlice, total - at);
      control.read_kept(at, count, named, form.names.get(), form.form,
                        [&piece](std::size_t, std::u16string_view line) { append_encoded(line, piece); });
      at += count;
      progress.done.store(at);
      return true;
    };
    written = write_lines_in_pieces(path, next, [&progress] { return progress.stop.load(); }, reason);
  });
  if (!finished) return SavedLines::stopped;
  return written ? SavedLines::written : SavedLines::failed;
}

}  // namespace app
