#include "app/start.h"

#include "app/main_window.h"
#include "platform/file_dialog.h"
#include "platform/host.h"
#include "platform/modal.h"
#include "platform/os.h"
#include "platform/qt_ui.h"
#include "settings/globals.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lanvik::app {

int Start(int& argc, char** argv) {
  QApplication application(argc, argv);
  // Qt's own texts (file dialogs, standard buttons) in the user's language.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);

  // The icon of all three windows.
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/lanvik-%1.png").arg(size), QSize(size, size));
  QApplication::setWindowIcon(icon);

  settings::Globals globals{QString(), settings::ListModes::Norm};
  platform::SystemHost host;
  platform::SystemOs os;
  platform::QtUi ui;
  platform::QtFileDialogs fileDialogs;
  platform::QtModalRunner modal;
  MainWindow window(globals, Services{host, os, ui, fileDialogs, modal});
  ui.setOwner(&window);
  fileDialogs.setOwner(&window);
  window.Load();
  return QApplication::exec();
}

}  // namespace lanvik::app
