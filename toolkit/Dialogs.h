// The standard message box, created hidden, shown modally and destroyed by
// its owner of the moment.
#pragma once

#include "Forms.h"
#include "Platform.h"

#include <memory>
#include <string>

namespace tk {

enum TMsgDlgBtn : unsigned { mbOK = 1 };
using TMsgDlgButtons = unsigned;

class TMessageForm : public TObject {
  public:
    // Asks the system for the box; fails when it cannot make one.
    explicit TMessageForm(const DialogSpec& request);
    ~TMessageForm() override;
    TMessageForm(const TMessageForm&) = delete;
    TMessageForm& operator=(const TMessageForm&) = delete;

    // Worked out when the box is shown.
    TPosition Position = poScreenCenter;
    TModalResult ShowModal();

  private:
    DialogId dialog_;
};

// Caption and icon are the kind's; with only mbOK, OK is both the default
// and the cancel button.
std::unique_ptr<TMessageForm> CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType,
                                                  TMsgDlgButtons Buttons);

} // namespace tk
