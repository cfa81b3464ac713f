// TsqDialogsModule: message and input dialogs for scripts. The dialogs (and
// the system module's ShowMessage) go through a host so that a program with
// windows shows them as windows; without a host, messages go to standard
// output and inputs keep defaults.
#pragma once

#include <memory>
#include <string>

#include "script/rtti_module.h"

namespace sq {

class TsqDialogHost {
 public:
  virtual ~TsqDialogHost() = default;
  virtual void ShowMessage(const std::string& text) = 0;
  // Returns the modal result of the pressed button (mrOk, mrYes, ...).
  virtual int MessageDlg(const std::string& msg, int dlgType, int buttons) = 0;
  // False when the user cancelled; `value` holds the default on entry.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                          std::string& value) = 0;
};

// Null restores the console behaviour. Programs install it with their
// report services (report/services.h). The host is shared: a dialog showing
// keeps its host alive when another host is installed meanwhile.
void SetDialogHost(std::shared_ptr<TsqDialogHost> host);
// The installed host, or null; hold it for as long as it is used.
std::shared_ptr<TsqDialogHost> DialogHost();

class TsqDialogsModule : public TsqRTTIModule {
 public:
  explicit TsqDialogsModule(TsqScript& script);
};

// Names of the window layer without windows: modal results, border styles,
// alignments, cursors and key codes.
class TsqFormsModule : public TsqRTTIModule {
 public:
  explicit TsqFormsModule(TsqScript& script);
};

void RegisterDialogsModule();
void RegisterFormsModule();

}  // namespace sq
