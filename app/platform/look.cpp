#include "platform/look.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QStringList>

namespace todo {

void setUpLook() {
  setUpStyle();
  setUpFonts();
}

void setUpStyle() { QQuickStyle::setStyle(QStringLiteral("Material")); }

void setUpFonts() {
  // Book Antiqua itself is rarely installed outside Windows; the Palatino
  // designs stand in for it.
  QFont::insertSubstitutions(QStringLiteral("BookAntiqua"),
                             {QStringLiteral("Book Antiqua"), QStringLiteral("Palatino Linotype"),
                              QStringLiteral("TeX Gyre Pagella"), QStringLiteral("P052")});
  QFont font(QStringLiteral("BookAntiqua"));
  font.setPointSizeF(QGuiApplication::font().pointSizeF());
  QGuiApplication::setFont(font);
  // The first family resolved reads the whole font configuration, and each
  // face is opened when first used: done here, for the regular and the bold
  // face, rather than when the first text is laid out.
  for (const bool bold : {false, true}) {
    font.setBold(bold);
    QFontMetricsF(font).height();
  }
}

}  // namespace todo
