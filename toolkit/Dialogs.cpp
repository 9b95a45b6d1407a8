#include "Dialogs.h"

#include "Application.h"

#include <stdexcept>

namespace tk {

TMessageForm::~TMessageForm() {
    Application->GetPlatform().DisposeDialog(dialog_);
}

TModalResult TMessageForm::ShowModal() {
    return Application->ExecuteModal(dialog_, Position);
}

std::unique_ptr<TMessageForm> CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType,
                                                  TMsgDlgButtons Buttons) {
    if (Buttons != mbOK) throw std::invalid_argument("Only the OK button is supported");
    DialogSpec request;
    request.Caption = DlgType == mtInformation ? "Information" : "Error";
    request.Kind = DlgType;
    request.Text = Msg;
    return std::make_unique<TMessageForm>(Application->GetPlatform().NewDialog(request));
}

} // namespace tk
