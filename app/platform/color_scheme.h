#pragma once

// Whether the screen is drawn light or dark: the system's choice, followed
// while the program runs, unless TODO_COLOR_SCHEME ("light" or "dark")
// fixes it for a session (screenshots, tests).

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace todo {

class ColorScheme : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

 public:
  explicit ColorScheme(QObject* parent = nullptr);

  bool dark() const { return dark_; }

  // "light" or "dark" fixes the scheme; anything else follows the system
  // again.
  Q_INVOKABLE void force(const QString& scheme);

  // What the system asks for now.
  static bool systemPrefersDark();

 signals:
  void darkChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update();

  QString forced_;
  bool dark_ = false;
};

}  // namespace todo
