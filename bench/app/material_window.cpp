// The smallest program with the application's look: a Material
// ApplicationWindow of the application's size holding one Text, set up as
// the application sets itself up (the Material style and the "BookAntiqua"
// font, through the same setUpLook). Its time to the first frame is what any
// program in this style pays before it draws anything of its own; the
// application's time is set against it.

#include <QByteArray>
#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include "platform/look.h"

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  todo::setUpLook();
  QQmlApplicationEngine engine;
  engine.loadData(
      QByteArrayLiteral("import QtQuick\n"
                        "import QtQuick.Controls\n"
                        "ApplicationWindow {\n"
                        "  width: 420; height: 760; visible: true; title: \"Todo\"\n"
                        "  Text { anchors.centerIn: parent; text: \"Todo\"; font.pixelSize: 24 }\n"
                        "}\n"));
  if (engine.rootObjects().isEmpty()) return 1;
  return app.exec();
}
