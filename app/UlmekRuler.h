#pragma once

// The program's own start: the application's title and its one form.
void UlmekRulerMain();
