/*
 * Turns a run's header, answers and ending into text gathered in one Block, and cuts such a block
 * back into single lines. The LineWriter methods append to block_.text and then close a piece, so
 * the pieces lie end to end and cover the text. header() has to run before the answer, failure and
 * walk-ending methods, which choose their wording by the request and version it stores.
 * hand_over() passes the block to deliver() and empties it for the next answer.
 */
#include "ops/result_lines.h"

#include <utility>

#include "../v3/v3_lines.h"
#include "lines.h"
#include "ops/v3/usm_setup.h"

namespace ops {

bool is_problem(LineKind kind) {
  return kind == LineKind::warning || kind == LineKind::error || kind == LineKind::report || kind == LineKind::limit;
}

void Block::clear() {
  text.clear();
  pieces.clear();
  bindings.clear();
}

Block Block::of_text(std::u16string text) {
  Block b;
  b.text = std::move(text);
  // A piece stores only its end, so the size is read after the text has moved in; -1 stands for no
  // binding.
  b.pieces.push_back({static_cast<std::uint32_t>(b.text.size()), LineKind::text, -1});
  return b;
}

namespace {

bool is_space(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

// Appends to out without clearing it. Both start and piece only move forward, so one pass is
// enough, which relies on the piece ends never decreasing. A line takes the kind of the piece in
// which it starts.
void split_lines(const Block& block, std::vector<Line>& out) {
  const std::u16string_view text = block.text;
  out.reserve(out.size() + block.pieces.size());
  std::size_t piece = 0;
  std::size_t marked_piece = static_cast<std::size_t>(-1);  // the binding piece whose first line was kept
  std::size_t start = 0;
  while (start < text.size()) {
    while (piece + 1 < block.pieces.size() && block.pieces[piece].end <= start) ++piece;
    if (piece < block.pieces.size() && block.pieces[piece].plain) {
      // A plain piece is its own line, as the search below would find it.
      const Block::Piece& p = block.pieces[piece];
      // The skip above leaves p.end greater than start, so the length cannot wrap below zero; the
      // - 1 drops the piece's closing newline.
      out.push_back(Line{text.substr(start, p.end - 1 - start), p.kind, p.binding});
      marked_piece = piece;
      start = p.end;
      continue;
    }
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::size_t first = start;
    std::size_t last = end;
    while (first < last && is_space(text[first])) ++first;
    while (last > first && is_space(text[last - 1])) --last;
    // A blank line yields nothing and does not mark its piece, so a binding that opens with a
    // blank line still gets its index on its first visible line.
    if (last > first) {
      while (piece + 1 < block.pieces.size() && block.pieces[piece].end <= start) ++piece;
      Line line;
      line.text = text.substr(first, last - first);
      if (piece < block.pieces.size()) {
        const Block::Piece& p = block.pieces[piece];
        line.kind = p.kind;
        if (p.kind == LineKind::binding) {
          // For a piece that is not plain, holds "x = a\nb\n" and has binding 4, "x = a" gets 4
          // and "b" gets kContinues.
          line.binding = marked_piece == piece ? kContinues : p.binding;
          marked_piece = piece;
        }
      }
      out.push_back(line);
    }
    // Without a final newline end is text.size(), so start passes the size and the loop stops.
    start = end + 1;
  }
}

// The piece runs from the previous piece's end to the current end of the text, so its text must be
// appended before this call.
void LineWriter::close_piece(LineKind kind, std::int32_t binding) {
  block_.pieces.push_back({static_cast<std::uint32_t>(block_.text.size()), kind, binding});
}

// Adds no newline: the text must bring its own, or split_lines joins it to the next piece's text
// under this kind.
void LineWriter::add_line(LineKind kind, std::u16string_view line) {
  block_.text += line;
  close_piece(kind);
}

void LineWriter::binding_line(const snmp::Vb& vb) {
  const bool plain = append_binding_line(block_.text, vb);
  std::int32_t index = -1;
  if (keep_bindings_) {
    // The index counts within this block only: the third binding kept gets 2, and counting starts
    // again at 0 after hand_over().
    index = static_cast<std::int32_t>(block_.bindings.size());
    block_.bindings.push_back(vb);
  }
  close_piece(LineKind::binding, index);
  block_.pieces.back().plain = plain;
}

void LineWriter::address_invalid(std::string_view address_text) {
  add_line(LineKind::warning, address_warning_line(address_text));
}

void LineWriter::not_sent(std::u16string_view line) { add_line(LineKind::warning, line); }

void LineWriter::header(const Header& h) {
  request_ = h.request;
  version_ = h.version;
  const LeadIns& lead = lead_ins(h.request);
  const int digit = h.version == snmp::version1 ? 1 : h.version == snmp::version2c ? 2 : 3;
  add_line(LineKind::header, header_line(lead.header, h.address, digit, h.timeout_ms, h.request == Request::get_bulk,
                                         h.retries, h.max_repetitions));
  // Over SNMPv3 a Get, GetNext or Set gets no second header line, nor does a walk whose usm is
  // null.
  if (h.version != snmp::version3) {
    add_line(LineKind::header, community_line(h.masked_community));
  } else if (h.request == Request::get_bulk) {
    // The one SNMPv3 header with a community line: the masked community (or a
    // context's first character) is shown, though nothing of it is sent.
    add_line(LineKind::header, community_line(h.masked_community));
  } else if (h.request == Request::walk && h.usm != nullptr) {
    add_line(LineKind::header, u"\n");
    add_line(LineKind::header, security_line(h.usm->user_name, h.usm->security_level, snmp::SNMP_SECURITY_MODEL_USM));
  }
}

void LineWriter::answer(const snmp::Pdu& answer) {
  switch (request_) {
    case Request::get: {
      snmp::Vb vb;
      // An answer without bindings writes nothing here, and answer_outcome counts it as failed.
      for (int i = 0; i < answer.get_vb_count(); ++i) {
        if (!answer.get_vb(vb, i)) break;
        const std::uint32_t syntax = vb.get_syntax();
        add_line(LineKind::result, binding_number_line(i));
        binding_line(vb);
        add_line(LineKind::result, syntax_line(syntax));
        if (is_exception_syntax(syntax)) add_line(LineKind::result, exception_line(syntax));
      }
      break;
    }
    case Request::get_next:
      // Only the first binding is shown; an answer without any says so (it
      // never shows the requested OID as if it were the object found).
      if (answer.vbs().empty()) {
        add_line(LineKind::error, empty_answer_line(kGetNextLeadIns.error));
      } else {
        binding_line(answer.vbs().front());
      }
      break;
    case Request::get_bulk:
      // Every binding the device returned, an end of the view included; the
      // list is not cut after an end of the view.
      for (const snmp::Vb& vb : answer.vbs()) {
        if (vb.get_syntax() == snmp::sNMP_SYNTAX::ENDOFMIBVIEW) {
          // This line goes through add_line, so it has no binding index and the Vb is not kept in
          // the block.
          add_line(LineKind::result, end_of_view_line(vb));
        } else {
          binding_line(vb);
        }
      }
      break;
    case Request::set:
      // run() also brings a Set here when the status is success but a report came back; the
      // outcome is then failed although lines are written.
      if (answer.get_type() == snmp::sNMP_PDU_REPORT) {
        snmp::Vb counter;
        (void)answer.get_vb(counter, 0);
        add_line(LineKind::report, report_line(counter.get_oid()));
      } else {
        for (const snmp::Vb& vb : answer.vbs()) binding_line(vb);
      }
      break;
    // A walk's bindings arrive through walk_bindings() and its ending through walk_end().
    case Request::walk:
      break;
  }
}

void LineWriter::request_failed(int status, const snmp::Pdu& answer) {
  const LeadIns& lead = lead_ins(request_);
  if (request_ == Request::get_bulk) {
    // GetBulk stops at this one line, so no error-status line follows it, whatever the version.
    add_line(LineKind::error, error_line(lead.error, status, &answer));
    return;
  }
  add_line(LineKind::error, error_line_with_code(lead.error, status, &answer));
  // SNMPv1 and a Set name the agent's error-status and the binding it names.
  if (version_ == snmp::version1 || request_ == Request::set) {
    const std::u16string line = error_status_line(status, answer);
    if (!line.empty()) add_line(LineKind::error, line);
  }
}

// Does not hand over: the walk loop calls hand_over() itself. An empty span adds no line.
void LineWriter::walk_bindings(std::span<const snmp::Vb> bindings) {
  for (const snmp::Vb& vb : bindings) binding_line(vb);
}

void LineWriter::walk_end(const WalkEnding& e) {
  switch (e.end) {
    case WalkEnd::end_of_view:
    case WalkEnd::end_of_subtree:
      add_line(LineKind::end, e.end == WalkEnd::end_of_view ? end_of_mib_line() : end_of_subtree_line());
      add_line(LineKind::end, request_total_line(e.requests));
      add_line(LineKind::end, object_total_line(e.objects));
      break;
    case WalkEnd::failed:
      add_line(LineKind::error, error_line(kWalkLeadIns.error, e.status, e.answer));
      // The answer may be null, so it is tested before being dereferenced; other versions get only
      // the error line.
      if (version_ == snmp::version1 && e.answer != nullptr) {
        const std::u16string line = error_status_line(e.status, *e.answer);
        if (!line.empty()) add_line(LineKind::error, line);
      }
      break;
    case WalkEnd::report: {
      snmp::Vb counter;
      if (e.answer != nullptr) (void)e.answer->get_vb(counter, 0);
      add_line(LineKind::report, report_line(counter.get_oid()));
      break;
    }
    case WalkEnd::broken:
      // The walk loop sets both pointers when an OID fails to increase and neither when the answer
      // was empty. They point into its request and answer, so the line is written now rather than
      // kept for later.
      if (e.previous != nullptr && e.offending != nullptr) {
        add_line(LineKind::error, not_increasing_line(kWalkLeadIns.error, *e.previous, *e.offending));
      } else {
        add_line(LineKind::error, empty_answer_line(kWalkLeadIns.error));
      }
      break;
    // These endings add no text; after a stop the walk loop still calls hand_over(), with whatever
    // the block holds.
    case WalkEnd::stopped:
    case WalkEnd::enough:
    case WalkEnd::full:
      break;
  }
}

// Calls deliver() even for an empty block. The sizes are read first because clear() resets them,
// and the result is only stop or more, never full or enough.
Flow LineWriter::hand_over() {
  const std::size_t size = block_.text.size();
  const std::size_t pieces = block_.pieces.size();
  const bool stop = deliver(block_);
  block_.clear();
  // The next block is likely as long as this one (a walk's are): its room is
  // made once.
  block_.text.reserve(size);
  block_.pieces.reserve(pieces);
  return stop ? Flow::stop : Flow::more;
}

// Outside a walk, run() has already handed over the last block, so nothing is left to write.
void LineWriter::finished(const Outcome& /*outcome*/) {}

}  // namespace ops
