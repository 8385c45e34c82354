/*
 * Finds, splits and joins lines with one shared pattern, so the test for a break and the split
 * cannot disagree.
 */
#include "pages/text_lines.h"

#include <QRegularExpression>

namespace todo {

namespace {

const QRegularExpression& lineBreaks() {
  // CRLF stands first so that it matches as one break, not as two with an empty line between.
  static const QRegularExpression breaks(
      QStringLiteral("\\r\\n|[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
  return breaks;
}

}  // namespace

bool hasLineBreak(const QString& text) { return text.contains(lineBreaks()); }

QStringList nonBlankLines(const QString& text) {
  QStringList lines;
  for (const QString& line : text.split(lineBreaks())) {
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty()) lines.append(trimmed);
  }
  return lines;
}

QString oneLine(const QString& text) {
  // Without a break even outer spaces stay: " a " is returned as it is, while " a \n" becomes "a".
  if (!hasLineBreak(text)) return text;
  return nonBlankLines(text).join(QLatin1Char(' '));
}

}  // namespace todo
