// The result lines of a run as the classic workers write them, made from the
// run's events: blocks of text exactly as those workers hand them over, each
// piece of text marked with what it is and, for a binding line, the binding
// it shows. Lines and their bindings travel together; nothing is searched
// back out of the text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ops/run.h"
#include "snmp/vb.h"

namespace ops {

// What a line tells.
enum class LineKind : std::uint8_t {
  text,     // a line of unknown kind (a block handed over as plain text)
  header,   // the header line, the community line, the security line
  binding,  // a binding line, with every further line of its value
  result,   // the other lines of an answer: VB nr, Syntax, an end of the view
  end,      // End of MIB (or Subtree) Reached and the totals
  warning,  // the address warning, a line saying why nothing was sent
  error,    // an error line, an error-status line, a broken walk's line, the stopped line
  report,   // an SNMPv3 report
  limit,    // a line a sink adds when it can take no more (a table's limit)
};

// Whether a line of this kind tells of a problem.
bool is_problem(LineKind kind);

// One block of lines, as one hand-over of a classic worker.
struct Block {
  // The text as the classic workers hand it over: lines ending in a line feed,
  // the community line's leading space and an empty value's trailing space
  // included.
  std::u16string text;
  struct Piece {
    std::uint32_t end = 0;  // text[end of the piece before, end)
    LineKind kind = LineKind::text;
    std::int32_t binding = -1;  // an index into bindings, or -1
    // The piece is one line ending in its one line feed, with no white
    // space at either end: kept as it is, without being searched.
    bool plain = false;
  };
  std::vector<Piece> pieces;
  // The bindings of the binding pieces, when the writer keeps them.
  std::vector<snmp::Vb> bindings;

  bool empty() const { return text.empty(); }
  void clear();
  // A block of plain text: one piece of kind text.
  static Block of_text(std::u16string text);
};

// A line as the output sink keeps it: cut at a line feed, trimmed of white
// space at both ends, never empty.
struct Line {
  std::u16string_view text;  // into the block's text
  LineKind kind = LineKind::text;
  // The index into the block's bindings of the binding this line begins;
  // kContinues for the further lines of a binding's value, kNoBinding else.
  std::int32_t binding = -1;
};
inline constexpr std::int32_t kNoBinding = -1;
inline constexpr std::int32_t kContinues = -2;

// Cuts the block's text at each line feed, trims every piece (space, tab, line
// feed, vertical tab, form feed, carriage return) and keeps the non-empty
// ones, in order, appending them to `out`.
void split_lines(const Block& block, std::vector<Line>& out);

// A sink that writes the classic workers' lines for every event and hands
// each block over to deliver().
class LineWriter : public RunSink {
 public:
  // keep_bindings: each binding line's block also holds its binding.
  explicit LineWriter(bool keep_bindings = true) : keep_bindings_(keep_bindings) {}

  void address_invalid(std::string_view address_text) override;
  void not_sent(std::u16string_view line) override;
  void header(const Header& header) override;
  void answer(const snmp::Pdu& answer) override;
  void request_failed(int status, const snmp::Pdu& answer) override;
  void walk_bindings(std::span<const snmp::Vb> bindings) override;
  void walk_end(const WalkEnding& ending) override;
  // Hands the block over; Flow::stop when deliver() answered true.
  Flow hand_over() override;
  void finished(const Outcome& outcome) override;

 protected:
  // The block, as complete as the classic worker's hand-over; it is emptied
  // after. Answers true when a stop was asked for.
  virtual bool deliver(Block& block) = 0;
  // A line of the sink's own into the block being written (ending in a line feed).
  void add_line(LineKind kind, std::u16string_view line);
  // A binding line (the binding kept with it when the writer keeps them).
  void binding_line(const snmp::Vb& vb);
  Request request() const { return request_; }

 private:
  void close_piece(LineKind kind, std::int32_t binding = -1);

  const bool keep_bindings_;
  Request request_ = Request::get;
  snmp::snmp_version version_ = snmp::version2c;
  Block block_;
};

}  // namespace ops
