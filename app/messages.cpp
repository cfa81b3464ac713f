// Message helpers over the program's message boxes (app/message_boxes.cpp
// in the window program, stderr lines without windows).
#include "app/messages.h"

#include <cstdio>

#include "app/his_globals.h"

namespace app {

namespace {

// Without windows every box is a line on stderr; questions answer no.
class TerminalUi : public MessageUi {
 public:
  // Only the text is printed; caption and icon are ignored, and answering No to YesNo makes
  // ConfirmBox return false.
  MessageAnswer Box(const MessageRequest& request) override {
    std::fprintf(stderr, "%s\n", request.text.c_str());
    return request.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
  }
  void Detail(const std::string&, const std::string& shortText,
              const std::string& details) override {
    std::fprintf(stderr, "%s\n%s\n", shortText.c_str(), details.c_str());
  }
};

// Function-local statics are created on first use, so the pointers are ready before any call
// whatever the order of static initialisation; null here means no replacement is installed.
MessageUi*& CurrentUi() {
  static MessageUi* ui = nullptr;
  return ui;
}

MessageUi& Terminal() {
  static TerminalUi terminal;
  return terminal;
}

MessageUi*& ProgramUi() {
  static MessageUi* ui = &Terminal();
  return ui;
}

// A replacement from SetMessageUi takes precedence over the program's boxes.
MessageUi& Ui() {
  return CurrentUi() ? *CurrentUi() : *ProgramUi();
}

}  // namespace

void SetMessageUi(MessageUi* ui) {
  CurrentUi() = ui;
}

void SetProgramMessageUi(MessageUi* ui) {
  // Null falls back to the terminal, so ProgramUi never holds null and Ui always has a target.
  ProgramUi() = ui ? ui : &Terminal();
}

MessageAnswer MessageBox(const MessageRequest& request) {
  return Ui().Box(request);
}

void ShowMessageBox(const std::string& text, int kind) {
  MessageRequest r;
  r.text = text;
  r.caption = kAppTitle;
  // For example, kind 3 or -1 gives no icon.
  r.icon = kind == 0   ? MessageIcon::Warning
           : kind == 1 ? MessageIcon::Error
           : kind == 2 ? MessageIcon::Information
                       : MessageIcon::None;
  MessageBox(r);
}

void ShowErrorBox(const std::string& text) {
  ShowMessageBox(text, 1);
}

bool ConfirmBox(const std::string& text, const std::string& caption) {
  MessageRequest r;
  r.text = text;
  r.caption = caption;
  r.icon = MessageIcon::Question;
  r.buttons = MessageButtons::YesNo;
  // With defaultNo, Enter in the Qt boxes answers No.
  r.defaultNo = true;
  return MessageBox(r) == MessageAnswer::Yes;
}

std::string DetailShortText(const std::string& message) {
  // Examples: "E:bad*x" gives "bad" (colon 1, star 5, length 3); "bad*x" gives "bad"; "a*b:c"
  // gives an empty text because the colon follows the star; without a star the whole message comes
  // back.
  size_t star = message.find('*');
  if (star == std::string::npos) return message;
  size_t colon = message.find(':');
  if (colon == std::string::npos) return message.substr(0, star);
  if (colon > star) return std::string();
  return message.substr(colon + 1, star - colon - 1);
}

void ShowDetailMessage(const std::string& caption, const std::string& message,
                       const std::string& details) {
  // The details pane gets the full message, then "\r\n", then the details.
  Ui().Detail(caption.empty() ? std::string(kAppTitle) : caption, DetailShortText(message),
              message + "\r\n" + details);
}

}  // namespace app
