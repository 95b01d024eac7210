#pragma once
// The result box holds its lines in multi-line blocks (see kLinesPerBlock). A plain text
// box counts a block it has not laid out yet as one line, so its scroll bar would know a
// hundredth of the lines; this gives every new block the count of the lines it holds.
class QPlainTextEdit;

namespace varn {

// From now on, blocks appended to the box count their lines at once.
void CountLinesOfNewBlocks(QPlainTextEdit& box);

}  // namespace varn
