// The ruler window: a form described by MainUnit.dfm, with its handlers.
#pragma once

#include "toolkit/Dialogs.h"
#include "toolkit/Forms.h"

#include <string>

// Members are public because the FormClassOf specialization, which is outside the class, takes
// their addresses.
class TMainForm : public tk::TForm {
  public:
    // These pointers start null and are filled by name from the form description; this class never
    // deletes them. Renaming one means updating its entry in FormClassOf.
    tk::TImage* Ruler = nullptr;
    tk::TXPManifest* XPManifest1 = nullptr;
    tk::TImage* Tick = nullptr;
    tk::TLabel* labelMeasured = nullptr;
    tk::TLabel* labelInfo = nullptr;
    tk::TLabel* labelClose = nullptr;
    tk::TTimer* FadeTimer = nullptr;
    tk::TLabel* labelLeft = nullptr;
    tk::TLabel* labelFastLeft = nullptr;
    tk::TLabel* labelFastRight = nullptr;
    tk::TLabel* labelRight = nullptr;

    // Returns the result of the modal box. HelpCtx is accepted but ignored.
    int MessageDlg(const std::string& Msg, tk::TMsgDlgType DlgType, tk::TMsgDlgButtons Buttons,
                   int HelpCtx);
    void RulerMouseDown(tk::TObject* Sender, tk::TMouseButton Button, tk::TShiftState Shift, int X,
                        int Y);
    // Also called directly by the label handlers, so it must not rely on Sender. Key is left
    // unchanged.
    void FormKeyDown(tk::TObject* Sender, tk::Word& Key, tk::TShiftState Shift);
    void labelInfoClick(tk::TObject* Sender);
    void labelCloseClick(tk::TObject* Sender);
    void FadeTimerTimer(tk::TObject* Sender);
    // This and the next three handlers ignore the button and position, so a press of any mouse
    // button moves the tick one step.
    void labelFastLeftMouseDown(tk::TObject* Sender, tk::TMouseButton Button, tk::TShiftState Shift,
                                int X, int Y);
    void labelLeftMouseDown(tk::TObject* Sender, tk::TMouseButton Button, tk::TShiftState Shift,
                            int X, int Y);
    void labelRightMouseDown(tk::TObject* Sender, tk::TMouseButton Button, tk::TShiftState Shift,
                             int X, int Y);
    void labelFastRightMouseDown(tk::TObject* Sender, tk::TMouseButton Button,
                                 tk::TShiftState Shift, int X, int Y);
};

extern TMainForm* MainForm;
