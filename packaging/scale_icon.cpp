// Writes the logo as a square PNG icon of one size:
//
//   todo_icon_scaler LOGO SIZE OUTPUT
//
// A logo that is not square is centred on a transparent square first.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: todo_icon_scaler LOGO SIZE OUTPUT\n");
    return 2;
  }
  const QImage logo(QString::fromLocal8Bit(argv[1]));
  if (logo.isNull()) {
    std::fprintf(stderr, "todo_icon_scaler: cannot read %s\n", argv[1]);
    return 1;
  }
  const int size = std::atoi(argv[2]);
  if (size <= 0) {
    std::fprintf(stderr, "todo_icon_scaler: bad size %s\n", argv[2]);
    return 2;
  }

  QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  const QImage scaled = logo.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPainter painter(&icon);
  painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
  painter.end();

  const QString output = QString::fromLocal8Bit(argv[3]);
  QDir().mkpath(QFileInfo(output).absolutePath());
  if (!icon.convertToFormat(QImage::Format_ARGB32).save(output, "PNG")) {
    std::fprintf(stderr, "todo_icon_scaler: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
