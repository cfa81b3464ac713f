// Opening the designer as a modal window.
#include "designer/designer.h"

#include <QApplication>
#include <QEventLoop>

#include "designer/data_tree.h"
#include "designer/designer_form.h"
#include "designer/designer_texts.h"
#include "preview/chinese_ui.h"
#include "preview/preview.h"
#include "preview/preview_form.h"
#include "preview/window_services.h"
#include "report/font_substitutions.h"
#include "report/report.h"

namespace designer {

// Builds the form on the stack, makes it a top-level, application-modal window and blocks in a
// local event loop that the form's OnClosed quits; the form must outlive the loop, so the result
// is read from it only after exec returns.
bool ShowDesigner(report::TqdrReport& report, const std::string& fileName, QWidget* parent,
                  std::function<void(report::TqdrReport&)> beforePreview,
                  std::vector<report::TqdrDataSet*> dataSets) {
  TqdrDesignerForm form(report, fileName, parent);
  form.BeforePreview = std::move(beforePreview);
  form.DataTree()->SetBoundDataSets(std::move(dataSets));
  form.setWindowFlag(Qt::Window);
  form.setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  form.OnClosed = [&loop] { loop.quit(); };
  form.show();
  loop.exec();
  return form.Accepted();
}

// Builds the window services first and then swaps in the given message boxes, so a null pointer
// replaces them too, before installing the services.
void PrepareDesignerApplication(QApplication& application,
                                std::shared_ptr<report::TqdrMessageBoxes> messageBoxes) {
  preview::InstallChineseUi(application);
  report::TqdrServices services = WindowServices();
  services.messageBoxes = std::move(messageBoxes);
  report::InstallServices(std::move(services));
  report::InstallFontSubstitutions();
  AddDesignerTexts();
}

// The callback opens the designer with no file name, so saving it confirms the design instead of
// writing a file.
report::TqdrServices WindowServices() {
  return engine::WindowServices([](report::TqdrReport& report) {
    return ShowDesigner(report, {}, QApplication::activeWindow());
  });
}

}  // namespace designer
