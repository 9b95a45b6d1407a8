/*
 * Start-up runs in a fixed order: Initialize first, Run last, after the form exists.
 */
#include "UlmekRuler.h"

#include "toolkit/Application.h"
#include "ui/MainUnit.h"

using tk::Application;

void UlmekRulerMain() {
    Application->Initialize();
    Application->SetTitle("UlmekRuler");
    Application->CreateForm(MainForm);
    Application->Run();
}
