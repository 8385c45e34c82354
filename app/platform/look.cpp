#include "platform/look.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QStringList>

namespace todo {

void setUpLook() {
  QQuickStyle::setStyle(QStringLiteral("Material"));
  // Book Antiqua itself is rarely installed outside Windows; the Palatino
  // designs stand in for it.
  QFont::insertSubstitutions(QStringLiteral("BookAntiqua"),
                             {QStringLiteral("Book Antiqua"), QStringLiteral("Palatino Linotype"),
                              QStringLiteral("TeX Gyre Pagella"), QStringLiteral("P052")});
  QFont font(QStringLiteral("BookAntiqua"));
  font.setPointSizeF(QGuiApplication::font().pointSizeF());
  QGuiApplication::setFont(font);
}

}  // namespace todo
