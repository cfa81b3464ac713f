// Chinese locale and Qt's Chinese translations.
#include "preview/chinese_ui.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace preview {

bool InstallChineseUi(QCoreApplication& application) {
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  QLocale::setDefault(chinese);
  // qt_zh_CN pulls in the module catalogs (qtbase_zh_CN ...) it names.
  auto* translator = new QTranslator(&application);
  if (!translator->load(chinese, "qt", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace preview
