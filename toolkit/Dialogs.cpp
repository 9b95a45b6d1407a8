/*
 * Wraps one system message box: the constructor creates it through Host's platform, ShowModal runs
 * it through Host, and the destructor disposes of it. Host must therefore be set for the box's
 * whole life.
 */
#include "Dialogs.h"

#include <stdexcept>

namespace tk {

TMessageForm::TMessageForm(const DialogSpec& request)
    : dialog_(Host->GetPlatform().NewDialog(request)) {
    // A constructor that throws gets no destructor call, so None never reaches DisposeDialog.
    if (dialog_ == DialogId::None) throw std::runtime_error("Error creating window");
}

TMessageForm::~TMessageForm() {
    Host->GetPlatform().DisposeDialog(dialog_);
}

TModalResult TMessageForm::ShowModal() {
    return Host->ExecuteModal(dialog_, Position);
}

std::unique_ptr<TMessageForm> CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType,
                                                  TMsgDlgButtons Buttons) {
    if (Buttons != mbOK) throw std::invalid_argument("Only the OK button is supported");
    DialogSpec request;
    request.Caption = DlgType == mtInformation ? "Information" : "Error";
    request.Kind = DlgType;
    request.Text = Msg;
    return std::make_unique<TMessageForm>(request);
}

} // namespace tk
