#pragma once

// A to-do is one line of text. Text that arrives with line breaks (pasted
// from another program, or stored by an older build) is either split into
// one to-do per line or joined into one line, never stored with breaks the
// one-line field could not show.

#include <QString>
#include <QStringList>

namespace todo {

// Whether `text` holds a line break of any kind (LF, CR, CRLF, vertical
// tab, form feed, next line, the Unicode line and paragraph separators).
bool hasLineBreak(const QString& text);

// The lines of `text` that hold more than white space, each trimmed, in
// their order.
QStringList nonBlankLines(const QString& text);

// `text` as one line: unchanged when it has no line break, else its
// non-blank lines trimmed and joined by single spaces.
QString oneLine(const QString& text);

}  // namespace todo
