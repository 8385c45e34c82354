// The licences link finds the file of the program's installation, and
// nothing in a build tree.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/licences.h"

namespace todo::testing {
namespace {

struct Layout {
  const char* name;
  // Files of the installation, relative to its top; the program lies in
  // `programDir`.
  std::vector<const char*> files;
  const char* programDir;
  // The file expected, relative to the top; empty for none.
  const char* expected;
};

TEST(Licences, FindsTheLicenceFileOfTheInstallation) {
  const Layout layouts[] = {
      {"Windows folder", {"Todo.exe", "NOTICES.txt", "LICENSE.txt"}, ".", "NOTICES.txt"},
      {"Linux installation",
       {"bin/todo-queues", "share/doc/todo-queues/copyright"},
       "bin",
       "share/doc/todo-queues/copyright"},
      {"build tree", {"app/todo"}, "app", ""},
      {"a folder in the file's place", {"bin/todo-queues", "share/doc/todo-queues/copyright/x"}, "bin", ""},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const QDir dir(top.path());
    for (const char* file : layout.files) {
      const QString path = dir.filePath(QString::fromUtf8(file));
      ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
      QFile out(path);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    const QString found = Licences::fileFor(dir.filePath(QString::fromUtf8(layout.programDir)));
    const QString expected =
        *layout.expected ? QFileInfo(dir.filePath(QString::fromUtf8(layout.expected))).canonicalFilePath()
                         : QString();
    EXPECT_EQ(found.toStdString(), expected.toStdString());
  }
}

}  // namespace
}  // namespace todo::testing
