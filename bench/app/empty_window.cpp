// The smallest Qt Quick program: one empty window of the application's
// size. Its time to the first frame is what any Qt Quick program pays; the
// application's time is set against it.

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  QQmlApplicationEngine engine;
  engine.loadData("import QtQuick\nWindow { width: 420; height: 760; visible: true }");
  if (engine.rootObjects().isEmpty()) return 1;
  return app.exec();
}
