/*
 * Reads a key sequence as portable text and writes it in native notation.
 */
#include "pages/shortcut_guide.h"

#include <QKeySequence>

namespace todo {

QString ShortcutGuide::keyText(const QString& portable) {
  return QKeySequence(portable, QKeySequence::PortableText).toString(QKeySequence::NativeText);
}

}  // namespace todo
