#include "ResultBox.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace varn {

void CountLinesOfNewBlocks(QPlainTextEdit& box) {
    QTextDocument* document = box.document();
    // Runs before the box updates its scroll bar for the change.
    QObject::connect(document, &QTextDocument::contentsChange, &box, [document](int from, int, int added) {
        for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() <= from + added;
             block = block.next()) {
            if (block.layout() && block.layout()->lineCount() > 0) continue;  // laid out: counted
            block.setLineCount(1 + static_cast<int>(block.text().count(QChar(QChar::LineSeparator))));
        }
    });
}

}  // namespace varn
